/*
 * Drives a keyed save store from start to disk and back: values set through static calls land in
 * named buckets, a save turns changed buckets into records in the preferences store, and a restart
 * loads those records again. A typical test starts the store, sets values, saves, then either
 * decodes the record on disk or restarts and reads back. What a start should find, such as raw
 * preferences, a legacy table or hand-made records, has to be in the preferences before Start
 * runs. The engine, the app state and the shared preferences are common to the whole process, so
 * tests that start a second store by hand reset them first. Two small stores built on a
 * configurable bucket class cover duplicate bucket names and duplicate keys.
 */
#include "SaveDataFixture.h"
#include "support/SqlFile.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

using namespace SaveDataTesting;
using Platform::LogLevel;

namespace
{

// Empty on purpose: the set-up and helpers come from the fixture, and the subclass only gives
// these tests a suite name of their own.
class SaveDataManagerTest : public SaveDataFixture
{
};

// Keeps the order of the store's own list and does not sort, because the tests that use it check
// positions as well as names.
std::vector<std::string> BucketNames(const SaveDataManager& store)
{
    std::vector<std::string> names;
    for (const auto& bucket : store.GetBuckets())
    {
        names.push_back(bucket->GetBucketKey());
    }
    return names;
}

TEST_F(SaveDataManagerTest, TheRunningGameHasItsNineteenBucketsInOrder)
{
    GameSaveStore* store = Start();
    // Comparing whole vectors checks names, number and order at once, so a bucket that is added,
    // dropped or moved fails here.
    EXPECT_EQ(BucketNames(*store),
              (std::vector<std::string>{
                  "BUCKET_CROSS_PROMOTION", "ANALYTICS_UA_EVENTS_PROMOTION", "BUCKET_CLIENT_AB", "BUCKET_DEFAULT",
                  "BUCKET_ADS", "GDPR", "BUCKET_BANK", "BUCKET_THEME_MANAGER", "BUCKET_XP", "BUCKET_PRODUCTS",
                  "BUCKET_HAPTIC_MANAGER", "BUCKET_USE_STATS", "BUCKET_MISSION", "BUCKET_QUESTS", "BUCKET_DEVICE",
                  "BUCKET_ONBOARDING_LEVEL_SKIP", "BUCKET_PALETTE", "BUCKET_PROGRESS", "BUCKET_GAMEPLAY"}));
    // The typed operations reach the game's store, not a second plain one.
    EXPECT_EQ(SaveDataManager::Instance(), store);
}

TEST_F(SaveDataManagerTest, KeysGoToTheBucketThatRegisteredThemAndSurviveARestart)
{
    // One key as the caller passes it, the bucket it should land in and the name it should be
    // stored under. The stored name is key and sub-key joined with nothing between them: "agreed_"
    // and "device_constent" give "agreed_device_constent".
    struct Case
    {
        std::string key;
        std::string subKey;
        std::string bucket;
        std::string storedKey;
    };
    const std::vector<Case> cases = {
        {"SCORE", "", "BUCKET_PROGRESS", "SCORE"},
        {"VIDEO_REWARD_KEY_", "abc", "BUCKET_PRODUCTS", "VIDEO_REWARD_KEY_abc"},
        {"agreed_", "device_constent", "GDPR", "agreed_device_constent"},
        {"interstitial_boot_counter", "boot", "BUCKET_CROSS_PROMOTION", "interstitial_boot_counterboot"},
        {"interstitials_watched", "", "BUCKET_USE_STATS", "interstitials_watched"},
        {"FTUE_COMPLETE", "", "BUCKET_GAMEPLAY", "FTUE_COMPLETE"},
        // Unregistered, or composed by the caller before the call: the default bucket.
        {"CURRENT_RING_SHAPE_INDEX", "", "BUCKET_DEFAULT", "CURRENT_RING_SHAPE_INDEX"},
        {"already_seen", "", "BUCKET_DEFAULT", "already_seen"},
        {"local_notifications", "", "BUCKET_DEFAULT", "local_notifications"},
        {"CrossPromotionLocDaymenu", "", "BUCKET_DEFAULT", "CrossPromotionLocDaymenu"},
        // The bucket is chosen by the key alone, whatever the sub-key.
        {"SCORE", "x", "BUCKET_PROGRESS", "SCOREx"},
    };
    GameSaveStore* store = Start();
    // Each case stores a different number, from 1 for the first to 11 for the last, so a value
    // that lands under another case's key is noticed.
    int value = 1;
    for (const Case& c : cases)
    {
        // An empty sub-key selects the overload without one, so both forms of the setter, and of
        // the getter further down, are covered by the same table.
        if (c.subKey.empty())
        {
            SaveDataManager::SetInt(c.key, value);
        }
        else
        {
            SaveDataManager::SetInt(c.key, c.subKey, value);
        }
        ++value;
    }
    store->Save();
    // The pointer has to be taken again, as the checks below must look at the tables the new store
    // loaded and not at those of the old one.
    store = Restart();
    // Counting starts over so that each case meets the number it was given above; both loops must
    // walk the cases in the same order.
    value = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storedKey);
        const JsonTable& data = store->GetBucket(c.bucket)->GetData();
        // Ends the test when the composed name is absent from the expected bucket. The getter
        // alone would not show this, since it looks the key up by the same routing as the setter.
        ASSERT_TRUE(data.Contains(c.storedKey));
        EXPECT_EQ(data.Get(c.storedKey), JsonValue(value));
        int read = c.subKey.empty() ? SaveDataManager::GetInt(c.key, -1) : SaveDataManager::GetInt(c.key, c.subKey, -1);
        EXPECT_EQ(read, value);
        ++value;
    }
}

