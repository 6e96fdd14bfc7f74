/*
 * Checks how events travel from Dispatcher through Handler to the registered providers, and what
 * is left behind when a step fails. Tests call SendEvent and then compare up to three traces: the
 * dispatcher's list of sent events, what a recording provider received, and the lines written to
 * the log. Handler and Dispatcher are reached through static calls, so their state outlives a test
 * and the fixture resets both around each one. A provider must be registered before the send whose
 * delivery is checked.
 */
#include "ads/Dispatcher.h"
#include "ads/Handler.h"
#include "ads/Provider.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include "core/JSON.h"

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Core::Analytics::Dispatcher;
using Core::Analytics::Handler;
using Core::Analytics::Provider;

namespace
{

// Stands at the end of the delivery path: an event shows up here only after the provider's white
// and black lists have let it through.
class RecordingProvider : public Provider
{
public:
    explicit RecordingProvider(bool throws = false) : Provider(std::string("Recorder")), m_throws(throws) {}

    void StartSession() override { ++sessions; }
    void FlushSession() override
    {
        // Counted before the throw, so a failing flush still shows that it was attempted.
        ++flushes;
        if (m_throws)
        {
            throw std::runtime_error("flush failed");
        }
    }
    void LogAdEventInternal(const std::string&) override {}
    void LogEventInternal(const std::string& eventName, const JsonTable* parameters) override
    {
        events.push_back(eventName);
        // Keeps only whether a table came along, not the pointer, so nothing here depends on how
        // long the table lives.
        hadTable.push_back(parameters != nullptr);
        if (m_throws)
        {
            throw std::runtime_error("provider failed");
        }
    }
    void LogErrorEventInternal(const std::string&, const std::string&) override {}
    void StartTimedEventInternal(const std::string&, const JsonTable*) override {}
    void StopTimedEventInternal(const std::string&) override {}

    std::vector<std::string> events;
    std::vector<bool> hadTable;
    int sessions = 0;
    int flushes = 0;

private:
    bool m_throws;
};

// Collects log text for as long as the object lives. The listener captures this, so the object
// must stay at its address until the destructor removes the listener.
class LogLines
{
public:
    LogLines()
    {
        m_handle = Platform::Log::AddListener([this](Platform::LogLevel, const std::string& text) { lines.push_back(text); });
    }
    ~LogLines() { Platform::Log::RemoveListener(m_handle); }
    std::vector<std::string> lines;

private:
    uint64_t m_handle;
};

class DispatcherTest : public ::testing::Test
{
protected:
    // Clears on entry as well as on exit, so providers or events left by code that ran earlier in
    // the process can't change the counts.
    void SetUp() override
    {
        Handler::ResetForTesting();
        Dispatcher::ClearSentEvents();
    }
    void TearDown() override
    {
        Handler::ResetForTesting();
        Dispatcher::ClearSentEvents();
    }
};

} // namespace

TEST_F(DispatcherTest, RecordsEachFormWithItsParameterTable)
{
    Dispatcher::SendEvent("new_game_installation");
    Dispatcher::SendEvent("haptic_toggled", "status", "on");
    // The int64_t braces make these long values, which the IsLong check below relies on; 3500 -
    // 1000 gives the 2500 sent as the length.
    Dispatcher::SendEvent("session_length", {{"start_time", int64_t{1000}},
                                             {"end_time", int64_t{3500}},
                                             {"session_length", int64_t{2500}}});

    const auto& sent = Dispatcher::GetSentEvents();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].name, "new_game_installation");
    EXPECT_FALSE(sent[0].params.has_value()) << "no parameters means no table, not an empty one";
    EXPECT_EQ(sent[1].name, "haptic_toggled");
    ASSERT_TRUE(sent[1].params.has_value());
    EXPECT_EQ(sent[1].params->Size(), 1u);
    EXPECT_EQ(sent[1].params->Get("status").AsString(), "on");
    ASSERT_TRUE(sent[2].params.has_value());
    EXPECT_EQ(sent[2].params->Size(), 3u);
    EXPECT_TRUE(sent[2].params->Get("end_time").IsLong());
    EXPECT_EQ(sent[2].params->Get("end_time").AsLong() - sent[2].params->Get("start_time").AsLong(),
              sent[2].params->Get("session_length").AsLong());
}

