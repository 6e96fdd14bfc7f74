/*
 * Checks how JSON becomes a settings document and how game code reads it. The document tests parse
 * a text or the fixture file into a fresh object, then look at its members, at the table it writes
 * back, or at which of two documents counts as newer. The reader tests go through the static
 * getters, which give usable values even for a null document or an absent block. The tests share
 * no state beyond the constant table of defaults, so they can run in any order.
 */
#include "game/ContentDocuments.h"
#include "game/settings/GameSettings.h"
#include "game/settings/ZorblitGameSettings.h"

#include "backend/objects/ServerObjectBase.h"
#include "core/JSON.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using GrovikObjects::GameSettings;
using GrovikObjects::GameSettingsExtensions;

namespace
{

// Parses into a newly made document, so a key absent from the JSON shows its default and never a
// value left by an earlier parse. The caller holds the only reference kept here, so raw pointers
// taken with get() last as long as that variable.
std::shared_ptr<ZorblitGameSettings> Parse(const JsonValue& json)
{
    auto settings = Grovik::MakeServerObject<ZorblitGameSettings>();
    settings->ParseResponse(json, true);
    return settings;
}

// Decodes the text and hands it to the overload above, so both kinds of input take the same path
// into the document.
std::shared_ptr<ZorblitGameSettings> Parse(const char* text)
{
    return Parse(DecodeOrFail(text));
}

// Reads the fixture that the round trip test feeds through the parser and compares with what is
// written back. A settings key added to the document needs an entry there, with a value other than
// its default, to be covered by that test.
JsonValue EveryKeyFixture()
{
    // The path starts at the source folder given at build time, so the test does not depend on the
    // folder it is run from.
    std::ifstream file(std::string(ZORBLIT_SOURCE_DIR) + "/tests/game/fixtures/settings_every_key.json");
    std::stringstream text;
    text << file.rdbuf();
    return DecodeOrFail(text.str());
}

// What a document that carries only its identity holds: every block and key at its default,
// blocks that are none written as empty tables, absent arrays and strings as null.
constexpr const char* DEFAULTS = R"({
  "object_id": "settings", "object_type": "game", "deleted_on": 0, "created_on": 0, "updated_on": 0,
  "gameID": null, "abGroup": "default", "pushNotificationInfos": null, "inProgressPushNotificationInfos": null,
  "crossPromotionGlobalSettings": {},
  "links": {"appstoreAmazonURL": "", "appstoreIOSURL": "", "appstoreAndroidURL": "", "appstoreURL": "", "shareLink": ""},
  "ratingsSettings": {"ratingReviewThreshold": 2, "ratingSessionSinceUpdate": 2, "ratingSessionsSinceNotNow": 2,
                      "ratingTimesHighScoreBeaten": 2, "ratingChallenges": 2, "nativeRating": false,
                      "tryShowNativeReviewFirst": false},
  "xpSystemSettings": {"customiseSettings": null, "xpLevelSettings": null, "xpBarMaxWaitTime": 0.0, "xpSystemOn": true,
                       "xpBarValueToGivePerFrame": 0.0, "xpDoubleButtonShowPercentage": 0.0, "xpModifier": 0.0,
                       "delayLaterButtonForXLevels": 0, "forceFTUEAfterXLevels": 0,
                       "xpGiveAways": {"rateUs": null, "giveAwayID": null}, "twoStageUnlockReroll": false,
                       "watchVideoToEquip": false, "groupIDsToExcludeFromRewardSequence": null,
                       "groupIDsToExcludeFromCustomisationScreen": null, "videoForLevelUpXPRange": 0,
                       "giveXpForever": true, "giveRemainingXpAfterLevelUp": false},
  "mutationHistorySettings": {"defaultTimeOut": 10, "defaultPositiveMutationsCount": 10},
  "slowDeviceCheckSettings": {},
  "analyticsSampling": {},
  "userAdquisitionEventsSettings": {},
  "gdpr": {"enabled": false, "allowNoConsent": false,
           "euCountries": ["GB", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT",
                           "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "CH", "AT"],
           "useAltText": false, "nativeRating": false, "useOneTapGDPRPopUp": false, "showGDPRReminderEveryX": 2,
           "isReminderLocationTopOfScreen": false, "isReminderLocationMiddleOfScreen": false,
           "isGDPRReminderAutoClose": false, "gdprAutoCloseTimer": 0.0,
           "interstitialGlobalCoolDownNoConsentMultiplier": 1.0, "privacyPolicyLink": null},
  "saveDataManagerSettings": {"sendDataToServer": false},
  "questSettings": {"shouldQuestsBeRandom": false},
  "imageCacheTimeout": 100000000,
  "adsPlacementProviders": {},
  "serverProcessingWaitTime": 30000,
  "adSettings": {}, "adSettingsAndroid": {}, "onboardingLevelSkipSettings": {},
  "paletteGameSettings": {"changePaletteEveryXLevels": 1},
  "levelSettings": {}, "gameplaySettings": {}, "cameraSettings": {}
})";

} // namespace

