/*
 * Keeps save values in memory in buckets and moves them between those tables, the preferences
 * store and, in subclasses that ask for it, a server. Start-up has a fixed order: create buckets,
 * register keys, load records, fold in the legacy table, then move misplaced keys. After that the
 * static getters and setters choose a bucket by key through m_keyBucketDict, with m_bucketDefault
 * as the fallback, and work on the stored key. Writing has two stages: changed buckets put their
 * records into the preferences store, then a flush saves that store. m_dontSave blocks Save and
 * the writing half of the migration.
 */
#include "core/savedata/SaveDataManager.h"

#include "backend/PlayerHandler.h"
#include "backend/Server.h"
#include "core/JSON.h"
#include "core/UseStatsManager.h"
#include "core/savedata/Buckets.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace Core::Utils
{

namespace
{

// The hook sits in a function-local static, built on the first call, so the test setter and
// ReportStep share one object whatever the order of static initialization.
SaveDataManager::StepHook& MigrationStepHook()
{
    static SaveDataManager::StepHook hook;
    return hook;
}

void ReportStep(std::string_view step)
{
    // Calling an empty std::function throws std::bad_function_call, so a step without a hook is
    // passed over.
    if (MigrationStepHook())
    {
        MigrationStepHook()(step);
    }
}

// Gives null while the shared store is not open, so a caller tests the pointer unless it already
// knows that the store is open.
Platform::Preferences* OpenPreferences()
{
    return Platform::Preferences::IsSharedOpen() ? &Platform::Preferences::Shared() : nullptr;
}

// A signed 64-bit decimal with optional surrounding white space and sign; 0 when the text is
// not one (or is out of range).
int64_t ParseLong(const std::string& text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
    {
        ++begin;
    }
    while (end > begin && isSpace(text[end - 1]))
    {
        --end;
    }
    // std::from_chars accepts a leading minus but no plus, so the plus is stepped over by hand: "
    // +42" gives 42. "+-5" has to be refused here, because the remaining "-5" would parse.
    if (begin < end && text[begin] == '+')
    {
        ++begin;
        if (begin < end && text[begin] == '-')
        {
            return 0;
        }
    }
    int64_t value = 0;
    auto [last, error] = std::from_chars(text.data() + begin, text.data() + end, value);
    // The whole trimmed text must be consumed: "12x" stops at the x and gives 0.
    // 9223372036854775808, one above the largest int64_t, gives 0 through the out-of-range error.
    if (error != std::errc() || last != text.data() + end || begin == end)
    {
        return 0;
    }
    return value;
}

// Also accepts a long-typed number that fits: 2147483647 passes, 2147483648 does not. ReadInt
// relies on this test before it narrows the value with AsInt.
bool IsInt32(const JsonValue& value)
{
    if (value.IsInt())
    {
        return true;
    }
    if (!value.IsLong())
    {
        return false;
    }
    int64_t number = value.AsLong();
    return number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max();
}

} // namespace

// ---- Start -------------------------------------------------------------------------------

void SaveDataManager::Init()
{
    // m_keyBucketDict holds plain pointers to buckets owned by the other members, so they are all
    // emptied together; a leftover entry would point to a destroyed bucket.
    m_buckets.clear();
    m_keyBucketDict.clear();
    m_storageKeyBucketDict.clear();
    m_bucketDefault.reset();

    CreateBuckets();
    // CreateBuckets is virtual, and an override may leave the default bucket unset.
    // GetBucketForKey returns it for unregistered keys and callers use the result without a null
    // test, so it must exist from here on.
    if (!m_bucketDefault)
    {
        Platform::Log::Error("SaveData: no default bucket was created; adding one");
        m_bucketDefault = std::make_shared<BucketDefault>();
        AddBucket(m_bucketDefault, false);
    }
    RegisterKeys();
    if (!Platform::Preferences::IsSharedOpen())
    {
        Platform::Log::Error("SaveData: the preferences store is not open; save data starts empty "
                             "and cannot be written");
    }
    // Needs the registered keys: both the legacy migration and the move out of the default bucket
    // look buckets up by key.
    LoadFromDisk();
    if (WantsServerTransfer() && Grovik::PlayerHandler::HasAuthPlayer())
    {
        LoadFromServer(nullptr);
    }
}

// The order here becomes the order of m_buckets, which decides the sequence of key registration
// and loading, and which bucket is asked first about a legacy key.
void SaveDataManager::CreateBuckets()
{
    m_bucketDefault = std::make_shared<BucketDefault>();
    AddBucket(m_bucketDefault, false);
    AddBucket(std::make_shared<BucketAds>(), false);
    AddBucket(std::make_shared<BucketGDPR>(), false);
    AddBucket(std::make_shared<BucketBank>(), false);
    AddBucket(std::make_shared<BucketThemeManager>(), false);
    AddBucket(std::make_shared<BucketXP>(), false);
    AddBucket(std::make_shared<BucketProducts>(), false);
    AddBucket(std::make_shared<BucketHaptic>(), false);
    AddBucket(std::make_shared<BucketUseStats>(), false);
    AddBucket(std::make_shared<BucketMission>(), false);
    AddBucket(std::make_shared<BucketQuests>(), false);
    AddBucket(std::make_shared<BucketDevice>(), false);
    AddBucket(std::make_shared<BucketOnboardingLevelSkip>(), false);
    AddBucket(std::make_shared<BucketPalette>(), false);
}

void SaveDataManager::AddBucket(std::shared_ptr<BucketBase> bucket, bool allowReplaceBucket)
{
    if (!bucket)
    {
        return;
    }
    const std::string name = bucket->GetBucketKey();
    auto existing = m_storageKeyBucketDict.find(name);
    if (existing != m_storageKeyBucketDict.end())
    {
        if (!allowReplaceBucket)
        {
            return;
        }
        // Only the list and the name map change. Keys already registered keep the old bucket's
        // plain pointer, so a replacement has to come before RegisterKeys.
        std::erase(m_buckets, existing->second);
        m_buckets.push_back(bucket);
        existing->second = std::move(bucket);
        return;
    }
    // The list takes its copy of the pointer first, because the move into the map leaves `bucket`
    // empty.
    m_buckets.push_back(bucket);
    m_storageKeyBucketDict.emplace(name, std::move(bucket));
}

void SaveDataManager::RegisterKeys()
{
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        // A duplicate key ends registration for the buckets further down the list as well. Keys
        // that did not get into the map resolve to the default bucket.
        try
        {
            bucket->AddKeys(m_keyBucketDict);
        }
        catch (const DuplicateKeyError& error)
        {
            Platform::Log::Error(std::string("SaveData: configuration error, key registration stopped: ") +
                                 error.what());
            return;
        }
    }
}