TEST_F(SaveDataManagerTest, TheStoredRecordDecodesIndependentlyToTheBucketTable)
{
    GameSaveStore* store = Start();
    SaveDataManager::SetInt("SCORE", 12);
    SaveDataManager::SetLong("LAST_DAY_PLAYED", 1700000000123);
    SaveDataManager::SetBool("HAS_USED_SHIELD_BEFORE", true);
    // Mixes quotes, a newline, a two-byte letter and a four-byte UTF-8 character, which are the
    // places where JSON escaping or byte handling would damage a text.
    SaveDataManager::SetString("FREE_TRIAL_SKIN", "ball \"é\"\n\xF0\x9F\x98\x80");
    SaveDataManager::SetFloat("USED_THEMES", 0.25f);
    store->Save();

    JsonTable decoded = DecodeRecord(RecordOnDisk("BUCKET_PROGRESS"));
    // Equality of the whole tables also catches extra or lost keys, which the single checks below
    // would miss.
    EXPECT_EQ(decoded, store->GetBucket("BUCKET_PROGRESS")->GetData());
    // Checks the kind as well as the number, because an int that came back as a float would no
    // longer be read by the int getter.
    EXPECT_TRUE(decoded.Get("SCORE").IsInt());
    EXPECT_EQ(decoded.Get("SCORE").AsInt(), 12);
    // A long is held as decimal text and a bool as the int 1.
    EXPECT_EQ(decoded.Get("LAST_DAY_PLAYED"), JsonValue("1700000000123"));
    EXPECT_EQ(decoded.Get("HAS_USED_SHIELD_BEFORE"), JsonValue(1));
    EXPECT_EQ(decoded.Get("FREE_TRIAL_SKIN"), JsonValue("ball \"é\"\n\xF0\x9F\x98\x80"));
    EXPECT_FLOAT_EQ(decoded.Get("USED_THEMES").AsFloat(), 0.25f);
}

TEST_F(SaveDataManagerTest, EveryKindReadsBackAfterARestart)
{
    Start();
    // Written as a subtraction because 2147483648 does not fit in an int, so the smallest int
    // cannot be spelled as one negated int literal.
    SaveDataManager::SetInt("SCORE", -2147483647 - 1);
    SaveDataManager::SetLong("LAST_DAY_PLAYED", 1700000000123);
    // The smallest 64-bit value has no positive counterpart, so a conversion that reads the digits
    // first and negates afterwards would overflow on it.
    SaveDataManager::SetLong("stats_install_time", std::numeric_limits<int64_t>::min());
    // So small that printing it with six fixed decimals would store 0; it survives only if the
    // record keeps enough digits or an exponent.
    SaveDataManager::SetFloat("USED_THEMES", 1.5e-7f);
    SaveDataManager::SetBool("HAS_USED_SHIELD_BEFORE", true);
    SaveDataManager::SetString("FREE_TRIAL_SKIN", "skin é");
    // A stored empty text must stay different from a missing key. The read after the restart
    // passes "default" and still expects the empty text.
    SaveDataManager::SetString("PREVIOUS_SKIN_BEFORE_TRIAL", "");
    SaveDataManager::Instance()->Save();
    Restart();
    EXPECT_EQ(SaveDataManager::GetInt("SCORE"), -2147483647 - 1);
    EXPECT_EQ(SaveDataManager::GetLong("LAST_DAY_PLAYED"), 1700000000123);
    EXPECT_EQ(SaveDataManager::GetLong("stats_install_time"), std::numeric_limits<int64_t>::min());
    EXPECT_FLOAT_EQ(SaveDataManager::GetFloat("USED_THEMES"), 1.5e-7f);
    EXPECT_TRUE(SaveDataManager::GetBool("HAS_USED_SHIELD_BEFORE"));
    // Reads the same key as an int to show that the bool went through the record as the number 1.
    EXPECT_EQ(SaveDataManager::GetInt("HAS_USED_SHIELD_BEFORE"), 1);
    EXPECT_EQ(SaveDataManager::GetString("FREE_TRIAL_SKIN"), "skin é");
    EXPECT_EQ(SaveDataManager::GetString("PREVIOUS_SKIN_BEFORE_TRIAL", "default"), "");
}

TEST_F(SaveDataManagerTest, UnsavedChangesAreLostAtARestartAndSavedOnesAreKept)
{
    Start();
    SaveDataManager::SetInt("HIGH_SCORE", 10);
    SaveDataManager::Instance()->Save();
    // Overwrites a value that is already on disk: memory holds 20 and the record 10, so the
    // restart must bring back 10.
    SaveDataManager::SetInt("HIGH_SCORE", 20);
    // This key has never been saved, so after the restart it must be missing altogether and the
    // caller's -1 comes back.
    SaveDataManager::SetInt("already_seen", 1);
    Restart();
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE"), 10);
    EXPECT_EQ(SaveDataManager::GetInt("already_seen", -1), -1);
}

TEST_F(SaveDataManagerTest, GettersGiveTheirDefaultForValuesOfAnotherKind)
{
    // Values of every kind a record can bring back, placed in the default bucket directly.
    GameSaveStore* store = Start();
    // SetValue stores the value in the kind it is given. The typed setters would not do for this,
    // as SetLong stores text and SetBool stores an int.
    BucketBase* bucket = store->GetBucket("BUCKET_DEFAULT");
    bucket->SetValue("int", 7);
    bucket->SetValue("one", 1);
    // 5000000000 is above the int limit of 2147483647, so the int getter must give its default
    // instead of a cut-off number. The 42 below has the same 64-bit type but fits, so it is read
    // as an int.
    bucket->SetValue("bigint", int64_t{5000000000});
    bucket->SetValue("smalllong", int64_t{42});
    bucket->SetValue("float", 2.5f);
    bucket->SetValue("text", "123");
    bucket->SetValue("null", JsonValue());
    bucket->SetValue("bool", true);

    // What each getter should return for one stored key. Longs come from text alone, so "text"
    // gives 123 while both 64-bit numbers give the default -1. The null reads as an empty text and
    // not as "def".
    struct Case
    {
        const char* key;
        int asInt;
        float asFloat;
        int64_t asLong;
        std::string asString;
        bool asBool;
    };
    // Defaults: int -1, float -1, long -1, string "def", bool true.
    const std::vector<Case> cases = {
        {"int", 7, 7.0f, -1, "def", false},
        {"one", 1, 1.0f, -1, "def", true},
        {"bigint", -1, 5e9f, -1, "def", true},
        {"smalllong", 42, 42.0f, -1, "def", false},
        {"float", -1, 2.5f, -1, "def", true},
        {"text", -1, -1.0f, 123, "123", true},
        {"null", -1, -1.0f, -1, "", true},
        {"bool", -1, -1.0f, -1, "def", true},
    };
    for (const Case& c : cases)
    {
        // The bool column traced with the default true: 7 is read as an int and is not 1, so
        // false; 1 gives true; 2.5 yields no int, so the default stands as 1 and gives true. The
        // stored bool also reads true by that default and not by its own value.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SaveDataManager::GetInt(c.key, -1), c.asInt);
        EXPECT_FLOAT_EQ(SaveDataManager::GetFloat(c.key, -1.0f), c.asFloat);
        EXPECT_EQ(SaveDataManager::GetLong(c.key, -1), c.asLong);
        EXPECT_EQ(SaveDataManager::GetString(c.key, "def"), c.asString);
        // A bool reads the int with the default as 1 or 0: a value that is no int gives it.
        EXPECT_EQ(SaveDataManager::GetBool(c.key, true), c.asBool);
    }
    // A mismatched read leaves the value as it was.
    EXPECT_EQ(bucket->GetData().Get("text"), JsonValue("123"));
    EXPECT_EQ(bucket->GetData().Get("bool"), JsonValue(true));
}