TEST(GameSettingsDocument, EveryKeyIsReadIntoItsMemberAndWrittenBack)
{
    const JsonValue source = EveryKeyFixture();
    // Stops here when the fixture did not decode to a table, as the comparison below would then
    // say nothing about the keys.
    ASSERT_TRUE(source.IsTable());
    auto settings = Parse(source);

    // Every key of the fixture holds a value that differs from its default, so a key that is
    // not read (or read into the wrong member or kind) shows up as a difference here.
    const JsonValue written(settings->GenerateHashTable(false));
    EXPECT_EQ(FirstDifference(source, written, false), "");

    // Keys whose members are named apart, and values the round trip alone does not pin down.
    ASSERT_TRUE(settings->crossPromotionSettings);
    // The key is crossPromotionGlobalSettings, while the member drops the "Global".
    EXPECT_EQ(settings->crossPromotionSettings->ambientImageBackupDisplayTime, 12);
    ASSERT_TRUE(settings->analitycsSamplingSettings);
    ASSERT_TRUE(settings->analitycsSamplingSettings->samplingLists);
    EXPECT_TRUE((*settings->analitycsSamplingSettings->samplingLists)[0]->isWhiteList);
    ASSERT_TRUE(settings->adsPlacementProvider);
    EXPECT_EQ(settings->adsPlacementProvider->banner, "net_d");
    // 22 and 23 tell these two neighbours apart. If reading and writing both swapped them, the
    // written table would still match the fixture, and only these direct checks would fail.
    EXPECT_EQ(settings->ratingsSettings->ratingSessionsSinceUpdate, 22);
    EXPECT_EQ(settings->ratingsSettings->ratingsessionsSinceNotNow, 23);
    // 5000000000 is above 2147483647, the largest 32-bit signed value, so a narrower member could
    // not hold it. The third notification's time below is checked with the same number.
    EXPECT_EQ(settings->imageCacheTimeout, 5000000000LL);
    ASSERT_TRUE(settings->pushNotificationInfos);
    ASSERT_EQ(settings->pushNotificationInfos->size(), 3u);
    EXPECT_EQ((*settings->pushNotificationInfos)[2]->timeInMilliSeconds, 5000000000LL);
    EXPECT_EQ((*settings->pushNotificationInfos)[2]->title, "T.Three");
    ASSERT_TRUE(settings->userAdquisitionEventsSettings);
    // The different values 102 and 103 show that the reward block and the playable block are each
    // filled from their own key and are not exchanged.
    EXPECT_EQ(settings->userAdquisitionEventsSettings->YRewardAdsWatchedInXMilliseconds->X, 102);
    EXPECT_EQ(settings->userAdquisitionEventsSettings->YPlayableAdsWatchedInXMilliseconds->X, 103);
    EXPECT_NE(settings->userAdquisitionEventsSettings->YRewardAdsWatchedInXMilliseconds,
              settings->userAdquisitionEventsSettings->YPlayableAdsWatchedInXMilliseconds);
    ASSERT_TRUE(settings->cameraSettings);
    ASSERT_TRUE(settings->cameraSettings->standarScreen);
    EXPECT_FLOAT_EQ(settings->cameraSettings->standarScreen->projection, 55.5f);
    ASSERT_TRUE(settings->gameplaySettings);
    EXPECT_EQ(settings->gameplaySettings->godHandDelay, 250);
    // Reads through the getter rather than the member. 1.5 differs from the built-in 1.0, so the
    // result must come from the block that was sent.
    EXPECT_FLOAT_EQ(settings->gameplaySettings->GetScoreSettings().levelMultiplier, 1.5f);
    // One more than the default of 40, which shows that the static reader returns the document's
    // own level block and not its fallback.
    EXPECT_EQ(ZorblitGameSettings::GetLevelSettings(settings.get()).excessLevelsNumHoopsSpiral, 41);
}

