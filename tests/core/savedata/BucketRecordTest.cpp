#include "SaveDataFixture.h"

#include "core/savedata/Compression.h"
#include "support/SqlFile.h"

using namespace SaveDataTesting;
using Platform::LogLevel;

namespace
{

class BucketRecordTest : public SaveDataFixture
{
protected:
    // Loads the progress bucket from the given stored text.
    std::unique_ptr<BucketProgress> Load(const std::string& record)
    {
        Prefs().SetString(BucketProgress::BUCKET_NAME, record);
        auto bucket = std::make_unique<BucketProgress>();
        bucket->LoadFromDisk();
        return bucket;
    }
};

TEST_F(BucketRecordTest, WrittenRecordsReadBackAsTheSameTable)
{
    const std::vector<JsonTable> tables = {
        JsonTable{{"SCORE", 12}},
        JsonTable{},
        JsonTable{{"a", "text with \"quotes\", \\ and é\xF0\x9F\x98\x80"},
                  {"b", int64_t{5000000000}},
                  {"c", -0.5f},
                  {"d", JsonValue()},
                  {"e", false},
                  {"f", JsonList{1, "2", JsonTable{{"g", 3}}}}},
    };
    for (const JsonTable& table : tables)
    {
        BucketProgress writer;
        writer.DeleteAll();
        for (const auto& [key, value] : table)
        {
            writer.SetValue(key, value);
        }
        writer.SaveToDisk();
        EXPECT_FALSE(writer.NeedsSaveToDisk());
        const std::string record = Prefs().GetString("BUCKET_PROGRESS");
        EXPECT_EQ(DecodeRecord(record), table) << record;

        BucketProgress reader;
        reader.LoadFromDisk();
        EXPECT_EQ(reader.GetData(), table);
        EXPECT_FALSE(reader.NeedsSaveToDisk()) << "loading is no change";
        EXPECT_FALSE(reader.NeedsSaveToCloud());
    }
    // {"SCORE": 12} comes back with SCORE an int.
    BucketProgress reader;
    Prefs().SetString("BUCKET_PROGRESS", HandMadeRecord("{\"SCORE\": 12}"));
    reader.LoadFromDisk();
    EXPECT_TRUE(reader.GetData().Get("SCORE").IsInt());
}

TEST_F(BucketRecordTest, ReadableRecordsOfOtherWriters)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct Case
    {
        const char* name;
        std::string record;
        JsonTable expected;
    };
    const std::vector<Case> cases = {
        {"plain record", "{\"HIGH_SCORE\": 5}", JsonTable{{"HIGH_SCORE", 5}}},
        {"compressed false stays a key", "{\"compressed\":false, \"A\": 1}", JsonTable{{"compressed", false}, {"A", 1}}},
        {"members in another order", "{\"data\": \"" + IndependentBase64Encode(IndependentGzip("{\"A\": 1}")) +
                                         "\", \"compressed\": true}",
         JsonTable{{"A", 1}}},
        {"byte-order mark before the table", HandMadeRecord(bom + "{\"A\": 2}"), JsonTable{{"A", 2}}},
        {"utf-8 text inside", HandMadeRecord("{\"A\": \"\xC3\xA9\"}"), JsonTable{{"A", "\xC3\xA9"}}},
        {"empty table", HandMadeRecord("{}"), JsonTable{}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto bucket = Load(c.record);
        EXPECT_EQ(bucket->GetData(), c.expected);
        EXPECT_FALSE(Prefs().HasKey("BUCKET_PROGRESS_unreadable"));
        EXPECT_FALSE(log.Contains("cannot be read"));
    }
}

TEST_F(BucketRecordTest, AnUnreadableRecordGivesAnEmptyBucketAndIsKeptAside)
{
    const std::string notGzip = IndependentBase64Encode("plain bytes, no gzip member");
    const std::string goodMember = IndependentGzip("{\"A\": 1}");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "HIGH_SCORE=5"},
        {"cut short", "{\"HIGH_SCORE\": 5"},
        {"a JSON array", "[1, 2]"},
        {"a JSON string", "\"text\""},
        {"compressed is no boolean", "{\"compressed\": \"yes\", \"data\": \"\"}"},
        {"compressed without data", "{\"compressed\": true}"},
        {"data is no string", "{\"compressed\": true, \"data\": 5}"},
        {"data is not Base64", "{\"compressed\": true, \"data\": \"H4sI*not base64*\"}"},
        {"data is no gzip member", "{\"compressed\": true, \"data\": \"" + notGzip + "\"}"},
        {"gzip member cut short", "{\"compressed\": true, \"data\": \"" +
                                      IndependentBase64Encode(goodMember.substr(0, goodMember.size() - 3)) + "\"}"},
        {"gzip of text that is not JSON", HandMadeRecord("not json")},
        {"gzip of a JSON array", HandMadeRecord("[1, 2]")},
    };
    for (const auto& [name, record] : cases)
    {
        SCOPED_TRACE(name);
        Prefs().DeleteKey("BUCKET_PROGRESS_unreadable");
        LogCapture log;
        auto bucket = Load(record);
        EXPECT_TRUE(bucket->GetData().Empty());
        EXPECT_FALSE(bucket->NeedsSaveToDisk());
        EXPECT_TRUE(log.Contains("BUCKET_PROGRESS", LogLevel::Warning));
        EXPECT_EQ(Prefs().GetString("BUCKET_PROGRESS_unreadable"), record);
        // The bad record stays until the bucket is written.
        EXPECT_EQ(Prefs().GetString("BUCKET_PROGRESS"), record);
    }
}

