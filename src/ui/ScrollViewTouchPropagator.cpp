/*
 * Sends each drag either to the ancestors' handlers or to the base scroll view, by a flag that
 * OnBeginDrag sets and OnDrag and OnEndDrag follow.
 */
#include "ui/ScrollViewTouchPropagator.h"

#include <cmath>

void ScrollViewTouchPropagator::OnInitializePotentialDrag(Platform::PointerEventData& data)
{
    DoForParents<Platform::InitializePotentialDragHandler>(
        [&](Platform::InitializePotentialDragHandler& handler) { handler.OnInitializePotentialDrag(data); });
    Platform::ScrollView::OnInitializePotentialDrag(data);
}

void ScrollViewTouchPropagator::OnBeginDrag(Platform::PointerEventData& data)
{
    const float dx = std::abs(data.delta.x);
    const float dy = std::abs(data.delta.y);
    // In a view that scrolls only vertically, a delta of (8, -3) compares 8 with 3 and goes to the
    // ancestors, while (3, -8) stays here. A view that scrolls both ways keeps every drag.
    m_routeToParent = (!Horizontal() && dx > dy) || (!Vertical() && dx < dy);
    if (m_routeToParent)
    {
        DoForParents<Platform::BeginDragHandler>([&](Platform::BeginDragHandler& handler) { handler.OnBeginDrag(data); });
        return;
    }
    Platform::ScrollView::OnBeginDrag(data);
}

void ScrollViewTouchPropagator::OnDrag(Platform::PointerEventData& data)
{
    if (m_routeToParent)
    {
        DoForParents<Platform::DragHandler>([&](Platform::DragHandler& handler) { handler.OnDrag(data); });
        return;
    }
    Platform::ScrollView::OnDrag(data);
}

void ScrollViewTouchPropagator::OnEndDrag(Platform::PointerEventData& data)
{
    if (m_routeToParent)
    {
        DoForParents<Platform::EndDragHandler>([&](Platform::EndDragHandler& handler) { handler.OnEndDrag(data); });
    }
    else
    {
        Platform::ScrollView::OnEndDrag(data);
    }
    // Reset only after the end was delivered, so it reaches the same side as the beginning.
    m_routeToParent = false;
}
