/*
 * Tests how the analytics handler builds its three providers and decides which of them gets an
 * event. Events go from Dispatcher to Handler and on to the providers, where white and black
 * lists, the record flag, the mandatory list and tracking consent can each stop them. Initialize
 * reads the settings in hand and creates new providers, so the tests apply settings first and
 * fetch provider pointers again afterwards. Results are read from the backend provider's memory
 * cache and from the app events that the social SDK received.
 */
#include "AnalyticsFixture.h"

#include "ads/EmptyProvider.h"
#include "backend/GrovikEvents.h"
#include "core/Date.h"
#include "platform/Preferences.h"

#include <typeinfo>

using Core::Analytics::Dispatcher;
using Core::Analytics::FacebookProvider;
using Core::Analytics::FirehoseProvider;
using Core::Analytics::GrovikProvider;
using Core::Analytics::Handler;
using Grovik::Utils::GrovikEvents;

namespace
{

// Sent in this order, which matters because the results are compared as ordered lists.
const std::vector<std::string> EVENTS = {"mission_complete", "session_length", "level_skipped"};

class AnalyticsHandlerTest : public AnalyticsFixture
{
protected:
    void SendAll()
    {
        for (const std::string& name : EVENTS)
        {
            Dispatcher::SendEvent(name);
        }
    }
};

} // namespace

TEST_F(AnalyticsHandlerTest, InitializeRegistersTheThreeProvidersInOrderWithTheUserId)
{
    Handler::Initialize(std::string("player-1"));
    const auto& providers = Handler::GetProviders();
    ASSERT_EQ(providers.size(), 3u);
    // The references are bound first so that typeid looks at an object of a polymorphic type and
    // gives its real class. Applied to the smart pointer it would name the pointer type instead.
    const Core::Analytics::Provider& first = *providers[0];
    const Core::Analytics::Provider& second = *providers[1];
    const Core::Analytics::Provider& third = *providers[2];
    EXPECT_EQ(typeid(first), typeid(FirehoseProvider));
    EXPECT_EQ(typeid(second), typeid(GrovikProvider));
    EXPECT_EQ(typeid(third), typeid(FacebookProvider));
    EXPECT_FALSE(first.GetName().has_value());
    EXPECT_EQ(second.GetName(), std::optional<std::string>("Grovik"));
    EXPECT_EQ(third.GetName(), std::optional<std::string>("Facebook"));
    // The user id given to Initialize has to reach the provider without a name as well.
    for (const auto& provider : providers)
    {
        EXPECT_EQ(provider->GetUserId(), std::optional<std::string>("player-1"));
    }
}

