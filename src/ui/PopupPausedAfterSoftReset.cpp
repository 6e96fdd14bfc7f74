#include "ui/PopupPausedAfterSoftReset.h"

#include "ads/AdsManager.h"

void PopupPausedAfterSoftReset::TryToShow()
{
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if ((ads != nullptr && ads->AdStarted()) || s_showing)
    {
        return;
    }
    // The popup is opened through the popup base from PREFAB_NAME once popups exist; it marks
    // itself showing when created.
}
