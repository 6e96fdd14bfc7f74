/*
 * Extends the inherited bucket list with the progress and gameplay buckets, added after the base's
 * own.
 */
#include "game/ZorblitSaveManager.h"

#include "core/savedata/Buckets.h"

#include <memory>

void ZorblitSaveManager::CreateBuckets()
{
    using namespace Core::Utils;
    GrovikSaveDataManager::CreateBuckets();
    AddBucket(std::make_shared<BucketProgress>(), false);
    AddBucket(std::make_shared<BucketGameplay>(), false);
}
