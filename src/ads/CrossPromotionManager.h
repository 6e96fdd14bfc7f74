#pragma once

#include "ads/CrossPromotionAd.h"
#include "ads/CrossPromotionCache.h"
#include "ads/CrossPromotionLocation.h"
#include "ads/CrossPromotionLocationInfo.h"
#include "core/MonoSingleton.h"
#include "game/settings/GameSettings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Grovik
{

class ResponseObjectHandler;

// Fetches the cross-promotion locations and their ads from the backend and answers whether a
// location may show. Until a reply has arrived no location exists and every location answers no.
//
// Each reply (the cached one, then the fresh one, and again after a new player or country)
// rebuilds the ad lists: ads are grouped by the location document they name, in the reply's
// order; a location once made lives for the run and keeps the document it was made with, so a
// later reply that names it no longer leaves it without ads. The video cache is reloaded from
// disk before the locations start.
class CrossPromotionManager : public Core::MonoSingleton<CrossPromotionManager>
{
public:
    ~CrossPromotionManager() override;

    // The longest wait, in whole seconds, for a promotion video or image to get ready: the
    // settings' "maxAdDownloadTime" when the manager started, else 0.
    static int64_t MaxWaitTime() { return s_maxWaitTime; }
    // The settings' "crossPromotionGlobalSettings", or null.
    static std::shared_ptr<GrovikObjects::GameSettings::CrossPromotionSettings> GlobalSettings();

    void RequestCrossPromotion();
    void HandleRequestSuccess(const std::shared_ptr<ResponseObjectHandler>& reply);
    // The location of that name, or null.
    CrossPromotionLocation* GetLocationSettings(const std::string& name) const;
    bool CanShowCrossPromotionAtLocation(const std::string& name) const;
    void ClearLocationAds();
    void AddLocation(const std::string& name, const std::shared_ptr<GrovikObjects::CrossPromotionLocationInfo>& info,
                     const std::shared_ptr<GrovikObjects::CrossPromotionAd>& ad);

    CrossPromotionCache& Cache() { return m_cache; }
    const std::map<std::string, std::unique_ptr<CrossPromotionLocation>>& Locations() const { return m_locationInfo; }

    // Forgets the run's wait time, or sets one (tests, benchmarks).
    static void ResetForTesting(int64_t maxWaitSeconds = 0) { s_maxWaitTime = maxWaitSeconds; }

protected:
    void Init() override;

private:
    std::map<std::string, std::unique_ptr<CrossPromotionLocation>> m_locationInfo;
    CrossPromotionCache m_cache;

    static inline int64_t s_maxWaitTime = 0;
};

} // namespace Grovik
