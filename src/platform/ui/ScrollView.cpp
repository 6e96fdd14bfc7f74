/*
 * Scrolls a content rectangle behind a viewport by drag, wheel, inertia and spring-back. The
 * handlers move the content through its anchored position, and ComputeBounds and Offset tell how
 * far it has left the view's edges. OnLateFrame measures the velocity while a drag lasts, then
 * uses it to coast or spring back once the drag ends. It also reports position changes, by
 * comparing with the position it stored the frame before.
 */
#include "platform/ui/ScrollView.h"

#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace Platform
{

namespace
{

// How far content pulled overStretch past its end moves: less and less the further it goes.
float RubberDelta(float overStretch, float viewSize)
{
    if (!(viewSize > 0.0f))
    {
        return 0.0f;
    }
    // The result stays below viewSize however far the pull goes: a pull of 100 on a view of 200
    // gives (1 - 1 / 1.275) * 200, about 43.
    return (1.0f - 1.0f / (std::abs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize * (overStretch < 0.0f ? -1.0f : 1.0f);
}

// A critically damped spring from current towards target over about smoothTime seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt)
{
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1 for any step, so a long frame doesn't make
    // the spring blow up.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // The step reached or passed the target: stop there, with velocity 0, instead of swinging
    // back.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        velocity = dt > 0.0f ? (output - target) / dt : 0.0f;
    }
    return output;
}

} // namespace

RectTransform* ScrollView::Viewport() const
{
    if (RectTransform* viewport = m_viewport.Get())
    {
        return viewport;
    }
    return Object() != nullptr ? Object()->GetComponent<RectTransform>() : nullptr;
}

// Null goes back to the view's own rectangle and adds no mask. The mask of a former viewport stays
// on it.
void ScrollView::SetViewport(RectTransform* viewport)
{
    m_viewport = viewport;
    if (viewport != nullptr && viewport->Object()->GetComponent<RectMask>() == nullptr)
    {
        viewport->Object()->AddComponent<RectMask>();
    }
}

void ScrollView::OnCreate()
{
    RectTransform* viewport = Viewport();
    if (viewport == nullptr)
    {
        viewport = &RectTransform::Ensure(*Object());
    }
    if (viewport->Object()->GetComponent<RectMask>() == nullptr)
    {
        viewport->Object()->AddComponent<RectMask>();
    }
}

void ScrollView::OnDisable()
{
    m_dragging = false;
    m_velocity = glm::vec2(0.0f);
    // The first frame after enabling then only records the position: a move made while disabled
    // raises no change event and isn't taken for drag speed.
    m_havePrevious = false;
}

void ScrollView::RemapReferences(const CloneMap& map)
{
    map.Remap(m_content);
    map.Remap(m_viewport);
}

// Measures the content as an axis-aligned box in the viewport's space, so scaling and any objects
// in between are accounted for. The result stays invalid when a rectangle is missing or the
// numbers aren't finite, and callers must check that.
ScrollView::Bounds ScrollView::ComputeBounds() const
{
    Bounds bounds;
    RectTransform* viewport = Viewport();
    RectTransform* content = m_content.Get();
    if (viewport == nullptr || content == nullptr)
    {
        return bounds;
    }
    bounds.view = viewport->Rect();
    // Comes before the viewport's matrix is read, because it also syncs the rectangles above the
    // content, which may include the viewport.
    const auto corners = content->WorldCorners();
    const glm::mat4 toView = glm::inverse(viewport->Object()->GetTransform().LocalToWorldMatrix());
    glm::vec2 min(INFINITY);
    glm::vec2 max(-INFINITY);
    for (const glm::vec3& corner : corners)
    {
        const glm::vec2 local(toView * glm::vec4(corner, 1.0f));
        min = glm::min(min, local);
        max = glm::max(max, local);
    }
    if (!std::isfinite(min.x) || !std::isfinite(min.y) || !std::isfinite(max.x) || !std::isfinite(max.y))
    {
        return bounds;
    }
    // Content smaller than the view counts as the view's size, placed by its pivot.
    const glm::vec2 pivot = content->Pivot();
    for (int axis = 0; axis < 2; ++axis)
    {
        // A view 300 high with content 100 high and pivot y 1 has an excess of 200: all of it goes
        // below, so the content rests at the top.
        const float excess = bounds.view.Size()[axis] - (max[axis] - min[axis]);
        if (excess > 0.0f)
        {
            min[axis] -= excess * pivot[axis];
            max[axis] += excess * (1.0f - pivot[axis]);
        }
    }
    bounds.content = UIRect::FromMinMax(min, max);
    bounds.valid = true;
    return bounds;
}

// Returns the correction that makes the content cover the view again after moving by delta. With a
// view from 0 to 100 and content from 0 to 300, a delta of 20 leaves a gap at the lower edge and
// returns -20. One edge per axis is enough, since ComputeBounds makes the content at least as
// large as the view.
glm::vec2 ScrollView::Offset(const Bounds& bounds, const glm::vec2& delta) const
{
    glm::vec2 offset(0.0f);
    if (!bounds.valid || m_movement == MovementType::Unrestricted)
    {
        return offset;
    }
    const bool allowed[2] = {m_horizontal, m_vertical};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (!allowed[axis])
        {
            continue;
        }
        const float min = bounds.content.Min()[axis] + delta[axis];
        const float max = bounds.content.Max()[axis] + delta[axis];
        if (min > bounds.view.Min()[axis])
        {
            offset[axis] = bounds.view.Min()[axis] - min;
        }
        else if (max < bounds.view.Max()[axis])
        {
            offset[axis] = bounds.view.Max()[axis] - max;
        }
    }
    return offset;
}

glm::vec2 ScrollView::ContentPosition() const
{
    const RectTransform* content = m_content.Get();
    return content != nullptr ? content->AnchoredPosition() : glm::vec2(0.0f);
}

// An axis that isn't scrollable keeps its present value, whatever the caller passes.
void ScrollView::SetContentPosition(glm::vec2 position)
{
    RectTransform* content = m_content.Get();
    if (content == nullptr)
    {
        return;
    }
    const glm::vec2 current = content->AnchoredPosition();
    if (!m_horizontal)
    {
        position.x = current.x;
    }
    if (!m_vertical)
    {
        position.y = current.y;
    }
    if (position != current)
    {
        content->SetAnchoredPosition(position);
    }
}

glm::vec2 ScrollView::NormalizedPosition() const
{
    const Bounds bounds = ComputeBounds();
    glm::vec2 result(0.0f);
    if (!bounds.valid)
    {
        return result;
    }
    for (int axis = 0; axis < 2; ++axis)
    {
        const float travel = bounds.content.Size()[axis] - bounds.view.Size()[axis];
        // With nothing to scroll the division would be by about 0, so the result is just one end
        // or the other.
        if (travel <= 0.001f)
        {
            result[axis] = bounds.view.Min()[axis] > bounds.content.Min()[axis] + 0.001f ? 1.0f : 0.0f;
            continue;
        }
        // Content 300 wide starting 50 before a 100 wide view gives 50 / 200 = 0.25. Content
        // pulled past an end gives values outside 0 to 1.
        result[axis] = (bounds.view.Min()[axis] - bounds.content.Min()[axis]) / travel;
    }
    return result;
}

void ScrollView::SetNormalizedPosition(const glm::vec2& position)
{
    SetHorizontalNormalizedPosition(position.x);
    SetVerticalNormalizedPosition(position.y);
}

void ScrollView::SetHorizontalNormalizedPosition(float position)
{
    SetNormalizedAxis(0, position);
}

void ScrollView::SetVerticalNormalizedPosition(float position)
{
    SetNormalizedAxis(1, position);
}

void ScrollView::SetNormalizedAxis(int axis, float position)
{
    const Bounds bounds = ComputeBounds();
    RectTransform* content = m_content.Get();
    if (!bounds.valid || content == nullptr || !std::isfinite(position))
    {
        return;
    }
    const float travel = bounds.content.Size()[axis] - bounds.view.Size()[axis];
    glm::vec2 delta(0.0f);
    delta[axis] = bounds.view.Min()[axis] - position * travel - bounds.content.Min()[axis];
    if (std::abs(delta[axis]) > 0.001f)
    {
        content->SetAnchoredPosition(content->AnchoredPosition() + delta);
    }
}

// Only converts the point to the viewport's space and makes no test of its own against the
// rectangle.
bool ScrollView::PointerInViewport(const PointerEventData& data, glm::vec2& local) const
{
    const RectTransform* viewport = Viewport();
    if (viewport == nullptr)
    {
        return false;
    }
    const std::optional<glm::vec2> point = Canvas::ScreenToLocal(*viewport, data.position);
    if (!point)
    {
        return false;
    }
    local = *point;
    return true;
}

void ScrollView::OnInitializePotentialDrag(PointerEventData& data)
{
    (void)data;
    // A press stops coasting content even if no drag follows.
    m_velocity = glm::vec2(0.0f);
}

void ScrollView::OnBeginDrag(PointerEventData& data)
{
    if (!IsActiveAndEnabled() || !CanvasGroup::AllowsInteraction(Object()) || !PointerInViewport(data, m_pointerStart))
    {
        return;
    }
    // Taken together with m_pointerStart, which the condition above filled in; OnDrag measures
    // from this pair.
    m_contentStart = ContentPosition();
    m_dragging = true;
}

void ScrollView::OnDrag(PointerEventData& data)
{
    glm::vec2 local;
    if (!m_dragging || !IsActiveAndEnabled() || !PointerInViewport(data, local))
    {
        return;
    }
    // Measured from the start of the drag, not from the last event, so resistance at the ends
    // doesn't add up and the content returns with the pointer.
    glm::vec2 position = m_contentStart + (local - m_pointerStart);
    const Bounds bounds = ComputeBounds();
    const glm::vec2 offset = Offset(bounds, position - ContentPosition());
    position += offset;
    if (m_movement == MovementType::Elastic)
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            if (offset[axis] != 0.0f)
            {
                // The full correction has already put the content at its end; this lets part of
                // the pull through again. Pulled 100 past the end of a view of 200, it shows about
                // 43 past.
                position[axis] -= RubberDelta(offset[axis], bounds.view.Size()[axis]);
            }
        }
    }
    SetContentPosition(position);
}

