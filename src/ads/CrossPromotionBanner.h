#pragma once

#include "core/BaseBehaviour.h"
#include "platform/Component.h"

#include <functional>
#include <string>

class CrossPromotion;

// The cross-promotion banner: shown by the ads manager in place of the network banner when the
// "Banner" location allows it; it shows one ad and hands the banner turn back.
//
// At most one banner lives. It hands the turn back once per show: of its played and fail
// callbacks the first to come runs and destroys it, later ones do nothing. Ads switched off
// destroy it too.
class CrossPromotionBanner : public Core::BaseBehaviour
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Widgets/CrossPromotionBanner";
    static constexpr const char* EVENT_CLICKED = "zembra_banner_clicked";

    // Remembers the location name and installs the banner's three hooks into the ads manager.
    static void ConfigureCrossPromotionBannerAds(const std::string& bannerLocation);

    // The hooks asked by the ads manager.
    static bool CanShowCrossPromotionBanner();
    static void ShowCrossPromotionBanner(std::function<void()> finishCallback, std::function<void()> failCallback);
    static void BannerDestroy();

    static const std::string& GetBannerLocation() { return s_bannerLocation; }
    // The live banner, or null.
    static CrossPromotionBanner* Current() { return s_banner.Get(); }

    // Forgets the run's state (tests).
    static void ResetForTesting();

    void Init(std::function<void()> finishCallback, std::function<void()> failCallback);
    // Designer setting: the banner's player.
    void SetPlayer(CrossPromotion* player);
    CrossPromotion* Player() const { return m_crossPromotion.Get(); }

    void PressedButton();
    void PlayedCallback();
    void FailCallback();
    void HandleAdsAvailability(bool available);

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    // Runs the callback once for this show and removes the banner.
    void HandBack(std::function<void()>& callback);

    Platform::Ref<CrossPromotion> m_crossPromotion;
    std::function<void()> m_playedCallback;
    std::function<void()> m_failCallback;
    bool m_handedBack = false;

    static inline std::string s_bannerLocation;
    static inline Platform::Ref<CrossPromotionBanner> s_banner;
};
