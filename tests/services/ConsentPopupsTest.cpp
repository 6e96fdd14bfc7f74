/*
 * Drives the consent popups and the reminder widget as a player would, by tapping buttons and
 * letting frames pass, then checks stored answers, sent events, opened links and the records that
 * reach the backend. A test typically writes its settings, creates the manager, shows a popup and
 * runs some frames before the first tap, because settings have to be in place when the manager and
 * the popup read them. The fixture adds recorders for opened addresses, popup results and the
 * displayed and closed events. Time scale and listener volume are global, so the tests that change
 * them set them back to 1 at their end.
 */
#include "ConsentFixture.h"

#include "core/events/GeneralEvents.h"
#include "platform/AudioOutput.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/ConsentLook.h"
#include "services/GDPRReminderWidget.h"
#include "services/GDPRToggleBox.h"
#include "services/PopUpGDPR.h"
#include "services/PopUpGDPROneTap.h"
#include "services/PopUpGDPRPrivacy.h"
#include "services/PopUpGDPRReminder.h"
#include "ui/UIEvents.h"

#include <optional>

using namespace Core::GDPR;

namespace
{

// Catches what popups report to the outside: addresses given to the URL opener, results given to
// the callback, and the displayed and closed events. GoogleTest builds a new fixture object for
// each test, so the lists and counters start empty.
class ConsentPopupsTest : public ConsentFixture
{
protected:
    // The base is set up first, so the hooks go onto a running environment. The lambdas capture
    // this and must be taken off again before the fixture object dies.
    void SetUp() override
    {
        ConsentFixture::SetUp();
        // Takes the place of a real browser. Returning true reports the address as opened, so a
        // popup sees a successful call while the test reads the address from m_opened.
        Platform::App::SetUrlOpener([this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        });
        m_displayed = UIEvents::GDPRPopupDisplayed.Subscribe([this] { ++m_displays; });
        m_closed = UIEvents::GDPRPopupClosed.Subscribe([this] { ++m_closes; });
    }
    // Removes the hooks before the base goes down. An event or a link arriving after that would
    // otherwise write into a fixture that is being destroyed.
    void TearDown() override
    {
        UIEvents::GDPRPopupDisplayed.Unsubscribe(m_displayed);
        UIEvents::GDPRPopupClosed.Unsubscribe(m_closed);
        Platform::App::SetUrlOpener(nullptr);
        ConsentFixture::TearDown();
    }

    // Shows a popup with a callback that records its result, then runs 20 frames so that taps meet
    // a popup that has had time to appear. Configure or Config is left to the caller, so these
    // frames pass before the popup is configured.
    template <class T>
    T* Open(const char* path)
    {
        T* popup = PopupBase::ShowPopup<T>(path, [this](int result) { m_results.push_back(result); });
        Frames(20);
        return popup;
    }

    // Passes on the address of the data, not a copy. Give it an object that lives as long as the
    // popup is used, as both callers do.
    PopUpGDPR* OpenClassic(const GDPRData& data)
    {
        auto* popup = Open<PopUpGDPR>(PopUpGDPR::PREFAB_NAME);
        popup->Configure(&data);
        Frames(2);
        return popup;
    }

    std::vector<std::string> m_opened;
    // Filled only by popups opened through Open. A popup shown by the manager, or directly with
    // ShowPopup, leaves nothing here.
    std::vector<int> m_results;
    // Both counters run over the whole test and over all popups, so a test with several popups
    // sees the sum.
    int m_displays = 0;
    int m_closes = 0;
    // The ids are kept only so that TearDown can unsubscribe exactly these two handlers.
    Core::Events::SubscriptionId m_displayed = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_closed = Core::Events::NO_SUBSCRIPTION;
};

// Milliseconds since the epoch. Tests read it just before a tap and expect the stored time to be
// equal or later, since a tap can fall within the same millisecond.
int64_t Now()
{
    return Core::Utils::Date::GetEpochTimeMills();
}

} // namespace

