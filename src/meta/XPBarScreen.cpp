/*
 * Ties one XP bar to a screen's own lifecycle calls. OnStart fills m_XPBarGO once its checks pass;
 * until then, and after a failed check, the other methods find no bar and leave it at that.
 * m_xpBarIsHidden holds the wish set through HideXPBar, apart from whether the bar is visible now,
 * so OnDisable can hide the bar without losing that wish.
 */
#include "meta/XPBarScreen.h"

#include "meta/XPBar.h"
#include "meta/XPManager.h"
#include "ui/ScreenManager.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

XPBar* XPBarScreen::GetXPBar() const
{
    return m_XPBarGO.Get();
}

void XPBarScreen::OnStart()
{
    Screen::OnStart();
    const auto& settings = Core::XP::XPManager::Instance()->GetXPSettings();
    if (!settings || !settings->xpSystemOn || m_XPBar.empty())
    {
        return;
    }
    if (!Platform::Templates::Exists(m_XPBar))
    {
        Platform::Log::Error("No XP bar template at path " + m_XPBar);
        return;
    }
    Platform::SceneObject* object = Platform::Templates::Instantiate(m_XPBar, ScreenManager::Instance()->GetCanvas());
    XPBar* bar = object != nullptr ? object->GetComponent<XPBar>() : nullptr;
    if (bar == nullptr)
    {
        Platform::Log::Error("The XP bar template at path " + m_XPBar + " has no bar");
        // The object already hangs under the canvas and m_XPBarGO is not set, so OnDestroy could
        // not remove it later.
        Platform::SceneObject::Destroy(object);
        return;
    }
    m_XPBarGO = bar;
    // HideXPBar may have run before there was a bar and then only set the flag; it takes effect
    // here.
    ShowBar(!m_xpBarIsHidden);
}

void XPBarScreen::OnEnable()
{
    Screen::OnEnable();
    // A bar the screen hid stays hidden.
    if (XPBar* bar = m_XPBarGO.Get(); bar != nullptr && !m_xpBarIsHidden)
    {
        ShowBar(true);
        bar->SetValues();
    }
}

void XPBarScreen::OnDisable()
{
    ShowBar(false);
    Screen::OnDisable();
}

void XPBarScreen::OnDestroy()
{
    if (XPBar* bar = m_XPBarGO.Get())
    {
        Platform::SceneObject::Destroy(bar->Object());
    }
    m_XPBarGO.Reset();
    Screen::OnDestroy();
}

void XPBarScreen::HideXPBar(bool isHidden)
{
    m_xpBarIsHidden = isHidden;
    ShowBar(!isHidden);
}

void XPBarScreen::ShowXPBarOnTop()
{
    if (XPBar* bar = m_XPBarGO.Get())
    {
        bar->Object()->SetAsLastSibling();
        bar->SetInitBar();
    }
}

void XPBarScreen::ShowBar(bool shown)
{
    if (XPBar* bar = m_XPBarGO.Get())
    {
        bar->Object()->SetActive(shown);
    }
}

void XPBarScreen::CopyXPBarSettingsTo(XPBarScreen& copy) const
{
    // m_XPBarGO is left out on purpose of ownership: each screen destroys its own bar, so a copy
    // creates another in its OnStart.
    CopyScreenSettingsTo(copy);
    copy.m_XPBar = m_XPBar;
    copy.m_xpBarIsHidden = m_xpBarIsHidden;
}

std::shared_ptr<Platform::Component> XPBarScreen::Clone() const
{
    auto copy = std::make_shared<XPBarScreen>();
    CopyXPBarSettingsTo(*copy);
    return copy;
}
