/*
 * Checks what the consent manager decides from the device's region, its tracking permission, the
 * settings and the stored answer, and how those decisions reach the engine's analytics, the ads,
 * the popups and attribution. Most tests walk a table: each case clears the manager and the saved
 * data, puts its inputs in place, then obtains a manager and compares the outcome. That order
 * matters, because saved data written before Restart() is wiped by it. Popups, reminder widgets,
 * the attribution set-up and the settings are not touched by Restart(), so the tests that depend
 * on them deal with them separately.
 */
#include "ConsentFixture.h"

#include "ads/TenjinSetup.h"
#include "core/BuildConfig.h"
#include "core/PopupBase.h"
#include "core/UseStatsManager.h"
#include "platform/Time.h"
#include "services/GDPRReminderWidget.h"
#include "services/PopUpGDPR.h"
#include "services/PopUpGDPROneTap.h"
#include "services/PopUpGDPRReminder.h"
#include "ui/UIEvents.h"

#include <optional>

using Core::GDPR::GDPRManager;
using Core::GDPR::StoredConsent;

namespace
{

// Adds what the tables need between and after cases: a restart of the consent state and a count of
// open popups by type.
class ConsentManagerTest : public ConsentFixture
{
protected:
    // A fresh manager for the next case of a table: the old one goes, stored answers too.
    void Restart()
    {
        // The manager goes before the saved data is wiped, so the next one starts from an empty
        // store and sees just what the case writes afterwards.
        if (GDPRManager* manager = GDPRManager::Instance())
        {
            Platform::Engine::Get().Destroy(manager->Object());
        }
        Core::Utils::SaveDataManager::DeleteAll();
        m_sdk->ClearCalls();
    }

    template <class T>
    static int OpenPopups()
    {
        int open = 0;
        for (T* popup : Platform::Engine::Get().FindComponentsOfType<T>())
        {
            // A closed popup may still be found as a component, so it is the closed state that is
            // asked and not mere presence.
            open += popup->IsClosed() ? 0 : 1;
        }
        return open;
    }
};

} // namespace

// The device's region against the settings' list: empty counts as EU, letter case does not
// matter, and the settings' own list replaces the default one.
TEST_F(ConsentManagerTest, TheRegionAgainstTheListDecidesWhetherTheDeviceIsInTheEU)
{
    struct Case
    {
        const char* region;
        const char* settings; // "gdpr" members, or null for no settings
        bool eu;
    };
    // The cases without settings stand first, before any list has been applied, and should stay
    // there because Restart() applies no settings. "ch" counts under the default list although
    // Switzerland is not an EU member. With the list ["US"], "DE" falls outside, which shows that
    // the lists are not merged, and the empty region counts even against an empty list.
    const Case cases[] = {
        {"", nullptr, true},          {"de", nullptr, true},
        {"US", nullptr, false},       {"ch", nullptr, true},
        {"US", R"("euCountries": ["US"])", true}, {"DE", R"("euCountries": ["US"])", false},
        {"", R"("euCountries": [])", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("region ") + c.region + (c.settings ? std::string(" with ") + c.settings : ""));
        Restart();
        SetRegion(c.region);
        // The settings are applied both before the manager is obtained and again afterwards, so
        // the case covers a list that is already there and one announced to a living manager.
        if (c.settings != nullptr)
        {
            ConsentSettings(c.settings);
        }
        GDPRManager* manager = Manager();
        if (c.settings != nullptr)
        {
            ConsentSettings(c.settings);
        }
        EXPECT_EQ(manager->IsEUCountry(), c.eu);
        EXPECT_EQ(manager->HasAnsweredGDPR(), !c.eu) << "outside the EU the question counts as answered";
    }
}