// Three body entries, the second without a link: three body texts, two links, each opening its
// own entry's address; a link of another scheme is not opened.
TEST_F(ConsentPopupsTest, TheClassicPopupShowsEachBodyEntryWithItsLink)
{
    ConsentSettings(R"("allowNoConsent": true)");
    Manager();
    GDPRData data = m_data;
    // An entry with an empty link gives a body text but no link text, so link indexes do not
    // follow body indexes: links[1] belongs to the third entry, not the second.
    data.bodyLinks = {{"Body.A", "Link.A", "https://a.example/"},
                      {"Body.B", "", ""},
                      {"Body.C", "Link.C", "javascript:alert(1)"}};
    PopUpGDPR* popup = OpenClassic(data);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(m_displays, 1);
    EXPECT_EQ(Sent("gdpr_popup_shown"), 1);
    EXPECT_EQ(LastParam("gdpr_popup_shown", "no_consent_allowed"), "true");
    EXPECT_EQ(popup->Title()->GetText(), "GDPR.Title");
    const auto bodies = popup->BodyTexts();
    const auto links = popup->LinkTexts();
    ASSERT_EQ(bodies.size(), 3u);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(bodies[1]->GetText(), "Body.B");
    EXPECT_EQ(links[1]->GetText(), "Link.C");

    // Both taps send gdpr_link_pressed, but only the https address reaches the opener. The event
    // counts presses, not openings: two events against one entry in m_opened.
    Tap(links[0]->Object());
    Tap(links[1]->Object());
    EXPECT_EQ(m_opened, std::vector<std::string>{"https://a.example/"}) << "only http and https open";
    EXPECT_EQ(Sent("gdpr_link_pressed"), 2);
    EXPECT_EQ(LastParam("gdpr_link_pressed", "version"), "v1");
}

// Without the no-consent option the only way out is tick, agree, close; OK works only while
// ticked, and its label turns white.
TEST_F(ConsentPopupsTest, TheClassicPopupAgreesThroughTheTickAndClosesFromTheThankYouView)
{
    ConsentSettings(R"("enabled": true, "allowNoConsent": false)");
    m_data.bodyLinks = {{"Body.A", "Link.A", "https://a.example/"}};
    GDPRManager* manager = Manager();
    // Here the manager opens the popup itself, so the result goes to the manager and not to
    // m_results, and the test has to find the popup by its type.
    manager->CheckGPDR();
    Frames(20);
    PopUpGDPR* popup = Platform::Engine::Get().FindComponentOfType<PopUpGDPR>();
    ASSERT_NE(popup, nullptr) << "the manager asks";
    EXPECT_EQ(Find(popup->Object(), "NoThanksButton"), nullptr);
    EXPECT_EQ(Find(popup->Object(), "Footer"), nullptr);

    Core::Events::GeneralEvents::SendSystemBackPressedEvent();
    Frames(2);
    EXPECT_FALSE(popup->IsClosed()) << "the back key does nothing";

    Tap(Find(popup->Object(), "OkButton"));
    EXPECT_FALSE(StoredConsent::Answer("v1").has_value()) << "OK is disabled until ticked";
    Tap(Find(popup->Object(), "TickBox"));
    EXPECT_TRUE(popup->IsTicked());
    EXPECT_TRUE(popup->OkButton()->Interactable());
    EXPECT_EQ(ConsentLook::ButtonLabel(popup->OkButton())->Color(), ConsentLook::WHITE);
    // The second tap unticks, to show that the button and its label go back as well. The third
    // ticks again, because the agreement below needs an enabled OK button.
    Tap(Find(popup->Object(), "TickBox"));
    EXPECT_FALSE(popup->OkButton()->Interactable());
    EXPECT_NE(ConsentLook::ButtonLabel(popup->OkButton())->Color(), ConsentLook::WHITE);
    Tap(Find(popup->Object(), "TickBox"));

    const int64_t before = Now();
    Tap(Find(popup->Object(), "OkButton"));
    EXPECT_EQ(StoredConsent::Answer("v1"), std::optional<bool>(true));
    EXPECT_GE(StoredConsent::Time("v1"), before);
    EXPECT_TRUE(popup->IsShowingRevoke());
    EXPECT_EQ(popup->LinkTexts().size(), 0u) << "the links go";
    EXPECT_EQ(Find(popup->Object(), "AcceptGroup"), nullptr);
    EXPECT_EQ(Sent("gdpr_I_agree_ok_pressed"), 1);
    EXPECT_EQ(m_closes, 0) << "it stays open on its thank-you view";
    EXPECT_FALSE(manager->CanTrack()) << "the manager hears the answer when the popup reports its close";

    // The tap alone sends the closed event and passes the result to the manager. The object itself
    // stays for its outro, so it is looked for only 30 frames later.
    Tap(Find(popup->Object(), "CloseButton"));
    EXPECT_EQ(m_closes, 1);
    EXPECT_TRUE(manager->CanTrack()) << "the result reached the manager";
    Frames(30);
    EXPECT_EQ(Platform::Engine::Get().FindComponentOfType<PopUpGDPR>(), nullptr) << "gone after its outro";

    const auto entries = WaitForConsents(1);
    bool recorded = false;
    // Searches the whole list instead of taking one position, so other records or their order do
    // not matter. One entry with the right id, status and time is enough.
    for (const auto& entry : entries)
    {
        recorded |= entry.consentId == "v1" && entry.status == "consented" && entry.deviceTime >= before;
    }
    EXPECT_TRUE(recorded) << "the answer reaches the backend after the popup is gone";
}

