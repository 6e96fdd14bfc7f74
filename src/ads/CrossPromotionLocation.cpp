/*
 * Rotates one place's ads and answers its pacing rules, keeping the state of both in the save data
 * under the location's name. Init restores the index, resets it when the list or the day calls for
 * that, and picks the current ad, which the getters then read. Moving on takes two calls:
 * BumpIndex advances and saves the index, then UpdateAd makes that ad current. CanShow looks only
 * at the list and the show flag; the time, start and ads rules are asked separately, and the last
 * two can change saved counters when asked.
 */
#include "ads/CrossPromotionLocation.h"

#include "ads/CrossPromotionCache.h"
#include "core/BuildConfig.h"
#include "core/JSON.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/StringExtensions.h"
#include "platform/Time.h"

#include <ctime>

namespace Grovik
{

namespace
{

using Core::Utils::SaveDataManager;

std::string& BaseUrl()
{
    static std::string url = Core::BuildConfig::CROSS_PROMOTION_IMAGE_URL;
    return url;
}

int DayOfYearToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_yday counts from 0, so 1 January gives 1; the result is never the -1 that IsNewDay reads
    // as no saved day.
    return local.tm_yday + 1;
}

} // namespace

CrossPromotionLocation::CrossPromotionLocation(std::string name, Info info, Ad firstAd, CrossPromotionCache* cache)
    : m_locationInfo(std::move(info)), m_name(std::move(name)), m_cache(cache)
{
    if (firstAd)
    {
        m_ads.push_back(std::move(firstAd));
    }
}

void CrossPromotionLocation::SetImageBaseUrl(const std::string& url)
{
    BaseUrl() = url;
}

const std::string& CrossPromotionLocation::ImageBaseUrl()
{
    return BaseUrl();
}

bool CrossPromotionLocation::IsEmptyAd() const
{
    return m_currentAd && m_currentAd->status.value_or("") == GrovikObjects::CrossPromotionAd::STATUS_EMPTY;
}

int32_t CrossPromotionLocation::GetLoopCount() const
{
    return m_currentAd ? m_currentAd->loopCount : 0;
}

int64_t CrossPromotionLocation::GetTimer() const
{
    return m_currentAd ? m_currentAd->timer : 0;
}

std::string CrossPromotionLocation::GetActionUrl() const
{
    return m_currentAd ? m_currentAd->actionUrl.value_or("") : std::string();
}

int32_t CrossPromotionLocation::GetIntParam(const std::string& key) const
{
    return GrovikObjects::CrossPromotionLocationExtension::GetIntParam(m_locationInfo.get(), key, 0);
}

std::string CrossPromotionLocation::AdListText() const
{
    JsonList list;
    for (const Ad& ad : m_ads)
    {
        list.push_back(JsonValue(ad->GenerateHashTable(false)));
    }
    return JSON::JsonEncodeCompact(JsonValue(std::move(list))).value_or("");
}

void CrossPromotionLocation::Init()
{
    m_index = SaveDataManager::GetInt(KEY_INDEX, m_name, 0);
    CheckIndexInLimits();
    CheckExpiracy();
    // After a later reply the ad already current stays, even if the new list lacks it; the shared
    // pointer keeps it alive until UpdateAd replaces it.
    if (!m_currentAd && !m_ads.empty())
    {
        m_currentAd = m_ads[static_cast<size_t>(m_index)];
    }
    if (m_cache != nullptr && m_currentAd)
    {
        m_cache->CacheVideo(m_currentAd->videoUrl.value_or(""));
    }
}

void CrossPromotionLocation::CheckIndexInLimits()
{
    // An empty list also lands here and saves 0. With three ads, bumping index 2 gives 3, which
    // wraps to 0.
    if (m_index < 0 || m_index >= AdsCount())
    {
        m_index = 0;
    }
    SaveDataManager::SetInt(KEY_INDEX, m_name, m_index);
}

void CrossPromotionLocation::CheckExpiracy()
{
    const std::string hash = Core::Utils::StringExtensions::CalculateMD5Hash(AdListText());
    bool reset = false;
    // With nothing saved the hash differs, so a first start resets as well. The day is consulted
    // only when the list is unchanged.
    if (SaveDataManager::GetString(KEY_HASH, m_name, "") != hash)
    {
        SaveDataManager::SetString(KEY_HASH, m_name, hash);
        reset = true;
    }
    else if (m_locationInfo && m_locationInfo->dailyReset && IsNewDay())
    {
        reset = true;
    }
    if (reset)
    {
        m_index = 0;
        SaveDataManager::SetInt(KEY_INDEX, m_name, m_index);
    }
}

bool CrossPromotionLocation::IsNewDay()
{
    // One whole key per location, outside the cross-promotion bucket.
    const std::string key = std::string(KEY_DAY) + m_name;
    const int today = DayOfYearToday();
    const int saved = SaveDataManager::GetInt(key, -1);
    // The first sight of a location only records the day. After that any difference counts, so
    // going from day 365 to day 1 is a new day too.
    if (saved == -1)
    {
        SaveDataManager::SetInt(key, today);
        return false;
    }
    if (saved == today)
    {
        return false;
    }
    SaveDataManager::SetInt(key, today);
    return true;
}

