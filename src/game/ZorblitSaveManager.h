#pragma once

#include "backend/GrovikSaveDataManager.h"

// The game's save store: the backend's and the framework's buckets, then the game's progress
// and gameplay buckets.
class ZorblitSaveManager : public Grovik::GrovikSaveDataManager
{
public:
    // The store singleton typed as the game's store. The start-up touches it first, so the one
    // store of the run is this class.
    static ZorblitSaveManager* Instance() { return GetTypedInstance<ZorblitSaveManager>(); }

protected:
    void CreateBuckets() override;
};
