#pragma once

#include "core/savedata/SaveDataManager.h"

#include <functional>

namespace Grovik
{

// The backend client's save store: adds the buckets of the backend-side features (cross
// promotion, acquisition events, client A/B group) in front of the framework's buckets.
// Server transfer of the buckets uses the store's own hooks.
class GrovikSaveDataManager : public Core::Utils::SaveDataManager
{
public:
    // The store singleton typed as this class (null when the framework's store came first).
    static GrovikSaveDataManager* Instance() { return GetTypedInstance<GrovikSaveDataManager>(); }

protected:
    // "BUCKET_CROSS_PROMOTION", "ANALYTICS_UA_EVENTS_PROMOTION" and "BUCKET_CLIENT_AB" first,
    // then the framework's buckets.
    void CreateBuckets() override;

    // What to run once every bucket's server copy has been answered.
    std::function<void()> m_finishedLoadingDataCallback;
};

} // namespace Grovik