TEST_F(SaveDataManagerTest, LongTextThatDoesNotParseGivesZero)
{
    Start();
    // The whole text has to be a number. Blanks around it and a single plus sign are accepted, but
    // "12abc" gives 0 and not 12. 9223372036854775808 is one more than the largest 64-bit value
    // and gives 0 as well, with no wrapping or clamping.
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"1700000000123", 1700000000123},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {" 42 ", 42},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"12abc", 0},
        {"1.5", 0},
        {"9223372036854775808", 0},
        {"+-1", 0},
    };
    for (const auto& [text, expected] : cases)
    {
        SaveDataManager::SetString("LAST_DAY_PLAYED", text);
        // The default 99 tells two outcomes apart: it is meant for a missing key, while a key that
        // is present with unreadable text must give 0.
        EXPECT_EQ(SaveDataManager::GetLong("LAST_DAY_PLAYED", 99), expected) << "'" << text << "'";
    }
}

TEST_F(SaveDataManagerTest, MissingKeysFallBackToARawPreferenceOfTheSameName)
{
    // These are written straight to the preferences, outside the buckets, so a getter can find
    // them only through its fallback.
    Prefs().SetInt("X", 3);
    Prefs().SetFloat("F", 0.5f);
    Prefs().SetString("S", "raw");
    Prefs().SetInt("A", 9);
    Prefs().SetInt("Bc", 4);
    Prefs().SetString("L", "12");
    GameSaveStore* store = Start();

    EXPECT_EQ(SaveDataManager::GetInt("X", 7), 3);
    EXPECT_EQ(SaveDataManager::GetBool("X", false), false) << "3 is not 1";
    EXPECT_EQ(SaveDataManager::GetLong("X", 7), 7) << "longs have no fallback";
    EXPECT_EQ(SaveDataManager::GetLong("L", 7), 7) << "longs have no fallback";
    EXPECT_FLOAT_EQ(SaveDataManager::GetFloat("F", 2.0f), 0.5f);
    EXPECT_EQ(SaveDataManager::GetString("S", "def"), "raw");
    // A raw preference of another kind reads as the caller's default.
    EXPECT_EQ(SaveDataManager::GetString("X", "def"), "def");
    // With a sub-key the fallback reads the composed name, never the bare key.
    EXPECT_EQ(SaveDataManager::GetInt("A", "b", 5), 5);
    // "B" and "c" compose to "Bc", which has the raw value 4. The read just above composes "Ab",
    // which no raw preference has, so it gives 5 and the 9 under "A" is not used.
    EXPECT_EQ(SaveDataManager::GetInt("B", "c", 5), 4);
    // A value in the bucket wins over the raw preference.
    SaveDataManager::SetInt("X", 8);
    EXPECT_EQ(SaveDataManager::GetInt("X", 7), 8);
    // The fallback only reads: nothing was copied into the buckets.
    for (const auto& bucket : store->GetBuckets())
    {
        // The default bucket is marked only because SetInt put "X" there. A mark on another bucket
        // would mean that a read had written something.
        EXPECT_EQ(bucket->NeedsSaveToDisk(), bucket->GetBucketKey() == "BUCKET_DEFAULT") << bucket->GetBucketKey();
    }
    EXPECT_FALSE(store->GetBucket("BUCKET_DEFAULT")->HasKey("F"));
}

TEST_F(SaveDataManagerTest, NonFiniteFloatsAreRefusedAndTheOldValueStays)
{
    GameSaveStore* store = Start();
    SaveDataManager::SetFloat("USED_THEMES", 1.25f);
    // Saving first lowers the bucket's mark, so a mark found at the end could only come from one
    // of the refused writes.
    store->Save();
    LogCapture log;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        SaveDataManager::SetFloat("USED_THEMES", bad);
        // The overload with a sub-key must refuse the value too; otherwise a new key
        // "USED_THEMESx" would appear in the bucket.
        SaveDataManager::SetFloat("USED_THEMES", "x", bad);
    }
    EXPECT_TRUE(log.Contains("non-finite", LogLevel::Warning));
    EXPECT_FLOAT_EQ(SaveDataManager::GetFloat("USED_THEMES"), 1.25f);
    EXPECT_FALSE(store->GetBucket("BUCKET_PROGRESS")->HasKey("USED_THEMESx"));
    EXPECT_FALSE(store->GetBucket("BUCKET_PROGRESS")->NeedsSaveToDisk());
}

