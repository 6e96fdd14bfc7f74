/*
 * Turns raw pointer events into calls on handler components. Process lays out the canvases,
 * raycasts and updates the pointer's record, then hands over to Press, Move, Release or the scroll
 * branch, which carry press, drag and hover from one event to the next. They share one static
 * state: a record for each pointer id, the selection and the drag threshold. Hovered and selected
 * objects are held there by weak references, and a change of the engine's generation drops
 * pointers and selection before they are used.
 */
#include "platform/ui/EventSystem.h"

#include "platform/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <map>

namespace Platform
{

namespace
{

struct PointerState
{
    PointerEventData data;
    // What the pointer is over, from the hit object up to its root.
    std::vector<std::weak_ptr<SceneObject>> hovered;
};

struct EventState
{
    std::map<int, PointerState> pointers;
    std::weak_ptr<SceneObject> selected;
    int dragThreshold = EventSystem::DEFAULT_DRAG_THRESHOLD;
    uint64_t generation = 0;
    uint64_t listener = 0;
};

EventState& State()
{
    static EventState state;
    return state;
}

// A destroyed object may still be held by someone, so a reference that locks is not enough to
// count as live. The raw pointer returned keeps nothing alive.
SceneObject* Live(const std::weak_ptr<SceneObject>& weak)
{
    std::shared_ptr<SceneObject> object = weak.lock();
    return object && !object->IsDestroyed() ? object.get() : nullptr;
}

// A reset scene leaves nothing to route to: pointers and the selection start afresh.
void FollowGeneration()
{
    EventState& state = State();
    const uint64_t generation = Engine::Get().Generation();
    if (state.generation != generation)
    {
        state.generation = generation;
        state.pointers.clear();
        state.selected.reset();
    }
}

bool InChain(const std::vector<std::weak_ptr<SceneObject>>& chain, const SceneObject* object)
{
    return std::any_of(chain.begin(), chain.end(), [object](const std::weak_ptr<SceneObject>& weak) { return Live(weak) == object; });
}

// Sends exit to what the pointer left and enter to what it came over, the hit object's
// ancestors included.
void FollowHover(PointerState& pointer, SceneObject* hit)
{
    std::vector<std::weak_ptr<SceneObject>> chain;
    for (SceneObject* o = hit; o != nullptr; o = o->Parent())
    {
        chain.push_back(o->weak_from_this());
    }
    // The new chain is stored before any handler runs, so handlers meet the pointer's current
    // state; the old chain lives on as a local copy to compare with.
    const std::vector<std::weak_ptr<SceneObject>> previous = pointer.hovered;
    pointer.hovered = chain;
    pointer.data.SetPointerEnter(hit);
    // Exits run from the old hit object upwards, enters from the root down. Objects in both chains
    // get neither: moving from one child of a button to another exits and enters only the
    // children.
    for (const auto& weak : previous)
    {
        SceneObject* object = Live(weak);
        if (object != nullptr && !InChain(chain, object))
        {
            EventSystem::Execute<PointerExitHandler>(object, [&](PointerExitHandler& h) { h.OnPointerExit(pointer.data); });
        }
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        SceneObject* object = Live(*it);
        if (object != nullptr && !InChain(previous, object))
        {
            EventSystem::Execute<PointerEnterHandler>(object, [&](PointerEnterHandler& h) { h.OnPointerEnter(pointer.data); });
        }
    }
}

void Press(PointerState& pointer, SceneObject* hit)
{
    PointerEventData& data = pointer.data;
    data.delta = glm::vec2(0.0f);
    data.pressPosition = data.position;
    data.eligibleForClick = true;
    data.useDragThreshold = true;
    data.dragging = false;
    data.SetPointerDrag(nullptr);
    FollowHover(pointer, hit);

    // Selection changes before the press is delivered. A press with no select handler at or above
    // the hit, or with no hit at all, gives null here and so clears the selection.
    SceneObject* selectable = EventSystem::GetEventHandler<SelectHandler>(hit);
    if (selectable != EventSystem::Selected())
    {
        EventSystem::SetSelected(selectable);
    }

    SceneObject* pressed =
        EventSystem::ExecuteHierarchy<PointerDownHandler>(hit, [&](PointerDownHandler& h) { h.OnPointerDown(data); });
    if (pressed == nullptr)
    {
        pressed = EventSystem::GetEventHandler<PointerClickHandler>(hit);
    }
    // Press and drag objects are recorded after pointer-down has run but before the potential drag
    // is announced, so both are set by the time that handler is called.
    data.SetPointerPress(pressed);
    data.SetRawPointerPress(hit);
    SceneObject* drag = EventSystem::GetEventHandler<DragHandler>(hit);
    data.SetPointerDrag(drag);
    if (drag != nullptr)
    {
        EventSystem::Execute<InitializePotentialDragHandler>(
            drag, [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
    }
}

// Also serves hovering: Release has cleared the drag object, so without a new press this ends
// after enter and exit.
void Move(PointerState& pointer, SceneObject* hit)
{
    PointerEventData& data = pointer.data;
    FollowHover(pointer, hit);
    SceneObject* drag = data.PointerDrag();
    if (drag == nullptr)
    {
        return;
    }
    if (!data.dragging)
    {
        const float threshold = static_cast<float>(EventSystem::DragThreshold());
        const glm::vec2 travel = data.position - data.pressPosition;
        // Squared lengths avoid a root. With a threshold of 10, travel (6, 7) gives 85 < 100 and
        // waits, while (6, 8) gives 100 and begins the drag. With useDragThreshold off, the first
        // move begins it.
        if (data.useDragThreshold && glm::dot(travel, travel) < threshold * threshold)
        {
            return;
        }
        EventSystem::Execute<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.OnBeginDrag(data); });
        data.dragging = true;
        // A drag is no press: what was pressed is released and will not be clicked.
        SceneObject* pressed = data.PointerPress();
        if (pressed != nullptr && pressed != drag)
        {
            EventSystem::Execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.OnPointerUp(data); });
        }
        // An object that is both pressed and dragged stays pressed and gets its pointer-up at
        // release, but no click.
        data.eligibleForClick = false;
        data.SetPointerPress(pressed == drag ? pressed : nullptr);
    }
    if (data.PointerDrag() != nullptr)
    {
        EventSystem::Execute<DragHandler>(data.PointerDrag(), [&](DragHandler& h) { h.OnDrag(data); });
    }
}