// Sorts the legacy preference into a state without changing the store; any deletion is left to
// FixUpLegacyData. m_legacyData is filled for Table alone and is empty in the other states. A
// store that is not open counts as None, so later steps do not touch it.
SaveDataManager::LegacyState SaveDataManager::ReadLegacyData()
{
    m_legacyData.Clear();
    Platform::Preferences* preferences = OpenPreferences();
    if (preferences == nullptr || !preferences->HasKey(DISK_URI))
    {
        return LegacyState::None;
    }
    const std::string text = preferences->GetString(DISK_URI);
    if (text.empty())
    {
        return LegacyState::Unusable;
    }
    bool success = false;
    JsonValue legacy = JSON::JsonDecode(text, success);
    if (!success)
    {
        return LegacyState::Unparsable;
    }
    if (!legacy.IsTable())
    {
        return LegacyState::Unusable;
    }
    m_legacyData = legacy.AsTable();
    return LegacyState::Table;
}

// The buckets load their own records before the legacy values are set, so those values go into
// loaded tables. Old keys are removed after the move and the transfer, which may still need them
// as sources.
void SaveDataManager::LoadFromDisk()
{
    LegacyState legacy = ReadLegacyData();
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        bucket->LoadFromDisk();
    }
    FixUpLegacyData(legacy);
    MoveStuffFromDefaultBucket();
    TransferAnyDataBetweenBuckets();
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        bucket->RemoveAnyOldKeys();
    }
    ProcessUpgradeData();
}

