/*
 * Fills the shared key map that tells which bucket holds a registered key, and adds the few rules
 * that differ per bucket. Each AddKeys runs the base version first and then registers its own key
 * texts; as all buckets share one map, a text registered twice throws DuplicateKeyError. The map
 * holds plain pointers, so a bucket must outlive its entries. Beyond registration, the bank
 * adjusts its amount after a cloud merge, and the usage statistics reset two counters after a load
 * from disk.
 */
#include "core/savedata/Buckets.h"

#include "backend/Server.h"
#include "platform/Engine.h"

#include <utility>

namespace Core::Utils
{


void BucketAds::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, ADS_WATCHED);
}

// Both texts end in an underscore because the sub-key is appended directly: agreed_ with
// device_constent is stored as agreed_device_constent.
void BucketGDPR::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, AGREED);
    AddKey(keyBucketDict, TIME_AGREED);
}

// The key texts are part of the saved data, so their exact spelling matters: a changed text no
// longer finds values stored under the old one.
void BucketBank::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, BANK_CURRENCY_AMOUNT);
    AddKey(keyBucketDict, BANK_CURRENCY_GIFT_REGISTRATION);
}

void BucketThemeManager::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, THEME_SAVE_DATA);
    AddKey(keyBucketDict, LAST_INV_ITEM_UNLOCKED_CLIENT_ID);
}

void BucketXP::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, EXPERIENCE);
    AddKey(keyBucketDict, LEVEL);
    AddKey(keyBucketDict, HAS_SEEN_FTUE);
    AddKey(keyBucketDict, NUMBER_OF_PRIZE_UNLOCKS);
}

void BucketProducts::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, VIDEO_REWARD_KEY);
}

void BucketHaptic::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, HAPTIC_ENABLED);
}

void BucketUseStats::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, STATS_SESSION_COUNT);
    AddKey(keyBucketDict, STATS_BOOT_COUNT);
    AddKey(keyBucketDict, STATS_INSTALL_TIME);
    AddKey(keyBucketDict, STATS_SESSION_START_TIME);
    AddKey(keyBucketDict, STATS_SESSION_COUNT_THIS_VERSION);
    AddKey(keyBucketDict, STATS_BOOT_COUNT_THIS_VERSION);
    AddKey(keyBucketDict, STATS_SESSION_FINISHED_TIME_STAMP);
    AddKey(keyBucketDict, ACCUMULATIVE_SESSION_TIME);
    AddKey(keyBucketDict, TOTAL_NUMBER_OF_PLAYS);
    AddKey(keyBucketDict, INTERSTITIALS_WATCHED);
}

void BucketMission::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, CURRENT_QUEST_INDEX);
}

// Sub-keys follow without a separator: questComplete with id 12 gives questComplete12.
void BucketQuests::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, QUEST_COMPLETE);
    AddKey(keyBucketDict, QUEST_ACTIVE);
    AddKey(keyBucketDict, SUB_QUEST_COMPLETE);
    AddKey(keyBucketDict, SUB_QUEST_STEP);
    AddKey(keyBucketDict, ELEMENT_IS_RUNNING);
    AddKey(keyBucketDict, OBJECTIVE_ACCUMULATION);
}

void BucketDevice::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, VENDOR_ID);
}

void BucketOnboardingLevelSkip::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, DIFFICULTY_ADJUSTED_LEVEL_OFFSET);
    AddKey(keyBucketDict, CURRENT_LEVEL_FAILS);
}

void BucketPalette::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, COLOR_BLIND_ON);
}

void BucketCrossPromotion::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, INTERSTITIAL_BOOT_COUNTER);
    AddKey(keyBucketDict, INTERSTITIAL_BOOT_FIRST);
    AddKey(keyBucketDict, INTERSTITIAL_SHOWN_TIMESTAMP);
    AddKey(keyBucketDict, INTERSTITIAL_SHOWN_THIS_SESSION);
    AddKey(keyBucketDict, BANNER_FIRST);
    AddKey(keyBucketDict, BANNER_COUNTER);
    AddKey(keyBucketDict, CROSS_PROMOTION_LOC_HASH);
    AddKey(keyBucketDict, CROSS_PROMOTION_LOC_INDEX);
    AddKey(keyBucketDict, CROSS_PROMOTION_LOC_DAY);
}

