#pragma once

#include "core/JsonValue.h"
#include "core/savedata/SaveDataManager.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Grovik
{

class ResponseObjectHandler;

// The backend client's save store: adds the buckets of the backend-side features (cross
// promotion, acquisition events, client A/B group) in front of the framework's buckets, and
// keeps a copy of every bucket in the backend's per-player game storage when the settings
// document allows it ("saveDataManagerSettings" / "sendDataToServer").
//
// Loading merges each bucket's cloud copy into the local bucket (local values win). Saving
// uploads the buckets whose cloud mark is up; a bucket's mark is cleared only once its upload
// succeeded and the bucket did not change meanwhile, so a failed upload is sent again with the
// next save.
class GrovikSaveDataManager : public Core::Utils::SaveDataManager
{
public:
    // The store singleton typed as this class (null when the framework's store came first).
    static GrovikSaveDataManager* Instance() { return GetTypedInstance<GrovikSaveDataManager>(); }

    // Queues the marker that the legacy single-table copy was taken over.
    void ClearLegacyServerData();
    // Whether the held settings document allows the cloud copy.
    virtual bool CloudSaveEnabled() const;
    // Buckets whose upload is on its way.
    size_t PendingUploadCount() const { return m_uploadsInFlight.size(); }

protected:
    // "BUCKET_CROSS_PROMOTION", "ANALYTICS_UA_EVENTS_PROMOTION" and "BUCKET_CLIENT_AB" first,
    // then the framework's buckets.
    void CreateBuckets() override;
    void LoadFromServer(std::function<void()> finishLoadCallback) override;
    void SaveToServer() override;

    void LoadBucketsFromServer();
    void LoadBucket(Core::Utils::BucketBase& bucket);
    void SuccessLegacyCallback(const std::shared_ptr<ResponseObjectHandler>& handler);
    void FailLegacyCallback(const JsonTable& error);
    void SuccessBucketCallback(const std::shared_ptr<ResponseObjectHandler>& handler, const std::string& bucketKey);
    void FailBucketCallback(const JsonTable& error, const std::string& bucketKey);
    void CheckForAllBucketsRecieved();

    // What to run once every bucket's server copy has been answered.
    std::function<void()> m_finishedLoadingDataCallback;

private:
    void UploadSucceeded(const std::string& bucketKey, const JsonValue& uploaded);
    void UploadFailed(const std::string& bucketKey, const JsonValue& uploaded, const JsonTable& error);
    void ForgetUpload(const std::string& bucketKey, const JsonValue& uploaded);

    // Bucket key -> the bucket table whose upload is on its way.
    std::map<std::string, JsonValue> m_uploadsInFlight;
};

} // namespace Grovik