// Can-track for every region, device permission and stored answer; it reaches the engine's
// switches at once and the ads two seconds of game time later.
TEST_F(ConsentManagerTest, CanTrackFollowsRegionDevicePermissionAndAnswer)
{
    ConsentSettings("");
    Ads();
    // Two regions, two permissions and three answers make twelve combinations, each with a manager
    // of its own.
    for (const char* region : {"DE", "US"})
    {
        for (const bool tracking : {true, false})
        {
            for (const std::optional<bool> answer : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)})
            {
                const bool eu = std::string(region) == "DE";
                // Outside the EU neither the permission nor a refusal matters. Inside it both must
                // be positive, and a missing answer reads as false: "DE" with tracking allowed and
                // no answer gives false, "US" with tracking limited and a refusal gives true.
                const bool expected = !eu || (tracking && answer.value_or(false));
                SCOPED_TRACE(std::string(region) + (tracking ? " tracking" : " limited") + " answer " +
                             (answer ? (*answer ? "yes" : "no") : "none"));
                Restart();
                SetRegion(region);
                // Set before the manager is obtained, since Manager() runs the frames in which the
                // device's permission is answered.
                Platform::AdvertisingIdentifier::SetTrackingEnabled(tracking);
                if (answer)
                {
                    StoreAnswer(m_data.version, *answer, 1000);
                }
                GDPRManager* manager = Manager();
                EXPECT_EQ(manager->CanTrack(), expected);
                EXPECT_EQ(manager->IsTrackingEnabled(), tracking);
                EXPECT_EQ(manager->HasAnsweredGDPR(), !eu || answer.has_value());
                // Consent given and can-track differ on purpose: "US" without an answer may track,
                // yet has given no consent.
                EXPECT_EQ(manager->HasGivenConsent(), answer.value_or(false)) << "the stored answer, whatever the region";
                EXPECT_EQ(StoredConsent::Answer(GDPRManager::DEVICE_CONSENT), std::optional<bool>(tracking))
                    << "the device's permission is stored in every region";
                const auto& engine = Platform::EngineAnalytics::Current();
                EXPECT_EQ(engine.analyticsEnabled, expected);
                EXPECT_EQ(engine.deviceStatsEnabled, expected);
                EXPECT_EQ(engine.limitUserTracking, !expected);
                EXPECT_EQ(engine.performanceReportingEnabled, expected);

                // Dropping the calls made so far leaves only the delayed one to count. The checks
                // then fall at about 1.5 and 2.5 seconds, on either side of the two-second delay.
                m_sdk->ClearCalls();
                Seconds(1.5);
                EXPECT_EQ(m_sdk->CallCount("SetConsent"), 0) << "not before two seconds";
                Seconds(1.0);
                EXPECT_GE(m_sdk->CallCount("SetConsent"), 1);
                EXPECT_EQ(m_sdk->Consent(), std::optional<bool>(expected));
            }
        }
    }
}

// The delayed ads consent runs in game time: stopped time holds it back.
TEST_F(ConsentManagerTest, TheAdsHearTheConsentAfterTwoSecondsOfGameTime)
{
    ConsentSettings("");
    Ads();
    StoreAnswer(m_data.version, true, 1000);
    // Time is stopped before the manager is obtained, so the whole delay is still ahead when the
    // scale returns to 1. That is why 2.1 seconds are then needed, although five have been stepped
    // already.
    Platform::Time::SetTimeScale(0.0f);
    Manager();
    m_sdk->ClearCalls();
    Seconds(5.0);
    EXPECT_EQ(m_sdk->CallCount("SetConsent"), 0) << "game time stands still";
    Platform::Time::SetTimeScale(1.0f);
    Seconds(2.1);
    EXPECT_EQ(m_sdk->Consent(), std::optional<bool>(true));
}