// No thanks stores a refusal, closes at once and does not call the result callback.
TEST_F(ConsentPopupsTest, NoThanksStoresARefusalAndCloses)
{
    ConsentSettings(R"("allowNoConsent": true)");
    Manager();
    m_data.bodyLinks = {{"Body.A", "", ""}};
    PopUpGDPR* popup = OpenClassic(m_data);
    ASSERT_NE(Find(popup->Object(), "Footer"), nullptr);
    Tap(Find(popup->Object(), "NoThanksButton"));
    EXPECT_EQ(StoredConsent::Answer("v1"), std::optional<bool>(false));
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_EQ(m_closes, 1);
    // The popup was opened through Open, so a callback that did run would have left an entry here.
    EXPECT_TRUE(m_results.empty());
    EXPECT_EQ(Sent("gdpr_no_thanks_pressed"), 1);
    const auto entries = WaitForConsents(1);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().consentId, "v1");
    EXPECT_EQ(entries.back().status, "refused");
}

// The one-tap popup's pages: let's go waits for both switches, learn more for the policy one;
// declining goes through both are-you-sure pages; every close records the policy acceptance.
TEST_F(ConsentPopupsTest, TheOneTapPopupMovesThroughItsPages)
{
    ConsentSettings(R"("useOneTapGDPRPopUp": true)");
    Manager();
    auto* popup = Open<PopUpGDPROneTap>(PopUpGDPROneTap::PREFAB_NAME);
    ASSERT_NE(popup, nullptr);
    popup->Configure();
    EXPECT_EQ(m_displays, 1);
    EXPECT_TRUE(popup->IsPageShown(PopUpGDPROneTap::OPENING_PAGE));
    EXPECT_FALSE(popup->LetsGoButton()->Interactable());
    EXPECT_FALSE(popup->LearnMoreButton()->Interactable());

    // The let's go button follows both switches at each change: policy on and consent off keeps it
    // disabled, both on enables it, and consent off again disables it. Learn more needs the policy
    // switch alone.
    Tap(popup->PolicyToggle()->SwitchButton()->Object());
    EXPECT_TRUE(popup->PolicyToggle()->GetStatus());
    EXPECT_TRUE(popup->LearnMoreButton()->Interactable());
    EXPECT_FALSE(popup->LetsGoButton()->Interactable()) << "one switch is not enough";
    Tap(popup->ConsentToggle()->SwitchButton()->Object());
    EXPECT_TRUE(popup->LetsGoButton()->Interactable());
    Tap(popup->ConsentToggle()->SwitchButton()->Object());
    EXPECT_FALSE(popup->LetsGoButton()->Interactable());

    Tap(popup->LearnMoreButton()->Object());
    EXPECT_EQ(popup->GetState(), PopUpGDPROneTap::LEARN_MORE_PAGE);
    EXPECT_TRUE(popup->IsPageShown(PopUpGDPROneTap::LEARN_MORE_PAGE));
    EXPECT_FALSE(popup->IsPageShown(PopUpGDPROneTap::OPENING_PAGE));
    EXPECT_EQ(Sent("gdpr_learn_more"), 1);

    Tap(Find(popup->Object(), "ISupportThisButton"));
    EXPECT_EQ(popup->GetState(), PopUpGDPROneTap::ARE_YOU_SURE_STAGE_1);
    EXPECT_FALSE(popup->IsTitleShown());
    EXPECT_EQ(LastParam("gdpr_awesome", "count"), "1");

    // Both pages use the same button name. The first tap only moves from stage 1 to stage 2; the
    // second stores the refusal and closes the popup.
    Tap(Find(popup->Object(), "IUnderstandButton"));
    EXPECT_EQ(popup->GetState(), PopUpGDPROneTap::ARE_YOU_SURE_STAGE_2);
    EXPECT_TRUE(popup->IsPageShown(PopUpGDPROneTap::ARE_YOU_SURE_STAGE_2));
    // Read after the policy switch was turned on but before the closing tap. A policy record with
    // this time or a later one therefore stems from the close, not from the moment the switch was
    // touched.
    const int64_t before = Now();
    Tap(Find(popup->Object(), "IUnderstandButton"));
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_EQ(StoredConsent::Answer("v1"), std::optional<bool>(false));
    EXPECT_EQ(LastParam("gdpr_complete", "location"), "no_gdpr");
    EXPECT_EQ(m_closes, 1);
    EXPECT_EQ(m_results, std::vector<int>{0});

    // Waits for two records, since the refusal and the policy acceptance are separate ones. The
    // loop looks at the policy id pp1 alone and requires exactly one, so a second acceptance would
    // fail the test.
    const auto entries = WaitForConsents(2);
    int policy = 0;
    for (const auto& entry : entries)
    {
        if (entry.consentId == "pp1")
        {
            ++policy;
            EXPECT_EQ(entry.status, "consented") << "the policy switch was on";
            EXPECT_GE(entry.deviceTime, before);
        }
    }
    EXPECT_EQ(policy, 1);
}

