#pragma once

#include "ads/AdsProviderBase.h"

#include "platform/MediationSdk.h"

#include <functional>
#include <vector>

namespace Core::Ads
{

// The provider of the ad-mediation SDK (Platform::MediationSdk::Current()): it forwards the
// manager's requests to the SDK and turns each SDK callback into the matching event of the
// provider base, converting the SDK's error and placement records on the way:
//   - a load failure carries the error's description; an interstitial show failure the code in
//     decimal, " : " and the description; a rewarded show failure the code unchanged and the
//     description (the manager tells the no-internet code apart);
//   - a reward or a click of a rewarded video carries a new AdPlacement of the SDK's record.
// It serves interstitials, rewarded videos and banners; its playable operations are the base's.
// Readiness, availability and capping are always asked of the SDK; the adapter keeps only the
// banner's size and position.
class AdsProviderIronSource : public AdsProviderBase
{
public:
    AdsProviderIronSource();
    ~AdsProviderIronSource() override;

    // Sets the SDK's user id to the install's vendor id, attaches the SDK's callback receiver to
    // the parent, and starts the SDK with the build's app key and the units of the roles served
    // (interstitial, rewarded video, banner, in that order).
    void Init(Platform::SceneObject* parent) override;
    // Listens to the callbacks of the roles served; stops listening.
    void OnEnable() override;
    void OnDisable() override;
    // Loads only when the SDK has none ready.
    void LoadInterstitial() override;
    bool IsInterstitialReady() override;
    // Shows when one is ready, else asks for a load and raises nothing.
    void ShowInterstitial(const std::string& location) override;
    bool IsInterstitialPlacementCapped(const std::string& location) override;
    // False for a named placement the SDK caps; otherwise the SDK's availability.
    bool IsRewardedVideoAvailable(const std::string& location) override;
    void ShowRewardedVideo(const std::string& location) override;
    void OnApplicationPause(bool paused) override;
    void LoadBanner() override;
    // For later loads; a banner already up stays where it is.
    void SetBannerPosition(AdsBannerPosition position) override;
    void DestroyBanner() override;
    void SetConsent(bool consented) override;

    Platform::MediationBannerSize GetBannerSize() const { return m_bannerSize; }
    Platform::MediationBannerPosition GetBannerPosition() const { return m_bannerPosition; }
    bool IsListening() const { return !m_unsubscribe.empty(); }

private:
    static Platform::MediationSdk& Sdk() { return Platform::MediationSdk::Current(); }
    template <class Event, class Handler>
    void Listen(Event& event, Handler handler);

    Platform::MediationBannerSize m_bannerSize = Platform::MediationBannerSize::Banner;
    Platform::MediationBannerPosition m_bannerPosition = Platform::MediationBannerPosition::Top;
    // One removal per callback listened to, on the SDK that was current then.
    std::vector<std::function<void()>> m_unsubscribe;
    Platform::MediationSdk* m_listenedSdk = nullptr;
};

} // namespace Core::Ads