void ScrollView::OnEndDrag(PointerEventData& data)
{
    (void)data;
    // The velocity is left as it is, for OnLateFrame to coast with.
    m_dragging = false;
}

void ScrollView::OnScroll(PointerEventData& data)
{
    if (!IsActiveAndEnabled() || !CanvasGroup::AllowsInteraction(Object()))
    {
        return;
    }
    // A turn away from the player shows what lies above: the content moves down.
    glm::vec2 delta(data.scrollDelta.x, -data.scrollDelta.y);
    // With one scrollable axis the larger of the two wheel movements drives it, so a sideways
    // wheel scrolls a vertical list too.
    if (m_vertical && !m_horizontal)
    {
        if (std::abs(delta.x) > std::abs(delta.y))
        {
            delta.y = delta.x;
        }
        delta.x = 0.0f;
    }
    if (m_horizontal && !m_vertical)
    {
        if (std::abs(delta.y) > std::abs(delta.x))
        {
            delta.x = delta.y;
        }
        delta.y = 0.0f;
    }
    glm::vec2 position = ContentPosition() + delta * m_scrollSensitivity;
    // Elastic content may go past its end here; OnLateFrame springs it back.
    if (m_movement == MovementType::Clamped)
    {
        position += Offset(ComputeBounds(), position - ContentPosition());
    }
    SetContentPosition(position);
}

