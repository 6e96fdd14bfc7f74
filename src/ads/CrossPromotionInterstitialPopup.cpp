/*
 * Shows a cross-promotion ad as a full popup, either in an interstitial turn of the ads manager or
 * once at boot. The check hook or the boot call picks the location in the static
 * s_currentLocation, which the show call then hands to the popup, so a show must follow one of
 * them. Init binds the player, OnStart silences the game and plays, and Close puts everything back
 * and runs the closed callback. Each popup closes once, whichever way the closing comes.
 */
#include "ads/CrossPromotionInterstitialPopup.h"

#include "ads/AdsManager.h"
#include "ads/CrossPromotion.h"
#include "ads/CrossPromotionLocation.h"
#include "ads/CrossPromotionManager.h"
#include "ads/Dispatcher.h"
#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"
#include "services/AudioManager.h"
#include "platform/App.h"

namespace
{

bool IsOnline()
{
    return Platform::App::Reachability() != Platform::NetworkReachability::NotReachable;
}

// Asks whether the service is up before fetching its instance; callers take null as having no
// audio to change.
Core::Audio::AudioManager* AudioService()
{
    return Core::Audio::AudioManager::IsInitialised() ? Core::Audio::AudioManager::Instance() : nullptr;
}

Grovik::CrossPromotionLocation* LocationNamed(const std::string& name)
{
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    return manager != nullptr ? manager->GetLocationSettings(name) : nullptr;
}

} // namespace

void CrossPromotionInterstitialPopup::ConfigureCrossPromotionAds(const std::string& interstitialLocation,
                                                                 const std::string& bootLocation)
{
    // The names are kept even without an ads manager; the boot popup reads its own from here and
    // needs no hook.
    s_interstitialLocation = interstitialLocation;
    s_bootLocation = bootLocation;
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (ads == nullptr)
    {
        return;
    }
    ads->SetCrossPromotionInterstialDelegates(&CrossPromotionInterstitialPopup::ShowCrossPromotionInterstitial,
                                              &CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial,
                                              &CrossPromotionInterstitialPopup::OtherInsterstitialShown,
                                              &CrossPromotionInterstitialPopup::IsCrossPromotionCoolingDown);
}

bool CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial()
{
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    // Unlike the banner's check, a missing ads manager refuses here, as does having ads switched
    // off.
    if (!IsOnline() || ads == nullptr || ads->DoesUserHaveFreeAdTime() || !ads->GetAdsEnabled())
    {
        return false;
    }
    Grovik::CrossPromotionLocation* location = LocationNamed(s_interstitialLocation);
    if (location == nullptr || !location->CanShow() || !location->CanShow_AdsBetween())
    {
        return false;
    }
    // A boot show leaves its own location in this variable, so a granted check sets it back for
    // the show that follows.
    s_currentLocation = s_interstitialLocation;
    return true;
}

bool CrossPromotionInterstitialPopup::IsCrossPromotionCoolingDown()
{
    Grovik::CrossPromotionLocation* location = LocationNamed(s_interstitialLocation);
    // The parameter is in milliseconds and the division drops the rest: 90500 gives 90 seconds.
    // With a popup shown at 1000, the answer is true up to 1089 and false from 1090. Without a
    // location the length is 0, so a stamp that is not in the future never cools down.
    const int64_t coolDownSeconds =
        location != nullptr ? location->GetIntParam(Grovik::CrossPromotionLocation::EXTRAPARAM_COOLDOWN) / 1000 : 0;
    const int64_t shown = Core::Utils::SaveDataManager::GetLong(INTERSTITIAL_SHOWN_TIMESTAMP, 0);
    return Core::Utils::Date::GetEpochTimeSeconds() - shown < coolDownSeconds;
}

void CrossPromotionInterstitialPopup::OtherInsterstitialShown()
{
    if (Grovik::CrossPromotionLocation* location = LocationNamed(s_interstitialLocation))
    {
        // Interstitials from elsewhere move the count that CanShow_AdsBetween is asked about; a
        // refused check does not count here.
        location->IncreaseAdsBetweenCounter();
    }
}