TEST(GameSettingsDocument, MinimalDocumentFallsBackToEveryDefault)
{
    auto settings = Parse(R"({"object_id": "settings", "object_type": "game"})");

    // Compares all written keys with DEFAULTS at once, so changing a default or adding a key means
    // changing that table too.
    EXPECT_EQ(FirstDifference(DecodeOrFail(DEFAULTS), JsonValue(settings->GenerateHashTable(false)), false), "");

    // Blocks readers always find, and blocks that stay none until sent.
    EXPECT_TRUE(settings->links && settings->ratingsSettings && settings->xpSystemSettings &&
                settings->xpSystemSettings->xpGiveAways && settings->mutationHistorySettings && settings->gdpr &&
                settings->saveDataManagerSettings && settings->questSettings && settings->paletteGameSettings);
    // The written table shows a block that is none as {}, so the comparison above does not by
    // itself prove that the pointer is null. Readers test these pointers, hence a check for each
    // block.
    EXPECT_FALSE(settings->crossPromotionSettings);
    EXPECT_FALSE(settings->slowDeviceCheckSettings);
    EXPECT_FALSE(settings->analitycsSamplingSettings);
    EXPECT_FALSE(settings->userAdquisitionEventsSettings);
    EXPECT_FALSE(settings->adsPlacementProvider);
    EXPECT_FALSE(settings->adSettings);
    EXPECT_FALSE(settings->adSettingsAndroid);
    EXPECT_FALSE(settings->onboardingLevelSkipSettings);
    EXPECT_FALSE(settings->levelSettings);
    EXPECT_FALSE(settings->gameplaySettings);
    EXPECT_FALSE(settings->cameraSettings);
    EXPECT_FALSE(settings->pushNotificationInfos);
}

// A block that is present but lacks keys differs from an absent one: the object is created and
// each missing key takes the block's own default.
TEST(GameSettingsDocument, BlocksSentEmptyOrPartlyTakeTheBlockDefaults)
{
    auto settings = Parse(R"({
      "slowDeviceCheckSettings": {},
      "levelSettings": {"numberOfOneLastChancePerLevel": 3},
      "cameraSettings": {"longScreen": {}},
      "gdpr": {"euCountries": []}
    })");
    // Sending {} is enough to create the block. In the minimal document the same member stays
    // none.
    ASSERT_TRUE(settings->slowDeviceCheckSettings);
    EXPECT_EQ(settings->slowDeviceCheckSettings->slowDeviceFrameThreshold, 28);
    EXPECT_EQ(settings->slowDeviceCheckSettings->slowDeviceFrameCountTest, 100);

    ASSERT_TRUE(settings->levelSettings);
    // Only this key was sent, and its 3 replaces the default of 1. The two hoop counts after it
    // were left out and keep 15 and 40.
    EXPECT_EQ(settings->levelSettings->numberOfOneLastChancePerLevel, 3);
    EXPECT_EQ(settings->levelSettings->excessLevelsNumHoops, 15);
    EXPECT_EQ(settings->levelSettings->excessLevelsNumHoopsSpiral, 40);

    ASSERT_TRUE(settings->cameraSettings);
    const auto& camera = *settings->cameraSettings;
    EXPECT_FLOAT_EQ(camera.cameraOffsetZ, -4.0f);
    EXPECT_FLOAT_EQ(camera.cameraOffsetY, 2.3f);
    EXPECT_TRUE(camera.orthographic);
    EXPECT_FLOAT_EQ(camera.polePosY, -1.2f);
    EXPECT_FLOAT_EQ(camera.cameraAngle, 26.0f);
    // The same rule holds one level down: longScreen was sent as {} and exists with its own
    // defaults, while the two screens that were not mentioned stay none.
    EXPECT_FALSE(camera.wideScreen);
    EXPECT_FALSE(camera.standarScreen);
    ASSERT_TRUE(camera.longScreen);
    EXPECT_FLOAT_EQ(camera.longScreen->orthographicSize, -4.0f);
    EXPECT_FLOAT_EQ(camera.longScreen->projection, -0.7f);

    // An empty country list keeps the built-in list; a list with one code replaces it.
    ASSERT_TRUE(settings->gdpr->euCountries);
    EXPECT_EQ(settings->gdpr->euCountries->size(), 29u);
    EXPECT_EQ(settings->gdpr->euCountries->front(), "GB");
    EXPECT_EQ(settings->gdpr->euCountries->back(), "AT");
    // The result is exactly one entry, so a sent list replaces the 29 built-in codes and is not
    // appended to them.
    auto one = Parse(R"({"gdpr": {"euCountries": ["FR"]}})");
    ASSERT_TRUE(one->gdpr->euCountries);
    EXPECT_EQ(*one->gdpr->euCountries, std::vector<Grovik::ServerString>{"FR"});
}

