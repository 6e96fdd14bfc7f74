#pragma once

#include <glm/glm.hpp>

#include <memory>

namespace Platform
{

class SceneObject;

// One pointer's state as the event system routes it: where it is and was, what it pressed,
// what it drags and what it is over. Objects are held weakly: one destroyed mid-gesture reads
// as null.
class PointerEventData
{
public:
    int pointerId = 0;
    // Screen pixels from the bottom-left.
    glm::vec2 position{0.0f};
    // The movement of this event (0 for a press).
    glm::vec2 delta{0.0f};
    glm::vec2 pressPosition{0.0f};
    // Wheel turns of a scroll event: y up (away from the player) positive.
    glm::vec2 scrollDelta{0.0f};
    bool dragging = false;
    bool eligibleForClick = false;
    // A drag begins only once the pointer has moved the drag threshold from where it pressed;
    // a potential-drag handler may switch that off for its drag.
    bool useDragThreshold = true;
    int clickCount = 0;

    SceneObject* PointerEnter() const { return Lock(m_enter); }
    SceneObject* PointerPress() const { return Lock(m_press); }
    SceneObject* RawPointerPress() const { return Lock(m_rawPress); }
    SceneObject* PointerDrag() const { return Lock(m_drag); }
    // What the pointer is over now (the top-most raycast target's object), or null.
    SceneObject* PointerCurrentRaycast() const { return Lock(m_current); }

    void SetPointerEnter(SceneObject* object) { m_enter = Weak(object); }
    void SetPointerPress(SceneObject* object) { m_press = Weak(object); }
    void SetRawPointerPress(SceneObject* object) { m_rawPress = Weak(object); }
    void SetPointerDrag(SceneObject* object) { m_drag = Weak(object); }
    void SetPointerCurrentRaycast(SceneObject* object) { m_current = Weak(object); }

private:
    static std::weak_ptr<SceneObject> Weak(SceneObject* object);
    static SceneObject* Lock(const std::weak_ptr<SceneObject>& weak);

    std::weak_ptr<SceneObject> m_enter;
    std::weak_ptr<SceneObject> m_press;
    std::weak_ptr<SceneObject> m_rawPress;
    std::weak_ptr<SceneObject> m_drag;
    std::weak_ptr<SceneObject> m_current;
};

// The handler interfaces a component implements to receive the event system's notifications.
// An event goes to the first object, from the one hit up through its ancestors, that has an
// enabled component implementing the handler; every such component of that object receives it.
class PointerEnterHandler
{
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};

class PointerExitHandler
{
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};

class PointerDownHandler
{
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};

class PointerUpHandler
{
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};

class PointerClickHandler
{
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};

// Told when a press lands on a draggable element, before any drag begins.
class InitializePotentialDragHandler
{
public:
    virtual ~InitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};

class BeginDragHandler
{
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};

class DragHandler
{
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};

class EndDragHandler
{
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

class ScrollHandler
{
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};

// The selected object (the input field being typed into) changes.
class SelectHandler
{
public:
    virtual ~SelectHandler() = default;
    virtual void OnSelect() = 0;
};

class DeselectHandler
{
public:
    virtual ~DeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

} // namespace Platform
