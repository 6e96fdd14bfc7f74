#pragma once

#include "core/JsonValue.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Core::Utils
{

class BucketBase;

// Registered key -> the bucket that owns it.
using KeyBucketMap = std::unordered_map<std::string, BucketBase*>;

// A key registered by two buckets: a configuration error of the bucket tables.
class DuplicateKeyError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// One group of save-data keys, loaded and written as a unit.
//
// The values live in memory in m_data. The bucket is persisted as one preferences string under
// its name (GetBucketKey), the stored bucket record:
//   {"version": app version text, "compressed": true, "data": Base64 of gzip of the JSON of m_data}
// A record without "compressed", or with "compressed" false, is read as the plain table itself.
//
// Two changed marks: the disk mark (cleared by SaveToDisk) and the cloud mark (cleared by
// ShouldSaveToCloud). Every change raises both. Main thread only.
class BucketBase
{
public:
    static constexpr const char* KEY_VERSION = "version";
    static constexpr const char* KEY_COMPRESSED = "compressed";
    static constexpr const char* KEY_DATA = "data";
    // An unreadable stored record is copied to <bucket name> + this before it can be replaced.
    static constexpr const char* UNREADABLE_SUFFIX = "_unreadable";

    BucketBase() = default;
    virtual ~BucketBase() = default;
    BucketBase(const BucketBase&) = delete;
    BucketBase& operator=(const BucketBase&) = delete;

    // Registers the bucket's keys (this base registers none). Throws DuplicateKeyError when a
    // key is already registered.
    virtual void AddKeys(KeyBucketMap& keyBucketDict);
    virtual void RemoveAnyOldKeys() {}
    virtual void TransferAnyKeysToAnotherBucket() {}
    virtual bool GetAllowsCloudSave() const { return true; }
    // The bucket's name, also its preferences key.
    virtual std::string GetBucketKey() const = 0;
    // Runs after every load from disk, also when the table stayed empty.
    virtual void ProcessDataFromDisk() {}
    virtual void HandleLegacyServerData(const JsonTable& data) { (void)data; }
    // Runs after a cloud merge with the decoded server table.
    virtual void HandleBucketServerData(const JsonTable& data) { (void)data; }
    // A shortened key for choosing the bucket of a legacy key; empty: no answer.
    virtual std::string CutLegacyKey(const std::string& fullKey) const
    {
        (void)fullKey;
        return {};
    }
    // Takes the server's int under param + append when both tables hold one and it is greater.
    virtual void CompareKeysGreater(const JsonTable& serverData, const std::string& param,
                                    const std::string& append);

    // Adds or replaces; raises both marks.
    void SetValue(const std::string& key, JsonValue value);
    // The stored value (which may be null) with hasKey set to true, or defaultValue with hasKey
    // left as the caller set it.
    JsonValue GetValue(const std::string& key, const JsonValue& defaultValue, bool& hasKey) const;
    bool HasKey(const std::string& key) const { return m_data.AsTable().Contains(key); }
    // Removes the key and raises both marks; a missing key changes nothing. Answers whether
    // the key was there.
    bool DeleteKey(const std::string& key);
    // Empties the table, deletes the stored record, raises both marks.
    void DeleteAll();

    // Writes the stored record when the disk mark is up (the mark is cleared once a record is
    // in the preferences store; it stays up, with an error in the log, when none can be built).
    // Nothing reaches the disk until the preferences store saves.
    void SaveToDisk();
    // Reads the stored record into the table (empty when missing or unreadable), then
    // ProcessDataFromDisk(). The marks are not touched.
    void LoadFromDisk();

    // True, once per change, for a bucket that allows cloud saving.
    bool ShouldSaveToCloud();
    void SetRecievedServerDataFlag(bool received) { m_recievedRecentServerData = received; }
    bool GetRecievedServerDataFlag() const { return m_recievedRecentServerData; }
    // Cloud merge of a stored record in table form: keys missing locally are taken (except
    // those in m_keysToIgnoreOnServerLoad); local values always win.
    void HandleServerData(const JsonTable& data);

    // The record table {"version", "compressed": true, "data"}; nothing when the table has no
    // JSON form.
    std::optional<JsonTable> GetCompressedData() const;
    const JsonTable& GetData() const { return m_data.AsTable(); }

    bool NeedsSaveToDisk() const { return m_needsSaveToDisk; }
    bool NeedsSaveToCloud() const { return m_needsSaveToCloud; }

    // The bucket table held by a stored record in table form (compressed or plain); nothing
    // when it cannot be read.
    static std::optional<JsonTable> BuildDecompressedData(const JsonTable& record);
    // The same from the record's text.
    static std::optional<JsonTable> DecodeRecordText(std::string_view text);
    // The record table of a bucket table; nothing when the table has no JSON form.
    static std::optional<JsonTable> BuildCompressedData(const JsonTable& table);

protected:
    // Registers key for this bucket; throws DuplicateKeyError when it is already registered.
    void AddKey(KeyBucketMap& keyBucketDict, const std::string& key);
    void MarkChanged();

    // Always a table; held as a value so that writing it needs no copy.
    JsonValue m_data{JsonTable{}};
    std::set<std::string> m_keysToIgnoreOnServerLoad;
    bool m_needsSaveToDisk = false;
    bool m_needsSaveToCloud = false;
    bool m_recievedRecentServerData = false;

private:
    // Keeps a copy of an unreadable record under <name>_unreadable unless one is kept already.
    void KeepUnreadableRecord(const std::string& text) const;
};

} // namespace Core::Utils
