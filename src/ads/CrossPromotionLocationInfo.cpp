/*
 * Binds the location document's JSON keys to its fields and reads one whole-number rule out of its
 * free-form settings, giving the caller's fallback when that cannot be done.
 */
#include "ads/CrossPromotionLocationInfo.h"

#include <limits>

namespace GrovikObjects
{

void CrossPromotionLocationInfo::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("name", &CrossPromotionLocationInfo::name);
    AddMapping("mute", &CrossPromotionLocationInfo::mute);
    AddMapping("show_ads", &CrossPromotionLocationInfo::showAds);
    AddMapping("daily_reset", &CrossPromotionLocationInfo::dailyReset);
    AddMapping("custom_settings", &CrossPromotionLocationInfo::customSettings);
}

int32_t CrossPromotionLocationExtension::GetIntParam(const CrossPromotionLocationInfo* location, const std::string& key,
                                                     int32_t fallback)
{
    if (location == nullptr)
    {
        return fallback;
    }
    const JsonValue* value = location->customSettings.Find(key);
    if (value == nullptr || !value->IsInteger())
    {
        return fallback;
    }
    const int64_t number = value->AsLong();
    // The range is checked while the value still has 64 bits: 2147483648 gives the fallback, where
    // a bare cast could turn it into a negative number.
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
    {
        return fallback;
    }
    return static_cast<int32_t>(number);
}

} // namespace GrovikObjects