// A value that has no JSON form (placed behind the setters' back) stops that bucket's record
// from being built: the record on disk stays, and the bucket stays marked for the next save.
TEST_F(SaveDataManagerTest, ABucketWhoseRecordCannotBeBuiltKeepsItsMarkAndItsOldRecord)
{
    GameSaveStore* store = Start();
    SaveDataManager::SetInt("HIGH_SCORE", 5);
    store->Save();
    // Kept as text so that the later comparison shows the record was not rewritten at all, not
    // merely that it still decodes to the same values.
    const std::string goodRecord = RecordOnDisk("BUCKET_PROGRESS");

    LogCapture log;
    BucketBase* progress = store->GetBucket("BUCKET_PROGRESS");
    // Shares the bucket with the valid HIGH_SCORE: one value without a JSON form holds back the
    // whole record, not just its own key.
    progress->SetValue("broken", std::numeric_limits<double>::infinity());
    // Changes a second bucket, so that the same save has one record that fails and one that must
    // still go through.
    SaveDataManager::SetInt("already_seen", 1);
    store->Save();
    EXPECT_TRUE(log.Contains("BUCKET_PROGRESS", LogLevel::Error));
    EXPECT_TRUE(progress->NeedsSaveToDisk());
    EXPECT_EQ(RecordOnDisk("BUCKET_PROGRESS"), goodRecord);
    // Other buckets are written all the same.
    EXPECT_FALSE(store->GetBucket("BUCKET_DEFAULT")->NeedsSaveToDisk());
    EXPECT_EQ(DecodeRecord(RecordOnDisk("BUCKET_DEFAULT")).Get("already_seen"), JsonValue(1));

    // With the bad value gone the record can be built again, and since the mark was never lowered
    // the next save picks the bucket up without another setter call.
    progress->DeleteKey("broken");
    store->Save();
    EXPECT_FALSE(progress->NeedsSaveToDisk());
    EXPECT_EQ(DecodeRecord(RecordOnDisk("BUCKET_PROGRESS")), (JsonTable{{"HIGH_SCORE", 5}}));
}

TEST_F(SaveDataManagerTest, PauseAndQuitWriteExactlyTheChangedBuckets)
{
    GameSaveStore* store = Start();
    SaveDataManager::SetInt("HIGH_SCORE", 1);
    store->Save();
    // Every record on disk is replaced by a marker; a bucket that is written loses its marker.
    const std::string marker = "{\"marker\": 1}";
    for (const auto& bucket : store->GetBuckets())
    {
        // Goes through the preferences and not through the buckets, so it leaves the buckets'
        // marks alone and the markers themselves cause no writes.
        Prefs().SetString(bucket->GetBucketKey(), marker);
    }
    // The markers must reach the file, because the check below reads the file and not the shared
    // preferences in memory.
    Prefs().Save();

    // Opens the file anew at every call, so it sees what has really been written. Names come back
    // in the order of the store's list, which is why the expected lists put BUCKET_DEFAULT before
    // BUCKET_PROGRESS.
    auto WrittenBuckets = [&]
    {
        std::vector<std::string> written;
        Platform::Preferences onDisk(PrefsFile());
        for (const auto& bucket : store->GetBuckets())
        {
            if (onDisk.GetString(bucket->GetBucketKey()) != marker)
            {
                written.push_back(bucket->GetBucketKey());
            }
        }
        return written;
    };

    SaveDataManager::SetInt("HIGH_SCORE", 2);
    SaveDataManager::SetString("already_seen", "a");
    Platform::App::Pause();
    EXPECT_EQ(WrittenBuckets(), (std::vector<std::string>{"BUCKET_DEFAULT", "BUCKET_PROGRESS"}));
    EXPECT_EQ(DecodeRecord(RecordOnDisk("BUCKET_PROGRESS")).Get("HIGH_SCORE"), JsonValue(2));

    // Resuming writes nothing; a second pause with no change writes nothing either.
    for (const char* name : {"BUCKET_DEFAULT", "BUCKET_PROGRESS"})
    {
        // Puts back the two markers that the pause overwrote, so that the next check starts with a
        // marker on every bucket again.
        Prefs().SetString(name, marker);
    }
    Prefs().Save();
    Platform::App::Resume();
    // Still only in memory when the next check runs, which therefore expects no written bucket;
    // quitting is what brings it to disk.
    SaveDataManager::SetInt("haptic_enabled", 0);
    EXPECT_EQ(WrittenBuckets(), std::vector<std::string>{});
    Platform::App::Resume();

    // Quitting (which pauses first) writes what changed since.
    Platform::App::Quit();
    EXPECT_EQ(WrittenBuckets(), (std::vector<std::string>{"BUCKET_HAPTIC_MANAGER"}));

    // The quit hook alone writes as well.
    Platform::Engine::Get().Reset();
    Platform::App::ResetForTesting();
    store = Start();
    SaveDataManager::SetInt("level", 3);
    // Raised on the engine directly, without App::Quit and its pause, so the record can only come
    // from the store's own reaction to the quit.
    Platform::Engine::Get().RaiseQuit();
    EXPECT_EQ(DecodeRecord(RecordOnDisk("BUCKET_XP")).Get("level"), JsonValue(3));
}

TEST_F(SaveDataManagerTest, DeletingAMissingKeyNeitherMarksNorClearsABucket)
{
    GameSaveStore* store = Start();
    BucketBase* products = store->GetBucket("BUCKET_PRODUCTS");
    // The bucket is untouched so far, so neither the disk mark nor the cloud mark may go up for a
    // delete that removes nothing.
    SaveDataManager::DeleteKey("VIDEO_REWARD_KEY_", "missing");
    EXPECT_FALSE(products->NeedsSaveToDisk());
    EXPECT_FALSE(products->NeedsSaveToCloud());

    SaveDataManager::SetInt("VIDEO_REWARD_KEY_", "a", 2);
    store->Save();
    SaveDataManager::SetInt("VIDEO_REWARD_KEY_", "b", 3);
    // "b" is still unsaved here. If this delete lowered the mark, the next save would skip the
    // bucket and "b" would be missing after the restart.
    SaveDataManager::DeleteKey("VIDEO_REWARD_KEY_", "missing");
    EXPECT_TRUE(products->NeedsSaveToDisk());
    store->Save();
    // The local pointers belong to the store before the restart and must not be used from here on;
    // the remaining reads go through the static calls.
    Restart();
    EXPECT_EQ(SaveDataManager::GetInt("VIDEO_REWARD_KEY_", "a", 0), 2);
    EXPECT_EQ(SaveDataManager::GetInt("VIDEO_REWARD_KEY_", "b", 0), 3);

    // Removes one of two keys with the same prefix: after the restart "a" gives its default 0
    // while "b" keeps 3.
    SaveDataManager::DeleteKey("VIDEO_REWARD_KEY_", "a");
    SaveDataManager::Instance()->Save();
    Restart();
    EXPECT_EQ(SaveDataManager::GetInt("VIDEO_REWARD_KEY_", "a", 0), 0);
    EXPECT_EQ(SaveDataManager::GetInt("VIDEO_REWARD_KEY_", "b", 0), 3);
}

