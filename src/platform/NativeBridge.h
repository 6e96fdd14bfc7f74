#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Platform
{

class Component;

// A handle to an object of the native side passed as a call argument (the application
// context and the like). Only its description travels in this build.
struct NativeObject
{
    std::string description;

    bool operator==(const NativeObject& other) const = default;
};

// A value crossing the bridge: nothing (a void call), bool, int, string or a native object.
using NativeValue = std::variant<std::monostate, bool, int, std::string, NativeObject>;
using NativeArgs = std::vector<NativeValue>;

// A native call that failed: class or method missing, an error raised on the native side, or
// an answer of another kind than the caller expects.
class NativeCallError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One call as the bridge saw it.
struct NativeCall
{
    std::string className;
    std::string method;
    NativeArgs args;
};

enum class NativeMessageResult
{
    Delivered,  // the handler ran and returned
    NoReceiver, // no live receiver has that object and method name
    Failed,     // the handler threw; the error was logged
};

// The bridge between the game and the native plug-ins of the device.
//
// Calls: static methods of native classes, by class name and method name, with string, int
// and object arguments. This build has no native runtime: every call is answered by the
// responder registered for its class and method (the fixed answers of a device without the
// plug-ins, registered by the game code, or a test's). A call nobody answers fails as a
// missing class or method would. Every call is recorded.
//
// Messages: the native side answers later by sending one string to a method of a named scene
// object. Receivers register a handler per object name and method name; SendMessage delivers
// as the native side would, on the main thread, and catches and logs whatever the handler
// throws, so a failing handler never reaches the sender.
//
// Main thread only.
class NativeBridge
{
public:
    using Responder = std::function<NativeValue(const NativeArgs&)>;
    using MessageHandler = std::function<void(const std::string&)>;

    // Calls a static method and answers its result (nothing for a void method). Throws
    // NativeCallError when no responder answers the class and method, or rethrows what the
    // responder threw as a NativeCallError.
    static NativeValue CallStatic(const std::string& className, const std::string& method,
                                  const NativeArgs& args = {});
    // The same, typed: void, bool, int or std::string. An answer of another kind throws.
    template <class T>
    static T Call(const std::string& className, const std::string& method, const NativeArgs& args = {});

    // Installs the answer of one class and method, replacing an earlier one.
    static void SetResponder(const std::string& className, const std::string& method, Responder responder);
    // Installs the answer only when none is installed (default answers that tests may replace first).
    static void SetDefaultResponder(const std::string& className, const std::string& method, Responder responder);
    static bool HasResponder(const std::string& className, const std::string& method);
    static void RemoveResponder(const std::string& className, const std::string& method);

    // The calls made so far, oldest first.
    static const std::vector<NativeCall>& Calls();
    static int CallCount(const std::string& className, const std::string& method);
    static void ClearCalls();

    // The native application context, passed to plug-ins that need one.
    static NativeObject ApplicationContext();

    // The device's unique identifier, or "n/a" when the device has none: the machine id of the
    // host (/etc/machine-id) in this build.
    static std::string DeviceUniqueIdentifier();
    // Replaces the identifier (tests); nothing restores the host's.
    static void OverrideDeviceUniqueIdentifier(std::optional<std::string> identifier);
    static int DeviceUniqueIdentifierReads();

    // Registers a receiver of messages sent to objectName.method. With an owner, the handler
    // is skipped once the owner is destroyed or its object is inactive. Answers a handle.
    static uint64_t RegisterMessageHandler(const std::string& objectName, const std::string& method,
                                           MessageHandler handler, const Component* owner = nullptr);
    static void UnregisterMessageHandler(uint64_t handle);
    // Removes every handler of that owner.
    static void UnregisterMessageHandlers(const Component* owner);
    static bool HasMessageReceiver(const std::string& objectName, const std::string& method);

    // Delivers one message to the first live receiver of objectName.method (registration order).
    static NativeMessageResult SendMessage(const std::string& objectName, const std::string& method,
                                           const std::string& argument = {});

    // Back to the start state: no responders, no calls, no receivers, no identifier override.
    static void ResetForTesting();
};

namespace NativeBridgeDetail
{
[[noreturn]] void ThrowKind(const std::string& className, const std::string& method, const char* expected);
} // namespace NativeBridgeDetail

template <class T>
T NativeBridge::Call(const std::string& className, const std::string& method, const NativeArgs& args)
{
    NativeValue value = CallStatic(className, method, args);
    if constexpr (std::is_void_v<T>)
    {
        (void)value;
    }
    else if constexpr (std::is_same_v<T, bool>)
    {
        if (const bool* b = std::get_if<bool>(&value))
        {
            return *b;
        }
        NativeBridgeDetail::ThrowKind(className, method, "bool");
    }
    else if constexpr (std::is_same_v<T, int>)
    {
        if (const int* i = std::get_if<int>(&value))
        {
            return *i;
        }
        NativeBridgeDetail::ThrowKind(className, method, "int");
    }
    else if constexpr (std::is_same_v<T, std::string>)
    {
        if (const std::string* s = std::get_if<std::string>(&value))
        {
            return *s;
        }
        NativeBridgeDetail::ThrowKind(className, method, "string");
    }
    else
    {
        static_assert(std::is_void_v<T>, "NativeBridge::Call answers void, bool, int or std::string");
    }
}

} // namespace Platform
