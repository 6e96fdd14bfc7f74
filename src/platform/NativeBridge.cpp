/*
 * Routes named calls to responders and named messages to handlers, all through one process-wide
 * BridgeState used without locking. CallStatic records a call, looks up its responder and turns a
 * failure there into NativeCallError. SendMessage picks the first matching receiver that
 * ReceiverLive accepts and turns a handler's exception into a result value. Nothing is queued, so
 * responders and handlers must be registered before the call or message that needs them.
 */
#include "platform/NativeBridge.h"

#include "platform/Component.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

#include <fstream>
#include <map>
#include <memory>

namespace Platform
{

namespace
{

// hasOwner is kept apart from ownerAlive because an expired weak pointer looks the same as one
// never set: without the flag, a receiver whose owner is gone would pass as ownerless. The raw
// owner pointer is compared by address, and followed only while ownerAlive can be locked.
struct Receiver
{
    uint64_t handle = 0;
    std::string objectName;
    std::string method;
    NativeBridge::MessageHandler handler;
    bool hasOwner = false;
    const Component* owner = nullptr;
    std::weak_ptr<const Component> ownerAlive;
};

struct BridgeState
{
    std::map<std::pair<std::string, std::string>, NativeBridge::Responder> responders;
    std::vector<NativeCall> calls;
    std::vector<Receiver> receivers;
    uint64_t nextHandle = 1;
    std::optional<std::string> identifierOverride;
    int identifierReads = 0;
};

// Built on first use, so a registration made while another file's statics are initialised still
// finds it ready.
BridgeState& State()
{
    static BridgeState state;
    return state;
}

// Calls are recorded for inspection; a long run keeps the most recent ones only.
constexpr size_t MAX_RECORDED_CALLS = 4096;

// Takes the first line, whose newline getline has already removed, and trims trailing spaces and
// carriage returns. A missing file or a blank first line gives n/a.
std::string ReadMachineId()
{
    std::ifstream in("/etc/machine-id");
    std::string id;
    if (in && std::getline(in, id))
    {
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' '))
        {
            id.pop_back();
        }
    }
    return id.empty() ? std::string("n/a") : id;
}

bool ReceiverLive(const Receiver& receiver)
{
    if (!receiver.hasOwner)
    {
        return true;
    }
    // The lock comes before owner is followed: it keeps the component in memory while the checks
    // below run.
    auto alive = receiver.ownerAlive.lock();
    if (!alive || receiver.owner->IsDestroyed())
    {
        return false;
    }
    SceneObject* object = receiver.owner->Object();
    return object != nullptr && !object->IsDestroyed() && object->ActiveInHierarchy();
}

} // namespace

namespace NativeBridgeDetail
{

void ThrowKind(const std::string& className, const std::string& method, const char* expected)
{
    throw NativeCallError("Native call " + className + "." + method + " did not answer a " + expected);
}

} // namespace NativeBridgeDetail

NativeValue NativeBridge::CallStatic(const std::string& className, const std::string& method,
                                     const NativeArgs& args)
{
    BridgeState& state = State();
    // At 4096 calls the oldest 2048 go at once and the new one makes 2049, so the vector is
    // shifted once per 2048 calls rather than on each.
    if (state.calls.size() >= MAX_RECORDED_CALLS)
    {
        state.calls.erase(state.calls.begin(), state.calls.begin() + MAX_RECORDED_CALLS / 2);
    }
    // Recorded before the lookup, so a call without a responder is listed too.
    state.calls.push_back(NativeCall{className, method, args});
    auto found = state.responders.find({className, method});
    if (found == state.responders.end())
    {
        throw NativeCallError("No native method " + method + " in class " + className);
    }
    // A copy: the responder may replace itself while it runs.
    Responder responder = found->second;
    try
    {
        return responder(args);
    }
    catch (const NativeCallError&)
    {
        // NativeCallError is itself a std::exception, so without this earlier clause the next one
        // would wrap its message a second time.
        throw;
    }
    catch (const std::exception& e)
    {
        throw NativeCallError("Native call " + className + "." + method + " failed: " + e.what());
    }
    catch (...)
    {
        throw NativeCallError("Native call " + className + "." + method + " failed");
    }
}

void NativeBridge::SetResponder(const std::string& className, const std::string& method, Responder responder)
{
    State().responders[{className, method}] = std::move(responder);
}

void NativeBridge::SetDefaultResponder(const std::string& className, const std::string& method,
                                       Responder responder)
{
    State().responders.try_emplace({className, method}, std::move(responder));
}

bool NativeBridge::HasResponder(const std::string& className, const std::string& method)
{
    return State().responders.count({className, method}) != 0;
}

