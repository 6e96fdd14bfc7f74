/*
 * Turns each backend reply into the set of named locations that other code asks about. Init sends
 * the first request and repeats it on player and country events; both answer callbacks of a
 * request lead to HandleRequestSuccess. That empties the lists, refills them from the hits,
 * reloads the video cache and only then starts the locations, because they ask that cache for
 * their videos.
 */
#include "ads/CrossPromotionManager.h"

#include "ads/CrossPromotionLocation.h"
#include "backend/BaseOptions.h"
#include "backend/GrovikEvents.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/requests/GrovikRequests.h"
#include "game/GameSettingsManager.h"
#include "platform/Log.h"

#include <exception>
#include <vector>

namespace Grovik
{

CrossPromotionManager::~CrossPromotionManager() = default;

std::shared_ptr<GrovikObjects::GameSettings::CrossPromotionSettings> CrossPromotionManager::GlobalSettings()
{
    std::shared_ptr<GrovikObjects::GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    return settings ? settings->crossPromotionSettings : nullptr;
}

void CrossPromotionManager::Init()
{
    m_cache.SetOwner(this);
    RequestCrossPromotion();
    Utils::GrovikEvents::NewPlayer.Subscribe(this, [this](std::shared_ptr<GrovikObjects::Player>) { RequestCrossPromotion(); });
    Utils::GrovikEvents::ServerRecievedCountryCode.Subscribe(this, [this] { RequestCrossPromotion(); });
    if (auto settings = GlobalSettings())
    {
        // Integer division drops the rest: 2500 gives 2 and 999 gives 0.
        s_maxWaitTime = settings->maxAdDownloadTime / 1000;
    }
}

void CrossPromotionManager::RequestCrossPromotion()
{
    BaseOptions options;
    const auto answer = [this](const std::shared_ptr<ResponseObjectHandler>& reply) { HandleRequestSuccess(reply); };
    GrovikRequests::CrossPromotion::RequestCrossPromotion(options, ErrorCallback([](const JsonTable&) {}),
                                                          ResponseCallback(answer), ResponseCallback(answer));
}

void CrossPromotionManager::HandleRequestSuccess(const std::shared_ptr<ResponseObjectHandler>& reply)
{
    // Leaving before the clear keeps the present ads; a request error, whose callback is empty,
    // does not touch them either.
    if (reply == nullptr)
    {
        return;
    }
    ClearLocationAds();
    std::vector<std::string> names;
    for (const std::string& id : reply->GetOrder())
    {
        auto ad = reply->GetHit<GrovikObjects::CrossPromotionAd>(id);
        if (!ad)
        {
            continue;
        }
        auto info = reply->GetHelperObject<GrovikObjects::CrossPromotionLocationInfo>(ad->locationId.value_or(""));
        // An ad whose location document is absent or unnamed cannot be placed, so it is skipped
        // and the others still load.
        if (!info || !info->name)
        {
            continue;
        }
        const std::string& name = *info->name;
        // Several ads can name one location, which must start once and only after its list is
        // whole, since its saved hash covers the full list.
        if (std::find(names.begin(), names.end(), name) == names.end())
        {
            names.push_back(name);
        }
        AddLocation(name, info, ad);
    }
    m_cache.Init();
    for (const std::string& name : names)
    {
        // Each of these names went through AddLocation above, so at() finds it.
        m_locationInfo.at(name)->Init();
    }
}

CrossPromotionLocation* CrossPromotionManager::GetLocationSettings(const std::string& name) const
{
    auto found = m_locationInfo.find(name);
    return found == m_locationInfo.end() ? nullptr : found->second.get();
}

bool CrossPromotionManager::CanShowCrossPromotionAtLocation(const std::string& name) const
{
    const CrossPromotionLocation* location = GetLocationSettings(name);
    return location != nullptr && location->CanShow();
}

void CrossPromotionManager::ClearLocationAds()
{
    for (auto& [name, location] : m_locationInfo)
    {
        location->ClearAds();
    }
}

void CrossPromotionManager::AddLocation(const std::string& name,
                                        const std::shared_ptr<GrovikObjects::CrossPromotionLocationInfo>& info,
                                        const std::shared_ptr<GrovikObjects::CrossPromotionAd>& ad)
{
    // Adding to the existing object keeps pointers handed out by GetLocationSettings valid and its
    // session counters running.
    if (CrossPromotionLocation* location = GetLocationSettings(name))
    {
        location->AddAd(ad);
        return;
    }
    m_locationInfo.emplace(name, std::make_unique<CrossPromotionLocation>(name, info, ad, &m_cache));
}

} // namespace Grovik
