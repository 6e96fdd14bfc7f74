#pragma once

#include "core/BaseBehaviour.h"
#include "platform/Component.h"

#include <functional>
#include <optional>

namespace Platform
{
class ScrollView;
}

// Moves a vertical scroll view to the place of one of its cells, smoothly or at once.
//
// The place of cell `index` of `totalCells` is Clamp01(index / totalCells + scrollCenterOffset)
// of the normalised vertical position (Clamp01(scrollCenterOffset) for a count of 0 or less).
// A smooth scroll runs from the current position to it, its progress growing by the frame time
// times the speed factor (1: one second); when it ends the callback is called once. A target
// that is not a number is logged and nothing moves.
class ScrollViewHelpers : public Core::BaseBehaviour
{
public:
    using Callback = std::function<void()>;

    void Config(Callback scrollingCallback, float borderSize);
    void ScrollToSiblingIndex(int index, int totalCells, float scrollCenterOffset);
    // Puts the view at the place at once and stops a smooth scroll; the callback is not called.
    void SnapToSiblingIndex(int index, int totalCells, float scrollCenterOffset);
    // Stops a smooth scroll where it is; the callback is not called.
    void StopScrolling();

    // The place of a cell, or nothing (logged) when it is not a number.
    static std::optional<float> TargetPosition(int index, int totalCells, float scrollCenterOffset);

    // Designer settings.
    void SetScrollView(Platform::ScrollView* scrollView) { m_scrollView = scrollView; }
    Platform::ScrollView* GetScrollView() const { return m_scrollView.Get(); }
    void SetScrollToSpeedFactor(float factor);

    bool IsScrolling() const { return m_scrollingToPos; }
    float GetTargetPosition() const { return m_scrollToEndPos; }

    void OnFrame() override;

private:
    Platform::Ref<Platform::ScrollView> m_scrollView;
    float m_scrollToSpeedFactor = 1.0f;
    float m_borderSize = 0.0f; // kept for the caller; nothing reads it
    float m_scrollToStartPos = 0.0f;
    float m_scrollToEndPos = 0.0f;
    float m_scrollToLerpTime = 0.0f;
    bool m_scrollingToPos = false;
    Callback m_scrollViewScrolledCallback;
};