TEST_F(AnalyticsHandlerTest, SamplingListsDecideWhichProviderSeesAnEvent)
{
    // One row is a settings document with the event names that the backend and the social SDK
    // should end up with.
    struct Case
    {
        const char* name;
        const char* settings;
        std::vector<std::string> backend;
        std::vector<std::string> social;
    };
    const std::vector<std::string> all = EVENTS;
    // A white list lets through only its names, and a black list removes its names. With both on
    // one provider an event has to pass both: the white list leaves mission_complete and
    // session_length, the black list then takes session_length, and mission_complete remains. A
    // list whose events are empty or only null is not applied at all; it does not block
    // everything.
    const std::vector<Case> cases = {
        {"no sampling block", R"({})", all, all},
        {"white list for the social network",
         R"({"analyticsSampling": {"samplingLists": [{"isWhiteList": true, "providers": ["Facebook"], "events": ["mission_complete"]}]}})",
         all, {"mission_complete"}},
        {"an empty events array changes nothing",
         R"({"analyticsSampling": {"samplingLists": [{"isWhiteList": true, "providers": ["Facebook"], "events": []}]}})",
         all, all},
        {"names compare in their letter case",
         R"({"analyticsSampling": {"samplingLists": [{"isWhiteList": true, "providers": ["facebook", "GROVIK"], "events": ["mission_complete"]}]}})",
         all, all},
        {"black list for the backend",
         R"({"analyticsSampling": {"samplingLists": [{"isWhiteList": false, "providers": ["Grovik"], "events": ["session_length"]}]}})",
         {"mission_complete", "level_skipped"}, all},
        {"a later white list replaces an earlier one",
         R"({"analyticsSampling": {"samplingLists": [
             {"isWhiteList": true, "providers": ["Facebook"], "events": ["mission_complete"]},
             {"isWhiteList": true, "providers": ["Facebook"], "events": ["level_skipped"]}]}})",
         all, {"level_skipped"}},
        {"a white and a black list on one provider",
         R"({"analyticsSampling": {"samplingLists": [
             {"isWhiteList": true, "providers": ["Grovik", "Facebook"], "events": ["mission_complete", "session_length"]},
             {"isWhiteList": false, "providers": ["Grovik"], "events": ["session_length"]}]}})",
         {"mission_complete"}, {"mission_complete", "session_length"}},
        {"nulls in the lists name nothing",
         R"({"analyticsSampling": {"samplingLists": [
             {"isWhiteList": true, "providers": [null, "Facebook"], "events": [null, "mission_complete"]},
             {"isWhiteList": true, "providers": ["Grovik"], "events": [null]}, null]}})",
         all, {"mission_complete"}},
        {"a list without providers changes nothing",
         R"({"analyticsSampling": {"samplingLists": [{"isWhiteList": true, "events": ["mission_complete"]}]}})",
         all, all},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the app events of the row before, and the SDK is initialised again because the
        // social provider drops events without it. The backend cache needs no clearing, since
        // Initialize replaces the provider that holds it.
        Platform::SocialSdk::ResetForTesting();
        Platform::SocialSdk::Init(nullptr);
        // The settings must be in place before Initialize, which applies the sampling lists it
        // finds at that moment.
        ApplySettings(c.settings);
        Handler::Initialize(std::string("player-1"));
        SendAll();
        EXPECT_EQ(Recorded(), c.backend);
        EXPECT_EQ(AppEventNames(), c.social);
    }
}

// Initialize applies the settings in hand and then listens for one update. The white list arrives
// with that update and is taken; the black list comes second and is ignored until the next
// Initialize.
TEST_F(AnalyticsHandlerTest, SamplingChangesOnlyAtTheFirstSettingsUpdateAfterInitialize)
{
    const char* whiteList =
        R"({"analyticsSampling": {"samplingLists": [{"isWhiteList": true, "providers": ["Facebook"], "events": ["mission_complete"]}]}})";
    const char* blackList =
        R"({"analyticsSampling": {"samplingLists": [{"isWhiteList": false, "providers": ["Facebook"], "events": ["mission_complete"]}]}})";
    ApplySettings("{}");
    // Called twice on purpose, to show that a repeated start does not leave two subscriptions
    // behind.
    Handler::Initialize(std::nullopt);
    Handler::Initialize(std::nullopt);
    FacebookProvider* social = Handler::FindProvider<FacebookProvider>();

    ApplySettings(whiteList, true);
    EXPECT_EQ(social->GetWhiteList(), std::optional<std::vector<std::string>>({"mission_complete"}));
    ApplySettings(blackList, true);
    EXPECT_TRUE(social->GetWhiteList().has_value()) << "a later update in the same run changes nothing";
    EXPECT_FALSE(social->GetBlackList().has_value());
    // Unsubscribe returns false when there is nothing to remove, which shows that the handler
    // stopped listening after its first update.
    EXPECT_FALSE(GrovikEvents::GameSettingsUpdated.Unsubscribe(&Handler::GameSettingsReceived));

    Handler::Initialize(std::nullopt);
    // Initialize has made new providers, so the pointer from before must not be used any more.
    social = Handler::FindProvider<FacebookProvider>();
    EXPECT_FALSE(social->GetWhiteList().has_value()) << "a new initialisation applies the settings in hand";
    EXPECT_EQ(social->GetBlackList(), std::optional<std::vector<std::string>>({"mission_complete"}));
    // The first removal succeeds and the second finds nothing, so there was exactly one
    // subscription. The order of these two checks matters, because the check itself removes the
    // listener.
    EXPECT_TRUE(GrovikEvents::GameSettingsUpdated.Unsubscribe(&Handler::GameSettingsReceived));
    EXPECT_FALSE(GrovikEvents::GameSettingsUpdated.Unsubscribe(&Handler::GameSettingsReceived))
        << "listening once, however often it was initialised";
}