void NativeBridge::RemoveResponder(const std::string& className, const std::string& method)
{
    State().responders.erase({className, method});
}

// The reference is to the live list: a later CallStatic may move or drop its elements, so copy
// what has to outlast it.
const std::vector<NativeCall>& NativeBridge::Calls()
{
    return State().calls;
}

int NativeBridge::CallCount(const std::string& className, const std::string& method)
{
    int count = 0;
    for (const NativeCall& call : State().calls)
    {
        if (call.className == className && call.method == method)
        {
            ++count;
        }
    }
    return count;
}

void NativeBridge::ClearCalls()
{
    State().calls.clear();
}

NativeObject NativeBridge::ApplicationContext()
{
    return NativeObject{"application context"};
}

std::string NativeBridge::DeviceUniqueIdentifier()
{
    BridgeState& state = State();
    ++state.identifierReads;
    if (state.identifierOverride)
    {
        return *state.identifierOverride;
    }
    return ReadMachineId();
}

// An empty optional brings the machine id back on the next read, while an empty string is itself
// an override.
void NativeBridge::OverrideDeviceUniqueIdentifier(std::optional<std::string> identifier)
{
    State().identifierOverride = std::move(identifier);
}

int NativeBridge::DeviceUniqueIdentifierReads()
{
    return State().identifierReads;
}

uint64_t NativeBridge::RegisterMessageHandler(const std::string& objectName, const std::string& method,
                                              MessageHandler handler, const Component* owner)
{
    BridgeState& state = State();
    Receiver receiver;
    receiver.handle = state.nextHandle++;
    receiver.objectName = objectName;
    receiver.method = method;
    receiver.handler = std::move(handler);
    if (owner != nullptr)
    {
        receiver.hasOwner = true;
        receiver.owner = owner;
        // The owner must already be held by a shared_ptr. Otherwise weak_from_this gives an empty
        // pointer, and ReceiverLive takes the owner for gone.
        receiver.ownerAlive = owner->weak_from_this();
    }
    // Receivers of destroyed owners are dropped as new ones arrive.
    std::erase_if(state.receivers, [](const Receiver& r) { return r.hasOwner && r.ownerAlive.expired(); });
    state.receivers.push_back(std::move(receiver));
    return state.receivers.back().handle;
}

void NativeBridge::UnregisterMessageHandler(uint64_t handle)
{
    std::erase_if(State().receivers, [handle](const Receiver& r) { return r.handle == handle; });
}

void NativeBridge::UnregisterMessageHandlers(const Component* owner)
{
    if (owner == nullptr)
    {
        return;
    }
    std::erase_if(State().receivers, [owner](const Receiver& r) { return r.hasOwner && r.owner == owner; });
}

bool NativeBridge::HasMessageReceiver(const std::string& objectName, const std::string& method)
{
    for (const Receiver& receiver : State().receivers)
    {
        if (receiver.objectName == objectName && receiver.method == method && ReceiverLive(receiver))
        {
            return true;
        }
    }
    return false;
}

NativeMessageResult NativeBridge::SendMessage(const std::string& objectName, const std::string& method,
                                              const std::string& argument)
{
    MessageHandler handler;
    // Keeps the owner's memory valid until SendMessage returns, even when the handler destroys it.
    // Stays null for a receiver without an owner.
    std::shared_ptr<const Component> keepOwner;
    for (const Receiver& receiver : State().receivers)
    {
        // With two receivers under one name, the first on an inactive object, the second gets the
        // message.
        if (receiver.objectName == objectName && receiver.method == method && ReceiverLive(receiver))
        {
            // Copies: the handler may unregister itself or destroy its owner while it runs.
            handler = receiver.handler;
            keepOwner = receiver.ownerAlive.lock();
            break;
        }
    }
    if (!handler)
    {
        Log::Warning("Native message " + method + " to " + objectName + ": no receiver");
        return NativeMessageResult::NoReceiver;
    }
    try
    {
        handler(argument);
        return NativeMessageResult::Delivered;
    }
    catch (const std::exception& e)
    {
        Log::Error("Native message " + method + " to " + objectName + " failed: " + e.what());
    }
    catch (...)
    {
        Log::Error("Native message " + method + " to " + objectName + " failed");
    }
    return NativeMessageResult::Failed;
}

void NativeBridge::ResetForTesting()
{
    // nextHandle keeps counting, so a handle from before the reset cannot match a receiver
    // registered after it.
    BridgeState& state = State();
    state.responders.clear();
    state.calls.clear();
    state.receivers.clear();
    state.identifierOverride.reset();
    state.identifierReads = 0;
}

} // namespace Platform
