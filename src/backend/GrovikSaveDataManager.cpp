/*
 * Keeps the local save buckets and their server copies in step. A load first asks for the old
 * single-table copy and, whatever the answer, then asks for each bucket; a good or a failed answer
 * marks its bucket as answered, and the finishing callback runs once none is open. A save uploads
 * the marked buckets and records the content under way in m_uploadsInFlight, so that a reply can
 * be matched with what was sent. Replies reach the store through a Ref and do nothing when it
 * yields null.
 */
#include "backend/GrovikSaveDataManager.h"

#include "backend/ResponseObjectHandler.h"
#include "backend/objects/GameStorage.h"
#include "backend/objects/ServerObjectFactory.h"
#include "backend/requests/GrovikRequests.h"
#include "core/savedata/Buckets.h"
#include "game/GameSettingsManager.h"
#include "platform/Log.h"

#include <memory>
#include <utility>

namespace Grovik
{

using Core::Utils::BucketBase;
using GrovikObjects::GameStorage;
using Storage = GrovikRequests::GameStorage;

namespace
{

// The stored table of a reply's first hit, when that hit is a storage copy holding one.
std::shared_ptr<GameStorage> StoredCopy(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    // A missing reply, a missing hit and a hit without a table all come out as null, so callers
    // need a single check.
    if (!handler)
    {
        return nullptr;
    }
    std::shared_ptr<GameStorage> copy = handler->GetHitFromIndex<GameStorage>(0);
    if (!copy)
    {
        return nullptr;
    }
    copy->Populate();
    return copy->data.IsTable() ? copy : nullptr;
}

// Cloud copies become typed documents even when the client's registry lacks them.
void RegisterStorageTypes()
{
    ServerObjectFactory::RegisterType<GameStorage>("player_game_storage");
    ServerObjectFactory::RegisterType<GameStorage>("player_game_multi_storage");
}

} // namespace

void GrovikSaveDataManager::CreateBuckets()
{
    using namespace Core::Utils;
    // A bucket already registered under the same key stays in place.
    AddBucket(std::make_shared<BucketCrossPromotion>(), false);
    AddBucket(std::make_shared<BucketAnalyticsUAEvents>(), false);
    AddBucket(std::make_shared<BucketClientAB>(), false);
    // Comes last so that the three backend buckets stand in front of the framework's.
    SaveDataManager::CreateBuckets();
}

// A missing manager, document or settings section counts as off, so no cloud request is made by a
// load or save until a settings document that allows it is held.
bool GrovikSaveDataManager::CloudSaveEnabled() const
{
    GameSettingsManager* manager = GameSettingsManager::Instance();
    if (manager == nullptr)
    {
        return false;
    }
    const std::shared_ptr<GrovikObjects::GameSettings>& settings = manager->PeekGameSettings();
    return settings && settings->saveDataManagerSettings && settings->saveDataManagerSettings->sendDataToServer;
}

// ---- Loading -----------------------------------------------------------------------------

void GrovikSaveDataManager::LoadFromServer(std::function<void()> finishLoadCallback)
{
    if (!CloudSaveEnabled())
    {
        return;
    }
    // The base gets no callback: this class runs it itself, after the last bucket has been
    // answered.
    SaveDataManager::LoadFromServer(nullptr);
    RegisterStorageTypes();
    // An empty callback does not displace one still waiting from an earlier load; that one runs
    // when this load completes.
    if (finishLoadCallback)
    {
        m_finishedLoadingDataCallback = std::move(finishLoadCallback);
    }
    Platform::Ref<GrovikSaveDataManager> self(this);
    Storage::LoadLegacyPlayerGameStorage(
        BaseOptions(),
        [self](const JsonTable& error)
        {
            if (GrovikSaveDataManager* store = self.Get())
            {
                store->FailLegacyCallback(error);
            }
        },
        [self](const std::shared_ptr<ResponseObjectHandler>& handler)
        {
            if (GrovikSaveDataManager* store = self.Get())
            {
                store->SuccessLegacyCallback(handler);
            }
        });
}

void GrovikSaveDataManager::SuccessLegacyCallback(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    if (std::shared_ptr<GameStorage> copy = StoredCopy(handler))
    {
        const JsonTable& table = copy->data.AsTable();
        // The mere presence of the marker key, whatever its value, means the old table was taken
        // over before.
        if (!table.Contains(Storage::LEGACY_CLEARED_KEY))
        {
            HandleLegacyServerData(table);
            // The marker makes later loads skip the old table, so it is queued only after the
            // contents have been handled.
            ClearLegacyServerData();
        }
    }
    LoadBucketsFromServer();
}

void GrovikSaveDataManager::FailLegacyCallback(const JsonTable& error)
{
    (void)error;
    // A failed legacy request must still lead to the bucket requests; otherwise the finishing
    // callback would wait for answers to questions never asked.
    LoadBucketsFromServer();
}

void GrovikSaveDataManager::ClearLegacyServerData()
{
    Storage::ClearLegacyPlayerGameStorage();
}

void GrovikSaveDataManager::LoadBucketsFromServer()
{
    // Every flag is cleared before the first request: a request answered at once from inside
    // the queue must not see a bucket that was not asked for yet as answered.
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        bucket->SetRecievedServerDataFlag(false);
    }
    // Iterates over a copy, so an answer delivered inside LoadBucket cannot invalidate the loop by
    // changing m_buckets.
    const std::vector<std::shared_ptr<BucketBase>> buckets = m_buckets;
    for (const std::shared_ptr<BucketBase>& bucket : buckets)
    {
        LoadBucket(*bucket);
    }
}