void CrossPromotionInterstitialPopup::ShowCrossPromotionInterstitial(std::function<void()> closedCallback,
                                                                     const std::string& analyticsLocation)
{
    CrossPromotionInterstitialPopup* popup = ShowPopup<CrossPromotionInterstitialPopup>(PREFAB_NAME);
    // Boot popups come through here as well, so they start the same cool-down as ordinary ones.
    // The stamp is in saved data and outlasts the run.
    Core::Utils::SaveDataManager::SetLong(INTERSTITIAL_SHOWN_TIMESTAMP, Core::Utils::Date::GetEpochTimeSeconds());
    if (popup == nullptr)
    {
        // Without its template nothing can show: the turn ends as a popup closed at once would.
        if (closedCallback)
        {
            closedCallback();
        }
        return;
    }
    // Must run before the popup's OnStart, which relies on the bound player and the error flag.
    popup->Init(std::move(closedCallback), s_currentLocation, analyticsLocation);
}

CrossPromotionInterstitialPopup* CrossPromotionInterstitialPopup::Init(std::function<void()> closedCallback,
                                                                       const std::string& location,
                                                                       const std::string& analyticsLocation)
{
    m_closedInterstitialCallback = std::move(closedCallback);
    m_analyticsLocation = analyticsLocation;
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    CrossPromotion* player = m_crossPromotion.Get();
    if (manager != nullptr && manager->CanShowCrossPromotionAtLocation(location) && player != nullptr)
    {
        player->Initialize(location, std::nullopt);
    }
    else
    {
        // The popup is not closed here. OnStart sees the flag and closes it, so the closed
        // callback still runs and the caller can go on.
        m_settingsNotFoundError = true;
    }
    return this;
}

void CrossPromotionInterstitialPopup::SetPlayer(CrossPromotion* player)
{
    m_crossPromotion = Platform::Ref<CrossPromotion>(player);
}

void CrossPromotionInterstitialPopup::OnStart()
{
    PopupBase::OnStart();
    CrossPromotion* player = m_crossPromotion.Get();
    if (m_settingsNotFoundError || player == nullptr || player->Location() == nullptr || !player->Location()->CanShow())
    {
        Close();
        return;
    }
    // Set only once the checks have passed. Close restores sound and banners only under this flag,
    // so a popup refused above does not overwrite them with states it never saved.
    m_showing = true;
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    Core::Audio::AudioManager* audio = AudioService();
    // The old states are read before anything is switched off; otherwise Close would restore the
    // silenced state. A missing service is remembered as off.
    m_prevStateOfBannerAds = ads != nullptr && ads->AreBannerAdsEnabled();
    m_prevStateOfSFX = audio != nullptr && audio->SFXEnabled();
    m_prevStateOfMusic = audio != nullptr && audio->MusicEnabled();
    if (audio != nullptr)
    {
        audio->SetMusicEnable(false, false, true);
        audio->SetSFXEnable(false, false, true);
    }
    if (ads != nullptr)
    {
        ads->EnableBannerAds(false);
    }
    // No played callback is given, so the end of the ad does not close the popup; a failure does.
    // The reference is checked because the failure may come after the popup is gone.
    Platform::Ref<CrossPromotionInterstitialPopup> self(this);
    player->PlayAd(nullptr,
                   [self] {
                       if (CrossPromotionInterstitialPopup* popup = self.Get())
                       {
                           popup->Close();
                       }
                   },
                   false);
    SendZembraInterstialEvent(EVENT_DISPLAYED);
}