TEST_F(BucketRecordTest, SavingAfterAnUnreadableRecordReplacesItAndKeepsTheOnlyCopy)
{
    Prefs().SetString("BUCKET_PROGRESS", "[\"garbage\"]");
    Prefs().SetString("BUCKET_XP", "{\"level\": 4}");
    Prefs().Save();
    Start();
    EXPECT_EQ(SaveDataManager::GetInt("level"), 4) << "the other buckets load normally";
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE", -1), -1);
    SaveDataManager::SetInt("HIGH_SCORE", 1);
    SaveDataManager::Instance()->Save();
    EXPECT_EQ(DecodeRecord(RecordOnDisk("BUCKET_PROGRESS")), (JsonTable{{"HIGH_SCORE", 1}}));
    EXPECT_EQ(RecordOnDisk("BUCKET_PROGRESS_unreadable"), "[\"garbage\"]");

    // A later unreadable record does not replace the copy that is kept already: it is kept
    // beside it, and the same record found again is not kept twice.
    Prefs().SetString("BUCKET_PROGRESS", "second garbage");
    Prefs().Save();
    Restart();
    EXPECT_EQ(SaveDataManager::GetInt("HIGH_SCORE", -1), -1);
    EXPECT_EQ(Prefs().GetString("BUCKET_PROGRESS_unreadable"), "[\"garbage\"]");
    EXPECT_EQ(Prefs().GetString("BUCKET_PROGRESS_unreadable_2"), "second garbage");
    Restart();
    EXPECT_FALSE(Prefs().HasKey("BUCKET_PROGRESS_unreadable_3"));
}

TEST_F(BucketRecordTest, ARecordStoredAsAnotherKindIsKeptAsideBeforeItIsReplaced)
{
    // Rows changed by hand behind the game's back: a kind that does not match the value, an
    // unknown kind, a number where the text was.
    const std::pair<const char*, const char*> cases[] = {
        {"kind int over text", "UPDATE preferences SET kind = 'int' WHERE key = 'BUCKET_PROGRESS'"},
        {"unknown kind", "UPDATE preferences SET kind = 'blob' WHERE key = 'BUCKET_PROGRESS'"},
        {"kind float over text", "UPDATE preferences SET kind = 'float' WHERE key = 'BUCKET_PROGRESS'"},
        {"an int record", "UPDATE preferences SET kind = 'int', value = 42 WHERE key = 'BUCKET_PROGRESS'"},
    };
    for (const auto& [name, sql] : cases)
    {
        SCOPED_TRACE(name);
        Platform::Engine::Get().Reset();
        Prefs().DeleteAll();
        Prefs().Save();
        Start();
        SaveDataManager::SetInt("CURRENT_LEVEL", 7);
        SaveDataManager::Instance()->Save();
        const std::string before = RecordOnDisk("BUCKET_PROGRESS");
        Platform::Preferences::CloseShared();
        RunSql(PrefsFile(), sql);
        Platform::Preferences::OpenShared(m_dir.Path());
        LogCapture log;
        Restart();
        EXPECT_EQ(SaveDataManager::GetInt("CURRENT_LEVEL", -1), -1);
        EXPECT_TRUE(log.Contains("BUCKET_PROGRESS", LogLevel::Warning));
        SaveDataManager::SetInt("CURRENT_LEVEL", 1);
        SaveDataManager::Instance()->Save();
        const std::string kept = RecordOnDisk("BUCKET_PROGRESS_unreadable");
        EXPECT_EQ(kept, std::string(name) == std::string("an int record") ? "42" : before);
        if (kept == before)
        {
            EXPECT_EQ(DecodeRecord(kept), (JsonTable{{"CURRENT_LEVEL", 7}}));
        }
    }
}

