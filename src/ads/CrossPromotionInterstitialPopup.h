#pragma once

#include "core/PopupBase.h"
#include "platform/Component.h"

#include <functional>
#include <string>

class CrossPromotion;

// The full-screen cross-promotion popup: shown by the ads manager in place of a network
// interstitial when the "Interstitial" location allows it, and tried once per run at start-up
// for the "Boot" location.
//
// A popup whose location can show switches music, effects and banners off when it starts and
// plays one ad; it stays until its close button, a tap on the ad, the back key or a failure of
// the still image closes it. Closing acts once: the switches come back as they were found, the
// popup leaves, and its closed callback runs once. A popup whose location cannot show closes at
// once, switching nothing.
class CrossPromotionInterstitialPopup : public PopupBase
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/PopUps/CrossPromoInterstitial";
    static constexpr const char* AUDIO_SFX_CONFIRM = "AUDIO_SFX_CONFIRM";
    // Save-data epoch seconds of the last popup opened, for either location.
    static constexpr const char* INTERSTITIAL_SHOWN_TIMESTAMP = "interstitial_shown_timestamp";
    static constexpr const char* EVENT_DISPLAYED = "zembra_intersitial_displayed";
    static constexpr const char* EVENT_CLICKED = "zembra_intersitial_clicked";
    static constexpr const char* EVENT_CLOSED = "zembra_intersitial_closed";
    static constexpr const char* BOOT_ANALYTICS_LOCATION = "boot";

    // Remembers both location names and installs the popup's four hooks into the ads manager.
    static void ConfigureCrossPromotionAds(const std::string& interstitialLocation, const std::string& bootLocation);

    // The hooks asked by the ads manager.
    static bool CanShowCrossPromotionInterstitial();
    static bool IsCrossPromotionCoolingDown();
    static void OtherInsterstitialShown();
    static void ShowCrossPromotionInterstitial(std::function<void()> closedCallback, const std::string& analyticsLocation);

    // At most once per run, when the device is online and the "Boot" location allows, opens
    // the start-up popup and answers true (onFinish then runs when it closes); otherwise false,
    // and onFinish is not run. A try refused for being offline is decided by a later try.
    static bool TryShowBootPromotionInterstitial(std::function<void()> onFinish);

    static const std::string& GetInterstitialLocation() { return s_interstitialLocation; }
    static const std::string& GetBootLocation() { return s_bootLocation; }
    static const std::string& GetCurrentLocation() { return s_currentLocation; }
    static bool IsBootPromotionDecided() { return s_bootCrossPromoInterstititalRequested; }

    // Forgets the run's state (tests).
    static void ResetForTesting();

    // Designer setting: the popup's player.
    void SetPlayer(CrossPromotion* player);
    CrossPromotion* Player() const { return m_crossPromotion.Get(); }

    CrossPromotionInterstitialPopup* Init(std::function<void()> closedCallback, const std::string& location,
                                          const std::string& analyticsLocation);
    void PressedAdd();
    void PressedX();
    void Close() override;
    void SendZembraInterstialEvent(const std::string& eventName);

    const std::string& AnalyticsLocation() const { return m_analyticsLocation; }
    bool IsShowing() const { return m_showing; }

    void OnStart() override;

private:
    Platform::Ref<CrossPromotion> m_crossPromotion;
    std::function<void()> m_closedInterstitialCallback;
    std::string m_analyticsLocation;
    bool m_settingsNotFoundError = false;
    bool m_showing = false;
    bool m_closeDone = false;
    bool m_prevStateOfBannerAds = false;
    bool m_prevStateOfSFX = false;
    bool m_prevStateOfMusic = false;

    static inline std::string s_interstitialLocation;
    static inline std::string s_bootLocation;
    static inline std::string s_currentLocation;
    static inline bool s_bootCrossPromoInterstititalRequested = false;
};
