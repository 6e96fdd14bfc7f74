/*
 * Checks the static Debugger front end and the LogRedactor that keeps secrets out of its output.
 * Messages pass a development switch, a severity mask and a per-system switch before they reach
 * the engine log, where the fixture's listener collects them. The redactor is also tested
 * directly, on plain text and on nested tables, and the last tests fix the exact layout of table
 * dumps. Debugger state is static, so tests that change it reset it before and after.
 */
#include "core/JSON.h"
#include "core/debugging/Debugger.h"
#include "core/debugging/LogRedactor.h"

#include "platform/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Debugging::Debugger;
using Core::Debugging::LogRedactor;
using Core::Debugging::SharedSystems;

namespace
{

// Collects what reaches the engine log while a test runs.
class DebuggerTest : public ::testing::Test
{
protected:
    // Debugger is reset before the listener is added, so collecting begins from default settings.
    // Raising the console level keeps the test output quiet but does not filter listeners: later
    // tests still receive Info and Warning lines.
    void SetUp() override
    {
        Debugger::ResetForTesting();
        m_consoleLevel = Platform::Log::ConsoleLevel();
        Platform::Log::SetConsoleLevel(Platform::LogLevel::Error);
        m_handle = Platform::Log::AddListener(
            [this](Platform::LogLevel level, const std::string& text) { m_lines.push_back({level, text}); });
    }
    // The listener captures this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override
    {
        Platform::Log::RemoveListener(m_handle);
        Platform::Log::SetConsoleLevel(m_consoleLevel);
        Debugger::ResetForTesting();
    }