void GrovikSaveDataManager::LoadBucket(BucketBase& bucket)
{
    bucket.SetRecievedServerDataFlag(false);
    // The callbacks hold the key, not the bucket reference, and look the bucket up again on
    // arrival, so a bucket gone by then is simply not marked.
    const std::string key = bucket.GetBucketKey();
    Platform::Ref<GrovikSaveDataManager> self(this);
    Storage::LoadPlayerGameStorage(
        Storage::StorageLoadOptions(key),
        [self, key](const JsonTable& error)
        {
            if (GrovikSaveDataManager* store = self.Get())
            {
                store->FailBucketCallback(error, key);
            }
        },
        [self, key](const std::shared_ptr<ResponseObjectHandler>& handler)
        {
            if (GrovikSaveDataManager* store = self.Get())
            {
                store->SuccessBucketCallback(handler, key);
            }
        });
}

void GrovikSaveDataManager::SuccessBucketCallback(const std::shared_ptr<ResponseObjectHandler>& handler,
                                                  const std::string& bucketKey)
{
    if (BucketBase* bucket = GetBucket(bucketKey))
    {
        bucket->SetRecievedServerDataFlag(true);
    }
    if (std::shared_ptr<GameStorage> copy = StoredCopy(handler))
    {
        // The copy's own storage key decides which bucket is merged; the requested key serves only
        // when the copy names none. Merging precedes the check below, so the finishing callback
        // sees these values.
        HandleBucketServerData(copy->data.AsTable(), copy->storageKey.value_or(bucketKey));
    }
    CheckForAllBucketsRecieved();
}

void GrovikSaveDataManager::FailBucketCallback(const JsonTable& error, const std::string& bucketKey)
{
    (void)error;
    if (BucketBase* bucket = GetBucket(bucketKey))
    {
        // A failure counts as answered too; one failed bucket would otherwise hold back the
        // finishing callback for good.
        bucket->SetRecievedServerDataFlag(true);
    }
    CheckForAllBucketsRecieved();
}

