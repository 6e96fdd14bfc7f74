/*
 * Adds one button that flips a shared visibility flag, rewrites its own label to match and has the
 * enclosing menu recolour its toggle.
 */
#include "ui/DebugMenuDebugPage.h"

#include "ui/ZembraDebugButton.h"
#include "ui/ZembraDebugMenu.h"

void DebugMenuDebugPage::AddFunctionButtonsToList()
{
    m_buttonVisibleButton = CreateButton(
        ZembraDebugMenu::DebugButtonConfig("Button is visible", [this] { SetButtonVisible(); }, WHITE, TEXT_COLOUR));
}

void DebugMenuDebugPage::SetButtonVisible()
{
    // The flag is static, so it is the same for each page object and outlives this one.
    m_buttonVisible = !m_buttonVisible;
    if (ZembraDebugButton* button = m_buttonVisibleButton.Get())
    {
        button->SetButtonText(m_buttonVisible ? SHOWN_LABEL : HIDDEN_LABEL);
    }
    // The toggle follows at once, not only at the next press or settings update.
    if (Object() != nullptr)
    {
        if (auto* menu = Object()->GetComponentInParent<ZembraDebugMenu>())
        {
            menu->SetToggleColour();
        }
    }
}