    struct Line
    {
        Platform::LogLevel level;
        std::string text;
    };
    // Lines in the order they were logged; a test may clear it halfway to look at a new phase
    // alone.
    std::vector<Line> m_lines;
    uint64_t m_handle = 0;
    Platform::LogLevel m_consoleLevel = Platform::LogLevel::Info;
};

// Mixes the kinds of values the redactor tells apart: secrets at the top level and one level down,
// a payload that is shown only by its length, and harmless values that must survive.
JsonTable SecretTable()
{
    JsonTable auth;
    auth.Set("auth_player_id", JsonValue("player-1"));
    auth.Set("request_data_hash", JsonValue("c2lnbmF0dXJl"));
    JsonTable table;
    table.Set("authCreationKey", JsonValue("creation-secret"));
    table.Set("facebookAccessToken", JsonValue("token-secret"));
    table.Set("auth", JsonValue(auth));
    table.Set("request_data", JsonValue(std::string(R"({"args":{},"time":1,"uri":"users"})")));
    table.Set("count", JsonValue(3));
    return table;
}

TEST_F(DebuggerTest, WritesNothingByDefault)
{
    // The callback fails the test if it is ever called, which proves that Error below stays silent
    // too while development output is off.
    Debugger::Init(typeid(SharedSystems::Systems), [&](const std::string&, const std::string&) {
        ADD_FAILURE() << "error callback called";
    });
    Debugger::Log("message", Debugger::MESSAGE, SharedSystems::GROVIK);
    Debugger::Log("plain", SharedSystems::CORE);
    Debugger::Warning("warning", SharedSystems::ADS);
    Debugger::Error("error", SharedSystems::SERVER_CACHE);
    // A failed assertion neither logs nor stops the program here.
    Debugger::Assert(false, "never shown");
    Debugger::LogHashtableAsJson(SecretTable(), "table", SharedSystems::HTTP_REQUEST);
    Debugger::PrintHashTableAsServerObject(SecretTable(), "table", SharedSystems::HTTP_REQUEST);
    Debugger::PrintDictionaryAsServerObject({{"a", JsonValue(1)}}, "dictionary", SharedSystems::HTTP_REQUEST);
    Debugger::PrintHashTableKeys(SecretTable(), "keys", SharedSystems::HTTP_REQUEST);
    Debugger::TurnOnIMGUIDebug(true);
    Debugger::EnableDebugPopups(true);
    Debugger::CloseFileStream();

    EXPECT_TRUE(m_lines.empty());
    EXPECT_FALSE(Debugger::IsDevelopmentOutput());
    // The request to turn the console on above has had no effect in this state.
    EXPECT_FALSE(Debugger::IsIMGUIDebugTurnedOn());
    EXPECT_EQ(Debugger::GetSystemLogs(SharedSystems::GROVIK), nullptr);
}

TEST_F(DebuggerTest, DevelopmentOutputGoesToTheEngineLogBySeverityAndSystem)
{
    std::vector<std::string> errors;
    // Only Error reaches this callback, and it gets the bare text and the system name separately,
    // without the bracketed prefix used in the log.
    Debugger::Init(typeid(SharedSystems::Systems),
                   [&](const std::string& text, const std::string& system) { errors.push_back(system + "|" + text); });
    Debugger::SetDevelopmentOutput(true);

    Debugger::Log("hello", SharedSystems::GROVIK);
    Debugger::Warning("careful", SharedSystems::ADS);
    Debugger::Error("broken", SharedSystems::SERVER_CACHE);
    // A number that belongs to no system is printed as it is, so the prefix becomes [-1].
    Debugger::Log("no system", Debugger::MESSAGE, -1);

    ASSERT_EQ(m_lines.size(), 4u);
    EXPECT_EQ(m_lines[0].level, Platform::LogLevel::Info);
    EXPECT_EQ(m_lines[0].text, "[GROVIK] hello");
    EXPECT_EQ(m_lines[1].level, Platform::LogLevel::Warning);
    EXPECT_EQ(m_lines[1].text, "[ADS] careful");
    EXPECT_EQ(m_lines[2].level, Platform::LogLevel::Error);
    EXPECT_EQ(m_lines[2].text, "[SERVER_CACHE] broken");
    EXPECT_EQ(m_lines[3].text, "[-1] no system");
    EXPECT_EQ(errors, (std::vector<std::string>{"SERVER_CACHE|broken"}));

    // Filters: a severity mask and switched-off systems.
    m_lines.clear();
    // The mask leaves out MESSAGE. Of the calls that follow, the first fails the mask, the second
    // passes it but its system is off, and the third passes both. Once all systems are off even an
    // Error is dropped, so one line remains.
    Debugger::SetLoggingLevel(Debugger::WARNING | Debugger::ERROR);
    Debugger::SetLoggingEnabled(false, SharedSystems::ADS);
    Debugger::Log("dropped message", SharedSystems::CORE);
    Debugger::Warning("dropped system", SharedSystems::ADS);
    Debugger::Warning("kept", SharedSystems::CORE);
    Debugger::EnableAllSystems(false);
    Debugger::Error("all off", SharedSystems::CORE);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0].text, "[CORE] kept");
}

TEST_F(DebuggerTest, DevelopmentOutputNeverCarriesSecretsOrWholePayloads)
{
    Debugger::SetDevelopmentOutput(true);
    // The request_data value is JSON stored as a string inside JSON, so its inner quotes carry
    // backslashes.
    const std::string body =
        R"({"install_id":"i-1","request_data":"{\"args\":{},\"time\":1,\"uri\":\"users\"}",)"
        R"("request_data_hash":"SGVsbG8gc2VjcmV0","auth_player_id":"p-1"})";
    // The secrets take two routes into the log, as ready-made text here and as tables in the next
    // two calls, and both must redact.
    Debugger::Log("POST users " + body, Debugger::MESSAGE, SharedSystems::HTTP_REQUEST);
    Debugger::LogHashtableAsJson(SecretTable(), "payload", SharedSystems::HTTP_REQUEST);
    Debugger::PrintHashTableAsServerObject(SecretTable(), "object", SharedSystems::HTTP_REQUEST);
    Debugger::Log(std::string(5000, 'x'), SharedSystems::HTTP_RESPONSE);

    ASSERT_EQ(m_lines.size(), 4u);
    for (const Line& line : m_lines)
    {
        // The last entry is not a secret but a piece of the nested payload with its escaped
        // quotes; finding it would mean that the whole payload was written out.
        for (const char* secret : {"SGRraT4wt3XnmrI0", "creation-secret", "token-secret", "c2lnbmF0dXJl", "\\\"uri\\\""})
        {
            EXPECT_EQ(line.text.find(secret), std::string::npos) << secret << " in " << line.text;
        }
    }
    // Redaction has to be selective: a player id and a plain count stay readable.
    EXPECT_NE(m_lines[0].text.find(R"("auth_player_id":"p-1")"), std::string::npos) << m_lines[0].text;
    EXPECT_EQ(m_lines[1].text.rfind("[HTTP_REQUEST] payload : {", 0), 0u) << m_lines[1].text;
    EXPECT_NE(m_lines[1].text.find(R"("count":3)"), std::string::npos) << m_lines[1].text;
    // The 5000 characters have been cut, with room left for the system prefix and the note about
    // the omitted rest.
    EXPECT_LT(m_lines[3].text.size(), 2100u);
}