// The legacy table goes into the buckets, the buckets that received it are written, the legacy
// preference is deleted, and the preferences store saves: one transaction, so a crash at any
// point leaves either the legacy table or the migrated buckets on disk, never neither.
void SaveDataManager::FixUpLegacyData(LegacyState legacy)
{
    if (legacy == LegacyState::None)
    {
        return;
    }
    // Returning before the delete keeps the text on disk, so the next start finds it again.
    if (legacy == LegacyState::Unparsable)
    {
        Platform::Log::Warning(std::string("SaveData: the legacy save table \"") + DISK_URI +
                               "\" is not JSON; it is left in place and nothing is migrated");
        return;
    }
    // There is no return here: m_legacyData is empty in this state, so the loop below does nothing
    // and control runs on to the delete.
    if (legacy == LegacyState::Unusable)
    {
        Platform::Log::Warning(std::string("SaveData: the legacy save table \"") + DISK_URI +
                               "\" holds no table; it is deleted");
    }
    for (const auto& [key, value] : m_legacyData)
    {
        std::string bucketKey = key;
        for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
        {
            // The default bucket is what GetBucketForKey falls back to, so it need not be asked.
            if (bucket == m_bucketDefault)
            {
                continue;
            }
            // An empty result means that the bucket does not claim the key; the first bucket that
            // does claim it ends the search.
            std::string cut = bucket->CutLegacyKey(key);
            if (!cut.empty())
            {
                bucketKey = std::move(cut);
                break;
            }
        }
        // The cut key only chooses the bucket, and the value keeps its full legacy key. If a
        // bucket cuts "level3" to its registered key "level", the value is stored there under
        // "level3", where GetInt("level", "3", 0) looks for it.
        GetBucketForKey(bucketKey)->SetValue(key, value);
    }
    if (legacy == LegacyState::Table)
    {
        Platform::Log::Info("SaveData: migrated " + std::to_string(m_legacyData.Size()) +
                            " keys of the legacy save table");
    }
    m_legacyData.Clear();
    // The migrated values are in memory but not yet written, so deleting the legacy table now
    // would drop its stored copy.
    if (m_dontSave)
    {
        Platform::Log::Warning(std::string("SaveData: saving is off; the legacy save table \"") +
                               DISK_URI + "\" stays until a start that may save");
        return;
    }
    WriteChangedBuckets();
    ReportStep("legacy buckets written");
    // The pointer needs no test, since a state other than None means that ReadLegacyData found the
    // store open. The delete comes after the bucket writes and before the flush, so one save
    // covers both.
    OpenPreferences()->DeleteKey(DISK_URI);
    ReportStep("legacy key deleted");
    FlushPreferences();
    ReportStep("legacy saved");
}

void SaveDataManager::MoveStuffFromDefaultBucket()
{
    // Keys are collected first and deleted afterwards, so the table is not changed while the loop
    // walks it.
    std::vector<std::string> moved;
    for (const auto& [key, value] : m_bucketDefault->GetData())
    {
        auto registered = m_keyBucketDict.find(key);
        // A key registered to the default bucket itself must be skipped; otherwise it would be set
        // there and then deleted with the moved keys, losing the value.
        if (registered == m_keyBucketDict.end() || registered->second == m_bucketDefault.get())
        {
            continue;
        }
        registered->second->SetValue(key, value);
        moved.push_back(key);
    }
    // Deleted through the bucket, so its stored record is rewritten without them.
    for (const std::string& key : moved)
    {
        m_bucketDefault->DeleteKey(key);
    }
}

void SaveDataManager::TransferAnyDataBetweenBuckets()
{
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        bucket->TransferAnyKeysToAnotherBucket();
    }
}

// ---- Saving ------------------------------------------------------------------------------

void SaveDataManager::Save(bool allowServerSave)
{
    if (m_dontSave)
    {
        return;
    }
    // The buckets write into the preferences store before it is flushed; the other way round, this
    // round's changes would miss the save.
    WriteChangedBuckets();
    FlushPreferences();
    if (WantsServerTransfer() && allowServerSave && Grovik::PlayerHandler::HasAuthPlayer())
    {
        SaveToServer();
    }
}