// Covers a JSON number whose kind differs from its member's, and JSON values that are not numbers
// at all.
TEST(GameSettingsDocument, NumbersConvertToTheirMembersKinds)
{
    struct Case
    {
        // Also printed when a check fails, to show which row was being parsed.
        const char* json;
        int64_t imageCacheTimeout;
        int64_t godHandDelay;
        float rotateDuration;
    };
    // In the first row the whole number 2 fills a float member as 2.0. In the second, 2.5 becomes
    // 2 and 0.25 becomes 0 in the integer members, while the float member keeps its 1.5.
    const Case cases[] = {
        {R"({"imageCacheTimeout": 5000, "gameplaySettings": {"godHandDelay": 250, "ringSettings": {"firstRingRotateDuration": 2}}})",
         5000, 250, 2.0f},
        {R"({"imageCacheTimeout": 2.5, "gameplaySettings": {"godHandDelay": 0.25, "ringSettings": {"firstRingRotateDuration": 1.5}}})",
         2, 0, 1.5f},
        // Wrong kinds keep the defaults.
        {R"({"imageCacheTimeout": "5000", "gameplaySettings": {"godHandDelay": true, "ringSettings": {"firstRingRotateDuration": "2"}}})",
         100000000, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        auto settings = Parse(c.json);
        EXPECT_EQ(settings->imageCacheTimeout, c.imageCacheTimeout) << c.json;
        ASSERT_TRUE(settings->gameplaySettings);
        // In the last row 0 is what a sent gameplay block holds when this key gives no number. It
        // is not the 120 that the static reader returns when the whole block is absent.
        EXPECT_EQ(settings->gameplaySettings->godHandDelay, c.godHandDelay) << c.json;
        ASSERT_TRUE(settings->gameplaySettings->ringSettings);
        EXPECT_FLOAT_EQ(settings->gameplaySettings->ringSettings->firstRingRotateDuration, c.rotateDuration) << c.json;
    }
}

// Notification entries have the identity members of a server object, but those keys are neither
// read from the JSON nor written back.
TEST(GameSettingsDocument, NotificationEntriesCarryOnlyTheirOwnKeys)
{
    auto settings = Parse(R"({"pushNotificationInfos": [{"timeInMilliSeconds": 10, "title": "t", "message": "m",
                                                          "object_id": "ignored", "updated_on": 99}]})");
    ASSERT_TRUE(settings->pushNotificationInfos);
    auto& entry = *(*settings->pushNotificationInfos)[0];
    // Still unset although the entry sent an "object_id", just as updatedOn stays 0 although 99
    // was sent.
    EXPECT_FALSE(entry.objectID);
    EXPECT_EQ(entry.updatedOn, 0);
    const JsonTable written = entry.GenerateHashTable(false);
    // The size and the three names together prove that nothing else is written. The names alone
    // would let an extra key through.
    EXPECT_EQ(written.Size(), 3u);
    EXPECT_TRUE(written.Contains("timeInMilliSeconds") && written.Contains("title") && written.Contains("message"));
}

TEST(GameSettingsDocument, AdSettingsPreferTheAndroidBlock)
{
    // The same key holds 1 in the general block and 2 in the Android block, so the number returned
    // tells which block was chosen.
    auto both = Parse(R"({"adSettings": {"bannerCountUpTime": 1}, "adSettingsAndroid": {"bannerCountUpTime": 2}})");
    auto general = Parse(R"({"adSettings": {"bannerCountUpTime": 1}})");
    auto android = Parse(R"({"adSettingsAndroid": {"bannerCountUpTime": 2}})");
    auto neither = Parse(R"({})");

    ASSERT_NE(GameSettingsExtensions::GetAdSettings(both.get()), nullptr);
    EXPECT_EQ(GameSettingsExtensions::GetAdSettings(both.get())->bannerCountUpTime, 2);
    ASSERT_NE(GameSettingsExtensions::GetAdSettings(general.get()), nullptr);
    EXPECT_EQ(GameSettingsExtensions::GetAdSettings(general.get())->bannerCountUpTime, 1);
    ASSERT_NE(GameSettingsExtensions::GetAdSettings(android.get()), nullptr);
    EXPECT_EQ(GameSettingsExtensions::GetAdSettings(android.get())->bannerCountUpTime, 2);
    // With neither block the result is null, and a null document gives null as well, so callers
    // must check it before use.
    EXPECT_EQ(GameSettingsExtensions::GetAdSettings(neither.get()), nullptr);
    EXPECT_EQ(GameSettingsExtensions::GetAdSettings(nullptr), nullptr);
}

