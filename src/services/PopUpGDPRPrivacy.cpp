/*
 * Builds and runs a paused, muted consent popup made of three pages, of which one is visible at a
 * time. Build lays out the pages and wires the buttons to the handlers; OnCreate then saves and
 * zeroes time scale and volume, and loads the current answer into the switch. The handlers move
 * m_currentState and call ConfigPages to make the visible page match it. An answer leaves through
 * OnConfrimPressed(bool), which stores it, restores time and sound, refreshes the manager and
 * closes. That handler uses m_server, so it needs OnCreate to have run and OnDestroy not yet.
 */
#include "services/PopUpGDPRPrivacy.h"

#include "ads/Dispatcher.h"
#include "platform/Animator.h"
#include "platform/App.h"
#include "platform/AudioOutput.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "services/ConsentLook.h"
#include "services/GDPRData.h"
#include "services/GDPRManager.h"
#include "services/GDPRServer.h"
#include "services/GDPRToggleBox.h"
#include "services/StoredConsent.h"

namespace Core::GDPR
{

PopUpGDPRPrivacy::~PopUpGDPRPrivacy() = default;

namespace
{

constexpr float CARD_HEIGHT = 900.0f;
constexpr float TEXT_WIDTH = ConsentLook::TEXT_WIDTH;

Platform::RectTransform* Page(const std::string& name, Platform::SceneObject* panel, const std::string& bodyKey)
{
    return ConsentLook::Page(name, panel, bodyKey, 130.0f, 740.0f, 260.0f);
}

} // namespace

void PopUpGDPRPrivacy::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, &PopUpGDPRPrivacy::Build);
}

void PopUpGDPRPrivacy::Build(Platform::SceneObject& root)
{
    auto* popup = root.AddComponent<PopUpGDPRPrivacy>();
    Platform::SceneObject* panel = ConsentLook::PopupRoot(root, CARD_HEIGHT)->Object();
    // It opens and closes while the game's time stands still.
    if (auto* animator = root.GetComponent<Platform::Animator>())
    {
        animator->SetUpdateMode(Platform::Animator::UpdateMode::UnscaledTime);
    }
    ConsentLook::Label("Title", panel, ConsentLook::Lookup("GDPRPrivacy.Title"), 40, ConsentLook::INK, 44.0f, TEXT_WIDTH, 64.0f);

    Platform::RectTransform* main = Page("MainPage", panel, "GDPRPrivacy.Body");
    popup->m_toggle = ConsentLook::Toggle("PrivacyToggle", main->Object(), 290.0f, TEXT_WIDTH);
    popup->m_confirmButton = ConsentLook::PrimaryButton("ConfirmButton", main->Object(), "GDPRPrivacy.Confirm", 420.0f);
    Platform::Button* policy =
        ConsentLook::SecondaryButton("PrivacyPolicyButton", main->Object(), "GDPROneTap.PrivacyPolicy", 532.0f);

    std::array<Platform::RectTransform*, NUM_PAGES> pages{main, nullptr, nullptr};
    // The stage number picks both the object name and the text key: stage 1 makes
    // "AreYouSurePage1" with "GDPROneTap.AreYouSure1". It is also the index in the page array, so
    // it has to match the State values that ConfigPages compares with.
    for (int stage = 1; stage < NUM_PAGES; ++stage)
    {
        Platform::RectTransform* sure = Page("AreYouSurePage" + std::to_string(stage), panel,
                                             "GDPROneTap.AreYouSure" + std::to_string(stage));
        Platform::Button* fix = ConsentLook::PrimaryButton("FixMySettingsButton", sure->Object(), "GDPROneTap.FixMySettings", 420.0f);
        Platform::Button* understand =
            ConsentLook::SecondaryButton("IUnderstandButton", sure->Object(), "GDPROneTap.IUnderstand", 532.0f);
        ConsentLook::OnClick(fix, [popup] { popup->OnFixMySettingsPressed(); });
        ConsentLook::OnClick(understand, [popup] { popup->OnIUnderstandPressed(); });
        // The sure pages start hidden and the main page stays active, which matches the initial
        // state MAIN_PAGE before ConfigPages has run for the first time.
        sure->Object()->SetActive(false);
        pages[static_cast<size_t>(stage)] = sure;
    }
    for (size_t i = 0; i < pages.size(); ++i)
    {
        popup->m_pages[i] = pages[i];
    }
    ConsentLook::OnClick(popup->m_confirmButton.Get(), [popup] { popup->OnConfrimPressed(); });
    ConsentLook::OnClick(policy, [popup] { popup->OnPrivacyPolicyPressed(); });
}