void SaveDataManager::WriteChangedBuckets()
{
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        if (bucket->NeedsSaveToDisk())
        {
            bucket->SaveToDisk();
        }
    }
}

// Returns false when the store is not open or reports a StorageError; other exceptions pass on to
// the caller.
bool SaveDataManager::FlushPreferences()
{
    Platform::Preferences* preferences = OpenPreferences();
    if (preferences == nullptr)
    {
        Platform::Log::Error("SaveData: cannot save: the preferences store is not open");
        return false;
    }
    try
    {
        preferences->Save();
        return true;
    }
    catch (const Platform::StorageError& error)
    {
        // The changes stay pending in the preferences store for the next save.
        Platform::Log::Error(std::string("SaveData: saving failed: ") + error.what());
        return false;
    }
}

void SaveDataManager::FlushServerQueue()
{
    // Only a backend client that runs; pausing or quitting creates none.
    if (Grovik::Server* server = Platform::Engine::Get().FindComponentOfType<Grovik::Server>())
    {
        server->FlushQueue();
    }
}

void SaveDataManager::OnAppPause(bool paused)
{
    MonoSingleton<SaveDataManager>::OnAppPause(paused);
    if (!paused)
    {
        return;
    }
    // Runs before Save, so anything it puts into the buckets is part of this write.
    UseStatsManager::SaveDataForApplicationPause();
    Save(true);
    // Comes after Save, which may have called SaveToServer, so that requests still queued by it
    // are flushed too.
    FlushServerQueue();
}

void SaveDataManager::OnAppQuit()
{
    Save(true);
    FlushServerQueue();
    MonoSingleton<SaveDataManager>::OnAppQuit();
}

void SaveDataManager::SetMigrationStepHookForTesting(StepHook hook)
{
    MigrationStepHook() = std::move(hook);
}

// ---- Buckets and cloud merges ------------------------------------------------------------

BucketBase* SaveDataManager::GetBucketForKey(const std::string& key) const
{
    // The whole key must match, so sub-key callers pass the base key: with only "level"
    // registered, the composed "level3" would end up in the default bucket.
    auto registered = m_keyBucketDict.find(key);
    if (registered != m_keyBucketDict.end())
    {
        return registered->second;
    }
    return m_bucketDefault.get();
}

BucketBase* SaveDataManager::GetBucket(const std::string& bucketKey) const
{
    auto found = m_storageKeyBucketDict.find(bucketKey);
    return found != m_storageKeyBucketDict.end() ? found->second.get() : nullptr;
}

void SaveDataManager::HandleBucketServerData(const JsonTable& data, const std::string& bucketKey)
{
    // An unknown bucket name merges nothing, but the removal of old keys below still runs over the
    // whole list.
    if (BucketBase* bucket = GetBucket(bucketKey))
    {
        bucket->HandleServerData(data);
    }
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        bucket->RemoveAnyOldKeys();
    }
}

void SaveDataManager::HandleLegacyServerData(const JsonTable& data)
{
    // Every bucket sees the table before the first one removes old keys, so no cleanup comes
    // between two merges.
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        bucket->HandleLegacyServerData(data);
    }
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        bucket->RemoveAnyOldKeys();
    }
    WriteChangedBuckets();
}

// ---- Typed operations --------------------------------------------------------------------

SaveDataManager* SaveDataManager::Store()
{
    SaveDataManager* store = Instance();
    if (store == nullptr)
    {
        Platform::Log::Warning("SaveData: no save-data store while the application quits");
    }
    return store;
}

// `found` separates a stored null from a missing key, which the returned value alone cannot do.
// Without a store it stays false, so the int, float and string readers go on to the raw
// preference.
JsonValue SaveDataManager::FindValue(const std::string& key, const std::string& storedKey, bool& found)
{
    found = false;
    SaveDataManager* store = Store();
    if (store == nullptr)
    {
        return {};
    }
    return store->GetBucketForKey(key)->GetValue(storedKey, JsonValue(), found);
}

void SaveDataManager::SetValue(const std::string& key, const std::string& storedKey, JsonValue value)
{
    if (SaveDataManager* store = Store())
    {
        store->GetBucketForKey(key)->SetValue(storedKey, std::move(value));
    }
}