// For the game's own document type neither the date nor the game id matters: whatever arrives
// replaces what is cached.
TEST(GameSettingsDocument, GameDocumentAlwaysReplacesTheCachedOne)
{
    auto cached = Parse(R"({"updated_on": 2000, "gameID": "zorblit"})");
    auto older = Parse(R"({"updated_on": 1000, "gameID": "another-game"})");
    auto same = Parse(R"({"updated_on": 2000})");
    // Older by date (1000 against 2000) and from another game, yet it still counts as newer. The
    // next line does the same with equal dates.
    EXPECT_TRUE(older->IsNewer(cached.get()));
    EXPECT_TRUE(same->IsNewer(cached.get()));
    EXPECT_TRUE(older->IsNewer(nullptr));
}

// The base document type is stricter than the game's: it compares the game id and then requires a
// later date.
TEST(GameSettingsDocument, FrameworkDocumentOfAnotherGameIsNeverNewer)
{
    // Without a backend client the player's game id is empty.
    auto cached = Grovik::MakeServerObject<GameSettings>();
    cached->ParseResponse(DecodeOrFail(R"({"updated_on": 1000})"), true);
    auto foreign = Grovik::MakeServerObject<GameSettings>();
    // Has the same date as the own document below, 5000, so only the game id can explain why one
    // is refused and the other accepted.
    foreign->ParseResponse(DecodeOrFail(R"({"updated_on": 5000, "gameID": "another-game"})"), true);
    auto own = Grovik::MakeServerObject<GameSettings>();
    own->ParseResponse(DecodeOrFail(R"({"updated_on": 5000, "gameID": ""})"), true);
    auto ownButEqual = Grovik::MakeServerObject<GameSettings>();
    ownButEqual->ParseResponse(DecodeOrFail(R"({"updated_on": 1000, "gameID": ""})"), true);

    EXPECT_FALSE(foreign->IsNewer(cached.get()));
    EXPECT_TRUE(own->IsNewer(cached.get()));
    // The date must be strictly later: 1000 against 1000 does not replace the cached document.
    EXPECT_FALSE(ownButEqual->IsNewer(cached.get()));
}

TEST(GameSettingsReaders, MissingBlocksReadAsSafeValues)
{
    auto bare = Parse(R"({})");
    // Runs the same checks for no document at all and for one without any blocks. The casts give
    // both list entries one pointer type, which the loop needs to deduce the list's type.
    for (const ZorblitGameSettings* settings : {static_cast<const ZorblitGameSettings*>(nullptr),
                                                static_cast<const ZorblitGameSettings*>(bare.get())})
    {
        EXPECT_EQ(ZorblitGameSettings::GetLevelSettings(settings).excessLevelsNumHoopsSpiral, 40);
        EXPECT_EQ(ZorblitGameSettings::GetLevelSettings(settings).numberOfOneLastChancePerLevel, 1);
        const auto& camera = ZorblitGameSettings::GetCameraSettings(settings);
        EXPECT_FLOAT_EQ(camera.cameraOffsetZ, -4.0f);
        EXPECT_FLOAT_EQ(camera.cameraAngle, 26.0f);
        // Fails if even one of the three screen blocks is set, so the fallback camera has none of
        // them.
        EXPECT_FALSE(camera.wideScreen || camera.standarScreen || camera.longScreen);
        const auto& gameplay = ZorblitGameSettings::GetGameplaySettings(settings);
        EXPECT_FLOAT_EQ(gameplay.ballSmashSpeed, 4.0f);
        EXPECT_EQ(gameplay.godHandDelay, 120);
        EXPECT_FLOAT_EQ(gameplay.GetScoreSettings().levelMultiplier, 1.0f);
    }

    // A gameplay block that lacks its nested blocks reads them from the built-in gameplay.
    auto partial = Parse(R"({"gameplaySettings": {"ballSmashSpeed": 6.0}})");
    // The block that was sent is used as it is: 6.0 is its own value, where the built-in gameplay
    // has 4.0.
    const auto& gameplay = ZorblitGameSettings::GetGameplaySettings(partial.get());
    EXPECT_FLOAT_EQ(gameplay.ballSmashSpeed, 6.0f);
    // The document sent none of the four nested blocks read here. Each getter falls back
    // separately, so callers can use the result without a null check.
    EXPECT_TRUE(gameplay.GetRingSettings().firstRingFullySmashable);
    EXPECT_EQ(gameplay.GetShieldSettings().disappearDelay, 3000);
    EXPECT_FLOAT_EQ(gameplay.GetScoreSettings().levelMultiplier, 1.0f);
    EXPECT_EQ(gameplay.GetAutoShieldTimes().fillTime, 2000);
}
