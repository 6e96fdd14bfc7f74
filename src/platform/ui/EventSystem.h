#pragma once

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/ui/PointerEventData.h"

#include <functional>
#include <vector>

namespace Platform
{

class Graphic;

// Routes pointer events to the UI: each event of the loop's input (the window's, or a test's
// Input::QueuePointer) is routed as the frame begins, against the layout of the UI pass.
//
//   Down    the top-most raycast target under the pointer is hit; the pointer-down handler
//           from there up takes the press (or, without one, the click handler); the drag
//           handler from there up is the potential drag and is told so.
//   Move    enter and exit follow what is under the pointer; a potential drag begins once the
//           pointer is DragThreshold pixels or more from where it pressed (the pressed element
//           is then released without a click); a running drag gets every move with its delta.
//   Up      the pressed element is released; it is clicked when the pointer is still over it
//           and no drag began; a running drag ends. The pointer then leaves what it was over.
//   Hover   (a mouse without a held button) enter and exit only.
//   Scroll  the scroll handler under the pointer gets the wheel's turn.
// A press that lands on no raycast target reaches nothing of the UI.
class EventSystem
{
public:
    static constexpr int DEFAULT_DRAG_THRESHOLD = 10;

    // Starts routing the loop's pointer events (once; canvases call it when created).
    static void AttachToInput();

    // In screen pixels; values below 0 count as 0.
    static int DragThreshold();
    static void SetDragThreshold(int pixels);

    // Routes one event now (the loop does this for every queued event).
    static void Process(const PointerEvent& event);

    // The front-most raycast target's object at that screen point, or null.
    static SceneObject* RaycastObject(const glm::vec2& screenPoint);
    // The object, at or above object, that has an enabled component implementing T; or null.
    template <class T>
    static SceneObject* GetEventHandler(SceneObject* object);
    // Calls f on every enabled component of object implementing T; answers whether there was one.
    template <class T, class F>
    static bool Execute(SceneObject* object, F&& f);
    // Execute on the first object from object upwards that has a handler; answers that object.
    template <class T, class F>
    static SceneObject* ExecuteHierarchy(SceneObject* object, F&& f);

    // The selected object (an input field taking typed text), or null; selecting tells the old
    // one (DeselectHandler) and the new one (SelectHandler).
    static SceneObject* Selected();
    static void SetSelected(SceneObject* object);

    // Whether a pointer is over (or pressing) some UI raycast target now.
    static bool IsPointerOverUI(int pointerId = 0);

    // Forgets every pointer and the selection, and the threshold goes back to its default.
    static void ResetForTesting();

private:
    static bool Usable(const Component* component);
};

template <class T>
SceneObject* EventSystem::GetEventHandler(SceneObject* object)
{
    for (SceneObject* o = object; o != nullptr; o = o->Parent())
    {
        for (const auto& component : o->Components())
        {
            if (Usable(component.get()) && dynamic_cast<T*>(component.get()) != nullptr)
            {
                return o;
            }
        }
    }
    return nullptr;
}

template <class T, class F>
bool EventSystem::Execute(SceneObject* object, F&& f)
{
    if (object == nullptr || object->IsDestroyed())
    {
        return false;
    }
    bool any = false;
    // A copy: a handler may add or remove components.
    const std::vector<std::shared_ptr<Component>> components = object->Components();
    for (const auto& component : components)
    {
        if (!Usable(component.get()))
        {
            continue;
        }
        if (T* handler = dynamic_cast<T*>(component.get()))
        {
            any = true;
            Engine::Guard(component.get(), "UI event", [&] { f(*handler); });
        }
    }
    return any;
}

template <class T, class F>
SceneObject* EventSystem::ExecuteHierarchy(SceneObject* object, F&& f)
{
    SceneObject* target = GetEventHandler<T>(object);
    if (target != nullptr)
    {
        Execute<T>(target, f);
    }
    return target;
}

} // namespace Platform