// The question: asked once per run inside the EU with "enabled", with the popup the settings
// choose, never while answered, outside the EU or without an asset.
TEST_F(ConsentManagerTest, TheQuestionIsAskedOncePerRunWhereItApplies)
{
    struct Case
    {
        const char* what;
        const char* region;
        const char* settings;
        bool answered;
        bool asset;
        int classic;
        int oneTap;
    };
    const Case cases[] = {
        {"EU, enabled: the classic popup", "DE", R"("enabled": true)", false, true, 1, 0},
        {"EU, enabled, one-tap", "DE", R"("enabled": true, "useOneTapGDPRPopUp": true)", false, true, 0, 1},
        {"EU, not enabled", "DE", R"("enabled": false)", false, true, 0, 0},
        {"EU, answered", "DE", R"("enabled": true)", true, true, 0, 0},
        {"outside the EU", "US", R"("enabled": true)", false, true, 0, 0},
        {"no asset", "DE", R"("enabled": true)", false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        // Restart() leaves popups alone, and one left open by the previous case would be counted
        // in this one.
        for (auto* popup : Platform::Engine::Get().FindComponentsOfType<PopupBase>())
        {
            Platform::Engine::Get().Destroy(popup->Object());
        }
        Frames(1);
        SetRegion(c.region);
        ConsentSettings(c.settings);
        if (c.answered)
        {
            // The stored answer is a refusal, to show that any answer settles the question and not
            // only a consent.
            StoreAnswer(m_data.version, false, 1000);
        }
        // Manager() cannot be used here: it replaces a null asset with the fixture's own, which
        // would undo the "no asset" case.
        GDPRManager* manager = GDPRManager::Instance();
        manager->SetGDPRData(c.asset ? &m_data : nullptr);
        manager->CheckGPDR();
        // The second call must change nothing. In the first case the classic count stays 1, which
        // shows that the question is not repeated within a run.
        manager->CheckGPDR();
        EXPECT_EQ(OpenPopups<Core::GDPR::PopUpGDPR>(), c.classic);
        EXPECT_EQ(OpenPopups<Core::GDPR::PopUpGDPROneTap>(), c.oneTap);
        EXPECT_EQ(manager->WasPopupShown(), c.classic + c.oneTap > 0);
    }

    // Closed without an answer, the popup does not come back in this run, not even at a resume.
    Restart();
    // Popups opened by the table's cases are cleared first, because the lookup below must find the
    // one opened here.
    for (auto* popup : Platform::Engine::Get().FindComponentsOfType<PopupBase>())
    {
        Platform::Engine::Get().Destroy(popup->Object());
    }
    SetRegion("DE");
    ConsentSettings(R"("enabled": true)");
    GDPRManager* manager = Manager();
    manager->CheckGPDR();
    ASSERT_EQ(OpenPopups<Core::GDPR::PopUpGDPR>(), 1);
    // Closing gives no answer, so the manager still reports the question as open at the end. What
    // holds the popup back at the resume is that it was already shown.
    Platform::Engine::Get().FindComponentOfType<Core::GDPR::PopUpGDPR>()->Close();
    Frames(30);
    Platform::App::Pause();
    Platform::App::Resume();
    Frames(2);
    EXPECT_EQ(OpenPopups<Core::GDPR::PopUpGDPR>(), 0);
    EXPECT_FALSE(manager->HasAnsweredGDPR());
}

// An asset without a version is no consent id: it is refused, so nothing is asked, stored or
// sent under an empty id.
TEST_F(ConsentManagerTest, AnAssetWithoutAVersionIsNotUsed)
{
    // The fixture's region is "DE" and the question is enabled, so with a proper asset the popup
    // would open. The missing version is the only thing that can prevent it here.
    ConsentSettings(R"("enabled": true)");
    GDPRData unversioned = m_data;
    unversioned.version.clear();
    GDPRManager* manager = Manager(&unversioned);
    EXPECT_EQ(manager->GetGDPRData(), nullptr);
    manager->CheckGPDR();
    EXPECT_FALSE(manager->WasPopupShown());
    EXPECT_FALSE(manager->CanTrack());
    Core::GDPR::GDPRServer server;
    // The store itself refuses an empty id as well: Give() answers false, and reading the id back
    // finds nothing.
    EXPECT_FALSE(StoredConsent::Give(server, "", true));
    EXPECT_FALSE(StoredConsent::Answer("").has_value());
}

// The reminder: one-tap mode only, on every X-th start while the answer is a refusal, at the
// place the settings choose; an interval of 0 or less counts as 1.
TEST_F(ConsentManagerTest, TheReminderShowsOnEveryXthStartAfterARefusal)
{
    struct Case
    {
        const char* what;
        const char* settings;
        std::optional<bool> answer;
        bool force;
        bool shown;
        int widgets;
        int popups;
    };
    // The third start: an interval of 2 skips it.
    const int boots = 3;
    // Text rather than a number, because it is joined onto the settings' JSON below.
    const std::string every = "2";
    // These are bare members without the outer braces: the cases append the interval, and
    // ConsentSettings() wraps the result in the "gdpr" block.
    const std::string oneTopTap = R"("useOneTapGDPRPopUp": true, "isReminderLocationTopOfScreen": true)";
    const std::string oneMidTap = R"("useOneTapGDPRPopUp": true, "isReminderLocationMiddleOfScreen": true)";
    // The settings sit beside the case as a std::string, which owns the joined text. The top
    // location yields a widget and the middle one a popup. Forcing skips the interval, as the two
    // cases with an interval of 2 show, but it does not get past classic mode.
    const std::vector<std::pair<std::string, Case>> cases = {
        {oneTopTap + R"(, "showGDPRReminderEveryX": 1)", {"top, every start", "", false, false, true, 1, 0}},
        {oneMidTap + R"(, "showGDPRReminderEveryX": 1)", {"middle, every start", "", false, false, true, 0, 1}},
        {oneTopTap + R"(, "showGDPRReminderEveryX": 0)", {"an interval of 0 counts as 1", "", false, false, true, 1, 0}},
        {oneTopTap + R"(, "showGDPRReminderEveryX": -3)", {"a negative interval too", "", false, false, true, 1, 0}},
        {oneTopTap + R"(, "showGDPRReminderEveryX": )" + every, {"not this start", "", false, false, false, 0, 0}},
        {oneTopTap + R"(, "showGDPRReminderEveryX": )" + every, {"forced", "", false, true, true, 1, 0}},
        {oneTopTap + R"(, "showGDPRReminderEveryX": 1)", {"consent given", "", true, false, false, 0, 0}},
        {oneTopTap + R"(, "showGDPRReminderEveryX": 1)", {"unanswered", "", std::nullopt, false, false, 0, 0}},
        {R"("isReminderLocationTopOfScreen": true, "showGDPRReminderEveryX": 1)", {"classic mode", "", false, true, false, 0, 0}},
    };
    for (const auto& [settings, c] : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        for (auto* popup : Platform::Engine::Get().FindComponentsOfType<PopupBase>())
        {
            Platform::Engine::Get().Destroy(popup->Object());
        }
        // Reminder widgets are not popups, so the loop above does not reach them and they need
        // their own clearing.
        for (auto* widget : Platform::Engine::Get().FindComponentsOfType<Core::GDPR::GDPRReminderWidget>())
        {
            Platform::Engine::Get().Destroy(widget->Object());
        }
        Frames(1);
        // The start count lives in the saved data that Restart() has just wiped, so it has to be
        // written after that and before the reminder is tried.
        Core::Utils::SaveDataManager::SetInt(Core::UseStatsManager::STATS_BOOT_COUNT, boots);
        ConsentSettings(settings);
        if (c.answer)
        {
            StoreAnswer(m_data.version, *c.answer, 1000);
        }
        GDPRManager* manager = Manager();
        EXPECT_EQ(manager->TryShowGDPRReminder(c.force), c.shown);
        EXPECT_EQ(static_cast<int>(Platform::Engine::Get().FindComponentsOfType<Core::GDPR::GDPRReminderWidget>().size()),
                  c.widgets);
        EXPECT_EQ(OpenPopups<Core::GDPR::PopUpGDPRReminder>(), c.popups);
    }
}

// Attribution reports the install only with consent (or outside the EU): at the set-up, at the
// start-up step, at each resume and after a consent popup closes.
TEST_F(ConsentManagerTest, AttributionConnectsOnlyWithConsentOrOutsideTheEU)
{
    struct Case
    {
        const char* region;
        std::optional<bool> answer;
        bool connects;
    };
    // The region outranks the answer: "US" connects even with a stored refusal, while "DE" needs a
    // stored consent and a missing answer is not enough.
    const Case cases[] = {
        {"DE", std::nullopt, false}, {"DE", false, false}, {"DE", true, true},
        {"US", std::nullopt, true},  {"US", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.region) + " answer " + (c.answer ? (*c.answer ? "yes" : "no") : "none"));
        Restart();
        // The set-up lives on an object of its own that Restart() does not remove. It is replaced
        // here so that each case counts the connects of a fresh one.
        if (auto* tenjin = Core::Analytics::TenjinSetup::Instance())
        {
            Platform::Engine::Get().Destroy(tenjin->Object());
        }
        Platform::AttributionSdk::ResetForTesting();
        SetRegion(c.region);
        if (c.answer)
        {
            StoreAnswer(m_data.version, *c.answer, 1000);
        }
        Manager();
        // The start-up step: the set-up, then its own call.
        Core::Analytics::TenjinSetup* tenjin = Core::Analytics::TenjinSetup::Instance();
        tenjin->InitialiseTenjin();
        Frames(2);
        // Two connects are due by now, one from the set-up and one from the start-up call. The
        // resume below adds the third, and without consent in the EU the total stays 0 throughout.
        EXPECT_EQ(Platform::AttributionSdk::TotalConnects(), c.connects ? 2 : 0) << "the start itself is no resume";
        Platform::App::Pause();
        EXPECT_EQ(Platform::AttributionSdk::TotalConnects(), c.connects ? 2 : 0) << "a pause does not connect";
        Platform::App::Resume();
        EXPECT_EQ(Platform::AttributionSdk::TotalConnects(), c.connects ? 3 : 0);
        if (c.connects)
        {
            Platform::AttributionSdk* sdk = Platform::AttributionSdk::GetInstance(Core::BuildConfig::ATTRIBUTION_API_KEY);
            ASSERT_NE(sdk, nullptr) << "the build's key is well formed";
            // The instance for the build's key holds all three connects, so the total was not
            // spread over other keys.
            EXPECT_EQ(sdk->ConnectCount(), 3);
        }
    }

    // In the EU the consent given in the popup connects once when the popup closes.
    Restart();
    // The set-up made for the last case is still alive, as nothing has destroyed it, and it can
    // hear the popup's closing below. Only the connect count starts again from 0.
    Platform::AttributionSdk::ResetForTesting();
    SetRegion("DE");
    Manager();
    EXPECT_EQ(Platform::AttributionSdk::TotalConnects(), 0);
    // The answer is stored directly and the closing is announced by hand, so no popup is needed.
    // The order matters: the consent must be readable by the time the event arrives.
    StoreAnswer(m_data.version, true, 1000);
    UIEvents::SendGDPRPopupClosed();
    EXPECT_EQ(Platform::AttributionSdk::TotalConnects(), 1);
}