int SaveDataManager::ReadInt(const std::string& key, const std::string& storedKey, int defaultValue)
{
    bool found = false;
    JsonValue value = FindValue(key, storedKey, found);
    // A value in the bucket settles the result even when its type is wrong: the default is
    // returned and the raw preference is not consulted. The preference counts only when the key is
    // missing.
    if (found)
    {
        return IsInt32(value) ? value.AsInt() : defaultValue;
    }
    Platform::Preferences* preferences = OpenPreferences();
    if (preferences != nullptr && preferences->HasKey(storedKey))
    {
        return preferences->GetInt(storedKey, defaultValue);
    }
    return defaultValue;
}

float SaveDataManager::ReadFloat(const std::string& key, const std::string& storedKey, float defaultValue)
{
    bool found = false;
    JsonValue value = FindValue(key, storedKey, found);
    if (found)
    {
        // Any number type is accepted, so a value written by SetInt reads back as a float.
        return value.IsNumber() ? value.AsFloat() : defaultValue;
    }
    Platform::Preferences* preferences = OpenPreferences();
    if (preferences != nullptr && preferences->HasKey(storedKey))
    {
        return preferences->GetFloat(storedKey, defaultValue);
    }
    return defaultValue;
}

int64_t SaveDataManager::ReadLong(const std::string& key, const std::string& storedKey, int64_t defaultValue)
{
    bool found = false;
    JsonValue value = FindValue(key, storedKey, found);
    // Longs are stored as text, so a value stored as a JSON number gives the default here, while a
    // text such as "abc" gives 0 from ParseLong.
    if (found && value.IsString())
    {
        return ParseLong(value.AsString());
    }
    return defaultValue;
}

std::string SaveDataManager::ReadString(const std::string& key, const std::string& storedKey,
                                        const std::string& defaultValue)
{
    bool found = false;
    JsonValue value = FindValue(key, storedKey, found);
    if (found)
    {
        if (value.IsString())
        {
            return value.AsString();
        }
        // Null reads as empty text, not as the default; a number or another type gives the
        // default.
        return value.IsNull() ? std::string() : defaultValue;
    }
    Platform::Preferences* preferences = OpenPreferences();
    if (preferences != nullptr && preferences->HasKey(storedKey))
    {
        return preferences->GetString(storedKey, defaultValue);
    }
    return defaultValue;
}

void SaveDataManager::WriteFloat(const std::string& key, const std::string& storedKey, float value)
{
    // JSON has no form for not-a-number or infinity, so such a value must not get into a bucket's
    // table.
    if (!std::isfinite(value))
    {
        Platform::Log::Warning("SaveData: refusing to store a non-finite float under \"" + storedKey +
                               "\"; the old value stays");
        return;
    }
    SetValue(key, storedKey, value);
}

void SaveDataManager::RemoveKey(const std::string& key, const std::string& storedKey)
{
    if (SaveDataManager* store = Store())
    {
        store->GetBucketForKey(key)->DeleteKey(storedKey);
    }
}

int SaveDataManager::GetInt(const std::string& key, int defaultValue)
{
    return ReadInt(key, key, defaultValue);
}

int SaveDataManager::GetInt(const std::string& key, const std::string& subKey, int defaultValue)
{
    // The parts are joined without a separator: "level" with "1" is stored as "level1", in the
    // bucket of "level".
    return ReadInt(key, key + subKey, defaultValue);
}

void SaveDataManager::SetInt(const std::string& key, int value)
{
    SetValue(key, key, value);
}

void SaveDataManager::SetInt(const std::string& key, const std::string& subKey, int value)
{
    SetValue(key, key + subKey, value);
}

bool SaveDataManager::GetBool(const std::string& key, bool defaultValue)
{
    // Only an exact 1 is true, so a stored 2 reads as false. The default takes the same path: true
    // becomes 1 and compares equal.
    return ReadInt(key, key, defaultValue ? 1 : 0) == 1;
}

bool SaveDataManager::GetBool(const std::string& key, const std::string& subKey, bool defaultValue)
{
    return ReadInt(key, key + subKey, defaultValue ? 1 : 0) == 1;
}

