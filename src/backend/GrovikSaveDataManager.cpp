#include "backend/GrovikSaveDataManager.h"

#include "core/savedata/Buckets.h"

#include <memory>

namespace Grovik
{

void GrovikSaveDataManager::CreateBuckets()
{
    using namespace Core::Utils;
    // A bucket already registered under the same key stays in place.
    AddBucket(std::make_shared<BucketCrossPromotion>(), false);
    AddBucket(std::make_shared<BucketAnalyticsUAEvents>(), false);
    AddBucket(std::make_shared<BucketClientAB>(), false);
    SaveDataManager::CreateBuckets();
}

} // namespace Grovik
