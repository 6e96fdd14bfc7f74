#pragma once

#include "ui/ZembraDebugPage.h"

#include <string>

class ZembraDebugButton;

// The game's "Zorblit" page: a line naming it, a shield switch (a flag nothing reads) and the
// "Go To Level" number field, which makes the entered level index the current one and stores it.
class ZorblitDebugPage : public ZembraDebugPage
{
public:
    static constexpr const char* HAS_SHIELD_LABEL = "Has Shield";
    static constexpr const char* NO_SHIELD_LABEL = "Doesn't Have Shield";

    void AddFunctionButtonsToList() override;
    void AddTextStringsToList() override;
    void AddInputFieldsToList() override;

    void AddShieldButton();
    void SetShield();
    static bool HasShield() { return m_shield; }
    ZembraDebugButton* GetShieldButton() const { return m_shieldButton.Get(); }

    // The level index an entry stands for: its whole decimal number, or 0 for text that is not
    // one, a negative number (no level lies before the first), or a number from the int's
    // maximum on (the level after it could not be counted).
    static int ParseLevelIndex(const std::string& value);
    static void GoToLevel(const std::string& value);

    static void ResetForTesting() { m_shield = false; }

private:
    static inline bool m_shield = false;
    Platform::Ref<ZembraDebugButton> m_shieldButton;
};
