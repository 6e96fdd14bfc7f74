#pragma once

#include "core/savedata/BucketBase.h"

#include <functional>
#include <string>

// The buckets of the save-data store and the keys each registers. Kinds are those the users
// store: int, bool (stored as int 1/0), long (stored as decimal text), string. A key marked as
// used with a sub-key is always stored as the registered key followed by the sub-key.

namespace Core::Utils
{

// "BUCKET_DEFAULT": registers nothing: holds every key that no bucket registered.
class BucketDefault : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_DEFAULT";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
};

// "BUCKET_ADS".
class BucketAds : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_ADS";
    static constexpr const char* ADS_WATCHED = "ads_watched";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    bool GetAllowsCloudSave() const override { return false; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "GDPR": used with the consent id (or "device_constent") as sub-key.
class BucketGDPR : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "GDPR";
    static constexpr const char* AGREED = "agreed_";
    static constexpr const char* TIME_AGREED = "time_agreed_";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_BANK".
class BucketBank : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_BANK";
    static constexpr const char* BANK_CURRENCY_AMOUNT = "bank_currency_ammount";
    static constexpr const char* BANK_CURRENCY_GIFT_REGISTRATION = "bank_currency_gift_registration";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
    // The bank amount takes the greater of the local and the cloud value.
    void HandleBucketServerData(const JsonTable& data) override;
};

// "BUCKET_THEME_MANAGER".
class BucketThemeManager : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_THEME_MANAGER";
    static constexpr const char* THEME_SAVE_DATA = "theme_save_data";
    static constexpr const char* LAST_INV_ITEM_UNLOCKED_CLIENT_ID = "LAST_INV_ITEM_UNLOCKED_CLIENT_ID";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    bool GetAllowsCloudSave() const override { return false; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_XP".
class BucketXP : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_XP";
    static constexpr const char* EXPERIENCE = "experience";
    static constexpr const char* LEVEL = "level";
    static constexpr const char* HAS_SEEN_FTUE = "has_seen_ftue";
    static constexpr const char* NUMBER_OF_PRIZE_UNLOCKS = "number_of_prize_unlocks";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_PRODUCTS": used with the item's client id as sub-key.
class BucketProducts : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_PRODUCTS";
    static constexpr const char* VIDEO_REWARD_KEY = "VIDEO_REWARD_KEY_";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_HAPTIC_MANAGER".
class BucketHaptic : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_HAPTIC_MANAGER";
    static constexpr const char* HAPTIC_ENABLED = "haptic_enabled";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_USE_STATS".
class BucketUseStats : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_USE_STATS";
    static constexpr const char* STATS_SESSION_COUNT = "stats_session_count";
    static constexpr const char* STATS_BOOT_COUNT = "stats_boot_count";
    static constexpr const char* STATS_INSTALL_TIME = "stats_install_time";
    static constexpr const char* STATS_SESSION_START_TIME = "stats_session_start_time";
    static constexpr const char* STATS_SESSION_COUNT_THIS_VERSION = "stats_session_count_this_version";
    static constexpr const char* STATS_BOOT_COUNT_THIS_VERSION = "stats_boot_count_this_version";
    static constexpr const char* STATS_SESSION_FINISHED_TIME_STAMP = "stats_session_finished_time_stamp";
    static constexpr const char* ACCUMULATIVE_SESSION_TIME = "accumulative_session_time";
    static constexpr const char* TOTAL_NUMBER_OF_PLAYS = "total_number_of_plays";
    static constexpr const char* INTERSTITIALS_WATCHED = "interstitials_watched";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
    // On the first run of a new app version the per-version counters start again at 0.
    void ProcessDataFromDisk() override;

    // Whether this run is the first with a new app version, as the running backend client
    // knows it (no client: no).
    static bool IsNewVersion();
    // Replaces the backend client's answer (null: back to it).
    static void SetNewVersionQueryForTesting(std::function<bool()> query);
};

