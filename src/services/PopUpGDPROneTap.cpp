/*
 * Builds the one-tap consent popup from code and runs its page flow. Build creates the pages and
 * wires the buttons, OnCreate sets the starting state, and Configure fills in the title and
 * reports the popup. The button handlers then move m_currentState, and ConfigPages turns that
 * state into the one visible page; the privacy-settings page lies outside this scheme and is shown
 * and hidden by hand. The answers all go through OnAgreePressed, which hands the choice to
 * StoredConsent and then calls ClosePopup. OnCreate must run before an answer, since it makes the
 * m_server that both of these use.
 */
#include "services/PopUpGDPROneTap.h"

#include "ads/Dispatcher.h"
#include "core/Date.h"
#include "core/utils/StringExtensions.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/ConsentLook.h"
#include "services/GDPRData.h"
#include "services/GDPRManager.h"
#include "services/GDPRServer.h"
#include "services/GDPRToggleBox.h"
#include "services/StoredConsent.h"
#include "ui/UIEvents.h"

namespace Core::GDPR
{

PopUpGDPROneTap::~PopUpGDPROneTap() = default;

namespace
{

// The page area must fit the card: 130 + 820 = 950, which leaves 30 of the 980 below it.
constexpr float CARD_HEIGHT = 980.0f;
constexpr float PAGE_TOP = 130.0f;
constexpr float PAGE_HEIGHT = 820.0f;
constexpr float TEXT_WIDTH = ConsentLook::TEXT_WIDTH;

// Two lookups: the text for the key, then the game's name, which goes into that text's
// placeholder. Configure and OnLearnMorePressed both build the title this way.
std::string GameNameFormat(const std::string& key)
{
    return Utils::StringExtensions::FillPlaceholder(ConsentLook::Lookup(key), ConsentLook::Lookup("Generic.GameName"));
}

Platform::RectTransform* Page(const std::string& name, Platform::SceneObject* panel, const std::string& bodyKey)
{
    return ConsentLook::Page(name, panel, bodyKey, PAGE_TOP, PAGE_HEIGHT, 300.0f);
}

Platform::Button* Primary(const std::string& name, Platform::RectTransform* page, const std::string& key, float top)
{
    return ConsentLook::PrimaryButton(name, page->Object(), key, top);
}

Platform::Button* Secondary(const std::string& name, Platform::RectTransform* page, const std::string& key, float top)
{
    return ConsentLook::SecondaryButton(name, page->Object(), key, top);
}

} // namespace

void PopUpGDPROneTap::RegisterTemplate(const GDPRData* learnMoreData)
{
    // The lambda copies the pointer, not the asset, so each popup built from the template shares
    // the same GDPRData.
    Platform::Templates::Register(PREFAB_NAME, [learnMoreData](Platform::SceneObject& root) { Build(root, learnMoreData); });
}

void PopUpGDPROneTap::Build(Platform::SceneObject& root, const GDPRData* learnMoreData)
{
    auto* popup = root.AddComponent<PopUpGDPROneTap>();
    popup->m_dataLearnMore = learnMoreData;
    Platform::SceneObject* panel = ConsentLook::PopupRoot(root, CARD_HEIGHT)->Object();
    popup->m_title = ConsentLook::Label("Title", panel, "", 40, ConsentLook::INK, 44.0f, TEXT_WIDTH, 64.0f);

    Platform::RectTransform* opening = Page("OpeningPage", panel, "GDPROneTap.OpeningBody");
    popup->m_policyToggle = ConsentLook::Toggle("PolicyToggle", opening->Object(), 250.0f, TEXT_WIDTH);
    popup->m_gdprToggle = ConsentLook::Toggle("ConsentToggle", opening->Object(), 340.0f, TEXT_WIDTH);
    popup->m_letsGoButton = Primary("LetsGoButton", opening, "GDPROneTap.LetsGo", 460.0f);
    popup->m_learnMoreButton = Secondary("LearnMoreButton", opening, "GDPROneTap.LearnMore", 572.0f);
    Platform::Button* policy = Secondary("PrivacyPolicyButton", opening, "GDPROneTap.PrivacyPolicy", 664.0f);

    Platform::RectTransform* learnMore = Page("LearnMorePage", panel, "GDPROneTap.LearnMoreBody");
    Platform::Button* support = Primary("ISupportThisButton", learnMore, "GDPROneTap.ISupportThis", 460.0f);
    Platform::Button* settings = Secondary("PrivacySettingsButton", learnMore, "GDPROneTap.PrivacySettings", 572.0f);

    Platform::RectTransform* sure1 = Page("AreYouSurePage1", panel, "GDPROneTap.AreYouSure1");
    Platform::Button* fix1 = Primary("FixMySettingsButton", sure1, "GDPROneTap.FixMySettings", 460.0f);
    Platform::Button* understand1 = Secondary("IUnderstandButton", sure1, "GDPROneTap.IUnderstand", 572.0f);
    Platform::RectTransform* sure2 = Page("AreYouSurePage2", panel, "GDPROneTap.AreYouSure2");
    Platform::Button* fix2 = Primary("FixMySettingsButton", sure2, "GDPROneTap.FixMySettings", 460.0f);
    Platform::Button* understand2 = Secondary("IUnderstandButton", sure2, "GDPROneTap.IUnderstand", 572.0f);
    // The order must match the State enum, because ConfigPages and IsPageShown use the state's
    // value as the index. For example, ARE_YOU_SURE_STAGE_1 is 2 and picks sure1.
    popup->m_pages = {opening, learnMore, sure1, sure2};

    Platform::RectTransform* privacy = Page("PrivacySettingsPage", panel, "GDPROneTap.PrivacySettingsBody");
    popup->m_privacyToggle = ConsentLook::Toggle("PrivacyToggle", privacy->Object(), 300.0f, TEXT_WIDTH);
    Platform::Button* saved = Primary("SavedButton", privacy, "GDPROneTap.Save", 460.0f);
    Platform::Button* back = Secondary("BackButton", privacy, "GDPROneTap.Back", 572.0f);
    // ConfigPages doesn't touch this page, so it has to start hidden here, or it would show
    // together with the opening page.
    privacy->Object()->SetActive(false);
    popup->m_privacyPage = privacy;

    ConsentLook::OnClick(popup->m_letsGoButton.Get(), [popup] { popup->OnAgreeButtonPressed(); });
    ConsentLook::OnClick(popup->m_learnMoreButton.Get(), [popup] { popup->OnLearnMorePressed(); });
    ConsentLook::OnClick(policy, [popup] { popup->OnPrivacyPolicyPressed(); });
    ConsentLook::OnClick(support, [popup] { popup->OnISupportThisPressed(); });
    // The learn-more page and both are-you-sure pages lead to the same settings page. It needs no
    // record of where it was opened from, because m_currentState still holds that.
    for (Platform::Button* button : {settings, fix1, fix2})
    {
        ConsentLook::OnClick(button, [popup] { popup->ShowPrivacySettings(); });
    }
    for (Platform::Button* button : {understand1, understand2})
    {
        ConsentLook::OnClick(button, [popup] { popup->OnIUnderstandPressed(); });
    }
    ConsentLook::OnClick(saved, [popup] { popup->OnSavedPressed(); });
    ConsentLook::OnClick(back, [popup] { popup->OnSettingsInfoBackPressed(); });
}

void PopUpGDPROneTap::OnCreate()
{
    PopupBase::OnCreate();
    m_server = std::make_unique<GDPRServer>(this);
    m_currentState = OPENING_PAGE;
    if (GDPRToggleBox* toggle = m_policyToggle.Get())
    {
        toggle->Config(false, ConsentLook::Lookup("GDPR.OneTapPolicyToggleDesc"), [this](bool on) { OnPolicyTogglePressed(on); });
    }
    if (GDPRToggleBox* toggle = m_gdprToggle.Get())
    {
        toggle->Config(false, ConsentLook::Lookup("GDPR.OneTapGDPRToggleDesc"), [this](bool on) { OnGDPRTogglePressed(on); });
    }
    // Both switches start off, so both buttons start disabled. The toggle handlers enable them
    // later.
    for (Platform::Button* button : {m_learnMoreButton.Get(), m_letsGoButton.Get()})
    {
        if (button != nullptr)
        {
            button->SetInteractable(false);
        }
    }
    ConfigPages(false);
}

void PopUpGDPROneTap::OnDestroy()
{
    // The server was given this popup's pointer, so it is dropped before the base class tears the
    // popup down.
    m_server.reset();
    PopupBase::OnDestroy();
}

void PopUpGDPROneTap::Configure()
{
    if (Platform::Text* title = m_title.Get())
    {
        title->SetText(GameNameFormat(m_dataLearnMore != nullptr ? m_dataLearnMore->titleKey : std::string()));
    }
    UIEvents::SendGDPRPopupDisplayed();
}

void PopUpGDPROneTap::ConfigPages(bool hideOverride)
{
    // With hideOverride the state stays as it is, so a later call with false brings back the same
    // page.
    for (int i = 0; i < NUM_PAGES; ++i)
    {
        if (Platform::RectTransform* page = m_pages[static_cast<size_t>(i)].Get())
        {
            page->Object()->SetActive(!hideOverride && i == m_currentState);
        }
    }
}

// Learn-more depends on this switch alone, while let's-go needs both. With the policy on and the
// consent off, learn-more can be pressed and let's-go can't.
void PopUpGDPROneTap::OnPolicyTogglePressed(bool status)
{
    m_policyAgreed = status;
    if (Platform::Button* learnMore = m_learnMoreButton.Get())
    {
        learnMore->SetInteractable(status);
    }
    if (Platform::Button* letsGo = m_letsGoButton.Get())
    {
        letsGo->SetInteractable(m_policyAgreed && m_gdprAgreed);
    }
}

void PopUpGDPROneTap::OnGDPRTogglePressed(bool status)
{
    // Kept apart from the switch on the privacy-settings page, which doesn't write to this field.
    m_gdprAgreed = status;
    if (Platform::Button* letsGo = m_letsGoButton.Get())
    {
        letsGo->SetInteractable(m_policyAgreed && m_gdprAgreed);
    }
}

void PopUpGDPROneTap::OnAgreeButtonPressed()
{
    Analytics::Dispatcher::SendEvent("gdpr_complete", "location", JsonValue("thanks_downloading"));
    OnAgreePressed(true);
}

void PopUpGDPROneTap::OnLearnMorePressed()
{
    // The title and the event belong to the first move off the opening page. No handler sets the
    // state back to OPENING_PAGE, so the opening page's switches keep their values from here on.
    if (m_currentState == OPENING_PAGE)
    {
        m_currentState = LEARN_MORE_PAGE;
        if (Platform::Text* title = m_title.Get())
        {
            title->SetText(GameNameFormat("GDPR.OneTapLearnMoreTitle"));
        }
        Analytics::Dispatcher::SendEvent("gdpr_learn_more");
    }
    ConfigPages(false);
}

void PopUpGDPROneTap::OnISupportThisPressed()
{
    // With both switches on this press is the agreement itself, and the event carries a count of
    // 2. Otherwise the count is 1 and the player goes on to the first are-you-sure page.
    if (m_policyAgreed && m_gdprAgreed)
    {
        OnAgreePressed(true);
        Analytics::Dispatcher::SendEvent("gdpr_awesome", "count", JsonValue(2));
        Analytics::Dispatcher::SendEvent("gdpr_complete", "location", JsonValue("awesome"));
        return;
    }
    m_currentState = ARE_YOU_SURE_STAGE_1;
    ConfigPages(false);
    if (Platform::Text* title = m_title.Get())
    {
        title->Object()->SetActive(false);
    }
    Analytics::Dispatcher::SendEvent("gdpr_awesome", "count", JsonValue(1));
}

// Declining takes two presses: the first moves from stage 1 to stage 2, the second stores the
// refusal and closes.
void PopUpGDPROneTap::OnIUnderstandPressed()
{
    if (m_currentState == ARE_YOU_SURE_STAGE_2)
    {
        OnAgreePressed(false);
        Analytics::Dispatcher::SendEvent("gdpr_complete", "location", JsonValue("no_gdpr"));
    }
    else if (m_currentState == ARE_YOU_SURE_STAGE_1)
    {
        m_currentState = ARE_YOU_SURE_STAGE_2;
    }
    // The refusal above has already closed the popup, so the pages are refreshed only while it is
    // still open.
    if (!IsClosed())
    {
        ConfigPages(false);
    }
}

void PopUpGDPROneTap::ShowPrivacySettings()
{
    Analytics::Dispatcher::SendEvent("gdpr_consent_generic");
    if (Platform::Text* title = m_title.Get())
    {
        title->Object()->SetActive(false);
    }
    // Hides the numbered pages but leaves m_currentState alone, which is what lets the back button
    // return to the page the player came from.
    ConfigPages(true);
    if (Platform::RectTransform* page = m_privacyPage.Get())
    {
        page->Object()->SetActive(true);
    }
    if (GDPRToggleBox* toggle = m_privacyToggle.Get())
    {
        // Each opening starts the switch from the opening page's consent switch, so a flip that
        // was not saved is not carried over to the next visit.
        const GDPRToggleBox* consent = m_gdprToggle.Get();
        toggle->Config(consent != nullptr && consent->GetStatus(), ConsentLook::Lookup("GDPROneTap.InfoSettingsToggle"),
                       [this](bool) { m_statusChanged = true; });
    }
}

void PopUpGDPROneTap::OnSavedPressed()
{
    const GDPRToggleBox* toggle = m_privacyToggle.Get();
    if (toggle != nullptr && toggle->GetStatus())
    {
        OnAgreePressed(true);
        Analytics::Dispatcher::SendEvent("gdpr_complete", "location", JsonValue("consent"));
        return;
    }
    if (Platform::RectTransform* page = m_privacyPage.Get())
    {
        page->Object()->SetActive(false);
    }
    // Saving with the switch off counts as declining and restarts at stage 1, even when the
    // settings were opened from stage 2.
    m_currentState = ARE_YOU_SURE_STAGE_1;
    ConfigPages(false);
    if (Platform::Text* title = m_title.Get())
    {
        title->Object()->SetActive(false);
    }
}

void PopUpGDPROneTap::OnSettingsInfoBackPressed()
{
    // Only the learn-more page has a title to restore; the are-you-sure pages are shown without
    // one.
    if (m_currentState == LEARN_MORE_PAGE)
    {
        if (Platform::Text* title = m_title.Get())
        {
            title->Object()->SetActive(true);
        }
    }
    ConfigPages(false);
    if (Platform::RectTransform* page = m_privacyPage.Get())
    {
        page->Object()->SetActive(false);
    }
}

void PopUpGDPROneTap::OnPrivacyPolicyPressed()
{
    GDPRManager* manager = GDPRManager::Instance();
    const std::string link = manager != nullptr ? manager->PrivacyPolicyLink() : std::string();
    // The popup stays open whether or not the link opens; a failure is only logged.
    if (!Platform::App::OpenURL(link))
    {
        Platform::Log::Warning("Consent popup: the privacy policy link is not an http or https address");
    }
}

void PopUpGDPROneTap::OnAgreePressed(bool agreed)
{
    if (IsClosed())
    {
        return;
    }
    // The answer is handed over before ClosePopup, so this has been done by the time the result
    // callback runs.
    StoredConsent::Give(*m_server, m_dataLearnMore != nullptr ? m_dataLearnMore->version : std::string(), agreed);
    if (agreed)
    {
        if (Platform::Button* letsGo = m_letsGoButton.Get())
        {
            letsGo->Object()->SetActive(false);
        }
    }
    ClosePopup();
}

void PopUpGDPROneTap::ClosePopup()
{
    if (IsClosed())
    {
        return;
    }
    UIEvents::SendGDPRPopupClosed();
    if (m_callback)
    {
        // Calls a copy, so the callable stays alive even if the callback replaces m_callback. It
        // gets 0 for an agreement and for a refusal alike.
        Callback callback = m_callback;
        callback(0);
    }
    // Records the policy switch, not the consent answer: a player who accepts the policy but
    // refuses consent is stored here with true. Without an asset or a policy version there is
    // nothing to record against.
    if (m_dataLearnMore != nullptr && !m_dataLearnMore->privacyPolicyVersion.empty())
    {
        m_server->UpdatePrivacyPolicyAgreed(m_dataLearnMore->privacyPolicyVersion, m_policyAgreed,
                                            Utils::Date::GetEpochTimeMills());
    }
    // Sent from here, so on a saved agreement this event goes out before OnSavedPressed sends
    // gdpr_complete.
    if (m_statusChanged)
    {
        const GDPRToggleBox* toggle = m_privacyToggle.Get();
        Analytics::Dispatcher::SendEvent("gdpr_consent_generic_changed", "accepted_int",
                                         JsonValue(toggle != nullptr && toggle->GetStatus() ? 1 : 0));
    }
    Close();
}

bool PopUpGDPROneTap::IsPageShown(int page) const
{
    // Checked before the cast to size_t, which would turn -1 into a huge index.
    if (page < 0 || page >= NUM_PAGES)
    {
        return false;
    }
    Platform::RectTransform* rect = m_pages[static_cast<size_t>(page)].Get();
    return rect != nullptr && rect->Object()->ActiveSelf();
}

bool PopUpGDPROneTap::IsPrivacyPageShown() const
{
    Platform::RectTransform* rect = m_privacyPage.Get();
    return rect != nullptr && rect->Object()->ActiveSelf();
}

bool PopUpGDPROneTap::IsTitleShown() const
{
    Platform::Text* title = m_title.Get();
    return title != nullptr && title->Object()->ActiveSelf();
}

} // namespace Core::GDPR
