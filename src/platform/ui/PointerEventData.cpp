/*
 * Turns scene object pointers into weak references and back, so holding one does not keep the
 * object alive; a null, destroyed or freed object comes back as null.
 */
#include "platform/ui/PointerEventData.h"

#include "platform/SceneObject.h"

namespace Platform
{

std::weak_ptr<SceneObject> PointerEventData::Weak(SceneObject* object)
{
    return object != nullptr && !object->IsDestroyed() ? object->weak_from_this() : std::weak_ptr<SceneObject>();
}

SceneObject* PointerEventData::Lock(const std::weak_ptr<SceneObject>& weak)
{
    std::shared_ptr<SceneObject> object = weak.lock();
    return object && !object->IsDestroyed() ? object.get() : nullptr;
}

} // namespace Platform
