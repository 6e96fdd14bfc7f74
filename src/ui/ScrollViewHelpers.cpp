/*
 * Moves a scroll view to a cell by writing its normalised vertical position. Both entry points get
 * their target from TargetPosition; the smooth one stores start, end and zero progress for OnFrame
 * to advance, while the instant one writes the view directly. m_scrollingToPos decides whether
 * OnFrame does anything, and a new request overwrites a running one without calling the callback
 * for it.
 */
#include "ui/ScrollViewHelpers.h"

#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

void ScrollViewHelpers::Config(Callback scrollingCallback, float borderSize)
{
    m_scrollViewScrolledCallback = std::move(scrollingCallback);
    m_borderSize = borderSize;
}

void ScrollViewHelpers::SetScrollToSpeedFactor(float factor)
{
    // A zero, negative, infinite or NaN factor becomes 1, so the factor cannot stall or reverse
    // the progress in OnFrame.
    m_scrollToSpeedFactor = std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
}

std::optional<float> ScrollViewHelpers::TargetPosition(int index, int totalCells, float scrollCenterOffset)
{
    // Cell 3 of 12 with offset 0.1 gives 0.25 + 0.1 = 0.35. The casts matter: integer division
    // would give 0 for every index below the count.
    const float position =
        totalCells > 0 ? static_cast<float>(index) / static_cast<float>(totalCells) + scrollCenterOffset : scrollCenterOffset;
    // Tested before the clamp, which cannot bring NaN into range. An infinite offset passes and
    // ends at 0 or 1.
    if (std::isnan(position))
    {
        Platform::Log::Error("No scroll position for cell " + std::to_string(index) + " of " + std::to_string(totalCells) +
                             " with offset " + std::to_string(scrollCenterOffset));
        return std::nullopt;
    }
    return std::clamp(position, 0.0f, 1.0f);
}

void ScrollViewHelpers::ScrollToSiblingIndex(int index, int totalCells, float scrollCenterOffset)
{
    const std::optional<float> target = TargetPosition(index, totalCells, scrollCenterOffset);
    Platform::ScrollView* view = m_scrollView.Get();
    if (!target || view == nullptr)
    {
        return;
    }
    const float current = view->VerticalNormalizedPosition();
    // When the view's position is not finite the scroll starts at its own target, so the
    // interpolation stays a number.
    m_scrollToStartPos = std::isfinite(current) ? current : *target;
    m_scrollToEndPos = *target;
    m_scrollToLerpTime = 0.0f;
    m_scrollingToPos = true;
    view->SetVelocity(glm::vec2(0.0f));
}

void ScrollViewHelpers::SnapToSiblingIndex(int index, int totalCells, float scrollCenterOffset)
{
    const std::optional<float> target = TargetPosition(index, totalCells, scrollCenterOffset);
    Platform::ScrollView* view = m_scrollView.Get();
    if (!target || view == nullptr)
    {
        return;
    }
    m_scrollToEndPos = *target;
    m_scrollingToPos = false;
    view->SetVerticalNormalizedPosition(*target);
}

void ScrollViewHelpers::StopScrolling()
{
    m_scrollingToPos = false;
}

void ScrollViewHelpers::OnFrame()
{
    Core::BaseBehaviour::OnFrame();
    Platform::ScrollView* view = m_scrollView.Get();
    if (!m_scrollingToPos || view == nullptr)
    {
        return;
    }
    // With a factor of 2 and a frame of 0.1 s the progress grows by 0.2, so the scroll takes half
    // a second.
    m_scrollToLerpTime += Platform::Time::DeltaTime() * m_scrollToSpeedFactor;
    bool ended = false;
    if (m_scrollToLerpTime >= 1.0f)
    {
        m_scrollToLerpTime = 1.0f;
        // Cleared before the callback runs, so a callback that starts another scroll keeps it
        // running.
        m_scrollingToPos = false;
        ended = true;
    }
    const float position = m_scrollToStartPos + (m_scrollToEndPos - m_scrollToStartPos) * m_scrollToLerpTime;
    view->SetVerticalNormalizedPosition(std::clamp(position, 0.0f, 1.0f));
    if (ended && m_scrollViewScrolledCallback)
    {
        m_scrollViewScrolledCallback();
    }
}
