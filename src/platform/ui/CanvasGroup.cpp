/*
 * Walks from an object up to its root and refuses at the first enabled group that is not
 * interactable; a null object is allowed.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/SceneObject.h"

namespace Platform
{

bool CanvasGroup::AllowsInteraction(const SceneObject* object)
{
    for (const SceneObject* o = object; o != nullptr; o = o->Parent())
    {
        for (CanvasGroup* group : o->GetComponents<CanvasGroup>())
        {
            if (group->Enabled() && !group->Interactable())
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace Platform