void Release(PointerState& pointer, SceneObject* hit)
{
    PointerEventData& data = pointer.data;
    SceneObject* pressed = data.PointerPress();
    if (pressed != nullptr)
    {
        EventSystem::Execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.OnPointerUp(data); });
        // The click handler is looked up from the release point, so releasing over another child
        // of the pressed object still clicks. An object that took the press through pointer-down
        // alone, without a click handler, never matches.
        if (data.eligibleForClick && EventSystem::GetEventHandler<PointerClickHandler>(hit) == pressed)
        {
            ++data.clickCount;
            EventSystem::Execute<PointerClickHandler>(pressed, [&](PointerClickHandler& h) { h.OnPointerClick(data); });
        }
    }
    SceneObject* drag = data.PointerDrag();
    if (drag != nullptr && data.dragging)
    {
        EventSystem::Execute<EndDragHandler>(drag, [&](EndDragHandler& h) { h.OnEndDrag(data); });
    }
    // Cleared only after the handlers above have had the press and drag in data. Left in place,
    // the next hover move would continue the drag.
    data.dragging = false;
    data.eligibleForClick = false;
    data.SetPointerPress(nullptr);
    data.SetRawPointerPress(nullptr);
    data.SetPointerDrag(nullptr);
    // A lifted finger is over nothing; a mouse comes back over things with its next move.
    FollowHover(pointer, nullptr);
}

} // namespace

void EventSystem::AttachToInput()
{
    EventState& state = State();
    if (state.listener != 0)
    {
        return;
    }
    state.listener = Input::AddPointerListener([](const PointerEvent& event) { Process(event); });
}

int EventSystem::DragThreshold()
{
    return State().dragThreshold;
}

void EventSystem::SetDragThreshold(int pixels)
{
    State().dragThreshold = pixels < 0 ? 0 : pixels;
}

bool EventSystem::Usable(const Component* component)
{
    return component != nullptr && !component->IsDestroyed() && component->IsActiveAndEnabled();
}

SceneObject* EventSystem::RaycastObject(const glm::vec2& screenPoint)
{
    const std::vector<Graphic*> hits = Canvas::RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front()->Object();
}

void EventSystem::Process(const PointerEvent& event)
{
    FollowGeneration();
    // Handlers of an earlier event may have built or moved elements: lay out before each one.
    Canvas::UpdateAll();
    // Creates the record on a pointer's first event. Map references survive insertions, so this
    // one stays valid if a handler brings in another pointer id.
    PointerState& pointer = State().pointers[event.pointerId];
    PointerEventData& data = pointer.data;
    const glm::vec2 position(event.x, event.y);
    data.pointerId = event.pointerId;
    // Must come before position is overwritten: the delta is the step since this pointer's
    // previous event. Press and the scroll branch set it back to zero.
    data.delta = position - data.position;
    data.position = position;
    data.scrollDelta = glm::vec2(0.0f);
    SceneObject* hit = RaycastObject(position);
    data.SetPointerCurrentRaycast(hit);
    switch (event.phase)
    {
    case PointerPhase::Down:
        Press(pointer, hit);
        break;
    case PointerPhase::Move:
    case PointerPhase::Hover:
        Move(pointer, hit);
        break;
    case PointerPhase::Up:
        Release(pointer, hit);
        break;
    case PointerPhase::Scroll:
        data.delta = glm::vec2(0.0f);
        data.scrollDelta = glm::vec2(event.scrollX, event.scrollY);
        FollowHover(pointer, hit);
        ExecuteHierarchy<ScrollHandler>(hit, [&](ScrollHandler& h) { h.OnScroll(data); });
        break;
    }
}

SceneObject* EventSystem::Selected()
{
    FollowGeneration();
    return Live(State().selected);
}

void EventSystem::SetSelected(SceneObject* object)
{
    FollowGeneration();
    SceneObject* previous = Live(State().selected);
    if (previous == object)
    {
        return;
    }
    // Stored before either handler runs, so Selected() already answers the new object inside
    // OnDeselect, and selecting the same object again from a handler returns early.
    State().selected = object != nullptr ? object->weak_from_this() : std::weak_ptr<SceneObject>();
    if (previous != nullptr)
    {
        Execute<DeselectHandler>(previous, [](DeselectHandler& h) { h.OnDeselect(); });
    }
    if (object != nullptr)
    {
        Execute<SelectHandler>(object, [](SelectHandler& h) { h.OnSelect(); });
    }
}

bool EventSystem::IsPointerOverUI(int pointerId)
{
    FollowGeneration();
    auto found = State().pointers.find(pointerId);
    return found != State().pointers.end() && found->second.data.PointerCurrentRaycast() != nullptr;
}

// The listener id and the generation stay, so a later AttachToInput does not register a second
// listener.
void EventSystem::ResetForTesting()
{
    EventState& state = State();
    state.pointers.clear();
    state.selected.reset();
    state.dragThreshold = DEFAULT_DRAG_THRESHOLD;
}

} // namespace Platform
