/*
 * Gives one native request its own named object to answer to. CreateNativeDelegate finds a free
 * name, OnCreate registers the message handler under it, and the first message runs the callback
 * and removes the object.
 */
#include "core/native/NativeDelegate.h"

#include "core/JSON.h"

#include "platform/Engine.h"
#include "platform/NativeBridge.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"

namespace Core::Native
{

NativeDelegate* NativeDelegate::CreateNativeDelegate(Callback methodToCall)
{
    Platform::Engine& engine = Platform::Engine::Get();
    auto draw = [] {
        return NAME_PREFIX + std::to_string(Platform::Random::Shared().Range(NUMBER_MIN, NUMBER_END));
    };
    std::string name = draw();
    for (int redraw = 0; redraw < MAX_REDRAWS && engine.FindObject(name) != nullptr; ++redraw)
    {
        name = draw();
    }
    // The loop also ends when its redraws run out, so the last name drawn is tested once more.
    if (engine.FindObject(name) != nullptr)
    {
        return nullptr;
    }
    Platform::SceneObject* parent = engine.FindObject(PARENT_NAME);
    if (parent == nullptr)
    {
        parent = engine.CreateObject(PARENT_NAME);
        // Answers may arrive after a scene change.
        parent->SetPersistent(true);
    }
    Platform::SceneObject* object = engine.CreateObject(name, parent);
    return object->AddComponent<NativeDelegate>(std::move(methodToCall));
}

void NativeDelegate::OnCreate()
{
    BaseBehaviour::OnCreate();
    // The handler captures this, and the last argument is the key by which OnDestroy unregisters
    // it; without that, a late message would reach a dead object.
    Platform::NativeBridge::RegisterMessageHandler(
        Object()->Name(), CALLBACK_METHOD, [this](const std::string& data) { CallDelegateFromNative(data); }, this);
}

void NativeDelegate::OnDestroy()
{
    Platform::NativeBridge::UnregisterMessageHandlers(this);
    BaseBehaviour::OnDestroy();
}

void NativeDelegate::CallDelegateFromNative(const std::string& strData)
{
    if (m_invoked)
    {
        return;
    }
    // Set before the callback runs, so a message arriving during it is ignored.
    m_invoked = true;
    JsonValue decoded = JSON::JsonDecode(strData);
    try
    {
        if (m_deleg)
        {
            // The table belongs to the local decoded value; a callback that needs it later has to
            // copy it.
            m_deleg(decoded.TryTable());
        }
    }
    catch (...)
    {
        Finish();
        throw;
    }
    Finish();
}

void NativeDelegate::Finish()
{
    SetEnabled(false);
    Platform::SceneObject* object = Object();
    // The callback may have destroyed the object itself.
    if (object != nullptr && !object->IsDestroyed())
    {
        object->SetActive(false);
        Platform::Engine::Get().Destroy(object);
    }
}

} // namespace Core::Native