TEST_F(SaveDataManagerTest, AStoreMadeAfterTheOldOneWasDestroyedHasItsBuckets)
{
    SaveDataManager* store = SaveDataManager::Instance();
    SaveDataManager::SetInt("SCORE", 5);
    Platform::SceneObject::Destroy(store->Object());
    // Lets a frame pass between destroying the object and asking for the store again. The old
    // pointer is not used after this.
    Frames(1);
    SaveDataManager* again = SaveDataManager::Instance();
    ASSERT_NE(again, nullptr);
    // A store without buckets would have nowhere to put a value, so creating one anew must also
    // build its bucket list again.
    EXPECT_FALSE(again->GetBuckets().empty());
    SaveDataManager::SetInt("SCORE", 6);
    EXPECT_EQ(SaveDataManager::GetInt("SCORE", 0), 6);
}

TEST_F(SaveDataManagerTest, DeleteKeyRemovesTheValueAndTheRawPreference)
{
    // A raw preference with the name of the bucket key. If the delete removed only the bucket's
    // value, the getter would fall back to this 77 and the key would seem to come back with an old
    // value.
    Prefs().SetInt("HIGH_SCORE", 77);
    Prefs().SetInt("other", 1);
    Start();
    SaveDataManager::SetInt("HIGH_SCORE", 5);
    SaveDataManager::DeleteKey("HIGH_SCORE");
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE", -1), -1);
    EXPECT_FALSE(Prefs().HasKey("HIGH_SCORE"));
    SaveDataManager::Instance()->Save();
    Restart();
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE", -1), -1);
    // The delete is limited to the named key, so a neighbouring raw preference keeps its value
    // through the save and the restart.
    EXPECT_EQ(Prefs().GetInt("other"), 1);
}

TEST_F(SaveDataManagerTest, DeleteKeyNeverDeletesABucketsStoredRecord)
{
    GameSaveStore* store = Start();
    SaveDataManager::SetInt("SCORE", 5);
    SaveDataManager::SetInt("already_seen", 1);
    store->Save();
    // Not the name of a bucket but one that begins with it, so the refusal has to cover more than
    // exact bucket names.
    Prefs().SetString("BUCKET_XP_unreadable", "kept copy");
    LogCapture log;
    // Since deleting a key also deletes the raw preference of that name, a key that equals a
    // record's name would wipe a whole bucket. Each name must be refused with a warning and still
    // be there afterwards.
    for (const char* key : {"BUCKET_PROGRESS", "BUCKET_DEFAULT", "BUCKET_XP_unreadable"})
    {
        SaveDataManager::DeleteKey(key);
        EXPECT_TRUE(Prefs().HasKey(key)) << key;
        EXPECT_TRUE(log.Contains(std::string("DeleteKey(\"") + key, LogLevel::Warning)) << key;
    }
    store->Save();
    Restart();
    EXPECT_EQ(SaveDataManager::GetInt("SCORE", -1), 5);
    EXPECT_EQ(SaveDataManager::GetInt("already_seen", -1), 1);
}

TEST_F(SaveDataManagerTest, DeleteAllEmptiesEveryBucketOnDisk)
{
    GameSaveStore* store = Start();
    SaveDataManager::SetInt("HIGH_SCORE", 5);
    SaveDataManager::SetInt("already_seen", 1);
    Prefs().SetInt("unrelated", 1);
    store->Save();
    SaveDataManager::DeleteAll();
    // Buckets that never held a value are marked too, so the next save writes all of them and no
    // old record survives to be loaded again.
    for (const auto& bucket : store->GetBuckets())
    {
        EXPECT_TRUE(bucket->GetData().Empty());
        EXPECT_TRUE(bucket->NeedsSaveToDisk());
    }
    store->Save();
    store = Restart();
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE", -1), -1);
    EXPECT_EQ(SaveDataManager::GetInt("already_seen", -1), -1);
    EXPECT_TRUE(DecodeRecord(RecordOnDisk("BUCKET_PROGRESS")).Empty());
    // A raw preference that belongs to no bucket is not touched by DeleteAll.
    EXPECT_EQ(Prefs().GetInt("unrelated"), 1);
}

TEST_F(SaveDataManagerTest, DontSaveStopsSaving)
{
    GameSaveStore* store = Start();
    // Set before the change, and it must hold back both an explicit save and the save that a pause
    // causes.
    SaveDataManager::DontSave(true);
    SaveDataManager::SetInt("HIGH_SCORE", 5);
    store->Save();
    Platform::App::Pause();
    EXPECT_EQ(RecordOnDisk("BUCKET_PROGRESS"), "");
    // The change made in the meantime kept its mark, so one save after switching back is enough to
    // write the 5.
    SaveDataManager::DontSave(false);
    store->Save();
    EXPECT_EQ(DecodeRecord(RecordOnDisk("BUCKET_PROGRESS")).Get("HIGH_SCORE"), JsonValue(5));
}