void PopUpGDPRPrivacy::OnCreate()
{
    PopupBase::OnCreate();
    // The old value has to be read before the zero is written, here and for the volume below; the
    // other way round the popup would restore a stopped, silent game.
    m_timeScaleWhenEntering = Platform::Time::TimeScale();
    Platform::Time::SetTimeScale(0.0f);
    m_volumeWhenEntering = Platform::AudioOutput::ListenerVolume();
    Platform::AudioOutput::SetListenerVolume(0.0f);
    // Cleared only once both values are saved. The flag starts as true, so destroying a popup
    // whose OnCreate never ran leaves time and volume alone.
    m_restored = false;
    Analytics::Dispatcher::SendEvent("gdpr_consent_settings");
    m_server = std::make_unique<GDPRServer>(this);
    GDPRManager* manager = GDPRManager::Instance();
    // Without a manager the switch starts at off, as for a player who has not agreed.
    m_agreed = manager != nullptr && manager->HasGivenConsent();
    m_currentState = MAIN_PAGE;
    if (GDPRToggleBox* toggle = m_toggle.Get())
    {
        toggle->Config(m_agreed, ConsentLook::Lookup("GDPROneTap.InfoSettingsToggle"), [this](bool on) { OnTogglePressed(on); });
    }
}

void PopUpGDPRPrivacy::OnDestroy()
{
    RestoreTimeAndVolume();
    m_server.reset();
    PopupBase::OnDestroy();
}

// Runs on two paths, when an answer is finished and again on destruction. The flag makes the
// second call do nothing, so a time scale or volume set by someone else in between is not
// overwritten.
void PopUpGDPRPrivacy::RestoreTimeAndVolume()
{
    if (m_restored)
    {
        return;
    }
    m_restored = true;
    Platform::Time::SetTimeScale(m_timeScaleWhenEntering);
    Platform::AudioOutput::SetListenerVolume(m_volumeWhenEntering);
}

void PopUpGDPRPrivacy::ConfigPages()
{
    for (int i = 0; i < NUM_PAGES; ++i)
    {
        if (Platform::RectTransform* page = m_pages[static_cast<size_t>(i)].Get())
        {
            page->Object()->SetActive(i == m_currentState);
        }
    }
}

void PopUpGDPRPrivacy::OnTogglePressed(bool status)
{
    // Records that the switch was used, not that the answer differs from the stored one: turning
    // it off and on again still leaves this true.
    m_statusChanged = true;
    m_agreed = status;
}

void PopUpGDPRPrivacy::OnConfrimPressed()
{
    // Agreement is finished at once through the bool overload; a refusal only opens the first sure
    // page, and nothing is stored yet.
    if (m_agreed)
    {
        OnConfrimPressed(true);
        return;
    }
    m_currentState = ARE_YOU_SURE_STAGE_1;
    ConfigPages();
}

void PopUpGDPRPrivacy::OnFixMySettingsPressed()
{
    m_currentState = MAIN_PAGE;
    ConfigPages();
}

// Refusing takes two presses of this handler: stage 1 leads to stage 2, and stage 2 stores the
// refusal. In the state MAIN_PAGE a call has no effect.
void PopUpGDPRPrivacy::OnIUnderstandPressed()
{
    if (m_currentState == ARE_YOU_SURE_STAGE_2)
    {
        OnConfrimPressed(false);
        return;
    }
    if (m_currentState == ARE_YOU_SURE_STAGE_1)
    {
        m_currentState = ARE_YOU_SURE_STAGE_2;
        ConfigPages();
    }
}

void PopUpGDPRPrivacy::OnConfrimPressed(bool agreed)
{
    // A further press after closing must not store the answer or send the event a second time.
    if (IsClosed())
    {
        return;
    }
    GDPRManager* manager = GDPRManager::Instance();
    // The start-up driver's asset; without a running driver, the one the manager holds.
    const GDPRData* data = GDPRManager::DriverData();
    if (data == nullptr && manager != nullptr)
    {
        data = manager->GetGDPRData();
    }
    // Stored before RefreshConsent is called below, so the manager looks at the consent after the
    // new answer was given. Without any data the version passed on is an empty string.
    StoredConsent::Give(*m_server, data != nullptr ? data->version : std::string(), agreed);
    if (m_statusChanged)
    {
        Analytics::Dispatcher::SendEvent("gdpr_consent_settings_changed", "accepted_int", JsonValue(m_agreed ? 1 : 0));
    }
    // The game runs again before the manager hears the answer, so the delayed ads consent it
    // starts counts down in running game time.
    RestoreTimeAndVolume();
    if (manager != nullptr)
    {
        manager->RefreshConsent();
    }
    Close();
}

void PopUpGDPRPrivacy::OnPrivacyPolicyPressed()
{
    GDPRManager* manager = GDPRManager::Instance();
    // Without a manager an empty address is passed, and a refused address ends in the warning
    // rather than in an error for the player.
    if (!Platform::App::OpenURL(manager != nullptr ? manager->PrivacyPolicyLink() : std::string()))
    {
        Platform::Log::Warning("Privacy settings: the privacy policy link is not an http or https address");
    }
}

bool PopUpGDPRPrivacy::IsPageShown(int page) const
{
    // Checked before the cast to size_t, which would turn -1 into a huge index.
    if (page < 0 || page >= NUM_PAGES)
    {
        return false;
    }
    Platform::RectTransform* rect = m_pages[static_cast<size_t>(page)].Get();
    return rect != nullptr && rect->Object()->ActiveSelf();
}

} // namespace Core::GDPR