TEST_F(AnalyticsHandlerTest, RecordFlagAndMandatoryListFollowThePreferenceAndThePlayerRecord)
{
    Platform::Preferences& preferences = Platform::Preferences::Shared();
    ApplySettings(R"({"analyticsSampling": {"grovikMandatoryEvents": ["session_length"]}})");
    // The stored 0 has to be written before Initialize, which passes it on to the backend provider
    // as its record flag.
    preferences.SetInt(Handler::PREF_RECORDANALYTICS, 0);
    Handler::Initialize(std::string("player-1"));

    // With recording off, mission_complete is dropped and session_length gets through because it
    // is on the mandatory list. It takes order 0 although it was sent second.
    Dispatcher::SendEvent("mission_complete");
    Dispatcher::SendEvent("session_length");
    ASSERT_EQ(Recorded(), std::vector<std::string>{"session_length"});
    EXPECT_EQ(Backend()->GetEventCache()[0].Get("order").AsInt(), 0) << "a dropped event takes no order number";

    // Works in two places at once: it stores the preference for later starts and changes the
    // running provider, so the next event is recorded without a new Initialize.
    Handler::SetPlayerRecordGrovikAnalytics(true);
    EXPECT_EQ(preferences.GetInt(Handler::PREF_RECORDANALYTICS, -1), 1);
    Dispatcher::SendEvent("mission_complete");
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"session_length", "mission_complete"}));

    Handler::SetPlayerRecordGrovikAnalytics(false);
    EXPECT_EQ(preferences.GetInt(Handler::PREF_RECORDANALYTICS, -1), 0);
    Handler::Initialize(std::string("player-1"));
    EXPECT_FALSE(Backend()->GetRecordAnalytics()) << "the stored flag survives into the next initialisation";
    EXPECT_EQ(Backend()->GetMandatoryList(), std::optional<std::vector<std::string>>({"session_length"}));

    // Recording off without a sampling block: nothing is recorded until a list arrives.
    ApplySettings("{}");
    Handler::Initialize(std::string("player-1"));
    // The same event was let through earlier as mandatory. The empty settings took that list away,
    // so the record flag alone decides now.
    Dispatcher::SendEvent("session_length");
    EXPECT_TRUE(Recorded().empty());
}

// The event is lost and not held back: providers that are created afterwards do not receive it.
TEST_F(AnalyticsHandlerTest, EventsBeforeInitializeReachNoProvider)
{
    Dispatcher::SendEvent("mission_complete", "mission_id", JsonValue("q"));
    EXPECT_TRUE(Handler::GetProviders().empty());
    Handler::Initialize(std::string("player-1"));
    EXPECT_TRUE(Recorded().empty());
    EXPECT_TRUE(AppEventNames().empty());
}