// The privacy page inside the one-tap popup: it starts at the consent switch; saving it on
// answers yes, off leads to the first are-you-sure page.
TEST_F(ConsentPopupsTest, TheOneTapPrivacyPageSavesOrAsksAgain)
{
    ConsentSettings(R"("useOneTapGDPRPopUp": true)");
    Manager();
    // The off round comes first and stores no answer. The consent switch is left alone in both
    // rounds, so the privacy switch starts off each time and only the on round taps it.
    for (const bool on : {false, true})
    {
        SCOPED_TRACE(on ? "saved on" : "saved off");
        auto* popup = Open<PopUpGDPROneTap>(PopUpGDPROneTap::PREFAB_NAME);
        popup->Configure();
        Tap(popup->PolicyToggle()->SwitchButton()->Object());
        Tap(popup->LearnMoreButton()->Object());
        Tap(Find(popup->Object(), "PrivacySettingsButton"));
        EXPECT_TRUE(popup->IsPrivacyPageShown());
        // The privacy page is not one of the numbered pages, so while it is up each page from 0 to
        // NUM_PAGES - 1 has to be hidden.
        for (int page = 0; page < PopUpGDPROneTap::NUM_PAGES; ++page)
        {
            EXPECT_FALSE(popup->IsPageShown(page));
        }
        EXPECT_FALSE(popup->PrivacyToggle()->GetStatus()) << "starts at the consent switch";
        if (on)
        {
            Tap(popup->PrivacyToggle()->SwitchButton()->Object());
        }
        Tap(Find(popup->Object(), "SavedButton"));
        if (on)
        {
            EXPECT_TRUE(popup->IsClosed());
            EXPECT_EQ(StoredConsent::Answer("v1"), std::optional<bool>(true));
            EXPECT_EQ(LastParam("gdpr_complete", "location"), "consent");
            EXPECT_EQ(LastParam("gdpr_consent_generic_changed", "accepted_int"), "1");
        }
        else
        {
            EXPECT_FALSE(popup->IsPrivacyPageShown());
            EXPECT_EQ(popup->GetState(), PopUpGDPROneTap::ARE_YOU_SURE_STAGE_1);
            // Saving off leaves the popup open on the first are-you-sure page. It is closed here
            // without an answer, and the frames let it go before the next round opens a new one.
            popup->ClosePopup();
            Frames(20);
        }
    }
}

