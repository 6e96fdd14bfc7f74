/*
 * Runs the localisation code against language files written into a temporary assets folder.
 * LocalisationManager reads the files and picks the language, TextManager answers key lookups from
 * it, and UITextLookup passes the answers to a text element. Both managers are reached through
 * static calls, so what they hold would carry over from test to test; the fixture resets it before
 * and after each one. A test usually writes its files first, then selects a language, then
 * compares texts, where the fallback text marks a failed lookup.
 */
#include "core/DeviceSettingsManager.h"
#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/TextSink.h"
#include "services/LocalisationManager.h"
#include "services/TextManager.h"
#include "services/UITextLookup.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using Core::Localisation::LocalisationManager;
using Core::Localisation::TextManager;
using Core::Localisation::UITextLookup;

namespace
{

const std::string NOT_FOUND = "-KEY NOT FOUND-";

// A text element as the UI toolkit's text offers it to the lookup.
class TestText : public Platform::Component, public Platform::TextSink
{
public:
    // Counting the writes lets a test tell an element that was left alone from one that was given
    // the same text again.
    void SetText(const std::string& text) override
    {
        m_text = text;
        ++sets;
    }
    const std::string& GetText() const override { return m_text; }
    int sets = 0;

private:
    // Not empty, so a test can see whether a lookup has overwritten it.
    std::string m_text = "designer text";
};

// Points the assets root at a private folder for the length of one test and records each log line.
// Tests write their files through WriteFile or WriteLanguage and look for complaints in m_log.
class LocalisationTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        m_previousAssets = Platform::Assets::Root();
        Platform::Assets::SetRoot(m_assets.Path());
        std::filesystem::create_directories(Folder());
        // Drops the languages an earlier test loaded, since a leftover one with an equal or higher
        // version would keep this test's file from being taken.
        LocalisationManager::ResetForTesting();
        m_listener = Platform::Log::AddListener([this](Platform::LogLevel, const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override
    {
        // The listener captures this fixture and writes to m_log, so it must be gone before the
        // fixture is destroyed.
        Platform::Log::RemoveListener(m_listener);
        LocalisationManager::ResetForTesting();
        // A static switch: left on, it would change what Get returns in the tests that follow.
        TextManager::DEBUG_TEST_MISSING_STRINGS = false;
        Platform::Assets::SetRoot(m_previousAssets);
        KernelFixture::TearDown();
    }

    std::filesystem::path Folder() const { return m_assets.Path() / "Configs" / "Localisation"; }

    void WriteFile(const std::string& id, const std::string& content)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and a read on the next line sees all of it. An existing file is replaced.
        std::ofstream(Folder() / ("Localisation_" + id + ".json"), std::ios::binary | std::ios::trunc) << content;
    }

    // A well-formed file whose "Probe.Language" text names its id.
    void WriteLanguage(const std::string& id, int version = 1)
    {
        // The text carries both id and version: WriteLanguage("pt", 2) stores "pt v2", so one
        // comparison shows which file was loaded and in which version.
        WriteFile(id, R"({"version": )" + std::to_string(version) + R"(, "locale": ")" + id +
                          R"(", "text": {"Probe": {"Language": ")" + id + " v" + std::to_string(version) + R"("}}})");
    }

    int LogLinesStartingWith(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& line : m_log)
        {
            // Searching backwards from position 0 can match at the start of the line and nowhere
            // else, which makes this a starts-with test.
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }

    TempDir m_assets{"zorblit-texts"};
    std::filesystem::path m_previousAssets;
    uint64_t m_listener = 0;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(LocalisationTest, TheDeviceLanguageFallsBackToItsBaseThenToEnglish)
{
    struct Case
    {
        std::vector<std::string> files;
        std::string device;
        std::string chosen;
        std::string text;
    };
    // With pt and en on disk, pt_BR has no file of its own, so the part before the underscore is
    // tried and gives pt; de_DE finds neither de_DE nor de and ends at en. The rows "_pt", "../pt"
    // and the empty id also end at English, and "../pt" does so although a pt file exists. In the
    // last row no file loads: the id still reads en, but the lookup finds no text.
    const std::vector<Case> cases = {
        {{"pt", "en"}, "pt_BR", "pt", "pt v1"},
        {{"pt", "en"}, "de_DE", "en", "en v1"},
        {{"pt_BR", "pt", "en"}, "pt_BR", "pt_BR", "pt_BR v1"},
        {{"zh_Hans", "zh", "en"}, "zh_Hans", "zh_Hans", "zh_Hans v1"},
        {{"en"}, "en_GB", "en", "en v1"},
        {{"en"}, "_pt", "en", "en v1"},
        {{"en", "pt"}, "../pt", "en", "en v1"},
        {{"en"}, "", "en", "en v1"},
        {{}, "en_GB", "en", NOT_FOUND},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.device);
        // Needed for each row, because a language that is already loaded stays in use when no
        // candidate can be read.
        LocalisationManager::ResetForTesting();
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        for (const std::string& id : c.files)
        {
            WriteLanguage(id);
        }
        LocalisationManager::SetCurrentLanguage(c.device);
        EXPECT_EQ(TextManager::GetCurrentLanguageID(), c.chosen);
        EXPECT_EQ(TextManager::Get("Probe.Language"), c.text);
    }

    // When no candidate loads, the language in use stays.
    LocalisationManager::ResetForTesting();
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    // With pt as the sole file, de_DE, de and en all fail to load in the second call, and the text
    // from the first call must still be there.
    WriteLanguage("pt");
    LocalisationManager::SetCurrentLanguage("pt");
    LocalisationManager::SetCurrentLanguage("de_DE");
    EXPECT_EQ(TextManager::Get("Probe.Language"), "pt v1");
}

