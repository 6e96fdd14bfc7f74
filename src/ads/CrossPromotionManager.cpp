#include "ads/CrossPromotionManager.h"

namespace Grovik
{

void CrossPromotionManager::Init()
{
    RequestCrossPromotion();
}

void CrossPromotionManager::RequestCrossPromotion()
{
    // GET "cross-promotion" through the backend's endpoint wrappers; its reply fills the
    // locations. The wrappers are not connected yet, so nothing is fetched.
}

CrossPromotionLocation* CrossPromotionManager::GetLocationSettings(const std::string& name) const
{
    (void)name;
    return nullptr;
}

bool CrossPromotionManager::CanShowCrossPromotionAtLocation(const std::string& name) const
{
    // A location exists only once a reply has named it, and none has been fetched yet.
    (void)name;
    return false;
}

} // namespace Grovik