// A device without an identifier counts as one that does not allow tracking; the identifier
// is one per install.
TEST_F(ConsentManagerTest, TheAdvertisingIdentifierIsKeptPerInstallAndItsFailureLimitsTracking)
{
    // The callbacks hold a reference to this list, so it has to live until the frames below have
    // delivered both answers.
    std::vector<std::string> ids;
    for (int i = 0; i < 2; ++i)
    {
        Platform::AdvertisingIdentifier::Request([&](const std::string& id, bool tracking, const std::string& error) {
            EXPECT_TRUE(tracking);
            EXPECT_TRUE(error.empty());
            ids.push_back(id);
        });
    }
    EXPECT_TRUE(ids.empty()) << "the answer comes on a later frame";
    Frames(2);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].size(), 36u);
    EXPECT_EQ(ids[0], ids[1]);
    // The identifier is kept in the credential store, and the value found there is the one both
    // requests received.
    EXPECT_EQ(Platform::CredentialStore::Shared().GetString(Platform::AdvertisingIdentifier::STORE_KEY), ids[0]);

    // With a consent stored for an EU device, only the failing identifier can turn can-track off.
    StoreAnswer(m_data.version, true, 1000);
    Platform::AdvertisingIdentifier::SetFailure("no identifier service");
    GDPRManager* manager = Manager();
    EXPECT_FALSE(manager->IsTrackingEnabled());
    EXPECT_FALSE(manager->CanTrack());
    // The failure is stored as a refused permission, not left without an answer. The anonymous
    // identifier is still available after it.
    EXPECT_EQ(StoredConsent::Answer(GDPRManager::DEVICE_CONSENT), std::optional<bool>(false));
    EXPECT_EQ(manager->GetAnonIDFA().size(), 32u);
}