// The privacy settings: the game stops and goes silent while they are open; declining goes
// through both are-you-sure pages; when they finish, time and volume come back and the manager
// hears the withdrawn consent at once.
TEST_F(ConsentPopupsTest, ThePrivacySettingsPauseTheGameAndWithdrawConsentAtOnce)
{
    // Stored before the manager is created, so that it starts with consent given and CanTrack is
    // true. Without this there would be nothing to withdraw.
    StoreAnswer("v1", true, 1000);
    ConsentSettings("");
    Ads();
    GDPRManager* manager = Manager();
    ASSERT_TRUE(manager->CanTrack());
    // Values other than 1 show that the popup puts back what it found: a plain reset to 1 would
    // fail the checks at the end.
    Platform::Time::SetTimeScale(0.5f);
    Platform::AudioOutput::SetListenerVolume(0.8f);

    // Without a start-up driver the manager's asset gives the version.
    auto* popup = PopupBase::ShowPopup<PopUpGDPRPrivacy>(PopUpGDPRPrivacy::PREFAB_NAME);
    ASSERT_NE(popup, nullptr);
    // No frame has run since ShowPopup, so the pause and the silence must already be in force when
    // it returns.
    EXPECT_EQ(Platform::Time::TimeScale(), 0.0f);
    EXPECT_EQ(Platform::AudioOutput::ListenerVolume(), 0.0f);
    EXPECT_EQ(Sent("gdpr_consent_settings"), 1);
    Frames(20);
    EXPECT_TRUE(popup->Toggle()->GetStatus()) << "starts at the stored answer";

    Core::Events::GeneralEvents::SendSystemBackPressedEvent();
    Frames(2);
    EXPECT_FALSE(popup->IsClosed()) << "the back key does nothing";

    Platform::SceneObject* knob = popup->Toggle()->SwitchButton()->Object()->FindChild("Knob");
    // The knob's position while the switch is on. Off lies to the left, so a smaller x after the
    // frames shows that it really moved.
    const float knobOn = knob->GetTransform().LocalPosition().x;
    Tap(popup->Toggle()->SwitchButton()->Object());
    Frames(20);
    EXPECT_LT(knob->GetTransform().LocalPosition().x, knobOn) << "the switch moves while the game's time stands still";

    // With the switch off, confirming does not close the popup but opens the first are-you-sure
    // page. The stored yes stays until the last page is through.
    Tap(Find(popup->Object(), "ConfirmButton"));
    EXPECT_EQ(popup->GetState(), PopUpGDPRPrivacy::ARE_YOU_SURE_STAGE_1);
    Tap(Find(popup->Object(), "IUnderstandButton"));
    EXPECT_EQ(popup->GetState(), PopUpGDPRPrivacy::ARE_YOU_SURE_STAGE_2);
    EXPECT_FALSE(popup->IsClosed());
    EXPECT_EQ(StoredConsent::Answer("v1"), std::optional<bool>(true)) << "nothing stored before the last page";
    Tap(Find(popup->Object(), "IUnderstandButton"));
    EXPECT_TRUE(popup->IsClosed());
    // Exact comparison works for these floats because the earlier values are put back as they
    // were, not computed anew.
    EXPECT_EQ(Platform::Time::TimeScale(), 0.5f);
    EXPECT_EQ(Platform::AudioOutput::ListenerVolume(), 0.8f);
    EXPECT_EQ(LastParam("gdpr_consent_settings_changed", "accepted_int"), "0");
    EXPECT_FALSE(manager->CanTrack()) << "a withdrawn consent counts at once";
    // Game time runs at normal speed again before the wait. The manager knows of the withdrawal at
    // once, while the ads SDK is checked only after 2.5 seconds.
    Platform::Time::SetTimeScale(1.0f);
    m_sdk->ClearCalls();
    Seconds(2.5);
    EXPECT_EQ(m_sdk->Consent(), std::optional<bool>(false)) << "and reaches the ads";
    Platform::AudioOutput::SetListenerVolume(1.0f);
}

// Removed by anything else than its own finish (a screen change), the privacy settings still
// give the game its time and sound back, once.
TEST_F(ConsentPopupsTest, ThePrivacySettingsRestoreTimeAndVolumeWhenRemovedFromOutside)
{
    Platform::Time::SetTimeScale(1.0f);
    Platform::AudioOutput::SetListenerVolume(0.6f);
    auto* popup = PopupBase::ShowPopup<PopUpGDPRPrivacy>(PopUpGDPRPrivacy::PREFAB_NAME);
    ASSERT_NE(popup, nullptr);
    // Takes the object away without ClosePopup or a button, so the restoring has to happen on
    // removal too.
    Platform::Engine::Get().Destroy(popup->Object());
    Frames(1);
    EXPECT_EQ(Platform::Time::TimeScale(), 1.0f);
    EXPECT_EQ(Platform::AudioOutput::ListenerVolume(), 0.6f);
    // A value set after the restore has to survive the next frame. A second restore would put 1.0
    // back over 0.25.
    Platform::Time::SetTimeScale(0.25f);
    Frames(1);
    EXPECT_EQ(Platform::Time::TimeScale(), 0.25f) << "restored once only";
    Platform::Time::SetTimeScale(1.0f);
    Platform::AudioOutput::SetListenerVolume(1.0f);
}