TEST(LogRedactorTest, RedactsSecretValuesInEveryTextForm)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    // Where a value ends depends on its form: a query value stops at the ampersand, access_token
    // at the space, Authorization at the line end, and a quoted value at its first unescaped
    // quote. A key merely containing "token" counts, so the number in tokens_left is replaced,
    // while the word in running prose has no separator after it and stays. The request_data length
    // counts the text as written, backslashes included: 13 rather than 11.
    const Case cases[] = {
        {R"({"authCreationKey": "abc", "n": 1})", R"({"authCreationKey": "<redacted>", "n": 1})"},
        {R"({\"request_data_hash\":\"xyz\",\"a\":1})", R"({\"request_data_hash\":\"<redacted>\",\"a\":1})"},
        {"?install_id=1&request_data_hash=abc%2B&auth_player_id=7",
         "?install_id=1&request_data_hash=<redacted>&auth_player_id=7"},
        {"access_token: t0k3n next", "access_token: <redacted> next"},
        {"Authorization: Bearer abc.def\nnext line", "Authorization: <redacted>\nnext line"},
        {R"("request_data":"{\"args\":{}}")", R"("request_data":"<13 characters>")"},
        {R"({"password":"a\"b","x":2})", R"({"password":"<redacted>","x":2})"},
        {"the token was refreshed", "the token was refreshed"},
        {"creation_key=", "creation_key="},
        {R"("tokens_left": 5)", R"("tokens_left": <redacted>)"},
        // Nested objects are not values to replace; their members are.
        {R"(payload : {"a":1,"token":"t"})", R"(payload : {"a":1,"token":"<redacted>"})"},
        // Already redacted values are left as they are.
        {R"("request_data":"<34 characters>")", R"("request_data":"<34 characters>")"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LogRedactor::RedactText(c.input), c.expected) << c.input;
    }
}

TEST(LogRedactorTest, CutsLongTextOnACharacterBoundary)
{
    // The two-byte character starts on the last byte that still fits, so the cut must step back
    // and leave it out whole.
    std::string text = std::string(LogRedactor::MAX_TEXT_CHARACTERS - 1, 'a') + "\xC3\xA9" + std::string(100, 'b');
    std::string shortened = LogRedactor::RedactText(text);
    EXPECT_EQ(shortened.substr(0, LogRedactor::MAX_TEXT_CHARACTERS - 1), std::string(LogRedactor::MAX_TEXT_CHARACTERS - 1, 'a'));
    // The count is in bytes: 2 for the dropped character plus 100 for the b's gives 102.
    EXPECT_EQ(shortened.substr(LogRedactor::MAX_TEXT_CHARACTERS - 1), "... (102 more characters)");
    EXPECT_EQ(LogRedactor::RedactText("short"), "short");
}

