/*
 * Keeps one bucket of save data as a JSON table and moves it between memory, the preferences store
 * and the cloud. A stored record wraps the table's JSON text, gzip-compressed, with a version and
 * a flag; a plain table is read as well. Changes set two separate flags, one cleared by SaveToDisk
 * after a write, the other by ShouldSaveToCloud when it answers true. Loading replaces the table
 * in memory, while server data is merged into it.
 */
#include "core/savedata/BucketBase.h"

#include "core/JSON.h"
#include "core/savedata/Compression.h"
#include "core/Application.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <exception>
#include <limits>

namespace Core::Utils
{

namespace
{

std::string AppVersion()
{
    return Application::GetApplicationVersion();
}

// The bucket table held by a record value; null when it cannot be read.
JsonValue DecodeRecordValue(const JsonValue& record)
{
    const JsonTable* table = record.TryTable();
    if (table == nullptr)
    {
        return {};
    }
    const JsonValue* compressed = table->Find(BucketBase::KEY_COMPRESSED);
    // Without the flag the record is itself the bucket's table, as SaveToDisk writes it when
    // compression fails.
    if (compressed == nullptr)
    {
        return record;
    }
    // A flag of another type makes the record unreadable; it is not taken for a plain table.
    if (!compressed->IsBool())
    {
        return {};
    }
    if (!compressed->AsBool())
    {
        // A plain table that happens to hold the key "compressed".
        return record;
    }
    const JsonValue* data = table->Find(BucketBase::KEY_DATA);
    if (data == nullptr || !data->IsString())
    {
        return {};
    }
    std::optional<std::string> text = Compression::DecompressStringGZip(data->AsString());
    if (!text)
    {
        return {};
    }
    bool success = false;
    JsonValue decoded = JSON::JsonDecode(*text, success);
    // Valid JSON is not enough: a list or a number inside the record counts as unreadable too.
    if (!success || !decoded.IsTable())
    {
        return {};
    }
    return decoded;
}

// Returns null both for text that is no JSON and for a record that cannot be unpacked, so callers
// only test for a table.
JsonValue DecodeRecordTextValue(std::string_view text)
{
    bool success = false;
    JsonValue record = JSON::JsonDecode(text, success);
    if (!success)
    {
        return {};
    }
    return DecodeRecordValue(record);
}

// The record table of a table's JSON text.
JsonTable RecordFor(const std::string& tableJson)
{
    JsonTable record;
    record.Set(BucketBase::KEY_VERSION, AppVersion());
    record.Set(BucketBase::KEY_COMPRESSED, true);
    // An exception from the compression goes on to the caller; SaveToDisk catches it and falls
    // back to the plain table.
    record.Set(BucketBase::KEY_DATA, Compression::CompressStringGZip(tableJson));
    return record;
}

} // namespace

// The base registers no keys.
void BucketBase::AddKeys(KeyBucketMap& keyBucketDict)
{
    (void)keyBucketDict;
}

void BucketBase::AddKey(KeyBucketMap& keyBucketDict, const std::string& key)
{
    // emplace leaves an existing entry alone, so the first owner stays registered when this
    // throws. A bucket that adds the same key twice gets the error as well.
    auto [it, inserted] = keyBucketDict.emplace(key, this);
    if (!inserted)
    {
        std::string owner = it->second != nullptr ? it->second->GetBucketKey() : "?";
        throw DuplicateKeyError("save-data key '" + key + "' of bucket " + GetBucketKey() +
                                " is already registered by bucket " + owner);
    }
}

void BucketBase::MarkChanged()
{
    // Disk and cloud are saved at different times, so each has its own flag and clearing one
    // leaves the other set.
    m_needsSaveToDisk = true;
    m_needsSaveToCloud = true;
}

// Takes over the server's number when it is higher: with 7 on the server and 5 here, 7 is stored
// and the bucket marked changed; with 5 and 7 nothing happens. A key missing on either side is
// left alone.
void BucketBase::CompareKeysGreater(const JsonTable& serverData, const std::string& param,
                                    const std::string& append)
{
    const std::string key = param + append;
    const JsonValue* server = serverData.Find(key);
    const JsonValue* local = m_data.AsTable().Find(key);
    if (server == nullptr || local == nullptr)
    {
        return;
    }
    // Fallback for both reads. A value such as 3000000000 does not fit an int, so its two reads
    // differ and the pair is not compared.
    constexpr int32_t NONE = std::numeric_limits<int32_t>::min();
    // Only ints (or 64-bit integers within the int range) are compared.
    bool serverIsInt = server->IsInteger() && server->AsInt(NONE) == server->AsLong(NONE);
    bool localIsInt = local->IsInteger() && local->AsInt(NONE) == local->AsLong(NONE);
    if (serverIsInt && localIsInt && server->AsInt() > local->AsInt())
    {
        SetValue(key, server->AsInt());
    }
}

// Marks the bucket changed even when the new value equals the old one.
void BucketBase::SetValue(const std::string& key, JsonValue value)
{
    m_data.MutableTable().Set(key, std::move(value));
    MarkChanged();
}

// hasKey is only ever set to true, so the caller has to start it as false to tell a default from a
// stored value.
JsonValue BucketBase::GetValue(const std::string& key, const JsonValue& defaultValue, bool& hasKey) const
{
    const JsonValue* value = m_data.AsTable().Find(key);
    if (value == nullptr)
    {
        return defaultValue;
    }
    hasKey = true;
    return *value;
}

bool BucketBase::DeleteKey(const std::string& key)
{
    // An absent key leaves both flags as they were, so no needless save follows.
    if (!m_data.AsTable().Contains(key))
    {
        return false;
    }
    m_data.MutableTable().Erase(key);
    MarkChanged();
    return true;
}

// The stored record goes at once if the store is open. The bucket is still marked, so the next
// save writes an empty table and the cloud copy is due as well.
void BucketBase::DeleteAll()
{
    m_data = JsonValue(JsonTable{});
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences::Shared().DeleteKey(GetBucketKey());
    }
    MarkChanged();
}