void SaveDataManager::SetBool(const std::string& key, bool value)
{
    // Stored as an int because GetBool reads through ReadInt, which tests for an integer value.
    SetValue(key, key, value ? 1 : 0);
}

void SaveDataManager::SetBool(const std::string& key, const std::string& subKey, bool value)
{
    SetValue(key, key + subKey, value ? 1 : 0);
}

int64_t SaveDataManager::GetLong(const std::string& key, int64_t defaultValue)
{
    return ReadLong(key, key, defaultValue);
}

int64_t SaveDataManager::GetLong(const std::string& key, const std::string& subKey, int64_t defaultValue)
{
    return ReadLong(key, key + subKey, defaultValue);
}

void SaveDataManager::SetLong(const std::string& key, int64_t value)
{
    // The text form is what ReadLong requires; an integer stored directly would read back as the
    // default.
    SetValue(key, key, std::to_string(value));
}

void SaveDataManager::SetLong(const std::string& key, const std::string& subKey, int64_t value)
{
    SetValue(key, key + subKey, std::to_string(value));
}

float SaveDataManager::GetFloat(const std::string& key, float defaultValue)
{
    return ReadFloat(key, key, defaultValue);
}

float SaveDataManager::GetFloat(const std::string& key, const std::string& subKey, float defaultValue)
{
    return ReadFloat(key, key + subKey, defaultValue);
}

void SaveDataManager::SetFloat(const std::string& key, float value)
{
    // Goes through WriteFloat instead of SetValue, so that the finite check applies.
    WriteFloat(key, key, value);
}

void SaveDataManager::SetFloat(const std::string& key, const std::string& subKey, float value)
{
    WriteFloat(key, key + subKey, value);
}

std::string SaveDataManager::GetString(const std::string& key, const std::string& defaultValue)
{
    return ReadString(key, key, defaultValue);
}

std::string SaveDataManager::GetString(const std::string& key, const std::string& subKey,
                                       const std::string& defaultValue)
{
    return ReadString(key, key + subKey, defaultValue);
}

void SaveDataManager::SetString(const std::string& key, const std::string& value)
{
    SetValue(key, key, value);
}

void SaveDataManager::SetString(const std::string& key, const std::string& subKey, const std::string& value)
{
    SetValue(key, key + subKey, value);
}

bool SaveDataManager::IsRecordPreference(const std::string& key) const
{
    for (const auto& [name, bucket] : m_storageKeyBucketDict)
    {
        // rfind with position 0 can match only at the start, so this is a prefix test: any key
        // that begins with a bucket name and the suffix counts, whatever follows.
        if (key == name || key.rfind(name + BucketBase::UNREADABLE_SUFFIX, 0) == 0)
        {
            return true;
        }
    }
    return false;
}

void SaveDataManager::DeleteKey(const std::string& key)
{
    // The bucket entry goes first, and also when no raw preference exists. Leaving the preference
    // behind would let a getter find the old value through its fallback.
    RemoveKey(key, key);
    Platform::Preferences* preferences = OpenPreferences();
    if (preferences == nullptr || !preferences->HasKey(key))
    {
        return;
    }
    SaveDataManager* store = Store();
    // Bucket records share the preferences store with raw values, so a key equal to a bucket name
    // would otherwise delete that bucket's whole record.
    if (store != nullptr && store->IsRecordPreference(key))
    {
        Platform::Log::Warning("SaveData: DeleteKey(\"" + key +
                               "\") names a bucket's stored record; the record is not deleted");
        return;
    }
    preferences->DeleteKey(key);
}

void SaveDataManager::DeleteKey(const std::string& key, const std::string& subKey)
{
    RemoveKey(key, key + subKey);
}

void SaveDataManager::DeleteAll()
{
    if (SaveDataManager* store = Store())
    {
        for (const std::shared_ptr<BucketBase>& bucket : store->m_buckets)
        {
            bucket->DeleteAll();
        }
    }
}

void SaveDataManager::DontSave(bool dontSave)
{
    // Store() creates the instance on first use, so start-up, including any migration writes, is
    // over before the flag changes.
    if (SaveDataManager* store = Store())
    {
        store->m_dontSave = dontSave;
    }
}

} // namespace Core::Utils
