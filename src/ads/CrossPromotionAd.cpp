/*
 * Binds server field names to the members of a promotion ad, which the promotion location then
 * offers to the player.
 */
#include "ads/CrossPromotionAd.h"

namespace GrovikObjects
{

void CrossPromotionAd::AddMappings()
{
    // The base class binds its own fields first.
    ServerObjectDocument::AddMappings();
    AddMapping("location_id", &CrossPromotionAd::locationId);
    AddMapping("name", &CrossPromotionAd::name);
    AddMapping("ad_index", &CrossPromotionAd::adIndex);
    AddMapping("video_url", &CrossPromotionAd::videoUrl);
    AddMapping("loop_count", &CrossPromotionAd::loopCount);
    AddMapping("status", &CrossPromotionAd::status);
    AddMapping("actioned_url", &CrossPromotionAd::actionUrl);
    AddMapping("backup_image_url", &CrossPromotionAd::backupImageUrl);
    // In milliseconds; zero or less falls back to the global display time for still images.
    AddMapping("timer_ms", &CrossPromotionAd::timer);
}

} // namespace GrovikObjects