TEST_F(DispatcherTest, FailureInsideIsLoggedAndNeverReachesTheCaller)
{
    auto provider = std::make_shared<RecordingProvider>();
    Handler::RegisterProvider(provider);
    LogLines log;

    // The key "score" comes twice, which makes building the parameter table fail. That happens
    // ahead of recording and delivery, so both lists stay empty.
    EXPECT_NO_THROW(Dispatcher::SendEvent("zorblit_game_over_stats", {{"score", 10}, {"score", 11}}));

    EXPECT_TRUE(Dispatcher::GetSentEvents().empty()) << "the broken event is dropped";
    EXPECT_TRUE(provider->events.empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Analytic event zorblit_game_over_stats with Param array contained errors");

    Dispatcher::SendEvent("mission_complete", {{"mission_id", "q1"}});
    EXPECT_EQ(provider->events, std::vector<std::string>{"mission_complete"}) << "later events still go out";
}

TEST_F(DispatcherTest, ProviderFailureIsSwallowedAndTheOthersStillReceive)
{
    // Registered ahead of the healthy one, so that a throw ending an in-order delivery would leave
    // the healthy provider without its event.
    auto broken = std::make_shared<RecordingProvider>(true);
    auto healthy = std::make_shared<RecordingProvider>();
    Handler::RegisterProvider(broken);
    Handler::RegisterProvider(healthy);

    EXPECT_NO_THROW(Dispatcher::SendEvent("haptic_toggled", "status", "off"));
    EXPECT_NO_THROW(Handler::FlushSession());

    EXPECT_EQ(broken->events.size(), 1u);
    EXPECT_EQ(healthy->events, std::vector<std::string>{"haptic_toggled"});
    EXPECT_EQ(healthy->hadTable, std::vector<bool>{true});
    EXPECT_EQ(healthy->flushes, 1);
    // Unlike an event with broken parameters, one that fails inside a provider stays in the sent
    // list.
    EXPECT_EQ(Dispatcher::GetSentEvents().size(), 1u);
}

TEST_F(DispatcherTest, InitializeFlushesAndReplacesTheProvidersRegisteredBefore)
{
    // Throws on flush, so this also shows that a failing old provider doesn't stop Initialize from
    // replacing it.
    auto early = std::make_shared<RecordingProvider>(true);
    Handler::RegisterProvider(early);

    EXPECT_NO_THROW(Handler::Initialize(std::nullopt));
    Dispatcher::SendEvent("session_length");

    EXPECT_EQ(early->flushes, 1) << "flushed once, its failure swallowed";
    EXPECT_TRUE(early->events.empty());
    EXPECT_EQ(Handler::GetProviders().size(), 3u) << "only the built-in providers";
    for (const auto& provider : Handler::GetProviders())
    {
        EXPECT_NE(provider, early);
    }
}

TEST_F(DispatcherTest, TextValuesAreFilteredAndEverythingElseArrivesAsSent)
{
    struct Case
    {
        JsonValue value;
        JsonValue delivered;
    };
    // Each space, slash and hyphen in a text value turns into one underscore, and runs are not
    // merged: "a//b" becomes "a__b". Numbers, booleans and null keep their value and type,
    // including -9'000'000'000, which doesn't fit in 32 bits.
    const std::vector<Case> cases = {
        {JsonValue("home screen/menu-top"), JsonValue("home_screen_menu_top")},
        {JsonValue("a//b--c  d"), JsonValue("a__b__c__d")},
        {JsonValue("already_plain"), JsonValue("already_plain")},
        {JsonValue(""), JsonValue("")},
        {JsonValue(42), JsonValue(42)},
        {JsonValue(int64_t{-9'000'000'000}), JsonValue(int64_t{-9'000'000'000})},
        {JsonValue(2.5f), JsonValue(2.5f)},
        {JsonValue(true), JsonValue(true)},
        {JsonValue(), JsonValue()},
    };
    auto provider = std::make_shared<RecordingProvider>();
    Handler::RegisterProvider(provider);
    for (const Case& c : cases)
    {
        // Cleared for each case so the count of 2 below covers this case's two sends; the
        // provider's list keeps growing and is checked once at the end.
        Dispatcher::ClearSentEvents();
        Dispatcher::SendEvent("event name/with-signs", "param name-x", c.value);
        // The same value goes through the single-parameter form and the table form, which must
        // filter alike.
        Dispatcher::SendEvent("event name/with-signs", {{"param name-x", c.value}});
        const auto& sent = Dispatcher::GetSentEvents();
        ASSERT_EQ(sent.size(), 2u);
        for (const auto& event : sent)
        {
            EXPECT_EQ(event.name, "event name/with-signs") << "event names are never filtered";
            ASSERT_TRUE(event.params.has_value());
            ASSERT_TRUE(event.params->Contains("param name-x")) << "parameter names are never filtered";
            EXPECT_EQ(event.params->Get("param name-x"), c.delivered) << JSON::JsonEncode(c.value).value_or("?");
        }
    }
    EXPECT_EQ(provider->events.size(), 2 * cases.size());
}

TEST_F(DispatcherTest, AValueNoProviderCanCarryDropsTheEventWithTheErrorLine)
{
    auto provider = std::make_shared<RecordingProvider>();
    Handler::RegisterProvider(provider);
    LogLines log;
    const std::vector<JsonValue> bad = {JsonValue(JsonList{JsonValue(1)}), JsonValue(JsonTable{{"a", JsonValue(1)}}),
                                        JsonValue(std::numeric_limits<float>::quiet_NaN()),
                                        JsonValue(std::numeric_limits<double>::infinity())};
    for (const JsonValue& value : bad)
    {
        EXPECT_NO_THROW(Dispatcher::SendEvent("ev", "p", value));
        // The valid "ok" entry doesn't save the event: one bad value drops the whole table.
        EXPECT_NO_THROW(Dispatcher::SendEvent("ev", {{"ok", JsonValue(1)}, {"p", value}}));
    }
    EXPECT_TRUE(provider->events.empty());
    EXPECT_TRUE(Dispatcher::GetSentEvents().empty());
    // Four bad values sent in two forms give eight lines, one per dropped event.
    ASSERT_EQ(log.lines.size(), 2 * bad.size());
    // rfind with position 0 is a prefix test, so the text printed for the value itself is left
    // open.
    EXPECT_EQ(log.lines[0].rfind("Analytic event ev with param p and value ", 0), 0u) << log.lines[0];
    EXPECT_EQ(log.lines[1], "Analytic event ev with Param array contained errors");
}

TEST_F(DispatcherTest, RecordingKeepsOnlyTheNewestEvents)
{
    // Five more than the limit are sent, so e0 to e4 fall out at the front and e5 becomes the
    // oldest one kept.
    for (size_t i = 0; i < Dispatcher::MAX_RECORDED_EVENTS + 5; ++i)
    {
        Dispatcher::SendEvent("e" + std::to_string(i));
    }
    const auto& sent = Dispatcher::GetSentEvents();
    ASSERT_EQ(sent.size(), Dispatcher::MAX_RECORDED_EVENTS);
    EXPECT_EQ(sent.front().name, "e5");
    EXPECT_EQ(sent.back().name, "e" + std::to_string(Dispatcher::MAX_RECORDED_EVENTS + 4));
}

TEST_F(DispatcherTest, ProviderListsFilterByExactName)
{
    auto provider = std::make_shared<RecordingProvider>();
    provider->SetWhiteList(std::vector<std::string>{"mission_complete", "session_length"});
    // "session_length" is on both lists and the black list wins. "Mission_Complete" differs only
    // in case and so misses the white list, as does "haptic_toggled", leaving one event.
    provider->SetBlackList(std::vector<std::string>{"session_length"});
    Handler::RegisterProvider(provider);

    for (const char* name : {"mission_complete", "session_length", "Mission_Complete", "haptic_toggled"})
    {
        Dispatcher::SendEvent(name);
    }
    EXPECT_EQ(provider->events, std::vector<std::string>{"mission_complete"});
}
