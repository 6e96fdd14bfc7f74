/*
 * Models the remote settings document as a tree of small classes with defaults, so that code can
 * read settings before a document has arrived. Each class keeps its values public and overrides
 * AddMappings to link them to keys, and GameSettings does the same for the blocks it holds. The
 * form of a member tells how it can be missing: plain numbers and flags hold a value from the
 * start, texts and arrays may have none, and blocks may be null.
 */
#pragma once

#include "backend/objects/ServerObjectBase.h"
#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GrovikObjects
{

using Grovik::ServerString;

// No value and an empty list are different states: the first means that nothing was set, the
// second is a list with no entries. Test for a value before looping.
template <class T>
using ServerArray = std::optional<std::vector<T>>;

// Copying a block pointer shares the block instead of copying its values, so a write through one
// copy is seen through the other.
template <class T>
using ServerBlock = std::shared_ptr<T>;

// The remote settings document (object id "settings"): one block per concern of the app.
//
// Blocks that readers always find are constructed with the document; the others stay null
// until a document carries their key. Keys that are absent, null or of the wrong kind keep the
// defaults below. The key names are the backend's own and are kept as they are sent.
class GameSettings : public Grovik::ServerObjectDocument
{
public:
    // One interstitial placement.
    class InterstitialLocation : public Grovik::ServerObjectBase
    {
    public:
        ServerString location;
        // An entry that names a location but leaves this key out stays at false.
        bool canShow = false;
        int64_t cooldown = 0;

    protected:
        void AddMappings() override;
    };

    // Pacing of interstitials ("adSettings", "adSettingsAndroid").
    class AdSettings : public Grovik::ServerObjectBase
    {
    public:
        int64_t bannerCountUpTime = 0;
        int64_t interstitialGlobalCoolDown = 0;
        int64_t rewardAdInterstitialCooldown = 0;
        int64_t firstTimeInterstitialStartDelay = 0;
        int64_t interstitialStartDelay = 0;
        // Absence has two levels here: the array may have no value, and its elements are pointers,
        // which can themselves be null. The same holds for the other arrays of objects in this
        // header.
        ServerArray<std::shared_ptr<InterstitialLocation>> interstitialLocationSettings;

    protected:
        void AddMappings() override;
    };

    // The ad provider of each role.
    class AdsPlacementProvider : public Grovik::ServerObjectBase
    {
    public:
        ServerString interstitial;
        ServerString playable;
        ServerString reward;
        ServerString banner;

    protected:
        void AddMappings() override;
    };

    // The mandatory events stand beside the sampling lists, not inside one, so they have neither
    // providers nor a white-list flag of their own.
    class AnalyticsSamplingSettings : public Grovik::ServerObjectBase
    {
    public:
        class List : public Grovik::ServerObjectBase
        {
        public:
            // The flag belongs to the whole list and covers its providers and events alike; a list
            // that does not send it stays at false.
            bool isWhiteList = false;
            ServerArray<ServerString> providers;
            ServerArray<ServerString> events;

        protected:
            void AddMappings() override;
        };

        ServerArray<ServerString> grovikMandatoryEvents;
        ServerArray<std::shared_ptr<List>> samplingLists;

    protected:
        void AddMappings() override;
    };

    // GameSettings does not construct this block. The zeros below are therefore seen only when a
    // block arrives with keys left out; with no block at all the pointer is null.
    class CrossPromotionSettings : public Grovik::ServerObjectBase
    {
    public:
        int64_t maxAdDownloadTime = 0;
        int64_t ambientImageBackupDisplayTime = 0;
        int64_t videoCacheExpireTime = 0;
        bool noAdsGivesBootAds = false;

    protected:
        void AddMappings() override;
    };

    class Links : public Grovik::ServerObjectBase
    {
    public:
        // The links start as present but empty text, unlike privacyPolicyLink, which starts
        // without a value. A reader that wants to know whether a link was sent has to test for
        // empty text, as a test for a value succeeds from the start.
        ServerString appstoreAmazonURL = std::string();
        ServerString appstoreIOSURL = std::string();
        ServerString appstoreAndroidURL = std::string();
        ServerString appstoreURL = std::string();
        ServerString shareLink = std::string();

    protected:
        void AddMappings() override;
    };

    class RatingsSettings : public Grovik::ServerObjectBase
    {
    public:
        // The five counts start at 2 and the document constructs this block, so they are in force
        // even when the backend sends no ratings settings.
        int32_t ratingReviewThreshold = 2;
        int32_t ratingSessionsSinceUpdate = 2;
        int32_t ratingsessionsSinceNotNow = 2;
        int32_t ratingTimesHighScoreBeaten = 2;
        int32_t ratingChallenges = 2;
        bool nativeRating = false;
        bool tryShowNativeReviewFirst = false;

    protected:
        void AddMappings() override;
    };

    class CustomiseCatergies : public Grovik::ServerObjectBase
    {
    public:
        ServerString customiseCategories;
        ServerString customiseCategoriesLocalisationName;

    protected:
        void AddMappings() override;
    };

    class CategoryChance : public Grovik::ServerObjectBase
    {
    public:
        ServerString category;
        int32_t percentage = 0;

    protected:
        void AddMappings() override;
    };

    class CurrencyUnlocks : public Grovik::ServerObjectBase
    {
    public:
        ServerArray<int32_t> values;

    protected:
        void AddMappings() override;
    };

    class XPLevelSettings : public Grovik::ServerObjectBase
    {
    public:
        int32_t levelNumber = 0;
        int32_t xpToComplete = 0;
        ServerString unlockClientIDOverride;
        ServerArray<std::shared_ptr<CategoryChance>> categoryChance;
        // Null for a level that sends no currency unlocks, even though the enclosing
        // xpSystemSettings is constructed. When the block is there, its values array can still be
        // without a value.
        ServerBlock<CurrencyUnlocks> currencyUnlocks;

    protected:
        void AddMappings() override;
    };

    class XPGiveAways : public Grovik::ServerObjectBase
    {
    public:
        ServerString rateUs;
        ServerString giveAwayID;

    protected:
        void AddMappings() override;
    };

    class XPSystemSettings : public Grovik::ServerObjectBase
    {
    public:
        ServerArray<std::shared_ptr<CustomiseCatergies>> customiseSettings;
        ServerArray<std::shared_ptr<XPLevelSettings>> xpLevelSettings;
        float xpBarMaxWaitTime = 0.0f;
        // This flag and giveXpForever start as true, so the backend has to send false to turn them
        // off. The other flags of this block start as false and have to be sent to be turned on.
        bool xpSystemOn = true;
        float xpBarValueToGivePerFrame = 0.0f;
        float xpDoubleButtonShowPercentage = 0.0f;
        float xpModifier = 0.0f;
        int32_t delayLaterButtonForXLevels = 0;
        int32_t forceFTUEAfterXLevels = 0;
        // Built together with its owner, so in a new document the path through xpSystemSettings to
        // this block has no null on it. Its two texts still start without a value.
        ServerBlock<XPGiveAways> xpGiveAways = std::make_shared<XPGiveAways>();
        bool twoStageUnlockReroll = false;
        bool watchVideoToEquip = false;
        ServerArray<ServerString> groupIDsToExcludeFromRewardSequence;
        ServerArray<ServerString> groupIDsToExcludeFromCustomisationScreen;
        int32_t videoForLevelUpXPRange = 0;
        bool giveXpForever = true;
        bool giveRemainingXpAfterLevelUp = false;

    protected:
        void AddMappings() override;
    };

    class MutationHistorySettings : public Grovik::ServerObjectBase
    {
    public:
        int32_t defaultTimeOut = 10;
        int32_t defaultPositiveMutationsCount = 10;

    protected:
        void AddMappings() override;
    };

    class SlowDeviceCheckSettings : public Grovik::ServerObjectBase
    {
    public:
        // The defaults of this class count only inside a block that was sent.
        // slowDeviceCheckSettings starts as null, so without its key a reader finds no block, not
        // one with 28 and 100.
        int32_t slowDeviceFrameThreshold = 28;
        int32_t slowDeviceFrameCountTest = 100;

    protected:
        void AddMappings() override;
    };

    // The user-acquisition milestone rules: reach Y within X milliseconds.
    class UserAdquisitionsEventsSettings : public Grovik::ServerObjectBase
    {
    public:
        class UserAdquisitionEventData : public Grovik::ServerObjectBase
        {
        public:
            int32_t Y = 0;
            int32_t X = 0;

        protected:
            void AddMappings() override;
        };

        // Starts as null, like the six below, so a milestone that was not sent is a null pointer
        // and not a rule made of two zeros. Each has to be tested on its own.
        ServerBlock<UserAdquisitionEventData> YAdsClickedInXMilliseconds;
        ServerBlock<UserAdquisitionEventData> YRewardAdsWatchedInXMilliseconds;
        ServerBlock<UserAdquisitionEventData> YPlayableAdsWatchedInXMilliseconds;
        ServerBlock<UserAdquisitionEventData> YInterAdsWatchedInXMilliseconds;
        ServerBlock<UserAdquisitionEventData> YAdsWatchedInXMilliseconds;
        ServerBlock<UserAdquisitionEventData> YTimeSpentInXMilliseconds;
        ServerBlock<UserAdquisitionEventData> YSessionsInXMilliseconds;

    protected:
        void AddMappings() override;
    };

    // Privacy consent.
    class GDPR : public Grovik::ServerObjectBase
    {
    public:
        // The countries asked for consent when the document sends none.
        static std::vector<ServerString> DefaultEuCountries();

        bool enabled = false;
        bool allowNoConsent = false;
        // Filled at construction, unlike the other arrays in this header, so a new block has a
        // list to compare with at once.
        ServerArray<ServerString> euCountries = DefaultEuCountries();
        bool useAltText = false;
        bool nativeRating = false;
        bool useOneTapGDPRPopUp = false;
        int32_t showGDPRReminderEveryX = 2;
        // This flag and the next are independent values, both false by default. The type does not
        // stop a document from sending both as true, or neither.
        bool isReminderLocationTopOfScreen = false;
        bool isReminderLocationMiddleOfScreen = false;
        bool isGDPRReminderAutoClose = false;
        float gdprAutoCloseTimer = 0.0f;
        // One is the neutral factor: a cool-down of 30 times 1.0 stays 30, while a value of 2.0
        // would make it 60. A default of 0, as for the timer above, would wipe out whatever it
        // multiplies.
        float interstitialGlobalCoolDownNoConsentMultiplier = 1.0f;
        ServerString privacyPolicyLink;

    protected:
        void AddMappings() override;
    };

    class SaveDataManagerSettings : public Grovik::ServerObjectBase
    {
    public:
        bool sendDataToServer = false;

    protected:
        void AddMappings() override;
    };

    class QuestSettings : public Grovik::ServerObjectBase
    {
    public:
        bool shouldQuestsBeRandom = false;

    protected:
        void AddMappings() override;
    };

    class OnboardingLevelSkipSettings : public Grovik::ServerObjectBase
    {
    public:
        class SkipSetting : public Grovik::ServerObjectBase
        {
        public:
            int32_t failCount = 0;
            int32_t levelsToSkip = 0;

        protected:
            void AddMappings() override;
        };

        int32_t startLevelNumber = 0;
        int32_t finishLevelNumber = 0;
        // No value until the key is sent, which differs from the two level numbers above: those
        // read as 0 in the same case.
        ServerArray<std::shared_ptr<SkipSetting>> skipSettings;

    protected:
        void AddMappings() override;
    };

    class PaletteGameSettings : public Grovik::ServerObjectBase
    {
    public:
        // One, not 0, so that a reader may divide by it or take a remainder in a new document: 7 %
        // 1 is 0, whereas 7 % 0 is undefined.
        int32_t changePaletteEveryXLevels = 1;

    protected:
        void AddMappings() override;
    };

    // One local notification, scheduled when the app goes to the background. An entry carries
    // only its own three keys, none of the document's.
    class PushNotificationInfo : public Grovik::ServerObjectDocument
    {
    public:
        int64_t timeInMilliSeconds = 0;
        ServerString title;
        ServerString message;

    protected:
        void AddMappings() override;
    };

    ServerString gameID;
    // Has a value from the start, so a document that names no group leaves the player in "default"
    // and not without a group.
    ServerString abGroup = std::string("default");
    ServerArray<std::shared_ptr<PushNotificationInfo>> pushNotificationInfos;
    // Uses the same entry class as the list above but has its own key, so either list can be sent
    // without the other.
    ServerArray<std::shared_ptr<PushNotificationInfo>> inProgressPushNotificationInfos;
    // A member without an initialiser, such as this one, has to be tested for null before use.
    // Giving it a make_shared default would spare the test, but readers could then no longer tell
    // a block that was not sent from one with default values.
    ServerBlock<CrossPromotionSettings> crossPromotionSettings;
    ServerBlock<Links> links = std::make_shared<Links>();
    ServerBlock<RatingsSettings> ratingsSettings = std::make_shared<RatingsSettings>();
    ServerBlock<XPSystemSettings> xpSystemSettings = std::make_shared<XPSystemSettings>();
    ServerBlock<MutationHistorySettings> mutationHistorySettings = std::make_shared<MutationHistorySettings>();
    ServerBlock<SlowDeviceCheckSettings> slowDeviceCheckSettings;
    ServerBlock<AnalyticsSamplingSettings> analitycsSamplingSettings;
    ServerBlock<UserAdquisitionsEventsSettings> userAdquisitionEventsSettings;
    ServerBlock<GDPR> gdpr = std::make_shared<GDPR>();
    ServerBlock<SaveDataManagerSettings> saveDataManagerSettings = std::make_shared<SaveDataManagerSettings>();
    ServerBlock<QuestSettings> questSettings = std::make_shared<QuestSettings>();
    int64_t imageCacheTimeout = 100000000;
    ServerBlock<AdsPlacementProvider> adsPlacementProvider;
    int64_t serverProcessingWaitTime = 30000;
    ServerBlock<AdSettings> adSettings;
    // Has to start as null, because GetAdSettings takes the mere presence of this block as the
    // choice. A default object here would always win with its zeros and hide adSettings even when
    // the backend sent only that one.
    ServerBlock<AdSettings> adSettingsAndroid;
    ServerBlock<OnboardingLevelSkipSettings> onboardingLevelSkipSettings;
    ServerBlock<PaletteGameSettings> paletteGameSettings = std::make_shared<PaletteGameSettings>();

    // False for a document of another game (its "gameID" is not the player's game id), else
    // the document rule.
    bool IsNewer(const Grovik::ServerObjectBase* cacheData) const override;

protected:
    void AddMappings() override;
};

// Reading helpers over the settings document.
class GameSettingsExtensions
{
public:
    // The class only groups static functions, so no object of it can be made.
    GameSettingsExtensions() = delete;

    // The Android ad block when the document has one, otherwise the general one (maybe null).
    static const GameSettings::AdSettings* GetAdSettings(const GameSettings* settings);
};

} // namespace GrovikObjects
