/*
 * Ties the JSON keys of the settings document to the members of GameSettings and its nested
 * blocks, and holds the two decisions made on a loaded document. Each AddMappings override
 * registers pairs of key text and member pointer for its own class, and a block is reached through
 * the mapping of the member that holds it. IsNewer first checks that a document belongs to the
 * player's game before the general rule applies, and GetAdSettings picks the ad block to read.
 */
#include "game/settings/GameSettings.h"

#include "backend/Server.h"

namespace GrovikObjects
{

// The key text and the member are tied together only by these lines. A member can be renamed
// freely, but a changed key no longer matches what the backend sends, and a new member without a
// line here stays at its default.
void GameSettings::InterstitialLocation::AddMappings()
{
    AddMapping("location", &InterstitialLocation::location);
    AddMapping("canShow", &InterstitialLocation::canShow);
    AddMapping("cooldown", &InterstitialLocation::cooldown);
}

void GameSettings::AdSettings::AddMappings()
{
    AddMapping("bannerCountUpTime", &AdSettings::bannerCountUpTime);
    AddMapping("interstitialGlobalCoolDown", &AdSettings::interstitialGlobalCoolDown);
    AddMapping("rewardAdInterstitialCooldown", &AdSettings::rewardAdInterstitialCooldown);
    AddMapping("firstTimeInterstitialStartDelay", &AdSettings::firstTimeInterstitialStartDelay);
    AddMapping("interstitialStartDelay", &AdSettings::interstitialStartDelay);
    // The elements are objects with mappings of their own, so a key for one placement is added in
    // InterstitialLocation, not here.
    AddMapping("interstitialLocationSettings", &AdSettings::interstitialLocationSettings);
}

void GameSettings::AdsPlacementProvider::AddMappings()
{
    // The four roles are separate texts, so a document can name a provider for one and leave the
    // others without a value.
    AddMapping("interstitial", &AdsPlacementProvider::interstitial);
    AddMapping("playable", &AdsPlacementProvider::playable);
    AddMapping("reward", &AdsPlacementProvider::reward);
    AddMapping("banner", &AdsPlacementProvider::banner);
}

void GameSettings::AnalyticsSamplingSettings::List::AddMappings()
{
    AddMapping("isWhiteList", &List::isWhiteList);
    AddMapping("providers", &List::providers);
    AddMapping("events", &List::events);
}

void GameSettings::AnalyticsSamplingSettings::AddMappings()
{
    AddMapping("grovikMandatoryEvents", &AnalyticsSamplingSettings::grovikMandatoryEvents);
    // This is an array of List objects, each with its own flag, providers and events, whereas the
    // mandatory events above are a plain array of texts.
    AddMapping("samplingLists", &AnalyticsSamplingSettings::samplingLists);
}

void GameSettings::CrossPromotionSettings::AddMappings()
{
    AddMapping("maxAdDownloadTime", &CrossPromotionSettings::maxAdDownloadTime);
    // Key and member differ here: the key has no "ambient" in it. Deriving one name from the other
    // would break the mapping.
    AddMapping("imageBackupDisplayTime", &CrossPromotionSettings::ambientImageBackupDisplayTime);
    AddMapping("videoCacheExpireTime", &CrossPromotionSettings::videoCacheExpireTime);
    AddMapping("noAdsGivesBootAds", &CrossPromotionSettings::noAdsGivesBootAds);
}

void GameSettings::Links::AddMappings()
{
    AddMapping("appstoreAmazonURL", &Links::appstoreAmazonURL);
    AddMapping("appstoreIOSURL", &Links::appstoreIOSURL);
    AddMapping("appstoreAndroidURL", &Links::appstoreAndroidURL);
    AddMapping("appstoreURL", &Links::appstoreURL);
    AddMapping("shareLink", &Links::shareLink);
}

void GameSettings::RatingsSettings::AddMappings()
{
    AddMapping("ratingReviewThreshold", &RatingsSettings::ratingReviewThreshold);
    // The key says "Session" where the member says "Sessions". The key is the part that has to
    // match the document, so it keeps the singular.
    AddMapping("ratingSessionSinceUpdate", &RatingsSettings::ratingSessionsSinceUpdate);
    // Here the two names differ only in one capital: "Sessions" in the key, "sessions" in the
    // member.
    AddMapping("ratingSessionsSinceNotNow", &RatingsSettings::ratingsessionsSinceNotNow);
    AddMapping("ratingTimesHighScoreBeaten", &RatingsSettings::ratingTimesHighScoreBeaten);
    AddMapping("ratingChallenges", &RatingsSettings::ratingChallenges);
    AddMapping("nativeRating", &RatingsSettings::nativeRating);
    AddMapping("tryShowNativeReviewFirst", &RatingsSettings::tryShowNativeReviewFirst);
}

void GameSettings::CustomiseCatergies::AddMappings()
{
    AddMapping("customiseCategories", &CustomiseCatergies::customiseCategories);
    AddMapping("customiseCategoriesLocalisationName", &CustomiseCatergies::customiseCategoriesLocalisationName);
}

void GameSettings::CategoryChance::AddMappings()
{
    AddMapping("category", &CategoryChance::category);
    AddMapping("percentage", &CategoryChance::percentage);
}

void GameSettings::CurrencyUnlocks::AddMappings()
{
    AddMapping("values", &CurrencyUnlocks::values);
}

void GameSettings::XPLevelSettings::AddMappings()
{
    AddMapping("levelNumber", &XPLevelSettings::levelNumber);
    AddMapping("xpToComplete", &XPLevelSettings::xpToComplete);
    AddMapping("unlockClientIDOverride", &XPLevelSettings::unlockClientIDOverride);
    // The chances are a list of objects, while the currency unlocks on the next line are one
    // object that wraps a list of numbers.
    AddMapping("categoryChance", &XPLevelSettings::categoryChance);
    AddMapping("currencyUnlocks", &XPLevelSettings::currencyUnlocks);
}

void GameSettings::XPGiveAways::AddMappings()
{
    AddMapping("rateUs", &XPGiveAways::rateUs);
    AddMapping("giveAwayID", &XPGiveAways::giveAwayID);
}

void GameSettings::XPSystemSettings::AddMappings()
{
    AddMapping("customiseSettings", &XPSystemSettings::customiseSettings);
    // Nesting is deepest here: the document holds xpSystemSettings, which holds an array of
    // levels, each of which can hold an array of category chances. Each step is mapped by the
    // class that owns the member, so a new key for a level belongs in XPLevelSettings.
    AddMapping("xpLevelSettings", &XPSystemSettings::xpLevelSettings);
    AddMapping("xpBarMaxWaitTime", &XPSystemSettings::xpBarMaxWaitTime);
    AddMapping("xpSystemOn", &XPSystemSettings::xpSystemOn);
    AddMapping("xpBarValueToGivePerFrame", &XPSystemSettings::xpBarValueToGivePerFrame);
    AddMapping("xpDoubleButtonShowPercentage", &XPSystemSettings::xpDoubleButtonShowPercentage);
    AddMapping("xpModifier", &XPSystemSettings::xpModifier);
    AddMapping("delayLaterButtonForXLevels", &XPSystemSettings::delayLaterButtonForXLevels);
    AddMapping("forceFTUEAfterXLevels", &XPSystemSettings::forceFTUEAfterXLevels);
    AddMapping("xpGiveAways", &XPSystemSettings::xpGiveAways);
    AddMapping("twoStageUnlockReroll", &XPSystemSettings::twoStageUnlockReroll);
    AddMapping("watchVideoToEquip", &XPSystemSettings::watchVideoToEquip);
    AddMapping("groupIDsToExcludeFromRewardSequence", &XPSystemSettings::groupIDsToExcludeFromRewardSequence);
    AddMapping("groupIDsToExcludeFromCustomisationScreen", &XPSystemSettings::groupIDsToExcludeFromCustomisationScreen);
    AddMapping("videoForLevelUpXPRange", &XPSystemSettings::videoForLevelUpXPRange);
    AddMapping("giveXpForever", &XPSystemSettings::giveXpForever);
    AddMapping("giveRemainingXpAfterLevelUp", &XPSystemSettings::giveRemainingXpAfterLevelUp);
}

void GameSettings::MutationHistorySettings::AddMappings()
{
    AddMapping("defaultTimeOut", &MutationHistorySettings::defaultTimeOut);
    AddMapping("defaultPositiveMutationsCount", &MutationHistorySettings::defaultPositiveMutationsCount);
}

void GameSettings::SlowDeviceCheckSettings::AddMappings()
{
    AddMapping("slowDeviceFrameThreshold", &SlowDeviceCheckSettings::slowDeviceFrameThreshold);
    AddMapping("slowDeviceFrameCountTest", &SlowDeviceCheckSettings::slowDeviceFrameCountTest);
}

void GameSettings::UserAdquisitionsEventsSettings::UserAdquisitionEventData::AddMappings()
{
    AddMapping("Y", &UserAdquisitionEventData::Y);
    AddMapping("X", &UserAdquisitionEventData::X);
}

void GameSettings::UserAdquisitionsEventsSettings::AddMappings()
{
    using Self = UserAdquisitionsEventsSettings;
    // Each milestone has its own key and its own block, though all share one data class. A further
    // milestone needs a new member in the header and a line here.
    AddMapping("YAdsClickedInXMilliseconds", &Self::YAdsClickedInXMilliseconds);
    AddMapping("YRewardAdsWatchedInXMilliseconds", &Self::YRewardAdsWatchedInXMilliseconds);
    AddMapping("YPlayableAdsWatchedInXMilliseconds", &Self::YPlayableAdsWatchedInXMilliseconds);
    AddMapping("YInterAdsWatchedInXMilliseconds", &Self::YInterAdsWatchedInXMilliseconds);
    AddMapping("YAdsWatchedInXMilliseconds", &Self::YAdsWatchedInXMilliseconds);
    AddMapping("YTimeSpentInXMilliseconds", &Self::YTimeSpentInXMilliseconds);
    AddMapping("YSessionsInXMilliseconds", &Self::YSessionsInXMilliseconds);
}

// The list is returned by value, so each GDPR object gets its own copy and changing one leaves the
// others alone. The entries are two-letter upper-case codes, and a plain text comparison needs the
// same form: "DE" matches, "de" does not. The list is wider than EU membership, since it also has
// CH and GB.
std::vector<ServerString> GameSettings::GDPR::DefaultEuCountries()
{
    return {"GB", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT",
            "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "CH", "AT"};
}

void GameSettings::GDPR::AddMappings()
{
    AddMapping("enabled", &GDPR::enabled);
    AddMapping("allowNoConsent", &GDPR::allowNoConsent);
    // This member already holds the default list before any mapping is applied, so a document that
    // sends the block without this key leaves the list filled.
    AddMapping("euCountries", &GDPR::euCountries);
    AddMapping("useAltText", &GDPR::useAltText);
    // The ratings block registers the same key text. The two do not clash, because each mapping
    // belongs to its own block and fills its own member.
    AddMapping("nativeRating", &GDPR::nativeRating);
    AddMapping("useOneTapGDPRPopUp", &GDPR::useOneTapGDPRPopUp);
    AddMapping("showGDPRReminderEveryX", &GDPR::showGDPRReminderEveryX);
    AddMapping("isReminderLocationTopOfScreen", &GDPR::isReminderLocationTopOfScreen);
    AddMapping("isReminderLocationMiddleOfScreen", &GDPR::isReminderLocationMiddleOfScreen);
    AddMapping("isGDPRReminderAutoClose", &GDPR::isGDPRReminderAutoClose);
    AddMapping("gdprAutoCloseTimer", &GDPR::gdprAutoCloseTimer);
    AddMapping("interstitialGlobalCoolDownNoConsentMultiplier", &GDPR::interstitialGlobalCoolDownNoConsentMultiplier);
    AddMapping("privacyPolicyLink", &GDPR::privacyPolicyLink);
}

void GameSettings::SaveDataManagerSettings::AddMappings()
{
    AddMapping("sendDataToServer", &SaveDataManagerSettings::sendDataToServer);
}

void GameSettings::QuestSettings::AddMappings()
{
    AddMapping("shouldQuestsBeRandom", &QuestSettings::shouldQuestsBeRandom);
}

void GameSettings::OnboardingLevelSkipSettings::SkipSetting::AddMappings()
{
    AddMapping("failCount", &SkipSetting::failCount);
    AddMapping("levelsToSkip", &SkipSetting::levelsToSkip);
}

void GameSettings::OnboardingLevelSkipSettings::AddMappings()
{
    AddMapping("startLevelNumber", &OnboardingLevelSkipSettings::startLevelNumber);
    AddMapping("finishLevelNumber", &OnboardingLevelSkipSettings::finishLevelNumber);
    AddMapping("skipSettings", &OnboardingLevelSkipSettings::skipSettings);
}

void GameSettings::PaletteGameSettings::AddMappings()
{
    AddMapping("changePaletteEveryXLevels", &PaletteGameSettings::changePaletteEveryXLevels);
}

// The base class is the same as for GameSettings, but the base call made there is left out here.
void GameSettings::PushNotificationInfo::AddMappings()
{
    // Deliberately not the document's keys: an entry is only these three.
    AddMapping("timeInMilliSeconds", &PushNotificationInfo::timeInMilliSeconds);
    AddMapping("title", &PushNotificationInfo::title);
    AddMapping("message", &PushNotificationInfo::message);
}

void GameSettings::AddMappings()
{
    // This registers the keys that the document base class brings with it; without the call only
    // the keys listed below would be mapped for the settings.
    ServerObjectDocument::AddMappings();
    AddMapping("gameID", &GameSettings::gameID);
    AddMapping("abGroup", &GameSettings::abGroup);
    AddMapping("pushNotificationInfos", &GameSettings::pushNotificationInfos);
    AddMapping("inProgressPushNotificationInfos", &GameSettings::inProgressPushNotificationInfos);
    // The key carries "Global", the member does not. Code that searches for the setting by its
    // wire name will find it only here.
    AddMapping("crossPromotionGlobalSettings", &GameSettings::crossPromotionSettings);
    AddMapping("links", &GameSettings::links);
    AddMapping("ratingsSettings", &GameSettings::ratingsSettings);
    AddMapping("xpSystemSettings", &GameSettings::xpSystemSettings);
    AddMapping("mutationHistorySettings", &GameSettings::mutationHistorySettings);
    AddMapping("slowDeviceCheckSettings", &GameSettings::slowDeviceCheckSettings);
    // Key and member differ in length and in spelling: "analyticsSampling" fills
    // analitycsSamplingSettings.
    AddMapping("analyticsSampling", &GameSettings::analitycsSamplingSettings);
    AddMapping("userAdquisitionEventsSettings", &GameSettings::userAdquisitionEventsSettings);
    AddMapping("gdpr", &GameSettings::gdpr);
    AddMapping("saveDataManagerSettings", &GameSettings::saveDataManagerSettings);
    AddMapping("questSettings", &GameSettings::questSettings);
    AddMapping("imageCacheTimeout", &GameSettings::imageCacheTimeout);
    // The key is plural, but the member is a single block with one text for each role, not an
    // array.
    AddMapping("adsPlacementProviders", &GameSettings::adsPlacementProvider);
    AddMapping("serverProcessingWaitTime", &GameSettings::serverProcessingWaitTime);
    // This key and the next fill two blocks of the same class, and a document may carry either,
    // both or neither. They are not merged; GetAdSettings chooses between them.
    AddMapping("adSettings", &GameSettings::adSettings);
    AddMapping("adSettingsAndroid", &GameSettings::adSettingsAndroid);
    AddMapping("onboardingLevelSkipSettings", &GameSettings::onboardingLevelSkipSettings);
    AddMapping("paletteGameSettings", &GameSettings::paletteGameSettings);
}

// The game check comes before the base rule, so a document of another game is refused whatever the
// cached one holds. Refusal is reported as "not newer", not as an error.
bool GameSettings::IsNewer(const Grovik::ServerObjectBase* cacheData) const
{
    // The game id the player's identity was made for; nothing before the backend client exists.
    std::string authGameId;
    // The client is asked for only once it is initialised, so this comparison is not what first
    // requests it. The pointer is still tested, and the id stays empty if it is null.
    if (Grovik::Server::IsInitialised())
    {
        if (Grovik::Server* server = Grovik::Server::Instance())
        {
            authGameId = server->GetAuthDetails().authGameId;
        }
    }
    // A missing gameID counts as empty text. Before the client exists, a document with gameID
    // "abc" is therefore refused, while one without a gameID equals the empty id and goes on to
    // the base rule. With authGameId "abc" it is the other way round.
    if (gameID.value_or(std::string()) != authGameId)
    {
        return false;
    }
    // Reached only when the ids agree. cacheData is passed on unread, so a null one is left to the
    // base rule.
    return ServerObjectDocument::IsNewer(cacheData);
}

// The result is a borrowed pointer into a block owned by the document. It stays valid only while
// the document, or another holder of the shared block, keeps that block, so it should not be
// stored beyond that.
const GameSettings::AdSettings* GameSettingsExtensions::GetAdSettings(const GameSettings* settings)
{
    if (settings == nullptr)
    {
        return nullptr;
    }
    // The block is chosen as a whole, by its presence alone, and not field by field. If the
    // Android block sends only interstitialStartDelay 60 while the general block has
    // interstitialGlobalCoolDown 30, the caller sees a delay of 60 and a cool-down of 0, since the
    // 30 is not carried over.
    if (settings->adSettingsAndroid)
    {
        return settings->adSettingsAndroid.get();
    }
    return settings->adSettings.get();
}

} // namespace GrovikObjects
