/*
 * Checks that the English texts shipped in the source tree satisfy the lookups the game makes. The
 * fixture points the asset root at the source assets and starts the text manager there, so the
 * tests read the real packaged texts rather than samples. Keys come from four sources: a fixed
 * list, the two consent assets, the packaged settings document and the localisation file itself.
 * They all go through one shared check, which rejects fallback and empty texts and looks for
 * placeholders. A last test follows a text from the manager into a toolkit component.
 */
#include "core/JSON.h"
#include "game/ConsentAssets.h"
#include "services/GDPRData.h"
#include "platform/Assets.h"
#include "platform/SceneObject.h"
#include "platform/ui/Text.h"
#include "services/LocalisationManager.h"
#include "services/TextManager.h"
#include "services/UITextLookup.h"
#include "support/KernelFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using Core::Localisation::LocalisationManager;
using Core::Localisation::TextManager;

namespace
{

// Every text key the game's code and designer data look up, with the placeholders its text
// must carry.
struct TextKey
{
    const char* key;
    // Searched for as literal substrings, so "{0}" must appear exactly like that. An empty list
    // asks only that the text exists and is not empty.
    std::vector<const char*> placeholders;
};

// "Generic.Ok" and "Generic.Close" stand here twice. That only repeats their lookup, but the size
// of this list, which a later test uses as a lower bound, counts them twice as well.
const std::vector<TextKey> GAME_KEYS = {
    // Dates and scores.
    {"TimeUtils.Today", {}},
    {"TimeUtils.TimeSinceSecondAgo", {"{0}"}},
    {"TimeUtils.TimeSinceSecondsAgo", {"{0}"}},
    {"TimeUtils.TimeSinceMinuteAgo", {"{0}"}},
    {"TimeUtils.TimeSinceMinutesAgo", {"{0}"}},
    {"TimeUtils.TimeSinceHourAgo", {"{0}"}},
    {"TimeUtils.TimeSinceHoursAgo", {"{0}"}},
    {"TimeUtils.TimeSinceDayAgo", {"{0}"}},
    {"TimeUtils.TimeSinceDaysAgo", {"{0}"}},
    {"ScoreWidget.Best", {"{0}"}},
    // Screens and popups.
    {"StartScreen.TapAndHold", {}},
    {"GameOver.Complete", {}},
    {"PopupNoConnection.NoAdToShow", {}},
    {"StartScreen.NewBest", {}},
    {"StartScreen.Settings", {}},
    {"Menu.Sound", {}},
    {"Menu.Music", {}},
    {"Menu.Haptics", {}},
    {"Menu.Feedback", {}},
    {"Missions.Complete", {}},
    {"FTUE.Hint", {}},
    {"PopupNoConnection.Title", {}},
    {"PopupNoConnection.Body", {}},
    {"PopupNoConnection.Ok", {}},
    {"PopupPaused.Title", {}},
    {"PopupPaused.Resume", {}},
    {"PopupForceUpgrade.Title", {}},
    {"PopupForceUpgrade.Body", {}},
    {"PopupForceUpgrade.Update", {}},
    {"PopupCameraAccess.Title", {}},
    {"PopupCameraAccess.Body", {}},
    {"Generic.Ok", {}},
    {"Generic.Close", {}},
    {"XPBar.ToolTipText", {"{0}"}},
    {"XPRewardScreen.RarityItem", {"{0}", "{1}"}},
    {"Customise.VideoRequirement", {"{0}"}},
    {"CustomiseScreen.Default", {}},
    // Rate prompt and feedback mail.
    {"Generic.GameName", {}},
    {"RatingWidget.Title", {"{0}"}},
    {"RatingWidget.PleaseRate", {}},
    {"RatingWidget.Rate", {}},
    {"RatingWidget.HighPrize", {}},
    {"RatingWidget.Low", {}},
    {"RatingWidget.Feedback", {}},
    {"RatingWidget.Thanks", {}},
    {"RatingWidget.Dismiss", {}},
    {"Feedback.EmailRecipient", {}},
    {"Feedback.EmailSubject", {"{0}"}},
    {"Feedback.EmailBody", {"{0}"}},
    // Consent.
    {"GDPR.OneTapPolicyToggleDesc", {}},
    {"GDPR.OneTapGDPRToggleDesc", {}},
    {"GDPROneTap.InfoSettingsToggle", {}},
    {"GDPR.OneTapLearnMoreTitle", {}},
    {"GDPR.Title", {}},
    {"GDPR.Footer", {}},
    {"GDPR.Accept", {}},
    {"GDPR.TickLabel", {}},
    {"GDPR.NoThanks", {}},
    {"GDPR.Continue", {}},
    {"GDPROneTap.OpeningBody", {}},
    {"GDPROneTap.LetsGo", {}},
    {"GDPROneTap.LearnMore", {}},
    {"GDPROneTap.PrivacyPolicy", {}},
    {"GDPROneTap.LearnMoreBody", {}},
    {"GDPROneTap.ISupportThis", {}},
    {"GDPROneTap.PrivacySettings", {}},
    {"GDPROneTap.PrivacySettingsBody", {}},
    {"GDPROneTap.AreYouSure1", {}},
    {"GDPROneTap.AreYouSure2", {}},
    {"GDPROneTap.FixMySettings", {}},
    {"GDPROneTap.IUnderstand", {}},
    {"GDPROneTap.Save", {}},
    {"GDPROneTap.Back", {}},
    {"GDPRPrivacy.Title", {}},
    {"GDPRPrivacy.Body", {}},
    {"GDPRPrivacy.Confirm", {}},
    {"GDPRReminder.Title", {}},
    {"GDPRReminder.Body", {}},
    {"Generic.Ok", {}},
    {"Generic.Close", {}},
    // Skins.
    {"Skins.Character", {}},
};

// ZORBLIT_SOURCE_DIR is set when the tests are built, so paths don't depend on the working
// directory: "assets" becomes the source directory followed by "/assets".
std::string SourcePath(const std::string& relative)
{
    return std::string(ZORBLIT_SOURCE_DIR) + "/" + relative;
}

// Uses EXPECT because a fatal ASSERT needs a function returning void. A failed decode is therefore
// reported with the file's name, yet the caller still goes on with the returned value and needs
// checks of its own.
JsonValue ReadSourceJson(const std::string& relative)
{
    // A file that can't be opened raises no error here; the stream iterators simply yield an empty
    // string for the decoder.
    std::ifstream file(SourcePath(relative));
    bool ok = false;
    JsonValue value =
        JSON::JsonDecode(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), ok);
    EXPECT_TRUE(ok) << relative;
    return value;
}

class PackagedTextsTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        // The old root is kept before it is replaced, so that TearDown can put it back. The new
        // root must stand before TextManager::Initialize, and the reset comes first so that no
        // localisation state of an earlier test is carried over.
        m_previousAssets = Platform::Assets::Root();
        Platform::Assets::SetRoot(SourcePath("assets"));
        LocalisationManager::ResetForTesting();
        TextManager::Initialize();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: localisation state goes first, then the root returns, and the
        // base fixture is taken down last.
        LocalisationManager::ResetForTesting();
        Platform::Assets::SetRoot(m_previousAssets);
        KernelFixture::TearDown();
    }

    // The checks are non-fatal, so a single run reports all the faulty keys of a loop instead of
    // stopping at the first one.
    static void ExpectText(const std::string& key, const std::vector<const char*>& placeholders = {})
    {
        const std::string text = TextManager::Get(key);
        EXPECT_NE(text, TextManager::FALLBACK_TEXT) << key;
        EXPECT_FALSE(text.empty()) << key;
        for (const char* placeholder : placeholders)
        {
            EXPECT_NE(text.find(placeholder), std::string::npos) << key << " lacks " << placeholder;
        }
    }

    std::filesystem::path m_previousAssets;
};

} // namespace

TEST_F(PackagedTextsTest, EnglishHoldsEveryKeyTheGameLooksUp)
{
    // Both assertions are fatal because the loop below says nothing about English if another
    // language, or no versioned localisation, is in use.
    ASSERT_EQ(TextManager::GetCurrentLanguageID(), "en");
    ASSERT_GE(LocalisationManager::GetCurrentVersion(), 1);
    for (const TextKey& entry : GAME_KEYS)
    {
        ExpectText(entry.key, entry.placeholders);
    }
}