void GrovikSaveDataManager::CheckForAllBucketsRecieved()
{
    if (!m_finishedLoadingDataCallback)
    {
        return;
    }
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        // With three buckets of which two are answered, the third flag is still false and the
        // check ends here; the third answer gets past the loop.
        if (!bucket->GetRecievedServerDataFlag())
        {
            return;
        }
    }
    // The member is emptied before the call, so the callback runs once per load and may start
    // another load whose own callback is not wiped afterwards.
    std::function<void()> finished = std::move(m_finishedLoadingDataCallback);
    m_finishedLoadingDataCallback = nullptr;
    finished();
}

// ---- Saving ------------------------------------------------------------------------------

void GrovikSaveDataManager::SaveToServer()
{
    // The framework's part of the save runs even when the cloud copy is switched off.
    SaveDataManager::SaveToServer();
    if (!CloudSaveEnabled())
    {
        return;
    }
    Platform::Ref<GrovikSaveDataManager> self(this);
    for (const std::shared_ptr<BucketBase>& bucket : m_buckets)
    {
        if (!bucket->GetAllowsCloudSave() || !bucket->NeedsSaveToCloud())
        {
            continue;
        }
        const std::string key = bucket->GetBucketKey();
        JsonValue table(bucket->GetData());
        auto inFlight = m_uploadsInFlight.find(key);
        // Content is compared, not just the key. If a bucket is uploaded with a value of 5 and
        // then changes to 7, the tables differ and a second upload starts; its record replaces the
        // first one. The late reply for 5 then matches neither the record nor the bucket, so it
        // leaves both alone.
        if (inFlight != m_uploadsInFlight.end() && inFlight->second == table)
        {
            // This very content is on its way already.
            continue;
        }
        std::optional<JsonTable> record = bucket->GetCompressedData();
        if (!record)
        {
            // The bucket's cloud mark is left up, so the next save tries it again; the remaining
            // buckets are still handled now.
            Platform::Log::Error("SaveData: bucket " + key + " has no stored form; its cloud copy is not updated");
            continue;
        }
        // Recorded before the request is made: a reply delivered from inside the call must find
        // the entry to remove. Added afterwards, it would stay and block later uploads of the same
        // content.
        m_uploadsInFlight[key] = table;
        Storage::SavePlayerGameStorage(
            Storage::StorageSaveOptions(std::move(*record), key),
            [self, key, table](const JsonTable& error)
            {
                if (GrovikSaveDataManager* store = self.Get())
                {
                    store->UploadFailed(key, table, error);
                }
            },
            [self, key, table](const std::shared_ptr<ResponseObjectHandler>&)
            {
                if (GrovikSaveDataManager* store = self.Get())
                {
                    store->UploadSucceeded(key, table);
                }
            });
    }
}

void GrovikSaveDataManager::ForgetUpload(const std::string& bucketKey, const JsonValue& uploaded)
{
    auto inFlight = m_uploadsInFlight.find(bucketKey);
    // A newer upload of the bucket may have started meanwhile: that one stays on record.
    if (inFlight != m_uploadsInFlight.end() && inFlight->second == uploaded)
    {
        m_uploadsInFlight.erase(inFlight);
    }
}

void GrovikSaveDataManager::UploadSucceeded(const std::string& bucketKey, const JsonValue& uploaded)
{
    ForgetUpload(bucketKey, uploaded);
    BucketBase* bucket = GetBucket(bucketKey);
    // A change made while the upload travelled keeps the mark up for the next save.
    if (bucket != nullptr && JsonValue(bucket->GetData()) == uploaded)
    {
        // Called for its effect, not its result: it takes the cloud mark down now that the server
        // holds the bucket's current content.
        bucket->ShouldSaveToCloud();
    }
}

void GrovikSaveDataManager::UploadFailed(const std::string& bucketKey, const JsonValue& uploaded,
                                         const JsonTable& error)
{
    // Without this the next save would take the same content for an upload still under way and
    // skip the retry.
    ForgetUpload(bucketKey, uploaded);
    Platform::Log::Warning("SaveData: the cloud copy of bucket " + bucketKey + " was not updated (code " +
                           std::to_string(error.Get("code").AsInt(0)) + "); it is sent again with the next save");
}

} // namespace Grovik