TEST_F(LocalisationTest, StartUpChoiceUsesTheDeviceSettingsWhenTheyExistAndEnglishOtherwise)
{
    WriteLanguage("en");
    // Has to run before the settings manager is created below, since that is the case being
    // checked.
    TextManager::Initialize();
    EXPECT_EQ(TextManager::GetCurrentLanguageID(), "en") << "no device settings manager exists yet";
    EXPECT_EQ(TextManager::Get("Probe.Language"), "en v1");

    WriteLanguage("en_GB");
    // Called for its side effect: from here on the manager exists, and Initialize takes the
    // language from it. The en_GB file is written first so that this choice can load.
    Core::DeviceSettingsManager::Instance();
    TextManager::Initialize();
    EXPECT_EQ(TextManager::GetCurrentLanguageID(), "en_GB") << "the device's language";
    EXPECT_EQ(TextManager::Get("Probe.Language"), "en_GB v1");

    // With the switch on, a key that exists and one that doesn't give the same marker. TearDown
    // switches it off again.
    TextManager::DEBUG_TEST_MISSING_STRINGS = true;
    EXPECT_EQ(TextManager::Get("Probe.Language"), "_0_");
    EXPECT_EQ(TextManager::Get("Not.There"), "_0_");
}

TEST_F(LocalisationTest, DottedKeysWalkNestedObjectsAndEndOnAText)
{
    WriteFile("en", R"({"version": 1, "locale": "en", "text": {
        "StartScreen": {"TapAndHold": "Tap and hold", "Deep": {"Er": {"Key": "deep text"}}},
        "Title": "plain",
        "With.Dot": "dotted name"}})");
    LocalisationManager::SetCurrentLanguage("en");
    // A key is split at its dots and must end exactly on a text. Stopping at an object, going on
    // past a text, and empty parts from a doubled, leading or trailing dot all fail. "With.Dot"
    // fails although a member has that very name, because the walk looks for "With" first. The
    // last row shows that case and spaces count.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"StartScreen.TapAndHold", "Tap and hold"},
        {"StartScreen.Deep.Er.Key", "deep text"},
        {"Title", "plain"},
        {"StartScreen", NOT_FOUND},
        {"StartScreen.Deep", NOT_FOUND},
        {"Title.Sub", NOT_FOUND},
        {"StartScreen.Missing", NOT_FOUND},
        {"Missing.TapAndHold", NOT_FOUND},
        {"StartScreen..TapAndHold", NOT_FOUND},
        {"StartScreen.TapAndHold.", NOT_FOUND},
        {".Title", NOT_FOUND},
        {"", NOT_FOUND},
        {"With.Dot", NOT_FOUND},
        {"starts creen.tapandhold", NOT_FOUND},
    };
    for (const auto& [key, text] : cases)
    {
        EXPECT_EQ(TextManager::Get(key), text) << key;
    }
    // Contains looks at the top-level names and accepts an object as well as a text, so a true
    // result does not mean that Get will find a text under the same key.
    EXPECT_TRUE(TextManager::Contains("StartScreen"));
    EXPECT_TRUE(TextManager::Contains("Title"));
    EXPECT_FALSE(TextManager::Contains("StartScreen.TapAndHold")) << "no dotted walk";
}