// The reminder widget: one at a time; it leaves when any popup opens, and however it goes the
// next one may show. The reminder popup closes itself after its time of game time.
TEST_F(ConsentPopupsTest, TheRemindersShowOnceAndLeaveByEveryRoad)
{
    GDPRReminderWidget* first = GDPRReminderWidget::Show();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GDPRReminderWidget::Show(), nullptr) << "one at a time";
    EXPECT_EQ(Sent("gdpr_interrupting_popup"), 1);
    EXPECT_EQ(LastParam("gdpr_interrupting_popup", "name"), "widget");
    EXPECT_EQ(first->Object()->Parent(), m_canvas);
    EXPECT_EQ(m_canvas->Children().back(), first->Object()) << "drawn over everything";

    // Any popup opening sends it away.
    auto* other = PopupBase::ShowPopup<PopUpGDPRReminder>(PopUpGDPRReminder::PREFAB_NAME);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(first->IsClosing());
    Frames(30);
    EXPECT_FALSE(GDPRReminderWidget::IsShowing());
    EXPECT_EQ(Platform::Engine::Get().FindComponentOfType<GDPRReminderWidget>(), nullptr);
    other->ClosePopup();

    // Destroyed from outside, it does not block the next one.
    GDPRReminderWidget* second = GDPRReminderWidget::Show();
    ASSERT_NE(second, nullptr);
    Platform::Engine::Get().Destroy(second->Object());
    Frames(1);
    EXPECT_FALSE(GDPRReminderWidget::IsShowing());
    GDPRReminderWidget* third = GDPRReminderWidget::Show();
    ASSERT_NE(third, nullptr);
    third->Config(true, 1.0f);
    // The widget destroys itself during the waits below. The Ref then reads as null, where the
    // plain pointer would dangle.
    Platform::Ref<GDPRReminderWidget> held(third);
    Seconds(0.5);
    ASSERT_NE(held.Get(), nullptr);
    EXPECT_FALSE(held->IsClosing());
    // With a delay of 1 second the widget is still there after 0.5 and due by 1.5. By then it may
    // be closing or already gone, so the check accepts both.
    Seconds(1.0);
    EXPECT_TRUE(held.Get() == nullptr || held->IsClosing()) << "auto-closed";
    Frames(30);
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_FALSE(GDPRReminderWidget::IsShowing());

    auto* reminder = Open<PopUpGDPRReminder>(PopUpGDPRReminder::PREFAB_NAME);
    reminder->Config(true, 2.0f);
    EXPECT_EQ(LastParam("gdpr_interrupting_popup", "name"), "popup");
    // Three seconds at scale 0 use up nothing of the 2-second wait. Once the scale is 1 again, 2.1
    // seconds are enough to close the popup.
    Platform::Time::SetTimeScale(0.0f);
    Seconds(3.0);
    EXPECT_FALSE(reminder->IsClosed()) << "the wait runs in game time";
    Platform::Time::SetTimeScale(1.0f);
    Seconds(2.1);
    EXPECT_TRUE(reminder->IsClosed());
    // Only this popup was opened through Open and has closed so far; the earlier one was shown
    // without a callback, so a single 0 is expected.
    EXPECT_EQ(m_results, std::vector<int>{0});

    // Its privacy button leads to the privacy settings.
    auto* again = Open<PopUpGDPRReminder>(PopUpGDPRReminder::PREFAB_NAME);
    // With false the popup does not close by itself, so it is still there for the tap on its
    // privacy button.
    again->Config(false, 0.0f);
    Tap(Find(again->Object(), "PrivacyButton"));
    EXPECT_TRUE(again->IsClosed());
    auto* privacy = Platform::Engine::Get().FindComponentOfType<PopUpGDPRPrivacy>();
    ASSERT_NE(privacy, nullptr);
    // The privacy settings stop time and sound while they exist. Removing them gives both back
    // before the next test.
    Platform::Engine::Get().Destroy(privacy->Object());
    Frames(1);
}
