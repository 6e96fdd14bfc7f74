#pragma once

#include "ui/ZembraDebugPage.h"

class ZembraDebugButton;

// The "Debug Menu" page: one button that hides and shows the menu's toggle for the rest of the
// process (the toggle turns fully transparent and loses its label while hidden; it still takes
// presses where it stands).
class DebugMenuDebugPage : public ZembraDebugPage
{
public:
    static constexpr const char* SHOWN_LABEL = "Button visible";
    static constexpr const char* HIDDEN_LABEL = "Button invisible";

    void AddFunctionButtonsToList() override;
    // No version lines on this page.
    void AddTextStringsToList() override {}

    void SetButtonVisible();
    static bool IsButtonVisible() { return m_buttonVisible; }
    ZembraDebugButton* GetButtonVisibleButton() const { return m_buttonVisibleButton.Get(); }

    static void ResetForTesting() { m_buttonVisible = true; }

private:
    static inline bool m_buttonVisible = true;
    Platform::Ref<ZembraDebugButton> m_buttonVisibleButton;
};
