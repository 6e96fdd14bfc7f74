#pragma once

#include "core/JsonValue.h"
#include "core/MonoSingleton.h"
#include "core/savedata/BucketBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Core::Utils
{

// The bucketed key/value save store: small persistent values (levels, scores, counters, flags,
// consent answers, quest progress, statistics) by string key.
//
// Every key is registered to exactly one bucket; keys no bucket registered go to
// "BUCKET_DEFAULT". Each bucket is one preferences string under its name (see BucketBase).
// The store loads every bucket once when it is created, migrates the older single table
// "saveDataDisk", and writes the changed buckets on Save, when the application is paused and
// when it quits. Setters only change memory; nothing reaches the disk before Save.
//
// The typed operations are static and act on the one instance (created on first use). In the
// forms with a sub-key the bucket is chosen by `key` alone and the value is stored under
// key + subKey. A getter whose key is missing from its bucket reads a raw preference of the
// same (composed) name, as older versions of the app wrote some values there (not for longs).
//
// Main thread only.
class SaveDataManager : public MonoSingleton<SaveDataManager>
{
public:
    static constexpr const char* BUCKET_DEFAULT = "BUCKET_DEFAULT";
    // Preferences key of the legacy single save table.
    static constexpr const char* DISK_URI = "saveDataDisk";

    // Stored as a 32-bit int.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static int GetInt(const std::string& key, const std::string& subKey, int defaultValue);
    static void SetInt(const std::string& key, int value);
    static void SetInt(const std::string& key, const std::string& subKey, int value);

    // Stored as the int 1 or 0.
    static bool GetBool(const std::string& key, bool defaultValue = false);
    static bool GetBool(const std::string& key, const std::string& subKey, bool defaultValue);
    static void SetBool(const std::string& key, bool value);
    static void SetBool(const std::string& key, const std::string& subKey, bool value);
    // A text literal would silently convert to bool: write the sub-key form in full.
    static bool GetBool(const std::string& key, const char* subKey) = delete;
    static void SetBool(const std::string& key, const char* value) = delete;

    // Stored as decimal text. A stored text that does not parse gives 0; a missing key, or a
    // value that is no text, gives the default. No raw preference fallback.
    static int64_t GetLong(const std::string& key, int64_t defaultValue = 0);
    static int64_t GetLong(const std::string& key, const std::string& subKey, int64_t defaultValue);
    static void SetLong(const std::string& key, int64_t value);
    static void SetLong(const std::string& key, const std::string& subKey, int64_t value);

    // Stored as a 32-bit float; any stored number reads back. Not-a-number and infinities are
    // refused (the old value stays, the refusal is logged).
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static float GetFloat(const std::string& key, const std::string& subKey, float defaultValue);
    static void SetFloat(const std::string& key, float value);
    static void SetFloat(const std::string& key, const std::string& subKey, float value);

    // A stored null reads as the empty text.
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static std::string GetString(const std::string& key, const std::string& subKey,
                                 const std::string& defaultValue);
    static void SetString(const std::string& key, const std::string& value);
    static void SetString(const std::string& key, const std::string& subKey, const std::string& value);

    // Removes key from its bucket, and the raw preference of that name if there is one.
    static void DeleteKey(const std::string& key);
    // Removes key + subKey from the bucket chosen by key.
    static void DeleteKey(const std::string& key, const std::string& subKey);
    // Every bucket clears its table and its stored record.
    static void DeleteAll();
    // While set, Save does nothing.
    static void DontSave(bool dontSave);

    // Writes every bucket changed since its last write, then saves the preferences store.
    void Save(bool allowServerSave = true);

    // The bucket registered for exactly this key, otherwise the default bucket.
    BucketBase* GetBucketForKey(const std::string& key) const;
    // Registers a bucket. A second bucket of a name is ignored, or with allowReplaceBucket
    // replaces the first and goes to the end of the list.
    void AddBucket(std::shared_ptr<BucketBase> bucket, bool allowReplaceBucket);
    // The bucket of that name, or null.
    BucketBase* GetBucket(const std::string& bucketKey) const;
    // Every bucket in creation order.
    const std::vector<std::shared_ptr<BucketBase>>& GetBuckets() const { return m_buckets; }

    // Cloud copy merges (the backend's subclass calls them).
    void HandleBucketServerData(const JsonTable& data, const std::string& bucketKey);
    void HandleLegacyServerData(const JsonTable& data);

    void OnAppPause(bool paused) override;
    void OnAppQuit() override;

    // Start-up steps of the legacy migration, reported to a test hook: "legacy buckets written",
    // "legacy key deleted", "legacy saved".
    using StepHook = std::function<void(std::string_view step)>;
    static void SetMigrationStepHookForTesting(StepHook hook);

protected:
    void Init() override;
    virtual bool WantsServerTransfer() const { return false; }
    // Adds the default bucket, then the framework's buckets. Subclasses add theirs around it.
    virtual void CreateBuckets();
    virtual void ProcessUpgradeData() {}
    virtual void TransferAnyDataBetweenBuckets();
    virtual void LoadFromServer(std::function<void()> finished) { (void)finished; }
    virtual void SaveToServer() {}

    JsonTable m_legacyData;
    KeyBucketMap m_keyBucketDict;
    std::unordered_map<std::string, std::shared_ptr<BucketBase>> m_storageKeyBucketDict;
    std::shared_ptr<BucketBase> m_bucketDefault;
    bool m_dontSave = false;
    std::vector<std::shared_ptr<BucketBase>> m_buckets;

private:
    enum class LegacyState
    {
        None,        // no "saveDataDisk" preference
        Table,       // a table, now in m_legacyData
        Unusable,    // empty, or JSON that is no table: deleted
        Unparsable,  // text that is no JSON: left in place
    };

    void RegisterKeys();
    void LoadFromDisk();
    LegacyState ReadLegacyData();
    void FixUpLegacyData(LegacyState legacy);
    void MoveStuffFromDefaultBucket();
    void WriteChangedBuckets();
    bool FlushPreferences();
    void FlushServerQueue();
    // A preference that holds a bucket's stored record or a kept copy of an unreadable one.
    bool IsRecordPreference(const std::string& key) const;

    // The instance, or null (while quitting, when none exists).
    static SaveDataManager* Store();
    static void SetValue(const std::string& key, const std::string& storedKey, JsonValue value);
    static JsonValue FindValue(const std::string& key, const std::string& storedKey, bool& found);
    static int ReadInt(const std::string& key, const std::string& storedKey, int defaultValue);
    static float ReadFloat(const std::string& key, const std::string& storedKey, float defaultValue);
    static int64_t ReadLong(const std::string& key, const std::string& storedKey, int64_t defaultValue);
    static std::string ReadString(const std::string& key, const std::string& storedKey,
                                  const std::string& defaultValue);
    static void WriteFloat(const std::string& key, const std::string& storedKey, float value);
    static void RemoveKey(const std::string& key, const std::string& storedKey);
};

} // namespace Core::Utils