void BucketBase::SaveToDisk()
{
    if (!m_needsSaveToDisk)
    {
        return;
    }
    const std::string name = GetBucketKey();
    if (!Platform::Preferences::IsSharedOpen())
    {
        Platform::Log::Error("SaveData: cannot write bucket " + name +
                             ": the preferences store is not open; it stays marked for saving");
        return;
    }
    // Encoding comes before any write, so a failure here leaves the stored record untouched.
    std::optional<std::string> tableJson = JSON::JsonEncode(m_data);
    if (!tableJson)
    {
        Platform::Log::Error("SaveData: cannot write bucket " + name +
                             ": a value in it has no JSON form; the stored record is kept and the "
                             "bucket stays marked for saving");
        return;
    }
    std::optional<std::string> recordText;
    try
    {
        recordText = JSON::JsonEncode(JsonValue(RecordFor(*tableJson)));
    }
    catch (const std::exception& error)
    {
        Platform::Log::Warning("SaveData: cannot compress bucket " + name + " (" + error.what() + ")");
    }
    if (!recordText)
    {
        // The plain table is a record the reader accepts too.
        Platform::Log::Warning("SaveData: bucket " + name + " is stored as a plain table");
        recordText = std::move(tableJson);
    }
    Platform::Preferences::Shared().SetString(name, *recordText);
    // Cleared only after the write; each early return above leaves the flag set, so a later call
    // tries again.
    m_needsSaveToDisk = false;
}

// Discards what is in memory first, unsaved changes included. ProcessDataFromDisk runs in every
// case, also with a closed store or no record, so it has to cope with an empty table.
void BucketBase::LoadFromDisk()
{
    m_data = JsonValue(JsonTable{});
    if (Platform::Preferences::IsSharedOpen())
    {
        const std::string name = GetBucketKey();
        Platform::Preferences& preferences = Platform::Preferences::Shared();
        const std::string text = preferences.GetString(name);
        const std::optional<std::string> stored = preferences.GetStoredText(name);
        // Empty text alone may just mean that nothing is stored; only a non-empty raw value beside
        // it shows a record that would be lost.
        if (text.empty() && stored && !stored->empty())
        {
            // A row of another kind, or one the preferences cannot read: the next write of the
            // bucket replaces it, so a copy is kept first.
            Platform::Log::Warning("SaveData: the stored record of bucket " + name +
                                   " is not stored as text; the bucket starts empty");
            KeepUnreadableRecord(*stored);
        }
        else if (!text.empty())
        {
            JsonValue table = DecodeRecordTextValue(text);
            if (table.IsTable())
            {
                m_data = std::move(table);
            }
            else
            {
                Platform::Log::Warning("SaveData: the stored record of bucket " + name +
                                       " cannot be read (" + std::to_string(text.size()) +
                                       " characters); the bucket starts empty");
                KeepUnreadableRecord(text);
            }
        }
    }
    ProcessDataFromDisk();
}

