#pragma once

// The packaged templates of the XP system: the XP bar widget (XPBar::PREFAB_NAME), the gift box
// screen (XPRewardScreen::PREFAB_NAME), the double-XP and fill-XP button widgets and the
// new-item badge view. Their look is the game's own: plain shapes and the UI font.
class XPTemplates
{
public:
    XPTemplates() = delete;

    static constexpr const char* DOUBLE_XP_BUTTON = "Prefabs/Widgets/DoubleXPButton";
    static constexpr const char* FILL_XP_BUTTON = "Prefabs/Widgets/FillXPBarButton";
    static constexpr const char* NOTIFICATION_BADGE = "Prefabs/Widgets/NotificationBadge";
};

// Registers every template above (again: registering twice replaces them).
void RegisterXPTemplates();