void CrossPromotionInterstitialPopup::Close()
{
    // Back key, close button, tap and a failed image may all come: only the first acts.
    if (m_closeDone)
    {
        return;
    }
    // Set before the steps below, so a call to Close from any of them returns at once.
    m_closeDone = true;
    if (m_showing)
    {
        if (Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance())
        {
            // Sound and banners are restored before the callback runs, so the code that continues
            // finds the settings as they were before the popup.
            ads->EnableBannerAds(m_prevStateOfBannerAds);
        }
        if (Core::Audio::AudioManager* audio = AudioService())
        {
            audio->SetMusicEnable(m_prevStateOfMusic, false, true);
            audio->SetSFXEnable(m_prevStateOfSFX, false, true);
        }
    }
    PopupBase::Close();
    if (m_closedInterstitialCallback)
    {
        // Moved out and cleared first, so the callback cannot be run a second time and does not
        // depend on the member while it runs.
        std::function<void()> closed = std::move(m_closedInterstitialCallback);
        m_closedInterstitialCallback = nullptr;
        closed();
    }
}

void CrossPromotionInterstitialPopup::PressedAdd()
{
    // A second tap during closing must not open the ad's link or send the event again.
    if (m_closeDone)
    {
        return;
    }
    if (CrossPromotion* player = m_crossPromotion.Get())
    {
        player->PressedAdd();
    }
    Close();
    SendZembraInterstialEvent(EVENT_CLICKED);
}

void CrossPromotionInterstitialPopup::PressedX()
{
    // Also keeps the confirm sound and the event from repeating when the popup is already closing.
    if (m_closeDone)
    {
        return;
    }
    if (Core::Audio::AudioManager* audio = AudioService())
    {
        audio->PlayOneShot(AUDIO_SFX_CONFIRM, Core::Audio::AudioManager::CHANNEL_SFX, 1.0f);
    }
    Close();
    SendZembraInterstialEvent(EVENT_CLOSED);
}

void CrossPromotionInterstitialPopup::SendZembraInterstialEvent(const std::string& eventName)
{
    CrossPromotion* player = m_crossPromotion.Get();
    // Without a player the event still goes out, with an empty name.
    const std::string name = player != nullptr ? player->GetCurrentAdAnalyticName() : std::string();
    Core::Analytics::Dispatcher::SendEvent(eventName, {Core::Analytics::Dispatcher::Param("name", JsonValue(name)),
                                                       Core::Analytics::Dispatcher::Param("location",
                                                                                          JsonValue(m_analyticsLocation))});
}

// A false result means onFinish was not taken up, and the caller has to continue by itself. After
// true it is called when the popup closes, or at once if the template is missing.
bool CrossPromotionInterstitialPopup::TryShowBootPromotionInterstitial(std::function<void()> onFinish)
{
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    auto settings = Grovik::CrossPromotionManager::GlobalSettings();
    // With this setting on, players with ad-free time get the boot ad too; missing settings count
    // as off.
    const bool noAdsGivesBootAds = settings != nullptr && settings->noAdsGivesBootAds;
    if (!IsOnline() || s_bootCrossPromoInterstititalRequested ||
        (!noAdsGivesBootAds && ads != nullptr && ads->DoesUserHaveFreeAdTime()))
    {
        return false;
    }
    // Uses up the run's single try before the location is asked, so a refusal by its rules is
    // final for this run. Being offline or having ad-free time returns earlier and leaves the try
    // open.
    s_bootCrossPromoInterstititalRequested = true;
    Grovik::CrossPromotionLocation* location = LocationNamed(s_bootLocation);
    if (location == nullptr || !location->CanShow_BootsBetween())
    {
        return false;
    }
    s_currentLocation = s_bootLocation;
    ShowCrossPromotionInterstitial(std::move(onFinish), BOOT_ANALYTICS_LOCATION);
    return true;
}

void CrossPromotionInterstitialPopup::ResetForTesting()
{
    // Clears the static state only; the saved time stamp and the hooks in the ads manager stay.
    s_interstitialLocation.clear();
    s_bootLocation.clear();
    s_currentLocation.clear();
    s_bootCrossPromoInterstititalRequested = false;
}