TEST_F(AnalyticsHandlerTest, BackendRecordsCarryTheEventAsSentAndCountTheirOrderPerInstance)
{
    int64_t now = 1'700'000'123'456;
    // The clock reads the local variable by reference, so it has to be reset at the end of the
    // test, before that variable goes out of scope.
    Core::Utils::Date::SetClockForTesting([&now] { return now; });
    Handler::Initialize(std::string("player-1"));

    // The same kinds of sign stand in the name and in a value. The space, the slash and the hyphen
    // become underscores in the value, while the event name is kept as it was sent.
    Dispatcher::SendEvent("odd name/with-signs", {{"where", JsonValue("home screen/menu-top")}, {"count", JsonValue(3)}});
    now += 5;
    Dispatcher::SendEvent("plain");
    const auto& cache = Backend()->GetEventCache();
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].Get("event_type").AsString(), "odd name/with-signs") << "names are never filtered";
    const JsonTable& params = cache[0].Get("parameters").AsTable();
    EXPECT_EQ(params.Get("where").AsString(), "home_screen_menu_top");
    EXPECT_EQ(params.Get("count"), JsonValue(3));
    EXPECT_TRUE(cache[0].Get("cumulative_session_time").IsLong());
    EXPECT_EQ(cache[0].Get("device_time_ms").AsLong(), 1'700'000'123'456);
    // The time is taken when the event is sent: 5 ms were added between the two events, so the
    // stamps end in 456 and 461.
    EXPECT_EQ(cache[1].Get("device_time_ms").AsLong(), 1'700'000'123'461);
    EXPECT_TRUE(cache[1].Get("parameters").IsNull()) << "no parameters: null, not an empty object";
    EXPECT_EQ(cache[0].Get("order").AsInt(), 0);
    EXPECT_EQ(cache[1].Get("order").AsInt(), 1);

    // A second start (a new instance) counts from 0 again.
    Handler::Initialize(std::string("player-1"));
    Dispatcher::SendEvent("plain");
    // The cache holds one record and not three, because it belongs to the replaced provider as
    // much as the order counter does.
    ASSERT_EQ(Backend()->GetEventCache().size(), 1u);
    EXPECT_EQ(Backend()->GetEventCache()[0].Get("order").AsInt(), 0);
    Core::Utils::Date::ResetClockForTesting();
}

TEST_F(AnalyticsHandlerTest, SocialNetworkProviderForwardsOnlyWithConsentAndAnInitialisedSdk)
{
    Handler::Initialize(std::string("player-1"));

    // Takes the SDK away after the handler is set up, which shows that the provider checks it for
    // an event and not just once at the start.
    Platform::SocialSdk::ResetForTesting();
    Dispatcher::SendEvent("before_sdk");
    Platform::SocialSdk::Init(nullptr);
    // The SDK is ready here and only consent is missing, so the second drop has a different cause
    // from the first.
    Core::GDPR::GDPRManager::Instance()->SetCanTrackForTesting(false);
    Dispatcher::SendEvent("before_consent");
    EXPECT_TRUE(AppEventNames().empty()) << "dropped, not queued";

    Core::GDPR::GDPRManager::Instance()->SetCanTrackForTesting(true);
    Dispatcher::SendEvent("plain");
    // One value for each type that is converted: text, a 64-bit number, a flag and null.
    Dispatcher::SendEvent("with_params", {{"name", JsonValue("a b")}, {"amount", JsonValue(int64_t{7})},
                                          {"ok", JsonValue(true)}, {"none", JsonValue()}});
    Dispatcher::SendAdEvent("ad_reward_displayed");
    ASSERT_EQ(AppEventNames(), (std::vector<std::string>{"plain", "with_params", "ad_reward_displayed"}));
    // A reference to the SDK's own list, so it also shows the event that is logged further down.
    const auto& events = Platform::SocialSdk::AppEvents();
    EXPECT_FALSE(events[0].parameters.has_value());
    EXPECT_FALSE(events[0].valueToSum.has_value());
    ASSERT_TRUE(events[1].parameters.has_value());
    const auto& params = *events[1].parameters;
    EXPECT_EQ(std::get<std::string>(params.at("name")), "a_b");
    EXPECT_EQ(std::get<int64_t>(params.at("amount")), 7);
    EXPECT_EQ(std::get<bool>(params.at("ok")), true);
    // A null parameter keeps its key and is passed on as an empty value instead of being left out.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(params.at("none")));
    EXPECT_FALSE(events[2].parameters.has_value());

    // A table that cannot become a dictionary still gives the event, by name alone.
    JsonTable nested{{"list", JsonValue(JsonList{JsonValue(1)})}};
    Handler::LogEvent("nested", &nested);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3].name, "nested");
    EXPECT_FALSE(events[3].parameters.has_value());
}
