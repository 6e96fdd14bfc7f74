#include "ui/FTUE.h"

#include "core/savedata/SaveDataManager.h"

bool FTUE::GetDone()
{
    return Core::Utils::SaveDataManager::GetBool(FTUE_COMPLETE, false);
}