TEST_F(BucketRecordTest, ChangeMarksFollowSetsDeletesAndWrites)
{
    BucketProgress bucket;
    EXPECT_FALSE(bucket.DeleteKey("missing"));
    EXPECT_FALSE(bucket.NeedsSaveToDisk());
    bucket.SetValue("A", 1);
    EXPECT_TRUE(bucket.NeedsSaveToDisk());
    EXPECT_TRUE(bucket.NeedsSaveToCloud());
    bucket.SaveToDisk();
    EXPECT_FALSE(bucket.NeedsSaveToDisk());
    EXPECT_TRUE(bucket.NeedsSaveToCloud()) << "only the cloud copy clears the cloud mark";
    EXPECT_TRUE(bucket.ShouldSaveToCloud());
    EXPECT_FALSE(bucket.DeleteKey("missing"));
    EXPECT_FALSE(bucket.NeedsSaveToDisk());
    EXPECT_FALSE(bucket.NeedsSaveToCloud());
    EXPECT_TRUE(bucket.DeleteKey("A"));
    EXPECT_TRUE(bucket.NeedsSaveToDisk());

    bool hasKey = false;
    EXPECT_EQ(bucket.GetValue("A", JsonValue(5), hasKey), JsonValue(5));
    EXPECT_FALSE(hasKey);
    bucket.SetValue("N", JsonValue());
    EXPECT_TRUE(bucket.GetValue("N", JsonValue(5), hasKey).IsNull());
    EXPECT_TRUE(hasKey);
}

TEST_F(BucketRecordTest, DeleteAllRemovesTheStoredRecordAndMarksTheBucket)
{
    BucketProgress bucket;
    bucket.SetValue("A", 1);
    bucket.SaveToDisk();
    bucket.DeleteAll();
    EXPECT_FALSE(Prefs().HasKey("BUCKET_PROGRESS"));
    EXPECT_TRUE(bucket.GetData().Empty());
    EXPECT_TRUE(bucket.NeedsSaveToDisk());
}

TEST_F(BucketRecordTest, CompressionHelpersRoundTripAndRefuseBadInput)
{
    const std::string text = "{\"A\": \"\xC3\xA9\"}";
    const std::string compressed = Compression::CompressStringGZip(text);
    EXPECT_EQ(compressed.rfind("H4sI", 0), 0u);
    EXPECT_EQ(IndependentGunzip(*IndependentBase64Decode(compressed)), text);
    EXPECT_EQ(Compression::DecompressStringGZip(compressed), text);
    EXPECT_EQ(Compression::DecompressStringGZip(IndependentBase64Encode(IndependentGzip(""))), "");
    for (const std::string& bad : std::vector<std::string>{"", "H4sI", "not base64!", IndependentBase64Encode("abc")})
    {
        EXPECT_FALSE(Compression::DecompressStringGZip(bad).has_value()) << bad;
    }
    // A content beyond the limit is refused rather than unpacked.
    const std::string huge(Compression::MAX_TEXT_SIZE + 1, ' ');
    EXPECT_FALSE(Compression::DecompressStringGZip(IndependentBase64Encode(IndependentGzip(huge))).has_value());
}

} // namespace