// The letters Y and X in these texts are not replaced by numbers; the milestone's values follow
// the whole text as sub-key.
void BucketAnalyticsUAEvents::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, ANALYTICS_UA_EVENTS_TIME_STAMPS);
    AddKey(keyBucketDict, SESSIONS_IN_MILLISECONDS);
    AddKey(keyBucketDict, TIME_SPENT_IN_MILLISECONDS);
    AddKey(keyBucketDict, ADS_WATCHED_IN_MILLISECONDS);
    AddKey(keyBucketDict, INTER_ADS_WATCHED_IN_MILLISECONDS);
    AddKey(keyBucketDict, REWARD_ADS_WATCHED_IN_MILLISECONDS);
    AddKey(keyBucketDict, ADS_CLICKED_IN_MILLISECONDS);
}

void BucketClientAB::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, AB_GROUP);
}

// CURRENT_RING_SHAPE_INDEX is absent because its values live in the default bucket; registering it
// would direct lookups here, where values saved earlier are not found.
void BucketProgress::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, NUMBER_OF_ONE_LAST_CHANCE_USED);
    AddKey(keyBucketDict, HIGH_SCORE);
    AddKey(keyBucketDict, SCORE);
    AddKey(keyBucketDict, COMPLETED_FIRST_PLAY_FTUE);
    AddKey(keyBucketDict, CURRENT_LEVEL);
    AddKey(keyBucketDict, USED_THEMES);
    AddKey(keyBucketDict, LAST_DAY_PLAYED);
    AddKey(keyBucketDict, NUMBER_OF_DAYS_PLAYED);
    AddKey(keyBucketDict, CHALLENGES_COMPLETED);
    AddKey(keyBucketDict, FREE_TRIAL_SKIN);
    AddKey(keyBucketDict, PREVIOUS_SKIN_BEFORE_TRIAL);
    AddKey(keyBucketDict, HAS_USED_SHIELD_BEFORE);
    AddKey(keyBucketDict, LEVELS_COMPLETED_WITHOUT_DYING);
    AddKey(keyBucketDict, CAMERA_FACE_BUTTON_FTUE_COMPLETE);
}

void BucketGameplay::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, NEW_COMPLETED_MISSIONS);
    AddKey(keyBucketDict, NEW_COMPLETED_MISSIONS_COUNT);
    AddKey(keyBucketDict, FTUE_COMPLETE);
}

void BucketPostcards::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, ALREADY_SEEN);
}

void BucketNotifications::AddKeys(KeyBucketMap& keyBucketDict)
{
    BucketBase::AddKeys(keyBucketDict);
    AddKey(keyBucketDict, LOCAL_NOTIFICATIONS);
}

// The merge lets local values win, so a larger cloud amount would be lost without this step. The
// appended "0" makes the compared key bank_currency_ammount0: local 50 and server 80 end as 80,
// local 80 and server 50 stay at 80.
void BucketBank::HandleBucketServerData(const JsonTable& data)
{
    BucketBase::HandleBucketServerData(data);
    CompareKeysGreater(data, BANK_CURRENCY_AMOUNT, "0");
}

namespace
{

// The function-local static is built on first use, so start-up order between source files does not
// matter; returning a reference lets the setter and IsNewVersion share one object.
std::function<bool()>& NewVersionQuery()
{
    static std::function<bool()> query;
    return query;
}

} // namespace

void BucketUseStats::SetNewVersionQueryForTesting(std::function<bool()> query)
{
    NewVersionQuery() = std::move(query);
}

bool BucketUseStats::IsNewVersion()
{
    // An empty std::function tests as false, so the backend client is asked when no replacement
    // was set or the last one was null.
    if (const std::function<bool()>& query = NewVersionQuery())
    {
        return query();
    }
    // The backend client is set up before the store loads; loading creates none.
    const Grovik::Server* server = Platform::Engine::Get().FindComponentOfType<Grovik::Server>();
    return server != nullptr && server->IsNewVersion();
}

void BucketUseStats::ProcessDataFromDisk()
{
    BucketBase::ProcessDataFromDisk();
    // LoadFromDisk itself leaves the marks alone, but SetValue raises both, so the zeros go out
    // with the next save. The test runs on each load: while IsNewVersion answers true, loading
    // again in the same run resets the counters again. Overall totals such as stats_session_count
    // keep their values.
    if (IsNewVersion())
    {
        SetValue(STATS_SESSION_COUNT_THIS_VERSION, 0);
        SetValue(STATS_BOOT_COUNT_THIS_VERSION, 0);
    }
}

} // namespace Core::Utils