// Needs the open store, which LoadFromDisk has checked before it calls this.
void BucketBase::KeepUnreadableRecord(const std::string& text) const
{
    Platform::Preferences& preferences = Platform::Preferences::Shared();
    // The first copy under <bucket>_unreadable, later different ones under _unreadable_2, _3...
    // A record kept already is not kept twice.
    const std::string firstKey = GetBucketKey() + UNREADABLE_SUFFIX;
    std::string copyKey = firstKey;
    // Starts at 2 because the first pass tests the key without a number. If that holds different
    // text, "_2" is tried next, and so on until a key is free or holds the same text.
    for (int number = 2; preferences.GetStoredText(copyKey).has_value(); ++number)
    {
        if (preferences.GetStoredText(copyKey) == text)
        {
            return;
        }
        copyKey = firstKey + "_" + std::to_string(number);
    }
    preferences.SetString(copyKey, text);
    Platform::Log::Warning("SaveData: the unreadable record of bucket " + GetBucketKey() +
                           " is kept under " + copyKey);
}

// More than a question: a true answer clears the flag, so the caller must then send the data.
// Asking again gives false until the next change. While cloud saving is not allowed the flag stays
// set.
bool BucketBase::ShouldSaveToCloud()
{
    if (GetAllowsCloudSave() && m_needsSaveToCloud)
    {
        m_needsSaveToCloud = false;
        return true;
    }
    return false;
}

void BucketBase::HandleServerData(const JsonTable& data)
{
    // Accepts the compressed record and a plain table alike.
    JsonValue server = DecodeRecordValue(JsonValue(data));
    if (!server.IsTable())
    {
        Platform::Log::Warning("SaveData: the cloud copy of bucket " + GetBucketKey() +
                               " cannot be read; nothing is taken from it");
        return;
    }
    for (const auto& [key, value] : server.AsTable())
    {
        // Local values win and the server only fills gaps: {a: 1} here and {a: 5, b: 2} there give
        // {a: 1, b: 2}. Each key taken over marks the bucket changed.
        if (!m_data.AsTable().Contains(key) && m_keysToIgnoreOnServerLoad.count(key) == 0)
        {
            SetValue(key, value);
        }
    }
    // Runs after the merge with the whole server table, including keys that were ignored or
    // already present, so a bucket can apply rules of its own.
    HandleBucketServerData(server.AsTable());
}

// Leaves the save flags alone; ShouldSaveToCloud handles the cloud one.
std::optional<JsonTable> BucketBase::GetCompressedData() const
{
    return BuildCompressedData(m_data.AsTable());
}

std::optional<JsonTable> BucketBase::BuildDecompressedData(const JsonTable& record)
{
    JsonValue table = DecodeRecordValue(JsonValue(record));
    if (!table.IsTable())
    {
        return std::nullopt;
    }
    return table.AsTable();
}

std::optional<JsonTable> BucketBase::DecodeRecordText(std::string_view text)
{
    JsonValue table = DecodeRecordTextValue(text);
    if (!table.IsTable())
    {
        return std::nullopt;
    }
    return table.AsTable();
}

// No result when a value in the table has no JSON form.
std::optional<JsonTable> BucketBase::BuildCompressedData(const JsonTable& table)
{
    std::optional<std::string> tableJson = JSON::JsonEncode(JsonValue(table));
    if (!tableJson)
    {
        return std::nullopt;
    }
    return RecordFor(*tableJson);
}

} // namespace Core::Utils