void CrossPromotionLocation::UpdateAd()
{
    if (m_index >= 0 && m_index < AdsCount())
    {
        m_currentAd = m_ads[static_cast<size_t>(m_index)];
    }
}

int32_t CrossPromotionLocation::BumpIndex()
{
    ++m_index;
    CheckIndexInLimits();
    return m_index;
}

std::optional<std::string> CrossPromotionLocation::GetVideoPath() const
{
    const std::string url = m_currentAd ? m_currentAd->videoUrl.value_or("") : std::string();
    if (url.empty() || m_cache == nullptr)
    {
        return std::nullopt;
    }
    return m_cache->GetCachedVideo(url);
}

std::optional<std::string> CrossPromotionLocation::GetImage() const
{
    const std::string path = m_currentAd ? m_currentAd->backupImageUrl.value_or("") : std::string();
    if (path.empty())
    {
        return std::nullopt;
    }
    return BaseUrl() + path;
}

void CrossPromotionLocation::CacheNext()
{
    if (m_ads.empty() || m_cache == nullptr)
    {
        return;
    }
    // Wraps like BumpIndex but leaves the index alone: from index 2 of three it fetches ad 0, and
    // a lone ad is its own next.
    const size_t next = m_index + 1 < AdsCount() ? static_cast<size_t>(m_index + 1) : 0;
    m_cache->CacheVideo(m_ads[next]->videoUrl.value_or(""));
}

bool CrossPromotionLocation::CanShow() const
{
    return !m_ads.empty() && ShowAds();
}

bool CrossPromotionLocation::CanShow_TimeBefore() const
{
    // The parameter is in milliseconds and must be exceeded: 30000 still refuses at exactly 30
    // seconds.
    const auto sinceStart = static_cast<float>(Platform::Time::RealtimeSinceStartup() * 1000.0);
    return sinceStart > static_cast<float>(GetIntParam(EXTRAPARAM_TIMEBEFORE));
}

bool CrossPromotionLocation::CanShow_BootsBetween()
{
    // Despite their prefix these flags belong to the object, so each location decides for itself,
    // and asking again does not count the start twice.
    if (s_hasCounterIncreased)
    {
        return s_canShowCrossPromotionBootsBetween;
    }
    s_hasCounterIncreased = true;
    int counter = SaveDataManager::GetInt(KEY_BOOT_COUNTER, m_name, 0);
    const bool first = SaveDataManager::GetBool(KEY_BOOT_FIRST, m_name, false);
    const int needed = GetIntParam(first ? EXTRAPARAM_BOOTSBETWEEN : EXTRAPARAM_BOOTSBEFOREFIRST);
    // With 2 needed and 0 saved, the first run stores 1 and the second 2, both refusing; the third
    // finds 2, allows and stores 0. A need of 0 allows at once.
    if (counter < needed)
    {
        ++counter;
        s_canShowCrossPromotionBootsBetween = false;
    }
    else
    {
        if (!first)
        {
            SaveDataManager::SetBool(KEY_BOOT_FIRST, m_name, true);
        }
        s_canShowCrossPromotionBootsBetween = true;
        counter = 0;
    }
    SaveDataManager::SetInt(KEY_BOOT_COUNTER, m_name, counter);
    return s_canShowCrossPromotionBootsBetween;
}

bool CrossPromotionLocation::CanShow_AdsBetween()
{
    const int counter = SaveDataManager::GetInt(KEY_ADS_COUNTER, m_name, 0);
    if (SaveDataManager::GetBool(KEY_ADS_FIRST, m_name, false))
    {
        // The saved counter spans runs, while s_adsThisSession starts at 0 with the object and is
        // not reset by a yes; both must reach their minimum.
        if (counter < GetIntParam(EXTRAPARAM_ADSBETWEEN) ||
            s_adsThisSession < GetIntParam(EXTRAPARAM_MINIMUNADSBEFOREPERSESSION))
        {
            return false;
        }
    }
    else
    {
        if (counter < GetIntParam(EXTRAPARAM_ADSBEFOREFIRST))
        {
            return false;
        }
        SaveDataManager::SetBool(KEY_ADS_FIRST, m_name, true);
    }
    // A yes spends the count: with "adsBetween" at 3, asking again right away gets a no. Ask only
    // when the answer will be acted on.
    SaveDataManager::SetInt(KEY_ADS_COUNTER, m_name, 0);
    return true;
}

void CrossPromotionLocation::IncreaseAdsBetweenCounter()
{
    SaveDataManager::SetInt(KEY_ADS_COUNTER, m_name, SaveDataManager::GetInt(KEY_ADS_COUNTER, m_name, 0) + 1);
    ++s_adsThisSession;
}

} // namespace Grovik
