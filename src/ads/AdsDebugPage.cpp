/*
 * Lets a tester fire banner, interstitial and rewarded calls by hand. Each button runs a static
 * handler that looks up the provider for its role through the ads manager and calls it directly,
 * so no finish callback is stored with the manager. With no manager or provider, a press logs a
 * warning and does nothing more.
 */
#include "ads/AdsDebugPage.h"

#include "ads/AdsManager.h"
#include "ads/AdsProviderBase.h"

#include "platform/Log.h"

namespace Core::Ads
{

namespace
{

enum class Role
{
    Banner,
    Interstitial,
};

// The provider of that role, or null (logged) while the ads manager has none.
AdsProviderBase* ProviderOf(Role role)
{
    AdsManager* ads = AdsManager::Instance();
    AdsProviderBase* provider = nullptr;
    if (ads != nullptr)
    {
        provider = role == Role::Banner ? ads->GetBannerAdsProvider() : ads->GetInterstitialAdsProvider();
    }
    if (provider == nullptr)
    {
        Platform::Log::Warning("Ads debug page: no ad provider for that role yet");
    }
    return provider;
}

} // namespace

void AdsDebugPage::AddFunctionButtonsToList()
{
    m_debugButtons.emplace_back("LoadBanner", &AdsDebugPage::LoadBanner, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), TEXT_COLOUR);
    m_debugButtons.emplace_back("DestroyBanner", &AdsDebugPage::DestroyBanner, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f),
                                TEXT_COLOUR);
    m_debugButtons.emplace_back("ShowInterstitial", &AdsDebugPage::ShowInterstitial, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f),
                                TEXT_COLOUR);
    m_debugButtons.emplace_back("ShowReward", &AdsDebugPage::ShowReward, glm::vec4(1.0f, 0.92156863f, 0.015686275f, 1.0f),
                                TEXT_COLOUR);
}

// Banners are switched on first because the manager destroys a banner that finishes loading while
// they are off. The switch stays off on a slow device.
void AdsDebugPage::LoadBanner()
{
    if (AdsManager* ads = AdsManager::Instance())
    {
        ads->EnableBannerAds(true);
    }
    if (AdsProviderBase* provider = ProviderOf(Role::Banner))
    {
        provider->LoadBanner();
    }
}

// The provider drops its banner before the switch goes off. Switching off then runs the manager's
// own LoadBanner, which with banners off clears its banner state too.
void AdsDebugPage::DestroyBanner()
{
    if (AdsProviderBase* provider = ProviderOf(Role::Banner))
    {
        provider->DestroyBanner();
    }
    if (AdsManager* ads = AdsManager::Instance())
    {
        ads->EnableBannerAds(false);
    }
}

void AdsDebugPage::ShowInterstitial()
{
    if (AdsProviderBase* provider = ProviderOf(Role::Interstitial))
    {
        provider->ShowInterstitial(PLACEMENT);
    }
}

void AdsDebugPage::ShowReward()
{
    if (AdsProviderBase* provider = ProviderOf(Role::Interstitial))
    {
        provider->ShowRewardedVideo(PLACEMENT);
    }
}

} // namespace Core::Ads