// "BUCKET_MISSION".
class BucketMission : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_MISSION";
    static constexpr const char* CURRENT_QUEST_INDEX = "current_quest_index";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    bool GetAllowsCloudSave() const override { return false; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_QUESTS": used with the quest, sub-quest or objective id as sub-key.
class BucketQuests : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_QUESTS";
    static constexpr const char* QUEST_COMPLETE = "questComplete";
    static constexpr const char* QUEST_ACTIVE = "questActive";
    static constexpr const char* SUB_QUEST_COMPLETE = "subQuestComplete";
    static constexpr const char* SUB_QUEST_STEP = "subQuestStep";
    static constexpr const char* ELEMENT_IS_RUNNING = "elementIsRunning";
    static constexpr const char* OBJECTIVE_ACCUMULATION = "objectiveAccumulation";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    bool GetAllowsCloudSave() const override { return false; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_DEVICE".
class BucketDevice : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_DEVICE";
    static constexpr const char* VENDOR_ID = "vendor_id";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
    void ProcessDataFromDisk() override {}
};

// "BUCKET_ONBOARDING_LEVEL_SKIP".
class BucketOnboardingLevelSkip : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_ONBOARDING_LEVEL_SKIP";
    static constexpr const char* DIFFICULTY_ADJUSTED_LEVEL_OFFSET = "DIFFICULTY_ADJUSTED_LEVEL_OFFSET";
    static constexpr const char* CURRENT_LEVEL_FAILS = "CURRENT_LEVEL_FAILS";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_PALETTE".
class BucketPalette : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_PALETTE";
    static constexpr const char* COLOR_BLIND_ON = "COLOR_BLIND_ON";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_CROSS_PROMOTION": most used with the location name as sub-key; "CrossPromotionLocDay" is composed with the location by its callers, so those keys land in the default bucket.
class BucketCrossPromotion : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_CROSS_PROMOTION";
    static constexpr const char* INTERSTITIAL_BOOT_COUNTER = "interstitial_boot_counter";
    static constexpr const char* INTERSTITIAL_BOOT_FIRST = "interstitial_boot_first";
    static constexpr const char* INTERSTITIAL_SHOWN_TIMESTAMP = "interstitial_shown_timestamp";
    static constexpr const char* INTERSTITIAL_SHOWN_THIS_SESSION = "interstitial_shown_this_session";
    static constexpr const char* BANNER_FIRST = "banner_first";
    static constexpr const char* BANNER_COUNTER = "banner_counter";
    static constexpr const char* CROSS_PROMOTION_LOC_HASH = "CrossPromotionLocHash";
    static constexpr const char* CROSS_PROMOTION_LOC_INDEX = "CrossPromotionLocIndex";
    static constexpr const char* CROSS_PROMOTION_LOC_DAY = "CrossPromotionLocDay";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    bool GetAllowsCloudSave() const override { return false; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "ANALYTICS_UA_EVENTS_PROMOTION": used with the event id, or the milestone's Y and X values, as sub-key.
class BucketAnalyticsUAEvents : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "ANALYTICS_UA_EVENTS_PROMOTION";
    static constexpr const char* ANALYTICS_UA_EVENTS_TIME_STAMPS = "analytics_UA_events_timeStamps";
    static constexpr const char* SESSIONS_IN_MILLISECONDS = "_Y_SessionsIn_X_Milliseconds";
    static constexpr const char* TIME_SPENT_IN_MILLISECONDS = "_Y_TimeSpentIn_X_Milliseconds";
    static constexpr const char* ADS_WATCHED_IN_MILLISECONDS = "_Y_AdsWatchedIn_X_Milliseconds";
    static constexpr const char* INTER_ADS_WATCHED_IN_MILLISECONDS = "_Y_InterAdsWatchedIn_X_Milliseconds";
    static constexpr const char* REWARD_ADS_WATCHED_IN_MILLISECONDS = "_Y_RewardAdsWatchedIn_X_Milliseconds";
    static constexpr const char* ADS_CLICKED_IN_MILLISECONDS = "_Y_AdsClickedIn_X_Milliseconds";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    bool GetAllowsCloudSave() const override { return false; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_CLIENT_AB".
class BucketClientAB : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_CLIENT_AB";
    static constexpr const char* AB_GROUP = "AB_GROUP";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_PROGRESS".
class BucketProgress : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_PROGRESS";
    static constexpr const char* NUMBER_OF_ONE_LAST_CHANCE_USED = "NUMBER_OF_ONE_LAST_CHANCE_USED";
    static constexpr const char* HIGH_SCORE = "HIGH_SCORE";
    static constexpr const char* SCORE = "SCORE";
    static constexpr const char* COMPLETED_FIRST_PLAY_FTUE = "COMPLETED_FIRST_PLAY_FTUE";
    static constexpr const char* CURRENT_LEVEL = "CURRENT_LEVEL";
    static constexpr const char* USED_THEMES = "USED_THEMES";
    static constexpr const char* LAST_DAY_PLAYED = "LAST_DAY_PLAYED";
    static constexpr const char* NUMBER_OF_DAYS_PLAYED = "NUMBER_OF_DAYS_PLAYED";
    static constexpr const char* CHALLENGES_COMPLETED = "CHALLENGES_COMPLETED";
    static constexpr const char* FREE_TRIAL_SKIN = "FREE_TRIAL_SKIN";
    static constexpr const char* PREVIOUS_SKIN_BEFORE_TRIAL = "PREVIOUS_SKIN_BEFORE_TRIAL";
    static constexpr const char* HAS_USED_SHIELD_BEFORE = "HAS_USED_SHIELD_BEFORE";
    static constexpr const char* LEVELS_COMPLETED_WITHOUT_DYING = "LEVELS_COMPLETED_WITHOUT_DYING";
    static constexpr const char* CAMERA_FACE_BUTTON_FTUE_COMPLETE = "CAMERA_FACE_BUTTON_FTUE_COMPLETE";
    // Declared here but not registered: it lives in the default bucket.
    static constexpr const char* CURRENT_RING_SHAPE_INDEX = "CURRENT_RING_SHAPE_INDEX";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "BUCKET_GAMEPLAY".
class BucketGameplay : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "BUCKET_GAMEPLAY";
    static constexpr const char* NEW_COMPLETED_MISSIONS = "NEW_COMPLETED_MISSIONS";
    static constexpr const char* NEW_COMPLETED_MISSIONS_COUNT = "NEW_COMPLETED_MISSIONS_COUNT";
    static constexpr const char* FTUE_COMPLETE = "FTUE_COMPLETE";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "Postcards": not created by any store: its key lives in the default bucket.
class BucketPostcards : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "Postcards";
    static constexpr const char* ALREADY_SEEN = "already_seen";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

// "NOTIFICATIONS": not created by any store: its key lives in the default bucket.
class BucketNotifications : public BucketBase
{
public:
    static constexpr const char* BUCKET_NAME = "NOTIFICATIONS";
    static constexpr const char* LOCAL_NOTIFICATIONS = "local_notifications";

    std::string GetBucketKey() const override { return BUCKET_NAME; }
    void AddKeys(KeyBucketMap& keyBucketDict) override;
};

} // namespace Core::Utils
