#pragma once

#include "ui/Screen.h"

#include <string>

class XPBar;

// Base of a screen that carries an XP bar. When it starts (and the settings' "xpSystemOn" holds
// and a bar template is set) it creates the bar from the template on top of the screen
// manager's root canvas, shown unless hidden (HideXPBar). The bar is hidden while the screen is
// disabled, shown again (unless hidden) and brought up to date when it is enabled, and goes
// with the screen.
class XPBarScreen : public Screen
{
public:
    void HideXPBar(bool isHidden);
    bool IsXPBarHidden() const { return m_xpBarIsHidden; }
    void ShowXPBarOnTop();
    // The bar's template path (template content).
    void SetXPBar(std::string templatePath) { m_XPBar = std::move(templatePath); }
    XPBar* GetXPBar() const;

    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::shared_ptr<Platform::Component> Clone() const override;

protected:
    void CopyXPBarSettingsTo(XPBarScreen& copy) const;

private:
    void ShowBar(bool shown);

    std::string m_XPBar;
    Platform::Ref<XPBar> m_XPBarGO;
    bool m_xpBarIsHidden = false;
};