// The consent assets: both carry the same version (an answer in either popup is the one the
// manager reads), every text key they name is in English, and their links are web addresses.
TEST_F(PackagedTextsTest, TheConsentAssetsAgreeAndTheirTextsExist)
{
    const GDPRData& driver = ConsentAssets::Driver();
    const GDPRData& oneTap = ConsentAssets::OneTap();
    EXPECT_FALSE(driver.version.empty());
    EXPECT_EQ(oneTap.version, driver.version);
    EXPECT_EQ(oneTap.privacyPolicyVersion, driver.privacyPolicyVersion);
    // Only the one-tap title must carry a placeholder; the driver keys below are checked for
    // presence alone.
    ExpectText(oneTap.titleKey, {"{0}"});
    for (const std::string& key : {driver.titleKey, driver.footerKey, driver.acceptButton, driver.revokeConsentIosKey,
                                   driver.revokeConsentAndroidKey})
    {
        ExpectText(key);
    }
    // With no links the loop below would pass without checking anything.
    ASSERT_FALSE(driver.bodyLinks.empty());
    for (const GDPRData::BodyLink& entry : driver.bodyLinks)
    {
        ExpectText(entry.bodyKey);
        // An entry without a link key is plain body text, so its link is not examined.
        if (!entry.linkKey.empty())
        {
            ExpectText(entry.linkKey);
            EXPECT_EQ(entry.link.rfind("https://", 0), 0u) << entry.link;
        }
    }
}

TEST_F(PackagedTextsTest, EnglishHoldsTheKeysOfThePackagedSettings)
{
    const JsonValue documents = ReadSourceJson("content/documents/settings.json");
    ASSERT_TRUE(documents.IsList());
    // The file holds a list of documents, and the settings are its first element.
    const JsonValue& settings = documents[0];
    std::vector<std::string> keys;
    for (const char* list : {"pushNotificationInfos", "inProgressPushNotificationInfos"})
    {
        for (const JsonValue& entry : settings[list].AsList())
        {
            keys.push_back(entry["title"].AsString());
            keys.push_back(entry["message"].AsString());
        }
    }
    for (const JsonValue& entry : settings["xpSystemSettings"]["customiseSettings"].AsList())
    {
        keys.push_back(entry["customiseCategoriesLocalisationName"].AsString());
    }
    keys.push_back(settings["gameplaySettings"]["oneLastChanceText"].AsString());
    // Guards against renamed or emptied lists that would leave little to check. The last-chance
    // text alone gives 1 key, a notification adds 2 and a category 1, so one of each just reaches
    // 4.
    ASSERT_GE(keys.size(), 4u);
    for (const std::string& key : keys)
    {
        ExpectText(key);
    }
}

TEST_F(PackagedTextsTest, EveryPackagedTextIsNonEmpty)
{
    const JsonValue document = ReadSourceJson("assets/Configs/Localisation/Localisation_en.json");
    EXPECT_EQ(document["locale"].AsString(), "en");
    size_t count = 0;
    // A std::function, because the lambda calls itself through the captured name, which a variable
    // declared with auto could not do in its own initialiser.
    std::function<void(const JsonTable&, const std::string&)> walk = [&](const JsonTable& table, const std::string& path) {
        for (const auto& [name, value] : table)
        {
            // Nested names are joined with dots into lookup keys: "StartScreen" holding
            // "TapAndHold" gives "StartScreen.TapAndHold", and a top-level name gets no leading
            // dot.
            const std::string key = path.empty() ? name : path + "." + name;
            if (value.IsTable())
            {
                walk(value.AsTable(), key);
            }
            else
            {
                // A fatal failure leaves only the current call of the lambda: the rest of this
                // table is skipped, but the enclosing tables are still walked.
                ASSERT_TRUE(value.IsString()) << key;
                ExpectText(key);
                ++count;
            }
        }
    };
    walk(document["text"].AsTable(), "");
    // Shows that the walk really reached the texts, since an empty table would pass the loop
    // unnoticed.
    EXPECT_GT(count, GAME_KEYS.size());
}

TEST_F(PackagedTextsTest, ALookupShowsTheEnglishTextInAToolkitText)
{
    Platform::SceneObject* object = Platform::SceneObject::Create("Hint");
    // The components are added while the object is inactive, and the text is read after activation
    // with no SetText call between. Had the lookup done nothing, "designer text" would still be
    // there.
    object->SetActive(false);
    auto* text = object->AddComponent<Platform::Text>("designer text");
    auto* lookup = object->AddComponent<Core::Localisation::UITextLookup>("StartScreen.TapAndHold");
    object->SetActive(true);
    EXPECT_EQ(text->GetText(), "Tap and hold to smash") << "filled when created";

    lookup->SetText("GameOver.Complete");
    EXPECT_EQ(text->GetText(), TextManager::Get("GameOver.Complete"));
    // Needed beside the comparison above, which would also hold if both sides were the fallback
    // text.
    EXPECT_NE(text->GetText(), TextManager::FALLBACK_TEXT);
}