// A save the preferences store cannot complete loses nothing: the next one writes it all.
TEST_F(SaveDataManagerTest, AFailedSaveIsLoggedAndTheNextSaveWritesEverything)
{
    GameSaveStore* store = Start();
    SaveDataManager::SetInt("HIGH_SCORE", 1);
    store->Save();
    // An SQLite trigger that aborts every insert into the table with this message, which imitates
    // a full disk without needing one.
    RunSql(PrefsFile(), "CREATE TRIGGER full BEFORE INSERT ON preferences "
                        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    SaveDataManager::SetInt("HIGH_SCORE", 2);
    SaveDataManager::SetInt("already_seen", 3);
    {
        // Captures the log for the failing save only; the capture ends with this block.
        LogCapture log;
        store->Save();
        EXPECT_TRUE(log.Contains("disk is full", LogLevel::Error));
    }
    // The failed save must leave the earlier record whole, so the disk still holds 1 while memory
    // already holds 2.
    EXPECT_EQ(DecodeRecord(RecordOnDisk("BUCKET_PROGRESS")).Get("HIGH_SCORE"), JsonValue(1));
    RunSql(PrefsFile(), "DROP TRIGGER full");
    // No setter is called in between, so this works only if both buckets kept their marks through
    // the failure.
    store->Save();
    Restart();
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE"), 2);
    EXPECT_EQ(SaveDataManager::GetInt("already_seen"), 3);
}

// ---- Migrations at start -----------------------------------------------------------------

TEST_F(SaveDataManagerTest, TheLegacyTableMovesIntoTheBucketsAndIsDeletedAtStart)
{
    // An older install: its legacy table, and a bucket record of a newer run that the legacy
    // values replace.
    Prefs().SetString("saveDataDisk", "{\"HIGH_SCORE\": 40, \"already_seen\": \"x\", \"VIDEO_REWARD_KEY_abc\": 2, "
                                      "\"LAST_DAY_PLAYED\": \"1700000000123\"}");
    // Shares HIGH_SCORE with the legacy table but has SCORE to itself. The migration replaces key
    // by key: HIGH_SCORE goes from 3 to 40 while SCORE stays 9.
    Prefs().SetString("BUCKET_PROGRESS", HandMadeRecord("{\"HIGH_SCORE\": 3, \"SCORE\": 9}"));
    Prefs().Save();
    GameSaveStore* store = Start();

    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE"), 40);
    EXPECT_EQ(SaveDataManager::GetInt("SCORE"), 9);
    EXPECT_EQ(SaveDataManager::GetLong("LAST_DAY_PLAYED"), 1700000000123);
    EXPECT_EQ(store->GetBucket("BUCKET_DEFAULT")->GetData().Get("already_seen"), JsonValue("x"));
    // A composed key is not registered: it stays in the default bucket.
    EXPECT_EQ(store->GetBucket("BUCKET_DEFAULT")->GetData().Get("VIDEO_REWARD_KEY_abc"), JsonValue(2));
    // Written at once, with the legacy table gone, without waiting for a save.
    EXPECT_FALSE(Platform::Preferences(PrefsFile()).HasKey("saveDataDisk"));
    EXPECT_EQ(DecodeRecord(RecordOnDisk("BUCKET_PROGRESS")).Get("HIGH_SCORE"), JsonValue(40));

    // Starts again without calling Save, closing and reopening the preferences on the same
    // directory. What is read next must be what the first start itself wrote.
    Platform::Engine::Get().Reset();
    Platform::Preferences::CloseShared();
    Platform::Preferences::OpenShared(m_dir.Path());
    Start();
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE"), 40);
    EXPECT_EQ(SaveDataManager::GetString("already_seen"), "x");
}

TEST_F(SaveDataManagerTest, ALegacyTextThatIsNotJsonIsLeftInPlace)
{
    // Cut off after the comma, so it cannot be parsed. It must be kept as it is, because deleting
    // it would lose the 40 it still shows.
    const std::string broken = "{\"HIGH_SCORE\": 40,";
    Prefs().SetString("saveDataDisk", broken);
    Prefs().Save();
    LogCapture log;
    Start();
    EXPECT_TRUE(log.Contains("saveDataDisk", LogLevel::Warning));
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE", -1), -1);
    // An ordinary save and restart follow, to show that neither of them removes or rewrites the
    // unread text.
    SaveDataManager::SetInt("SCORE", 1);
    SaveDataManager::Instance()->Save();
    Restart();
    EXPECT_EQ(Prefs().GetString("saveDataDisk"), broken);
}

TEST_F(SaveDataManagerTest, ALegacyValueThatHoldsNoTableIsDeleted)
{
    // The first three are valid JSON but no object, and the last is empty. None has keys to move,
    // so unlike the truncated text they are removed.
    for (const std::string legacy : {"[1, 2]", "5", "\"text\"", ""})
    {
        SCOPED_TRACE(legacy);
        Prefs().SetString("saveDataDisk", legacy);
        Prefs().Save();
        GameSaveStore* store = Start();
        EXPECT_FALSE(Platform::Preferences(PrefsFile()).HasKey("saveDataDisk"));
        for (const auto& bucket : store->GetBuckets())
        {
            EXPECT_TRUE(bucket->GetData().Empty()) << bucket->GetBucketKey();
        }
        // Drops the store so that the next pass creates a new one; the migration runs at start and
        // would not look at the next value otherwise.
        Platform::Engine::Get().Reset();
    }
}

TEST_F(SaveDataManagerTest, KeysANewerBucketRegistersMoveOutOfTheDefaultBucket)
{
    Prefs().SetString("BUCKET_DEFAULT", HandMadeRecord("{\"HIGH_SCORE\": 3, \"already_seen\": \"y\", "
                                                       "\"AB_GROUP\": \"b\", \"VIDEO_REWARD_KEY_abc\": 2}"));
    Prefs().Save();
    GameSaveStore* store = Start();
    // Refers to the live table of this store, so it must not be used after the restart below.
    const JsonTable& defaults = store->GetBucket("BUCKET_DEFAULT")->GetData();
    EXPECT_EQ(defaults, (JsonTable{{"already_seen", "y"}, {"VIDEO_REWARD_KEY_abc", 2}}));
    EXPECT_EQ(store->GetBucket("BUCKET_PROGRESS")->GetData().Get("HIGH_SCORE"), JsonValue(3));
    EXPECT_EQ(store->GetBucket("BUCKET_CLIENT_AB")->GetData().Get("AB_GROUP"), JsonValue("b"));
    // The default bucket's own record is rewritten without the moved keys.
    EXPECT_TRUE(store->GetBucket("BUCKET_DEFAULT")->NeedsSaveToDisk());
    // The start has moved the keys in memory. This save writes the buckets that gained keys as
    // well as the default bucket that lost them, so no key is left in two records.
    store->Save();
    EXPECT_EQ(DecodeRecord(RecordOnDisk("BUCKET_DEFAULT")), defaults);
    Restart();
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE"), 3);
    EXPECT_EQ(SaveDataManager::GetString("AB_GROUP"), "b");
}

// ---- Buckets and their registration -------------------------------------------------------

class NamedBucket : public BucketBase
{
public:
    // The tag plays no part in storing; it lets a test tell two buckets of the same name apart.
    NamedBucket(std::string name, std::vector<std::string> keys, int tag)
        : m_name(std::move(name)), m_keys(std::move(keys)), m_tag(tag)
    {
    }
    std::string GetBucketKey() const override { return m_name; }
    // Registers the keys in the order given. The duplicate key test relies on this, as
    // registration stops at the first clash.
    void AddKeys(KeyBucketMap& keyBucketDict) override
    {
        for (const std::string& key : m_keys)
        {
            AddKey(keyBucketDict, key);
        }
    }
    int Tag() const { return m_tag; }

private:
    std::string m_name;
    std::vector<std::string> m_keys;
    int m_tag;
};

// Adds two names twice, once before and once after the standard buckets, to show both meanings of
// AddBucket's second argument: false keeps the bucket already there, true replaces it.
class ReplacingStore : public SaveDataManager
{
public:
    static ReplacingStore* Instance() { return GetTypedInstance<ReplacingStore>(); }

protected:
    void CreateBuckets() override
    {
        // The list grows as A, B, then the standard buckets. The second A is added with false and
        // is dropped; the second B is added with true, so the first B leaves its place and the new
        // one stands at the end.
        AddBucket(std::make_shared<NamedBucket>("A", std::vector<std::string>{"a1"}, 1), false);
        AddBucket(std::make_shared<NamedBucket>("B", std::vector<std::string>{"b1"}, 1), false);
        SaveDataManager::CreateBuckets();
        AddBucket(std::make_shared<NamedBucket>("A", std::vector<std::string>{"a2"}, 2), false);
        AddBucket(std::make_shared<NamedBucket>("B", std::vector<std::string>{"b2"}, 2), true);
    }
};

TEST_F(SaveDataManagerTest, ASecondBucketOfANameIsIgnoredOrReplacesTheFirstAtTheEnd)
{
    ReplacingStore* store = ReplacingStore::Instance();
    std::vector<std::string> names = BucketNames(*store);
    EXPECT_EQ(names.front(), "A");
    EXPECT_EQ(names.back(), "B");
    // The first and last positions alone would not show a leftover first B, so its occurrences are
    // counted too.
    EXPECT_EQ(std::count(names.begin(), names.end(), "B"), 1);
    EXPECT_EQ(dynamic_cast<NamedBucket*>(store->GetBucket("A"))->Tag(), 1);
    EXPECT_EQ(dynamic_cast<NamedBucket*>(store->GetBucket("B"))->Tag(), 2);
    // Only the buckets in the list registered keys.
    EXPECT_EQ(store->GetBucketForKey("a1")->GetBucketKey(), "A");
    EXPECT_EQ(store->GetBucketForKey("a2")->GetBucketKey(), "BUCKET_DEFAULT");
    EXPECT_EQ(store->GetBucketForKey("b1")->GetBucketKey(), "BUCKET_DEFAULT");
    EXPECT_EQ(store->GetBucketForKey("b2")->GetBucketKey(), "B");
}

// Adds a bucket that claims a key the standard haptic bucket already has, and after it a harmless
// one, to show how far registration gets.
class DuplicateKeyStore : public SaveDataManager
{
public:
    static DuplicateKeyStore* Instance() { return GetTypedInstance<DuplicateKeyStore>(); }

protected:
    void CreateBuckets() override
    {
        SaveDataManager::CreateBuckets();
        // The clashing key stands in the middle: "one" comes before it and is still registered to
        // FIRST.
        AddBucket(std::make_shared<NamedBucket>("FIRST", std::vector<std::string>{"one", "haptic_enabled", "two"}, 1),
                  false);
        AddBucket(std::make_shared<NamedBucket>("LATER", std::vector<std::string>{"three"}, 1), false);
    }
};

TEST_F(SaveDataManagerTest, AKeyRegisteredTwiceIsAConfigurationErrorThatStopsRegistration)
{
    LogCapture log;
    DuplicateKeyStore* store = DuplicateKeyStore::Instance();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(log.Contains("haptic_enabled", LogLevel::Error));
    // The bucket that registered the key first keeps it; the later claim does not take it over.
    EXPECT_EQ(store->GetBucketForKey("haptic_enabled")->GetBucketKey(), "BUCKET_HAPTIC_MANAGER");
    EXPECT_EQ(store->GetBucketForKey("one")->GetBucketKey(), "FIRST");
    // LATER has no clash of its own, but it comes after the error, so its key was never registered
    // and goes to the default bucket.
    EXPECT_EQ(store->GetBucketForKey("three")->GetBucketKey(), "BUCKET_DEFAULT");
    // The store still works.
    SaveDataManager::SetInt("three", 3);
    store->Save();
    EXPECT_EQ(DecodeRecord(RecordOnDisk("BUCKET_DEFAULT")).Get("three"), JsonValue(3));
}

TEST_F(SaveDataManagerTest, APlainStoreCreatedByAFirstUseHasTheFrameworkBucketsOnly)
{
    // There is no Start here: this first static call creates the store, and it is the plain one
    // and not the game's.
    SaveDataManager::SetInt("HIGH_SCORE", 4);
    SaveDataManager* store = SaveDataManager::Instance();
    EXPECT_EQ(BucketNames(*store).size(), 14u);
    // The bucket that registers this key in the game's store is not among the 14, so the value
    // goes to the default bucket and can still be read.
    EXPECT_EQ(store->GetBucketForKey("HIGH_SCORE")->GetBucketKey(), "BUCKET_DEFAULT");
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE"), 4);
}

TEST_F(SaveDataManagerTest, WithoutAnOpenPreferencesStoreValuesLiveInMemoryAndSavingIsAnError)
{
    // Must come before Start, so that the store finds no preferences at the moment it loads.
    Platform::Preferences::CloseShared();
    LogCapture log;
    GameSaveStore* store = Start();
    EXPECT_TRUE(log.Contains("not open", LogLevel::Error));
    SaveDataManager::SetInt("HIGH_SCORE", 4);
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE"), 4);
    // The key is in no bucket and there is no raw preference to fall back to, so the caller's
    // default has to come through without a failure.
    EXPECT_EQ(SaveDataManager::GetInt("X", 7), 7);
    store->Save();
    // Nothing reached the disk, so the mark must stay up; lowering it would hide that the value is
    // unsaved.
    EXPECT_TRUE(store->GetBucket("BUCKET_PROGRESS")->NeedsSaveToDisk());
}

// ---- The per-version counters and the cloud merges ----------------------------------------

TEST_F(SaveDataManagerTest, ANewAppVersionResetsThePerVersionCountersAtLoad)
{
    Prefs().SetString("BUCKET_USE_STATS",
                      HandMadeRecord("{\"stats_session_count_this_version\": 7, \"stats_boot_count_this_version\": 3, "
                                     "\"stats_session_count\": 20}"));
    Prefs().Save();
    // The first start has no new version reported and shows that loading alone leaves the counter
    // at 7.
    Start();
    EXPECT_EQ(SaveDataManager::GetInt("stats_session_count_this_version"), 7);
    // Drops the store so that the next Start loads the bucket again, since the counters are reset
    // during loading.
    Platform::Engine::Get().Reset();

    // Has to be in place before Start, because the answer is needed while the bucket loads.
    BucketUseStats::SetNewVersionQueryForTesting([] { return true; });
    GameSaveStore* store = Start();
    // The default -1 shows that a real 0 is stored; a counter that was merely removed would give
    // -1.
    EXPECT_EQ(SaveDataManager::GetInt("stats_session_count_this_version", -1), 0);
    EXPECT_EQ(SaveDataManager::GetInt("stats_boot_count_this_version", -1), 0);
    EXPECT_EQ(SaveDataManager::GetInt("stats_session_count"), 20);
    // The reset must be marked as a change, or the old counts would stay in the record on disk.
    EXPECT_TRUE(store->GetBucket("BUCKET_USE_STATS")->NeedsSaveToDisk());
}

TEST_F(SaveDataManagerTest, ACloudCopyOnlyAddsMissingKeysAndTheBankTakesTheGreaterAmount)
{
    GameSaveStore* store = Start();
    SaveDataManager::SetInt("bank_currency_ammount", "0", 50);
    SaveDataManager::SetInt("bank_currency_gift_registration", 1);
    SaveDataManager::SetInt("HIGH_SCORE", 10);
    store->Save();

    // The cloud copy in record form. Against the local values, the amount goes from 50 to 80 as
    // the greater one, the registration flag stays 1 although the cloud says 0, and "cloud_only"
    // is added.
    std::optional<JsonTable> bankRecord = BucketBase::BuildCompressedData(
        JsonTable{{"bank_currency_ammount0", 80}, {"bank_currency_gift_registration", 0}, {"cloud_only", "c"}});
    ASSERT_TRUE(bankRecord);
    store->HandleBucketServerData(*bankRecord, "BUCKET_BANK");
    // A plain record in table form is merged as well.
    store->HandleBucketServerData(JsonTable{{"HIGH_SCORE", 99}, {"SCORE", 4}}, "BUCKET_PROGRESS");
    // An unknown bucket name must not stop the test or disturb the merges made before it.
    store->HandleBucketServerData(JsonTable{{"x", 1}}, "NO_SUCH_BUCKET");

    EXPECT_EQ(SaveDataManager::GetInt("bank_currency_ammount", "0", -1), 80);
    EXPECT_EQ(SaveDataManager::GetInt("bank_currency_gift_registration"), 1);
    // The key is not registered, so the getter does not look in the bank bucket, although the next
    // check finds the value there.
    EXPECT_EQ(SaveDataManager::GetString("cloud_only"), "");
    EXPECT_EQ(store->GetBucket("BUCKET_BANK")->GetData().Get("cloud_only"), JsonValue("c"));
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE"), 10);
    EXPECT_EQ(SaveDataManager::GetInt("SCORE"), 4);

    // A smaller cloud amount changes nothing.
    store->Save();
    // The save just before lowered the mark, so the last check can show that merging 5 into 80
    // neither changes the amount nor marks the bucket.
    store->HandleBucketServerData(JsonTable{{"bank_currency_ammount0", 5}}, "BUCKET_BANK");
    EXPECT_EQ(SaveDataManager::GetInt("bank_currency_ammount", "0", -1), 80);
    EXPECT_FALSE(store->GetBucket("BUCKET_BANK")->NeedsSaveToDisk());
}

TEST_F(SaveDataManagerTest, TheCloudMarkGoesDownOncePerChangeForCloudBucketsOnly)
{
    GameSaveStore* store = Start();
    SaveDataManager::SetInt("HIGH_SCORE", 1);
    SaveDataManager::SetInt("ads_watched", 1);
    store->Save();
    BucketBase* progress = store->GetBucket("BUCKET_PROGRESS");
    BucketBase* ads = store->GetBucket("BUCKET_ADS");
    EXPECT_TRUE(progress->NeedsSaveToCloud()) << "a disk write leaves the cloud mark";
    // Not a plain query: a true answer also lowers the cloud mark, so the second call gives false.
    // A caller must act on the first answer, as it will not be repeated until the next change.
    EXPECT_TRUE(progress->ShouldSaveToCloud());
    EXPECT_FALSE(progress->ShouldSaveToCloud());
    // This bucket was changed as well, but it is not kept in the cloud, so the answer is false
    // from the first call.
    EXPECT_FALSE(ads->ShouldSaveToCloud());
    std::optional<JsonTable> record = progress->GetCompressedData();
    ASSERT_TRUE(record);
    // Turning the record back into a table must give exactly the live data, since this is the form
    // that a cloud copy is merged from.
    EXPECT_EQ(BucketBase::BuildDecompressedData(*record), progress->GetData());
}

} // namespace
