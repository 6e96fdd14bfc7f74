/*
 * Deactivates the owning object during creation, after the base class's own step.
 */
#include "core/components/IOSOnlyObject.h"

#include "platform/SceneObject.h"

namespace Core
{

void IOSOnlyObject::OnCreate()
{
    BaseBehaviour::OnCreate();
    if (Object() != nullptr)
    {
        Object()->SetActive(false);
    }
}

} // namespace Core
