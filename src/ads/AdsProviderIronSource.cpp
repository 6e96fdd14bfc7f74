/*
 * Connects the mediation SDK to the ads provider interface. Requests go to whichever SDK is
 * current at the time of the call, and results come back through listeners that OnEnable adds and
 * OnDisable removes. The role flags m_dealInterstitials, m_dealRewards and m_dealBanners decide
 * both the ad units given to the SDK in Init and the callbacks listened to, so they need their
 * values before either call. The list of removal closures doubles as the record of whether the
 * provider is listening.
 */
#include "ads/AdsProviderIronSource.h"

#include "core/BuildConfig.h"
#include "core/VendorId.h"

#include "platform/SceneObject.h"

namespace Core::Ads
{

using Platform::MediationError;
using Platform::MediationPlacement;

namespace
{

AdPlacement PlacementOf(const MediationPlacement& placement)
{
    return AdPlacement(placement.placementName, placement.rewardName, placement.rewardAmount);
}

} // namespace

AdsProviderIronSource::AdsProviderIronSource() = default;

AdsProviderIronSource::~AdsProviderIronSource()
{
    // The listeners capture this, so they must be gone before the object is. A virtual call made
    // in a destructor stays in this class, so an override further down would not run.
    OnDisable();
}

void AdsProviderIronSource::Init(Platform::SceneObject* parent)
{
    Platform::MediationSdk& sdk = Sdk();
    sdk.SetUserId(VendorId::get());
    // Without a parent the SDK is still started; just the receiver stays unattached.
    if (parent != nullptr)
    {
        sdk.AttachReceiver(*parent);
    }
    std::vector<Platform::MediationAdUnit> units;
    if (m_dealInterstitials)
    {
        units.push_back(Platform::MediationAdUnit::Interstitial);
    }
    if (m_dealRewards)
    {
        units.push_back(Platform::MediationAdUnit::RewardedVideo);
    }
    if (m_dealBanners)
    {
        units.push_back(Platform::MediationAdUnit::Banner);
    }
    sdk.Init(BuildConfig::MEDIATION_APP_KEY, units);
}

// Adds the handler and keeps the closure that takes it off again. The closure refers to an event
// inside the SDK's callbacks, so it may run only while that SDK exists, which OnDisable checks
// first.
template <class Event, class Handler>
void AdsProviderIronSource::Listen(Event& event, Handler handler)
{
    const uint64_t handle = event.AddListener(std::move(handler));
    m_unsubscribe.push_back([&event, handle] { event.RemoveListener(handle); });
}

void AdsProviderIronSource::OnEnable()
{
    // A second enable would add every listener again and raise each event twice. When no role is
    // served the list stays empty, so IsListening is false even after enabling.
    if (IsListening())
    {
        return;
    }
    m_listenedSdk = &Sdk();
    Platform::MediationCallbacks& sdk = m_listenedSdk->Callbacks();
    if (m_dealInterstitials)
    {
        Listen(sdk.interstitialReady, [this] { OnInterstitialAdReady(); });
        Listen(sdk.interstitialLoadFailed, [this](const MediationError& e) { OnInterstitialAdLoadFailed(e.description); });
        Listen(sdk.interstitialShowSucceeded, [this] { OnInterstitialAdShowSucceeded(); });
        // Code 7 with the description "no fill" reaches the base as "7 : no fill".
        Listen(sdk.interstitialShowFailed, [this](const MediationError& e) {
            OnInterstitialAdShowFailed(std::to_string(e.code) + " : " + e.description);
        });
        Listen(sdk.interstitialClicked, [this] { OnInterstitialAdClicked(); });
        Listen(sdk.interstitialOpened, [this] { OnInterstitialAdOpened(); });
        Listen(sdk.interstitialClosed, [this] { OnInterstitialAdClosed(std::string()); });
    }
    if (m_dealBanners)
    {
        Listen(sdk.bannerLoaded, [this] { OnBannerAdLoaded(); });
        Listen(sdk.bannerLoadFailed, [this](const MediationError& e) { OnBannerAdLoadFailed(e.description); });
        Listen(sdk.bannerClicked, [this] { OnBannerAdClicked(); });
        Listen(sdk.bannerScreenPresented, [this] { OnBannerAdScreenPresented(); });
        Listen(sdk.bannerScreenDismissed, [this] { OnBannerAdScreenDismissed(); });
        Listen(sdk.bannerLeftApplication, [this] { OnBannerAdLeftApplication(); });
    }
    if (m_dealRewards)
    {
        Listen(sdk.rewardedVideoOpened, [this] { OnRewardedVideoAdOpened(); });
        Listen(sdk.rewardedVideoClosed, [this] { OnRewardedVideoAdClosed(); });
        Listen(sdk.rewardedVideoAvailabilityChanged, [this](bool available) { OnRewardedVideoAvailabilityChanged(available); });
        Listen(sdk.rewardedVideoStarted, [this] { OnRewardedVideoAdStarted(); });
        Listen(sdk.rewardedVideoEnded, [this] { OnRewardedVideoAdEnded(); });
        Listen(sdk.rewardedVideoRewarded, [this](const MediationPlacement& p) { OnRewardedVideoAdRewarded(PlacementOf(p)); });
        Listen(sdk.rewardedVideoShowFailed, [this](const MediationError& e) { OnRewardedVideoAdShowFailed(e.code, e.description); });
        Listen(sdk.rewardedVideoClicked, [this](const MediationPlacement& p) { OnRewardedVideoAdClicked(PlacementOf(p)); });
    }
}

void AdsProviderIronSource::OnDisable()
{
    // A repeated call, such as the destructor's after an explicit disable, ends here.
    if (m_unsubscribe.empty())
    {
        return;
    }
    // The listeners live in the SDK that was current when they were added; one replaced since
    // (tests install their own) took them with it.
    if (m_listenedSdk == &Sdk())
    {
        for (const auto& remove : m_unsubscribe)
        {
            remove();
        }
    }
    // Cleared in both cases: closures of a replaced SDK must not run later, and OnEnable listens
    // again only once the list is empty.
    m_unsubscribe.clear();
    m_listenedSdk = nullptr;
}

void AdsProviderIronSource::LoadInterstitial()
{
    if (!Sdk().IsInterstitialReady())
    {
        Sdk().LoadInterstitial();
    }
}

bool AdsProviderIronSource::IsInterstitialReady()
{
    return Sdk().IsInterstitialReady();
}

void AdsProviderIronSource::ShowInterstitial(const std::string& location)
{
    if (Sdk().IsInterstitialReady())
    {
        Sdk().ShowInterstitial(location);
    }
    else
    {
        // The location is not remembered, so the caller has to ask again once an ad is ready.
        Sdk().LoadInterstitial();
    }
}

bool AdsProviderIronSource::IsInterstitialPlacementCapped(const std::string& location)
{
    return Sdk().IsInterstitialPlacementCapped(location);
}

bool AdsProviderIronSource::IsRewardedVideoAvailable(const std::string& location)
{
    // An empty location skips the capping question, leaving the SDK's general availability to
    // decide. A capped placement answers false even when a video is available.
    if (!location.empty() && Sdk().IsRewardedVideoPlacementCapped(location))
    {
        return false;
    }
    return Sdk().IsRewardedVideoAvailable();
}

void AdsProviderIronSource::ShowRewardedVideo(const std::string& location)
{
    // No availability check here, unlike ShowInterstitial; a caller that needs to know asks
    // IsRewardedVideoAvailable first.
    Sdk().ShowRewardedVideo(location);
}

void AdsProviderIronSource::OnApplicationPause(bool paused)
{
    Sdk().OnApplicationPause(paused);
}

void AdsProviderIronSource::LoadBanner()
{
    Sdk().LoadBanner(m_bannerSize, m_bannerPosition);
}

void AdsProviderIronSource::SetBannerPosition(AdsBannerPosition position)
{
    // Converted by number, so both enums must give the same place the same value. Reordering one
    // of them would still compile and move the banner.
    m_bannerPosition = static_cast<Platform::MediationBannerPosition>(static_cast<int32_t>(position));
}

void AdsProviderIronSource::DestroyBanner()
{
    Sdk().DestroyBanner();
}

void AdsProviderIronSource::SetConsent(bool consented)
{
    Sdk().SetConsent(consented);
}

} // namespace Core::Ads
