#include "core/components/AutoKill.h"

#include "core/utils/CoroutineHelper.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"

#include <memory>

namespace Core
{

namespace
{

Platform::Routine DestroyLater(std::weak_ptr<Platform::SceneObject> object, float seconds)
{
    co_await Platform::WaitForSeconds{seconds};
    std::shared_ptr<Platform::SceneObject> target = object.lock();
    if (target && !target->IsDestroyed())
    {
        Platform::Engine::Get().Destroy(target.get());
    }
}

} // namespace

void AutoKill::OnStart()
{
    Platform::SceneObject* object = Object();
    if (object == nullptr)
    {
        return;
    }
    // The countdown runs on the helper, not on this component, so that deactivating the object
    // does not stop it.
    Utils::CoroutineHelper* helper = Utils::CoroutineHelper::Instance();
    if (helper == nullptr)
    {
        return; // the application quits: everything goes anyway
    }
    helper->Run(DestroyLater(object->weak_from_this(), m_killTime), "AutoKill " + object->Name());
}

} // namespace Core
