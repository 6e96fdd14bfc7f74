#pragma once

#include "ads/CrossPromotionAd.h"
#include "ads/CrossPromotionLocationInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CrossPromotionCache;

namespace Grovik
{

// One cross-promotion place: its ads in rotation order, the ad shown now, and its pacing
// counters. Every saved value carries the location's name as sub-key.
//
// The rotation index and the list hash persist: a changed ad list, or a new day of the year with
// "daily_reset", starts the rotation again from the first ad. The start-count rule
// (CanShow_BootsBetween) decides once per run; the ads-count rule (CanShow_AdsBetween) at every
// call, counting network ads through IncreaseAdsBetweenCounter.
class CrossPromotionLocation
{
public:
    using Ad = std::shared_ptr<GrovikObjects::CrossPromotionAd>;
    using Info = std::shared_ptr<GrovikObjects::CrossPromotionLocationInfo>;

    static constexpr const char* EXTRAPARAM_TIMEBEFORE = "timeBefore";
    static constexpr const char* EXTRAPARAM_BOOTSBEFOREFIRST = "bootsBeforeFirst";
    static constexpr const char* EXTRAPARAM_BOOTSBETWEEN = "bootsBetween";
    static constexpr const char* EXTRAPARAM_ADSBEFOREFIRST = "adsBeforeFirst";
    static constexpr const char* EXTRAPARAM_ADSBETWEEN = "adsBetween";
    static constexpr const char* EXTRAPARAM_MINIMUNADSBEFOREPERSESSION = "minimumAdsBeforePerSession";
    static constexpr const char* EXTRAPARAM_COOLDOWN = "coolDown";

    static constexpr const char* KEY_INDEX = "CrossPromotionLocIndex";
    static constexpr const char* KEY_HASH = "CrossPromotionLocHash";
    static constexpr const char* KEY_BOOT_COUNTER = "interstitial_boot_counter";
    static constexpr const char* KEY_BOOT_FIRST = "interstitial_boot_first";
    static constexpr const char* KEY_ADS_COUNTER = "banner_counter";
    static constexpr const char* KEY_ADS_FIRST = "banner_first";
    static constexpr const char* KEY_DAY = "CrossPromotionLocDay";

    CrossPromotionLocation(std::string name, Info info, Ad firstAd, CrossPromotionCache* cache);

    int AdsCount() const { return static_cast<int>(m_ads.size()); }
    bool ShowAds() const { return m_locationInfo && m_locationInfo->showAds; }
    bool Muted() const { return m_locationInfo && m_locationInfo->mute; }
    const std::string& Name() const { return m_name; }
    int32_t Index() const { return m_index; }
    const Info& LocationInfo() const { return m_locationInfo; }
    const std::vector<Ad>& Ads() const { return m_ads; }

    const Ad& GetAd() const { return m_currentAd; }
    bool IsEmptyAd() const;
    int32_t GetLoopCount() const;
    int64_t GetTimer() const;
    std::string GetActionUrl() const;

    void Init();
    void UpdateAd();
    int32_t BumpIndex();
    std::optional<std::string> GetVideoPath() const;
    std::optional<std::string> GetImage() const;
    void CacheNext();
    void AddAd(Ad ad) { m_ads.push_back(std::move(ad)); }
    void ClearAds() { m_ads.clear(); }
    int32_t GetIntParam(const std::string& key) const;

    bool CanShow() const;
    bool CanShow_TimeBefore() const;
    bool CanShow_BootsBetween();
    bool CanShow_AdsBetween();
    void IncreaseAdsBetweenCounter();
    void IncreaseAdsThisSession() { ++s_adsThisSession; }
    int32_t GetAdsThisSession() const { return s_adsThisSession; }

    // The text hashed for the rotation reset: the ads' JSON in list order.
    std::string AdListText() const;

    // The base address the still images' paths are appended to (the build's by default).
    static void SetImageBaseUrl(const std::string& url);
    static const std::string& ImageBaseUrl();

private:
    void CheckIndexInLimits();
    void CheckExpiracy();
    bool IsNewDay();

    std::vector<Ad> m_ads;
    Ad m_currentAd;
    Info m_locationInfo;
    int32_t m_index = 0;
    std::string m_name;
    CrossPromotionCache* m_cache;
    bool s_hasCounterIncreased = false;
    bool s_canShowCrossPromotionBootsBetween = false;
    int32_t s_adsThisSession = 0;
};

} // namespace Grovik