TEST_F(LocalisationTest, TextArraysByPathWithEveryIndexOutsideGivingTheFallback)
{
    WriteFile("en", R"({"version": 1, "locale": "en", "text": {
        "Top": ["a", "b", "c"],
        "Tips": {"Lines": ["only"], "None": []}}})");
    LocalisationManager::SetCurrentLanguage("en");

    EXPECT_EQ(TextManager::Count("Top"), 3);
    EXPECT_EQ(TextManager::GetAll("Top"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(TextManager::Get("Top", 2), "c");
    EXPECT_EQ(TextManager::Get("Tips.Lines", 0), "only");
    // With a single entry the random pick has one possible result.
    EXPECT_EQ(TextManager::GetRandom("Tips.Lines"), "only");
    // The array has three entries, so the valid indexes are 0 to 2, and 3 is the first one past
    // the end.
    for (int index : {-1, 3, 1000})
    {
        EXPECT_EQ(TextManager::Get("Top", index), NOT_FOUND) << index;
    }
    EXPECT_EQ(TextManager::Count("Tips.None"), 0);
    EXPECT_EQ(TextManager::GetRandom("Tips.None"), NOT_FOUND) << "an empty array has no random entry";
    EXPECT_EQ(TextManager::GetRandom("Missing"), NOT_FOUND);
    EXPECT_EQ(TextManager::Count("Lines"), 0) << "arrays are found by their whole path";
    EXPECT_TRUE(TextManager::GetAll("Missing").empty());
    EXPECT_EQ(TextManager::Get("Top"), NOT_FOUND) << "an array is not a text";
    std::set<std::string> drawn;
    // Enough draws for a reliable check: if the three entries are equally likely, the chance that
    // 200 draws miss one of them is about 2 in 10^35.
    for (int i = 0; i < 200; ++i)
    {
        drawn.insert(TextManager::GetRandom("Top"));
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(LocalisationTest, ALanguageIsReplacedOnlyByAHigherVersionAndParsedOncePerFile)
{
    WriteLanguage("en", 4);
    LocalisationManager::SetCurrentLanguage("en");
    LocalisationManager& manager = LocalisationManager::Get();
    // Taken after the first load, so the comparison below counts just the parses that the repeated
    // Initialize calls cause.
    const int parses = manager.GetParseCount();
    for (int i = 0; i < 50; ++i)
    {
        TextManager::Initialize();
    }
    EXPECT_EQ(manager.GetParseCount(), parses) << "choosing again reuses the parse";
    EXPECT_EQ(LocalisationManager::GetCurrentVersion(), 4);

    // Version 3 is lower than the loaded 4, so the read is refused and the lookup keeps the old
    // text.
    WriteLanguage("en", 3);
    EXPECT_FALSE(manager.ReadLanguageFile("en"));
    EXPECT_EQ(TextManager::Get("Probe.Language"), "en v4");

    WriteLanguage("en", 5);
    // The rewrites can fall within one tick of a coarse file clock. Moving the time five seconds
    // ahead makes this file differ from the earlier ones for a reload that goes by modification
    // time.
    std::filesystem::last_write_time(Folder() / "Localisation_en.json",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    LocalisationManager::SetCurrentLanguage("en");
    EXPECT_EQ(LocalisationManager::GetCurrentVersion(), 5);
    EXPECT_EQ(TextManager::Get("Probe.Language"), "en v5");
}

TEST_F(LocalisationTest, MalformedFilesAreLoggedAndKeepOnlyWhatWasReadAfterTheLocale)
{
    struct Case
    {
        const char* name;
        std::string content;
        // The result expected from ReadLanguageFile. It can be true for a faulty file, when the
        // fault comes after texts have begun to be read.
        bool registered;
        std::string first;
    };
    // The first seven rows fail before any text is kept, so the language is not registered. In the
    // last three the fault lies inside "text", behind "A": the language is registered with "A",
    // while "C", which follows the fault, is lost. The random bytes need their explicit length of
    // 5, because the literal starts with a zero byte and would otherwise become an empty string.
    const std::vector<Case> cases = {
        {"not JSON", "version: 1, this is not json", false, NOT_FOUND},
        {"random bytes", std::string("\x00\xff\xfe{\x01", 5), false, NOT_FOUND},
        {"an array", R"([1, 2])", false, NOT_FOUND},
        {"text not an object", R"({"version": 1, "locale": "en", "text": ["a"]})", false, NOT_FOUND},
        {"no version", R"({"locale": "en", "text": {"A": "a"}})", false, NOT_FOUND},
        {"version as text", R"({"version": "1", "locale": "en", "text": {"A": "a"}})", false, NOT_FOUND},
        {"no locale", R"({"version": 1, "text": {"A": "a"}})", false, NOT_FOUND},
        {"a number among the texts",
         R"({"version": 1, "locale": "en", "text": {"A": "a", "B": 2, "C": "c"}})", true, "a"},
        {"a number in an array",
         R"({"version": 1, "locale": "en", "text": {"A": "a", "L": ["x", 3], "C": "c"}})", true, "a"},
        {"a null in a nested object",
         R"({"version": 1, "locale": "en", "text": {"A": "a", "N": {"B": null}, "C": "c"}})", true, "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LocalisationManager::ResetForTesting();
        // Cleared after the reset, so lines logged by the reset don't enter the count below.
        m_log.clear();
        WriteFile("en", c.content);
        EXPECT_EQ(LocalisationManager::Get().ReadLanguageFile("en"), c.registered);
        LocalisationManager::SetCurrentLanguage("en");
        EXPECT_EQ(TextManager::Get("A"), c.first);
        EXPECT_EQ(TextManager::Get("C"), NOT_FOUND) << "nothing after the fault";
        // The log covers both the direct read and SetCurrentLanguage, so a broken file is reported
        // once and not again when the language is selected.
        EXPECT_EQ(LogLinesStartingWith("The text file is not in JSON format, "), 1);
    }
}

TEST_F(LocalisationTest, SavedLanguageFilesNeedAnIdOfLettersDigitsAndUnderscores)
{
    TempDir work("zorblit-save-text");
    const std::filesystem::path previous = std::filesystem::current_path();
    // SaveLanguageToFile writes relative to the working directory. That directory belongs to the
    // whole process, so it is put back once the saves are done.
    std::filesystem::current_path(work.Path());
    // Slashes and dots could lead the path out of the folder or change the file's name; the
    // hyphen, the space and the empty id are refused as well. Each refusal leaves exactly one log
    // line.
    for (const char* id : {"../escape", "a/b", "", "en-GB", "x.json", "..", "en GB"})
    {
        m_log.clear();
        EXPECT_FALSE(LocalisationManager::SaveLanguageToFile("{}", id)) << id;
        EXPECT_EQ(m_log.size(), 1u) << id;
    }
    EXPECT_TRUE(LocalisationManager::SaveLanguageToFile(R"({"v": 1})", "pt_BR2"));
    // The second save to the same id must replace the content, not append to it; the comparison
    // below expects "v" to be 2.
    EXPECT_TRUE(LocalisationManager::SaveLanguageToFile(R"({"v": 2})", "pt_BR2"));
    std::filesystem::current_path(previous);

    // The saved name has no .json ending, unlike the files WriteFile makes for loading.
    std::ifstream saved(work.Path() / "Configs" / "Localisation" / "Localisation_pt_BR2");
    std::string content((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, R"({"v": 2})");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(work.Path()))
    {
        ++entries;
    }
    EXPECT_EQ(entries, 3u) << "two folders and the one file: nothing was written elsewhere";
}

TEST_F(LocalisationTest, TextLookupFillsItsElementAtCreationAndOnEveryNewKey)
{
    WriteFile("en", R"({"version": 1, "locale": "en", "text": {"Popup": {"Body": "body", "NoAd": "no ad"}}})");
    struct Delegate : UITextLookup::IDelegate
    {
        int told = 0;
        void OnTextLocalised() override { ++told; }
    } delegate;

    Platform::SceneObject* object = Platform::SceneObject::Create("Body");
    // The object is inactive while its parts are added, so the first lookup runs on activation,
    // with both the text element and the key in place.
    object->SetActive(false);
    auto* text = object->AddComponent<TestText>();
    auto* lookup = object->AddComponent<UITextLookup>("Popup.Body");
    object->SetActive(true);
    EXPECT_EQ(text->GetText(), "body");
    // Set after the first fill, so told starts with the next key. The delegate is a local that
    // must outlive the SetText calls up to the end of the test.
    lookup->SetDelegate(&delegate);

    lookup->SetText("Popup.NoAd");
    EXPECT_EQ(text->GetText(), "no ad") << "at once";
    EXPECT_EQ(delegate.told, 1);
    lookup->SetText("Popup.NoAd");
    lookup->LookupText();
    // The two writes are "body" on activation and "no ad" from the first SetText; neither the
    // repeated key nor the direct LookupText adds a third.
    EXPECT_EQ(text->sets, 2) << "the same key is not looked up again";
    EXPECT_EQ(delegate.told, 1);
    lookup->SetText("Popup.Missing");
    // A missing key is not skipped: the fallback text replaces what the element showed before.
    EXPECT_EQ(text->GetText(), NOT_FOUND);

    // An empty key looks nothing up; an object without a text element is left alone.
    Platform::SceneObject* empty = Platform::SceneObject::Create("Empty");
    empty->SetActive(false);
    auto* untouched = empty->AddComponent<TestText>();
    empty->AddComponent<UITextLookup>();
    empty->SetActive(true);
    EXPECT_EQ(untouched->GetText(), "designer text");
    EXPECT_EQ(untouched->sets, 0);
    Platform::SceneObject* bare = Platform::SceneObject::Create("Bare");
    EXPECT_NO_THROW(bare->AddComponent<UITextLookup>("Popup.Body")->SetText("Popup.NoAd"));

    // The element goes first: later keys are not written to it.
    Platform::Engine::Get().Destroy(text);
    EXPECT_NO_THROW(lookup->SetText("Popup.Body"));
}