void ScrollView::OnLateFrame()
{
    if (m_content.Get() == nullptr)
    {
        return;
    }
    const float dt = Time::UnscaledDeltaTime();
    const Bounds bounds = ComputeBounds();
    const glm::vec2 offset = Offset(bounds, glm::vec2(0.0f));
    if (!m_dragging && dt > 0.0f && (offset != glm::vec2(0.0f) || m_velocity != glm::vec2(0.0f)))
    {
        glm::vec2 position = ContentPosition();
        for (int axis = 0; axis < 2; ++axis)
        {
            // Past an end the spring takes over, starting from the present velocity; within the
            // ends that axis coasts.
            if (m_movement == MovementType::Elastic && offset[axis] != 0.0f)
            {
                float speed = m_velocity[axis];
                position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, m_elasticity, dt);
                m_velocity[axis] = std::abs(speed) < 1.0f ? 0.0f : speed;
            }
            else if (m_inertia)
            {
                // The rate is the share of speed left after one second, whatever the frame rate:
                // 0.1 takes 1000 units per second down to 100.
                m_velocity[axis] *= std::pow(m_decelerationRate, dt);
                if (std::abs(m_velocity[axis]) < 1.0f)
                {
                    m_velocity[axis] = 0.0f;
                }
                position[axis] += m_velocity[axis] * dt;
            }
            else
            {
                m_velocity[axis] = 0.0f;
            }
        }
        if (m_movement == MovementType::Clamped)
        {
            // The bounds still fit, as the content hasn't been moved since they were computed.
            position += Offset(bounds, position - ContentPosition());
        }
        SetContentPosition(position);
    }
    const glm::vec2 now = ContentPosition();
    if (m_dragging && m_inertia && dt > 0.0f && m_havePrevious)
    {
        const glm::vec2 dragVelocity = (now - m_previousPosition) / dt;
        // Blended so that one uneven frame doesn't set the throw: a frame of 0.02 s counts for
        // 0.2, one of 0.1 s or more replaces the old value. Holding the pointer still lets the
        // speed fade before release.
        m_velocity = glm::mix(m_velocity, dragVelocity, std::min(1.0f, dt * 10.0f));
    }
    if (m_havePrevious && now != m_previousPosition)
    {
        m_onValueChanged.Invoke(NormalizedPosition());
    }
    // Stores the position read before the event, so a move made by a listener is noticed and
    // reported next frame.
    m_previousPosition = now;
    m_havePrevious = true;
}

} // namespace Platform