TEST(LogRedactorTest, RedactsTablesAtAnyDepth)
{
    JsonTable redacted = LogRedactor::RedactTable(SecretTable());
    EXPECT_EQ(redacted.Get("authCreationKey").AsString(), LogRedactor::REDACTED);
    EXPECT_EQ(redacted.Get("facebookAccessToken").AsString(), LogRedactor::REDACTED);
    // Keys are checked inside nested tables as well, and the neighbouring player id in the same
    // table is kept.
    EXPECT_EQ(redacted.Get("auth")["request_data_hash"].AsString(), LogRedactor::REDACTED);
    EXPECT_EQ(redacted.Get("auth")["auth_player_id"].AsString(), "player-1");
    // The payload is replaced by its length. The table holds it unescaped, so its 34 characters
    // contain no backslashes.
    EXPECT_EQ(redacted.Get("request_data").AsString(), "<34 characters>");
    // Values that are not secret keep their type, so the count can still be read as an integer.
    EXPECT_EQ(redacted.Get("count").AsInt(), 3);

    JsonTable longValue;
    // The long string sits in a list inside the table, which shows that shortening also reaches
    // list elements.
    longValue.Set("list", JsonValue(JsonList{JsonValue(std::string(1000, 'z'))}));
    JsonTable shortened = LogRedactor::RedactTable(longValue);
    EXPECT_LT(shortened.Get("list")[size_t{0}].AsString().size(), 300u);
}

TEST(DebuggerDumpTest, ServerObjectAsStringFollowsTheDumpLayout)
{
    // A dump starts with a newline and ends at the closing brace without one, even for an empty
    // table.
    EXPECT_EQ(Debugger::ServerObjectAsString(JsonTable(), 0), "\n{\n}");

    JsonTable single;
    single.Set("k", JsonValue(3));
    // The second argument is the indent of the braces; members go one tab deeper, so level 1 puts
    // the key behind two tabs.
    EXPECT_EQ(Debugger::ServerObjectAsString(single, 1), "\n\t{\n\t\t\"k\" : 3\n\t}");

    JsonTable inner;
    inner.Set("x", JsonValue(true));
    JsonTable element;
    element.Set("id", JsonValue("e1"));
    JsonTable table;
    table.Set("name", JsonValue("ball"));
    table.Set("none", JsonValue());
    table.Set("inner", JsonValue(inner));
    // The list holds a null, a table, a number and a string, because each is laid out differently
    // inside a list than as a named member.
    table.Set("list", JsonValue(JsonList{JsonValue(), JsonValue(element), JsonValue(2.5f), JsonValue("s")}));
    // The value exceeds 32 bits and must still be printed in full.
    table.Set("last", JsonValue(int64_t{12345678901}));

    // Members appear in the order they were set, with a comma after all but the last. Inside the
    // list, strings have no quotes, null has an extra space before it, and the nested table's
    // braces sit one tab in while plain elements sit two.
    const std::string expected = "\n{"
                                 "\n\t\"name\" : \"ball\","
                                 "\n\t\"none\" : null,"
                                 "\n\t\"inner\" : \n\t{\n\t\t\"x\" : true\n\t},"
                                 "\n\t\"list\": ["
                                 "\n\t\t null,"
                                 "\n\t{\n\t\t\"id\" : \"e1\"\n\t},"
                                 "\n\t\t2.5,"
                                 "\n\t\ts"
                                 "\n\t],"
                                 "\n\t\"last\" : 12345678901"
                                 "\n}";
    EXPECT_EQ(Debugger::ServerObjectAsString(table, 0), expected);
}

TEST(DebuggerDumpTest, TabsAndIgnoredStackTraces)
{
    EXPECT_EQ(Debugger::GetTabs(0), "");
    // A negative depth gives an empty string, just as zero does.
    EXPECT_EQ(Debugger::GetTabs(-3), "");
    EXPECT_EQ(Debugger::GetTabs(3), "\t\t\t");

    // There is no fixture here, so the test clears the static set itself, both before use and at
    // the end.
    Debugger::ResetForTesting();
    Debugger::IgnoreStackTrace("at Foo()");
    Debugger::IgnoreStackTrace("at Foo()");
    Debugger::IgnoreStackTrace("at Bar()");
    // Three calls leave two entries, since the repeated trace is stored once.
    EXPECT_EQ(Debugger::IgnoredStackTraces().size(), 2u);
    EXPECT_EQ(Debugger::IgnoredStackTraces().count("at Bar()"), 1u);
    Debugger::ResetForTesting();
}

} // namespace
