/*
 * Gives every provider operation a default that a concrete network can override, and builds the
 * placement value carried by notices. The queries return constants, while the show operations
 * return nothing and report through the shared static events, so the outcome reaches subscribers
 * rather than the caller. Only ShowRewardedVideo reads state: the role flags, which must be set
 * before it runs.
 */
#include "ads/AdsProviderBase.h"

#include <utility>

namespace Core::Ads
{

AdPlacement::AdPlacement(std::string placementName, std::string rewardName, int32_t rewardAmount)
    : m_rewardName(std::move(rewardName)), m_rewardAmount(rewardAmount), m_placementName(std::move(placementName))
{
}

std::string AdPlacement::ToString() const
{
    // Placement "shop", reward "coins" and amount 50 give "shop : coins : 50".
    return m_placementName + " : " + m_rewardName + " : " + std::to_string(m_rewardAmount);
}

void AdsProviderBase::Init(Platform::SceneObject* parent)
{
    (void)parent;
}

void AdsProviderBase::OnEnable()
{
}

void AdsProviderBase::OnDisable()
{
}

void AdsProviderBase::LoadInterstitial()
{
}

// Nothing is ever loaded, so nothing is ready or available; a caller that shows anyway hears
// the failure, as from a network that has nothing to show.
bool AdsProviderBase::IsInterstitialReady()
{
    return false;
}

void AdsProviderBase::ShowInterstitial(const std::string& location)
{
    (void)location;
    // This event carries a single string, so code and text are joined into "0 : no provider".
    OnInterstitialAdShowFailed(std::to_string(NO_PROVIDER_ERROR_CODE) + " : " + NO_PROVIDER_ERROR);
}

bool AdsProviderBase::IsInterstitialPlacementCapped(const std::string& location)
{
    (void)location;
    // False means only that no cap applies; readiness is a separate question.
    return false;
}

bool AdsProviderBase::IsRewardedVideoAvailable(const std::string& location)
{
    (void)location;
    return false;
}

void AdsProviderBase::ShowRewardedVideo(const std::string& location)
{
    (void)location;
    // The playable role shows through this operation too.
    if (m_dealPlayable && !m_dealRewards)
    {
        // Only a provider dealt playable without rewards comes here; one dealt both, or neither,
        // reports a rewarded failure. The return keeps one show from raising both events.
        OnPlayableVideoAdShowFailed(NO_PROVIDER_ERROR_CODE, NO_PROVIDER_ERROR);
        return;
    }
    OnRewardedVideoAdShowFailed(NO_PROVIDER_ERROR_CODE, NO_PROVIDER_ERROR);
}

bool AdsProviderBase::IsPlayableVideoAvailable(const std::string& location)
{
    (void)location;
    return false;
}

void AdsProviderBase::ShowPlayableVideo(const std::string& location)
{
    (void)location;
    // The role flags are not consulted here, unlike in ShowRewardedVideo.
    OnPlayableVideoAdShowFailed(NO_PROVIDER_ERROR_CODE, NO_PROVIDER_ERROR);
}

void AdsProviderBase::OnApplicationPause(bool paused)
{
    (void)paused;
}

void AdsProviderBase::LoadBanner()
{
}

void AdsProviderBase::SetBannerPosition(AdsBannerPosition position)
{
    (void)position;
}

void AdsProviderBase::DestroyBanner()
{
}

void AdsProviderBase::SetConsent(bool consented)
{
    (void)consented;
}

} // namespace Core::Ads
