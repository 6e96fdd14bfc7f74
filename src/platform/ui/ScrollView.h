#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/UIBehaviour.h"
#include "platform/ui/UIGeometry.h"

#include <glm/glm.hpp>

namespace Platform
{

class RectTransform;

// A viewport onto larger content that the player drags (or turns the mouse wheel over) along
// the axes it allows. The content is a child of the viewport (the view's own object unless
// set); the viewport clips it (a RectMask is added when it has none).
//
// Movement: Elastic lets the content be pulled past its ends with growing resistance and
// springs it back once let go; Clamped keeps it inside; Unrestricted does neither. With
// inertia the content keeps the velocity of the drag once let go and slows down by
// DecelerationRate each second.
//
// The normalised position runs from 0 (left, bottom) to 1 (right, top) over the distance the
// content can travel; content no larger than the view sits at 0 or 1.
//
// The drag notifications are virtual: a subclass may route a drag elsewhere and calls these to
// let the view scroll.
class ScrollView : public UIBehaviour,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler
{
public:
    enum class MovementType
    {
        Unrestricted,
        Elastic,
        Clamped,
    };

    RectTransform* Content() const { return m_content.Get(); }
    void SetContent(RectTransform* content) { m_content = content; }
    // The viewport: the set one, else the view's own rectangle.
    RectTransform* Viewport() const;
    void SetViewport(RectTransform* viewport);

    bool Horizontal() const { return m_horizontal; }
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool Vertical() const { return m_vertical; }
    void SetVertical(bool vertical) { m_vertical = vertical; }
    MovementType Movement() const { return m_movement; }
    void SetMovement(MovementType movement) { m_movement = movement; }
    float Elasticity() const { return m_elasticity; }
    void SetElasticity(float seconds) { m_elasticity = std::max(0.0f, FiniteOr(seconds)); }
    bool Inertia() const { return m_inertia; }
    void SetInertia(bool inertia) { m_inertia = inertia; }
    float DecelerationRate() const { return m_decelerationRate; }
    void SetDecelerationRate(float rate) { m_decelerationRate = std::clamp(FiniteOr(rate), 0.0f, 1.0f); }
    // Canvas units the content moves for one notch of the wheel.
    float ScrollSensitivity() const { return m_scrollSensitivity; }
    void SetScrollSensitivity(float units) { m_scrollSensitivity = FiniteOr(units); }

    // Canvas units per second.
    const glm::vec2& Velocity() const { return m_velocity; }
    void SetVelocity(const glm::vec2& velocity) { m_velocity = FiniteOr(velocity); }
    bool IsDragging() const { return m_dragging; }

    glm::vec2 NormalizedPosition() const;
    void SetNormalizedPosition(const glm::vec2& position);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float position);
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float position);

    // Runs with the normalised position whenever the content moved.
    UIEvent<glm::vec2>& OnValueChanged() { return m_onValueChanged; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

    void OnCreate() override;
    void OnDisable() override;
    void OnLateFrame() override;
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }
    void RemapReferences(const CloneMap& map) override;

private:
    struct Bounds
    {
        UIRect view;
        UIRect content; // in the viewport's space, at least the view's size on each axis
        bool valid = false;
    };

    Bounds ComputeBounds() const;
    // How far the content must move to stand inside the view, with the content moved by delta.
    glm::vec2 Offset(const Bounds& bounds, const glm::vec2& delta) const;
    void SetNormalizedAxis(int axis, float position);
    glm::vec2 ContentPosition() const;
    void SetContentPosition(glm::vec2 position);
    bool PointerInViewport(const PointerEventData& data, glm::vec2& local) const;

    Ref<RectTransform> m_content;
    Ref<RectTransform> m_viewport;
    bool m_horizontal = true;
    bool m_vertical = true;
    MovementType m_movement = MovementType::Elastic;
    float m_elasticity = 0.1f;
    bool m_inertia = true;
    float m_decelerationRate = 0.135f;
    float m_scrollSensitivity = 40.0f;
    glm::vec2 m_velocity{0.0f};
    bool m_dragging = false;
    glm::vec2 m_pointerStart{0.0f};
    glm::vec2 m_contentStart{0.0f};
    glm::vec2 m_previousPosition{0.0f};
    bool m_havePrevious = false;
    UIEvent<glm::vec2> m_onValueChanged;
};

} // namespace Platform
