/*
 * Decides when interstitials, rewarded videos, playable ads and banners may run, passes each
 * request to the provider holding that role, and turns the providers' notices into callbacks,
 * analytics and ad events. Init has to run first, since the role pointers it fills are used
 * without null checks. Full-screen requests park the caller's callback before the provider is
 * asked, and a later notice takes it out and runs it. Banners run as a loop of LoadBanner, timed
 * routines and a few flags, with cross promotion asked first. Muting is shared by the full-screen
 * kinds through m_adStarted.
 */
#include "ads/AdsManager.h"

#include "ads/AdsProviderIronSource.h"
#include "ads/AnalyticUAEvents.h"
#include "ads/Dispatcher.h"
#include "core/Date.h"
#include "core/SlowDeviceCheck.h"
#include "core/events/AdEvents.h"
#include "core/events/InventoryEvents.h"
#include "core/events/MarketEvents.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/PrimitiveUtils.h"
#include "game/GameSettingsManager.h"
#include "services/AudioManager.h"

#include "platform/Engine.h"
#include "platform/Log.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace Core::Ads
{

using Analytics::Dispatcher;
using Events::AdEvents;

namespace
{

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The running audio manager; none is made for an ad (without one there is nothing to mute).
Audio::AudioManager* RunningAudio()
{
    return Audio::AudioManager::IsInitialised() ? Audio::AudioManager::Instance() : nullptr;
}

} // namespace

AdsManager::~AdsManager() = default;

// Set-up

void AdsManager::Init()
{
    // Until the cross-promotion placements install their hooks, the network ads keep every turn.
    m_canShowCrossPromotionIntersitial = &AdsManager::DefaultCrossPromotionCall;
    m_isCrossPromotionInterstittialCoolingDown = &AdsManager::DefaultCrossPromotionCall;
    m_canShowCrossPromotionBanner = &AdsManager::DefaultCrossPromotionCall;
    // The roles are filled before the subscriptions, since the notice handlers and LoadBanner use
    // the role pointers unchecked.
    InitProviders();
    SubscribeProviderEvents();
    // Either fetch, of products or of the inventory, switches ads back on and asks for a banner.
    // The inventory's flag is ignored, so both outcomes count.
    Events::MarketEvents::ProductsFetched.Subscribe(this, [this] {
        SetAdsEnabled(true);
        LoadBanner();
    });
    Events::InventoryEvents::InventoryFetched.Subscribe(this, [this](bool) {
        SetAdsEnabled(true);
        LoadBanner();
    });
}

// The events are static members of the provider base class, so one subscription hears every
// provider. A handler cannot tell which provider raised a notice; it works from the role pointers
// and the stored locations.
void AdsManager::SubscribeProviderEvents()
{
    // Owned by this component, so a manager that is gone hears nothing.
    using P = AdsProviderBase;
    P::OnInterstitialAdReadyEvent.Subscribe(this, [this] { InterstitialReadyEvent(); });
    P::OnInterstitialAdLoadFailedEvent.Subscribe(this, [this](const std::string& e) { InterstitialLoadFailedEvent(e); });
    P::OnInterstitialAdShowSucceededEvent.Subscribe(this, [this] { InterstitialShowSuccessEvent(); });
    P::OnInterstitialAdShowFailedEvent.Subscribe(this, [this](const std::string& e) { InterstitialShowFailEvent(e); });
    P::OnInterstitialAdClickedEvent.Subscribe(this, [this] { InterstitialAdClickedEvent(); });
    P::OnInterstitialAdOpenedEvent.Subscribe(this, [this] { InterstitialAdOpenedEvent(); });
    P::OnInterstitialAdClosedEvent.Subscribe(this, [this](const std::string& unit) { InterstitialAdClosedEvent(unit); });
    P::OnBannerAdLoadedEvent.Subscribe(this, [this] { BannerAdLoadedEvent(); });
    P::OnBannerAdLoadFailedEvent.Subscribe(this, [this](const std::string& e) { BannerAdLoadFailedEvent(e); });
    P::OnBannerAdClickedEvent.Subscribe(this, [this] { BannerAdClickedEvent(); });
    P::OnBannerAdScreenPresentedEvent.Subscribe(this, [this] { BannerAdScreenPresentedEvent(); });
    P::OnBannerAdScreenDismissedEvent.Subscribe(this, [this] { BannerAdScreenDismissedEvent(); });
    P::OnBannerAdLeftApplicationEvent.Subscribe(this, [this] { BannerAdLeftApplicationEvent(); });
    P::OnRewardedVideoAdOpenedEvent.Subscribe(this, [this] { RewardedVideoAdOpenedEvent(); });
    P::OnRewardedVideoAdRewardedEvent.Subscribe(this, [this](const AdPlacement& p) { RewardedVideoAdRewardedEvent(p); });
    P::OnRewardedVideoAvailabilityChangedEvent.Subscribe(this, [this](bool a) { RewardedVideoAvailabilityChangedEvent(a); });
    P::OnRewardedVideoAdClosedEvent.Subscribe(this, [this] { RewardedVideoAdClosedEvent(); });
    P::OnRewardedVideoAdStartedEvent.Subscribe(this, [this] { RewardedVideoStartEvent(); });
    P::OnRewardedVideoAdEndedEvent.Subscribe(this, [this] { RewardedVideoEndEvent(); });
    P::OnRewardedVideoAdShowFailedEvent.Subscribe(
        this, [this](int32_t code, const std::string& e) { RewardedVideoAdShowFailedEvent(code, e); });
    P::OnRewardedVideoAdClickedEvent.Subscribe(this, [this](const AdPlacement& p) { RewardedVideoClickedEvent(p); });
    P::OnPlayableVideoAdStartedEvent.Subscribe(this, [this] { PlayableVideoAdStartedEvent(); });
    P::OnPlayableVideoAdClosedEvent.Subscribe(this, [this] { PlayableVideoAdClosedEvent(); });
    P::OnPlayableVideoAdRewardedEvent.Subscribe(this, [this](const AdPlacement& p) { PlayableVideoAdRewardedEvent(p); });
    P::OnPlayableVideoAdClickedEvent.Subscribe(this, [this](const AdPlacement& p) { PlayableVideoClickedEvent(p); });
    P::OnPlayableVideoAdShowFailedEvent.Subscribe(
        this, [this](int32_t code, const std::string& e) { PlayableVideoAdShowFailedEvent(code, e); });
}

void AdsManager::OnStart()
{
    MonoSingleton<AdsManager>::OnStart();
    SetAdsEnabled(true);
}

void AdsManager::OnEnable()
{
    MonoSingleton<AdsManager>::OnEnable();
    // A provider with several roles stands in this list once, so it gets one call. Before
    // InitProviders has run the list is empty and the loop does nothing.
    for (AdsProviderBase* provider : m_allProviders)
    {
        provider->OnEnable();
    }
}

void AdsManager::OnDisable()
{
    MonoSingleton<AdsManager>::OnDisable();
    for (AdsProviderBase* provider : m_allProviders)
    {
        provider->OnDisable();
    }
}

void AdsManager::OnAppPause(bool paused)
{
    MonoSingleton<AdsManager>::OnAppPause(paused);
    for (AdsProviderBase* provider : m_allProviders)
    {
        provider->OnApplicationPause(paused);
    }
}

// Provider roles

AdsProviderBase*& AdsManager::Slot(ProviderSlot slot)
{
    // Returns the member by reference so the caller can assign the role. Interstitial breaks out
    // to the final return, which gives every path a value.
    switch (slot)
    {
    case ProviderSlot::Rewarded:
        return m_rewardAdsProvider;
    case ProviderSlot::Banner:
        return m_bannerAdsProvider;
    case ProviderSlot::Playable:
        return m_playableAdsProvider;
    case ProviderSlot::Interstitial:
        break;
    }
    return m_interstitialAdsProvider;
}

// Gives a role its provider by name, ignoring case. All roles that name ironSource share one
// adapter, made on first need; any other name, the empty one included, gets its own plain
// AdsProviderBase. A role is therefore not null after this call. m_ownedProviders owns the objects
// and the role pointers only borrow them.
void AdsManager::ClasifyPlacementProvider(ProviderSlot slot, const std::string& providerName)
{
    if (Lower(providerName) == Lower(IRONSOURCE_NAME))
    {
        if (m_ironsourceProvider == nullptr)
        {
            auto adapter = std::make_unique<AdsProviderIronSource>();
            // The raw pointer is taken before the move, which leaves adapter empty; the object
            // itself stays where it is.
            m_ironsourceProvider = adapter.get();
            m_ownedProviders.push_back(std::move(adapter));
        }
        Slot(slot) = m_ironsourceProvider;
        return;
    }
    m_ownedProviders.push_back(std::make_unique<AdsProviderBase>());
    Slot(slot) = m_ownedProviders.back().get();
}

void AdsManager::InitProviders()
{
    // Read once: a later settings document does not change the roles.
    std::shared_ptr<GrovikObjects::GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    // With a settings block, a missing name becomes the empty string and so the plain provider.
    // The ironSource defaults below apply only when the whole block is absent.
    const GrovikObjects::GameSettings::AdsPlacementProvider* names =
        settings != nullptr ? settings->adsPlacementProvider.get() : nullptr;
    if (names != nullptr)
    {
        ClasifyPlacementProvider(ProviderSlot::Interstitial, names->interstitial.value_or(""));
        ClasifyPlacementProvider(ProviderSlot::Banner, names->banner.value_or(""));
        ClasifyPlacementProvider(ProviderSlot::Rewarded, names->reward.value_or(""));
        ClasifyPlacementProvider(ProviderSlot::Playable, names->playable.value_or(""));
    }
    else
    {
        ClasifyPlacementProvider(ProviderSlot::Interstitial, IRONSOURCE_NAME);
        ClasifyPlacementProvider(ProviderSlot::Banner, IRONSOURCE_NAME);
        ClasifyPlacementProvider(ProviderSlot::Rewarded, IRONSOURCE_NAME);
        ClasifyPlacementProvider(ProviderSlot::Playable, "");
    }
    // Each provider is told its roles before its Init runs below. An adapter shared by several
    // roles gets several of these calls on the same object.
    m_interstitialAdsProvider->DealInterstial(true);
    m_bannerAdsProvider->DealBanners(true);
    m_rewardAdsProvider->DealRewards(true);
    m_playableAdsProvider->DealPlayable(true);

    m_allProviders.clear();
    // Keeps the first appearance of each provider. With the default names the four roles reduce to
    // two entries, the shared ironSource adapter and the plain playable provider, so each is
    // initialised once.
    for (AdsProviderBase* provider :
         {m_interstitialAdsProvider, m_rewardAdsProvider, m_bannerAdsProvider, m_playableAdsProvider})
    {
        if (std::find(m_allProviders.begin(), m_allProviders.end(), provider) == m_allProviders.end())
        {
            m_allProviders.push_back(provider);
        }
    }
    for (AdsProviderBase* provider : m_allProviders)
    {
        provider->Init(Object());
    }
}

void AdsManager::SetConsent(bool consented)
{
    // Each provider on its own: one that fails does not keep the others uninformed.
    for (AdsProviderBase* provider : m_allProviders)
    {
        Platform::Engine::Guard(this, "SetConsent", [&] { provider->SetConsent(consented); });
    }
}

// Free no-ads time

void AdsManager::GiveFreeNoAdsTime(int64_t ms)
{
    // Times are epoch milliseconds. At now = 1000 a gift of 2000 moves a running end of 5000 to
    // 7000, while an end of 400 is over and the new one is 3000.
    const int64_t now = Utils::Date::GetEpochTimeMills();
    // A period that is not running (none, or over) starts now.
    const int64_t from = m_freeNoAdsEndTime > now ? m_freeNoAdsEndTime : now;
    // Saturating, so a huge gift stops at the limit instead of wrapping to a time in the past.
    m_freeNoAdsEndTime = PrimitiveUtils::SaturatingAdd(from, ms);
    // With free time now running, LoadBanner takes down the banner instead of loading one, once
    // the first banner wait is over.
    LoadBanner();
}

// Expiry is noticed only when someone asks, so this query can change state: the first call after
// the end clears the period and asks for a banner again. The end moment itself still counts as
// free.
bool AdsManager::DoesUserHaveFreeAdTime()
{
    if (m_freeNoAdsEndTime <= 0)
    {
        return false;
    }
    if (Utils::Date::GetEpochTimeMills() > m_freeNoAdsEndTime)
    {
        // Cleared before LoadBanner, which asks this method again; with the old end still set the
        // two could call each other without end.
        m_freeNoAdsEndTime = 0;
        LoadBanner();
        return false;
    }
    return true;
}

// The ads switch and muting

void AdsManager::SetAdsEnabled(bool enabled)
{
    // The event goes out on every call, even when the value is unchanged. Switching off removes
    // the banner, but switching on does not load one; callers that want it call LoadBanner
    // themselves.
    m_adsEnabled = enabled;
    AdEvents::SendAdsAvailableEvent(enabled);
    if (!enabled)
    {
        DestroyBanner();
    }
}

void AdsManager::OnAdStarted()
{
    // One ad can report its start twice, as a rewarded video does at the request and again when it
    // opens. A second pass would read the already muted state as the player's setting and leave
    // the game silent afterwards.
    if (m_adStarted)
    {
        return;
    }
    m_adStarted = true;
    Audio::AudioManager* audio = RunningAudio();
    // With no audio manager the sound counts as on, so one that appears during the ad is switched
    // on when the ad finishes.
    m_wasAudioEnabled = audio == nullptr || audio->AudioEnabled();
    if (audio != nullptr)
    {
        audio->SetAudioEnable(false, false, false);
    }
}

void AdsManager::OnAdFinished()
{
    // Without a matching start there is no saved audio state to restore, so a failure before any
    // ad opened leaves the sound alone.
    if (!m_adStarted)
    {
        return;
    }
    m_adStarted = false;
    if (Audio::AudioManager* audio = RunningAudio())
    {
        audio->SetAudioEnable(m_wasAudioEnabled, false, false);
        audio->UnpauseChannel(Audio::AudioManager::CHANNEL_MUSIC, 0.0f);
    }
}

// Interstitials

void AdsManager::LoadInterstitial()
{
    m_interstitialAdsProvider->LoadInterstitial();
}

bool AdsManager::IsInterstitialReady()
{
    return m_interstitialAdsProvider->IsInterstitialReady();
}

// Answers whether a network interstitial could show right now. Without a location rule the answer
// is no. Asking about free time may end an expired period and reload the banner, so this is not a
// pure read.
bool AdsManager::CanShowIntersitial(const std::string& location)
{
    return m_canShowIntersitialAtLocation && m_canShowIntersitialAtLocation(location) && m_adsEnabled &&
           !DoesUserHaveFreeAdTime() && m_interstitialAdsProvider->IsInterstitialReady() &&
           !m_interstitialAdsProvider->IsInterstitialPlacementCapped(location);
}

void AdsManager::SetCanShowIntersitialAtLocationDelegate(CanShowIntersitialAtLocation rule)
{
    m_canShowIntersitialAtLocation = std::move(rule);
}

void AdsManager::SetCrossPromotionInterstialDelegates(ShowCrossPromotionInterisital show,
                                                      CanShowCrossPromotionInterisital canShow,
                                                      CrossPromotionInterstitialOtherAdsShown otherAdShown,
                                                      IsCrossPromoInterstitialCoolingDown isCoolingDown)
{
    m_showCrossPromotionIntersitial = std::move(show);
    m_canShowCrossPromotionIntersitial = std::move(canShow);
    m_crossPromotionIntersitialOtherAddShown = std::move(otherAdShown);
    m_isCrossPromotionInterstittialCoolingDown = std::move(isCoolingDown);
}

// Tries a cross promotion or a network interstitial. True means one was started and onFinish runs
// when it ends or fails. False means nothing was started and onFinish has already run, except when
// an earlier callback is still pending: that request is refused without running onFinish.
bool AdsManager::TryToShowInterstitial(const std::string& location, std::function<void()> onFinish)
{
    if (m_interstitialCallback)
    {
        return false;
    }
    // Holds onFinish by reference, so it must not run after onFinish has been moved away. Both
    // paths that move it return before reaching finish.
    const auto finish = [&onFinish, this] {
        if (onFinish)
        {
            Platform::Engine::Guard(this, "interstitial finish callback", onFinish);
        }
    };
    if (m_adsEnabled)
    {
        if (!m_canShowIntersitialAtLocation)
        {
            finish();
            return false;
        }
        // An empty location has no placement to look up, so it skips the cap check.
        const bool qualifies = m_canShowIntersitialAtLocation(location) && !DoesUserHaveFreeAdTime() &&
                               (location.empty() || !m_interstitialAdsProvider->IsInterstitialPlacementCapped(location));
        if (qualifies)
        {
            // Recorded before the show, because the later notices carry no location and their
            // handlers read this member.
            m_currentInterstitialLocation = location;
            // The turn belongs to cross promotion only if its hook claims it and it is not cooling
            // down. A missing cooling-down hook counts as not cooling down.
            const bool crossPromotionTurn = m_canShowCrossPromotionIntersitial && m_canShowCrossPromotionIntersitial() &&
                                            !(m_isCrossPromotionInterstittialCoolingDown &&
                                              m_isCrossPromotionInterstittialCoolingDown());
            if (m_interstitialAdsProvider->IsInterstitialReady())
            {
                // Cross promotion wins its turn even with a network interstitial loaded, which
                // then stays for a later request.
                if (crossPromotionTurn)
                {
                    ShowCrossPromotionInterstitial(std::move(onFinish), location);
                }
                else
                {
                    // Stored before the provider is asked, so a failure raised inside the call
                    // finds the callback to run.
                    m_interstitialCallback = std::move(onFinish);
                    m_interstitialAdsProvider->ShowInterstitial(location);
                    AnalyticUAEvents::TryToSendEventYAdsWatchedInXHours();
                    AnalyticUAEvents::TryToSendEventYInterAdsWatchedInXHours();
                    // Tells the cross-promotion side that a network ad took this turn.
                    if (m_crossPromotionIntersitialOtherAddShown)
                    {
                        m_crossPromotionIntersitialOtherAddShown();
                    }
                }
                AdEvents::SendAdStartedShowEvent();
                return true;
            }
            // Nothing is loaded, so one is requested for a later call. Cross promotion may still
            // fill this turn; otherwise the request falls through to the analytics below.
            m_interstitialAdsProvider->LoadInterstitial();
            if (crossPromotionTurn)
            {
                ShowCrossPromotionInterstitial(std::move(onFinish), location);
                AdEvents::SendAdStartedShowEvent();
                return true;
            }
        }
    }
    // Reports a request that the location rule, the ads switch and free time all allow while no ad
    // is loaded. The placement cap is not asked here.
    if (m_canShowIntersitialAtLocation && m_canShowIntersitialAtLocation(location) && m_adsEnabled &&
        !DoesUserHaveFreeAdTime() && !m_interstitialAdsProvider->IsInterstitialReady())
    {
        Dispatcher::SendEvent("ad_interstitial_not_loaded", "location", JsonValue(location));
    }
    finish();
    return false;
}

void AdsManager::ShowCrossPromotionInterstitial(std::function<void()> onFinish, const std::string& location)
{
    m_crossPromotionInterstitialActive = true;
    AdEvents::SendCrossPromotionAdStartedShowEvent();
    if (!m_showCrossPromotionIntersitial)
    {
        // A turn claimed without a way to show it ends at once, so the caller is not left waiting.
        CrossPromotionFinished(onFinish);
        return;
    }
    // onFinish travels inside this lambda and not in m_interstitialCallback, so notices from the
    // network provider do not run it.
    m_showCrossPromotionIntersitial([this, onFinish = std::move(onFinish)] { CrossPromotionFinished(onFinish); },
                                    location);
}

void AdsManager::CrossPromotionFinished(const std::function<void()>& onFinish)
{
    // The active flag is down and the event sent before the callback, so the caller's code runs
    // with the promotion already over.
    m_crossPromotionInterstitialActive = false;
    AdEvents::SendCrossPromotionAdShownEvent(m_currentInterstitialLocation);
    if (onFinish)
    {
        Platform::Engine::Guard(this, "interstitial finish callback", onFinish);
    }
}

void AdsManager::CallInterstitialCallback()
{
    // Taken out before it runs: a callback that asks for the next interstitial at once is not
    // refused as still pending, and its new callback is not cleared after it returns.
    std::function<void()> callback = std::exchange(m_interstitialCallback, nullptr);
    if (callback)
    {
        Platform::Engine::Guard(this, "interstitial finish callback", callback);
    }
}

// Spaces out the retries after a failed load; without the pause a provider that fails at once
// would be asked again in a tight loop.
Platform::Routine AdsManager::WaitLoadInterstitial()
{
    co_await Platform::WaitForSeconds{AD_RELOAD_WAIT_TIME};
    m_interstitialAdsProvider->LoadInterstitial();
}

void AdsManager::InterstitialReadyEvent()
{
    AdEvents::SendInterstitialAdAvailabilityEvent(true);
}

void AdsManager::InterstitialLoadFailedEvent(const std::string& error)
{
    (void)error;
    // A failed load also releases a caller still waiting on an interstitial. With none waiting
    // this does nothing.
    CallInterstitialCallback();
    StartRoutine(WaitLoadInterstitial(), "WaitLoadInterstitial");
}

void AdsManager::InterstitialShowSuccessEvent()
{
    Dispatcher::SendEvent("ad_interstitial_displayed", "location", JsonValue(m_currentInterstitialLocation));
}

void AdsManager::InterstitialShowFailEvent(const std::string& error)
{
    CallInterstitialCallback();
    // A failed show reloads at once, unlike a failed load, which waits first.
    m_interstitialAdsProvider->LoadInterstitial();
    OnAdFinished();
    Dispatcher::SendEvent("ad_interstitial_show_failed", {{"location", JsonValue(m_currentInterstitialLocation)},
                                                          {"ads_provider_error", JsonValue(error)}});
}

void AdsManager::InterstitialAdClickedEvent()
{
    Dispatcher::SendEvent("ad_interstitial_clicked", "location", JsonValue(m_currentInterstitialLocation));
    AnalyticUAEvents::TryToSendEventYAdsClickedInXHours();
}

void AdsManager::InterstitialAdOpenedEvent()
{
    OnAdStarted();
}

void AdsManager::InterstitialAdClosedEvent(const std::string& adUnit)
{
    (void)adUnit;
    // Sound comes back before the callback runs, so the game code it resumes is not muted.
    OnAdFinished();
    // A saved running total, starting at 0 when no value is stored. The saturating add holds it at
    // the maximum instead of turning negative.
    Utils::SaveDataManager::SetInt(INTERSTITIALS_WATCHED,
                                   PrimitiveUtils::SaturatingAdd(Utils::SaveDataManager::GetInt(INTERSTITIALS_WATCHED, 0), 1));
    CallInterstitialCallback();
    m_interstitialAdsProvider->LoadInterstitial();
    const std::string location = m_currentInterstitialLocation;
    Dispatcher::SendEvent("ad_interstitial_closed", "location", JsonValue(location));
    AdEvents::SendInterstitialAdShownEvent(location);
    AdEvents::SendAdShownEvent(location);
}

// Rewarded videos

bool AdsManager::CanShowUserRequestedAd(const std::string& location)
{
    return m_rewardAdsProvider->IsRewardedVideoAvailable(location);
}

// Starts a rewarded video whose answer needs two notices, reward and close, in either order. Both
// give Finished; a close with no reward within REWARD_FAILED_WAIT gives Skipped; a failed show
// gives Failed or FailedNoInternet. The two flags remember which notice came first.
void AdsManager::ShowUserRequestedAd(VideoCallback onFinish, const std::string& location)
{
    m_currentAdRewardLocation = location;
    Dispatcher::SendEvent("ad_reward_displayed", "location", JsonValue(location));
    // A skip wait left from the previous video would otherwise fire during this one and could
    // answer it as Skipped.
    if (m_skippedWaitCoroutine != 0)
    {
        StopRoutine(m_skippedWaitCoroutine);
        m_skippedWaitCoroutine = 0;
    }
    // A notice left over from an earlier video (a reward after its Skipped answer) must not
    // answer this one.
    m_rewardAdClosed = false;
    m_rewardAdRewarded = false;
    // Muted already at the request; the provider's opened notice calls this again and is ignored.
    OnAdStarted();
    // In place before the provider call, so a failure raised inside it is still answered.
    m_userRequestedVideoCallback = std::move(onFinish);
    AdEvents::SendAdStartedShowEvent();
    m_rewardAdsProvider->ShowRewardedVideo(location);
    AnalyticUAEvents::TryToSendEventYAdsWatchedInXHours();
    AnalyticUAEvents::TryToSendEventYRewardAdsWatchedInXHours();
}

void AdsManager::Answer(VideoCallback& waiting, VideoResult result)
{
    // Taken out before it runs, so a callback that asks for the next video keeps its own.
    VideoCallback callback = std::exchange(waiting, nullptr);
    if (callback)
    {
        Platform::Engine::Guard(this, "video callback", [&] { callback(result); });
    }
}

void AdsManager::AnswerShowFailure(VideoCallback& waiting, const char* event, const std::string& location,
                                   int32_t errorCode, const std::string& error)
{
    // Sent before the answer, because location refers to a member that a callback starting the
    // next video overwrites. Code and text are joined without a separator: 12 and "no fill" give
    // "12no fill".
    Dispatcher::SendEvent(event, {{"location", JsonValue(location)},
                                  {"message", JsonValue(std::to_string(errorCode) + error)}});
    // One error code is told apart so the caller can distinguish a missing connection from other
    // failures.
    Answer(waiting, errorCode == ERROR_CODE_NO_INTERNET ? VideoResult::FailedNoInternet : VideoResult::Failed);
    OnAdFinished();
}

void AdsManager::CallRewardCallback(VideoResult result)
{
    Answer(m_userRequestedVideoCallback, result);
}

Platform::Routine AdsManager::WaitRewardAdSkipped()
{
    co_await Platform::WaitForSeconds{REWARD_FAILED_WAIT};
    // Cleared first, since this routine is already past its wait: a callback that requests another
    // video must not try to stop the routine it runs in.
    m_skippedWaitCoroutine = 0;
    // A reward that arrived during the wait has cleared m_rewardAdClosed and answered Finished, so
    // nothing is left to do here.
    if (m_rewardAdClosed && m_userRequestedVideoCallback)
    {
        m_rewardAdRewarded = false;
        m_rewardAdClosed = false;
        // Copied before the callback, which may start another video and replace the member; the
        // event must name the skipped one.
        const std::string location = m_currentAdRewardLocation;
        CallRewardCallback(VideoResult::Skipped);
        Dispatcher::SendEvent("ad_reward_skipped", "location", JsonValue(location));
    }
}

void AdsManager::RewardedVideoAdOpenedEvent()
{
    OnAdStarted();
}

void AdsManager::RewardedVideoAvailabilityChangedEvent(bool available)
{
    AdEvents::SendRewardAdAvailabilityEvent(available);
}

void AdsManager::RewardedVideoStartEvent()
{
}

void AdsManager::RewardedVideoEndEvent()
{
}

void AdsManager::RewardedVideoAdRewardedEvent(const AdPlacement& placement)
{
    (void)placement;
    const std::string location = m_currentAdRewardLocation;
    Dispatcher::SendEvent("ad_reward_rewarded", "location", JsonValue(location));
    AdEvents::SendRewardAdShownEvent(location);
    // The close came first, so this reward completes the pair and answers now. The skip wait may
    // still be running; it finds the closed flag down and ends quietly.
    if (m_rewardAdClosed)
    {
        m_rewardAdClosed = false;
        CallRewardCallback(VideoResult::Finished);
    }
    else
    {
        // The video is still open. The reward is only noted, and the close notice gives the
        // answer.
        m_rewardAdRewarded = true;
    }
}

void AdsManager::RewardedVideoAdClosedEvent()
{
    OnAdFinished();
    // A copy, because the callback below can start the next video and change the member before the
    // last event is sent.
    const std::string location = m_currentAdRewardLocation;
    Dispatcher::SendEvent("ad_reward_closed", "location", JsonValue(location));
    if (m_rewardAdRewarded)
    {
        // Lowered before the callback, so a video started from inside it begins with no reward
        // noted.
        m_rewardAdRewarded = false;
        CallRewardCallback(VideoResult::Finished);
    }
    else
    {
        // No reward yet, which may mean skipped or merely late. The closed flag lets a late reward
        // answer Finished until the wait runs out.
        m_rewardAdClosed = true;
        if (m_skippedWaitCoroutine != 0)
        {
            StopRoutine(m_skippedWaitCoroutine);
        }
        m_skippedWaitCoroutine = StartRoutine(WaitRewardAdSkipped(), "WaitRewardAdSkipped");
    }
    AdEvents::SendAdShownEvent(location);
}

void AdsManager::RewardedVideoAdShowFailedEvent(int32_t errorCode, const std::string& error)
{
    AnswerShowFailure(m_userRequestedVideoCallback, "ad_reward_failed", m_currentAdRewardLocation, errorCode, error);
}

void AdsManager::RewardedVideoClickedEvent(const AdPlacement& placement)
{
    (void)placement;
    AnalyticUAEvents::TryToSendEventYAdsClickedInXHours();
}

// Playable ads (no provider raises their notices; the road is kept for the interface)

bool AdsManager::CanShowPlayableAd(const std::string& location)
{
    return m_playableAdsProvider->IsPlayableVideoAvailable(location);
}

// Follows the rewarded path in a simpler form: the location and callback are stored before the
// provider is asked, but there is no skip wait to stop.
void AdsManager::ShowPlayableAd(VideoCallback onFinish, const std::string& location)
{
    m_currentPlayableAdLocation = location;
    Dispatcher::SendEvent("ad_playable_displayed", "location", JsonValue(location));
    OnAdStarted();
    m_playableAdVideoCallback = std::move(onFinish);
    AdEvents::SendAdStartedShowEvent();
    m_playableAdsProvider->ShowRewardedVideo(location);
    AnalyticUAEvents::TryToSendEventYAdsWatchedInXHours();
    AnalyticUAEvents::TryToSendEventYPlayableAdsWatchedInXHours();
}

void AdsManager::CallPlayableCallback(VideoResult result)
{
    Answer(m_playableAdVideoCallback, result);
}

void AdsManager::PlayableVideoAdStartedEvent()
{
    OnAdStarted();
}

void AdsManager::PlayableVideoAdRewardedEvent(const AdPlacement& placement)
{
    (void)placement;
    Dispatcher::SendEvent("ad_playable_rewarded", "location", JsonValue(m_currentPlayableAdLocation));
    // Only noted here; the close notice turns it into the answer, so the reward has to arrive
    // before the close.
    m_playableAdRewarded = true;
}

void AdsManager::PlayableVideoAdClosedEvent()
{
    OnAdFinished();
    const std::string location = m_currentPlayableAdLocation;
    Dispatcher::SendEvent("ad_playable_closed", "location", JsonValue(location));
    // Read and reset in one step, so the next playable ad starts without a reward. A close with
    // none answers Failed at once, with no grace period and no Skipped.
    const bool rewarded = std::exchange(m_playableAdRewarded, false);
    CallPlayableCallback(rewarded ? VideoResult::Finished : VideoResult::Failed);
    AdEvents::SendPlayableAdShownEvent();
    AdEvents::SendAdShownEvent(location);
}

void AdsManager::PlayableVideoAdShowFailedEvent(int32_t errorCode, const std::string& error)
{
    AnswerShowFailure(m_playableAdVideoCallback, "ad_playable_failed", m_currentPlayableAdLocation, errorCode, error);
}

void AdsManager::PlayableVideoClickedEvent(const AdPlacement& placement)
{
    (void)placement;
    AnalyticUAEvents::TryToSendEventYAdsClickedInXHours();
}

// Banners

void AdsManager::EnableBannerAds(bool enabled)
{
    // A slow device counts as off whatever is asked. The comparison below uses the resulting
    // value, so repeated requests there change nothing.
    const bool enable = enabled && !SlowDeviceCheck::IsSlowDevice();
    if (enable == m_bannerAdsEnabled)
    {
        return;
    }
    m_bannerAdsEnabled = enable;
    // Serves both directions: LoadBanner loads when banners are on and destroys when they are off.
    LoadBanner();
}

void AdsManager::SetBannerPosition(BannerPosition position)
{
    m_bannerPosition = position;
    m_bannerAdsProvider->SetBannerPosition(position);
}

bool AdsManager::IsBannerWaitRunning() const
{
    return m_bannerWaitCoroutine != 0 && IsRoutineRunning(m_bannerWaitCoroutine);
}

bool AdsManager::IsBannerCountDownRunning() const
{
    // A nonzero id alone is not enough: a count-down with no time configured ends without clearing
    // its id.
    return m_bannerCountDownTimerCoroutine != 0 && IsRoutineRunning(m_bannerCountDownTimerCoroutine);
}

void AdsManager::StartBannerWait()
{
    // One wait at a time, so the retry waits run 5 s, 10 s, 20 s... whoever asks meanwhile.
    if (IsBannerWaitRunning())
    {
        return;
    }
    m_bannerWaitCoroutine = StartRoutine(WaitLoadBanner(), "WaitLoadBanner");
}

// The single entry for every banner change, called on settings, free-time and ad events alike. It
// either starts the opening wait, takes the banner down, leaves a current one alone, or starts a
// cross-promotion or network banner.
void AdsManager::LoadBanner()
{
    // Until the first wait has ended, every call only makes sure that wait is running.
    // WaitLoadBanner clears the flag and calls back here.
    if (m_firstTimeBannerInit)
    {
        StartBannerWait();
        return;
    }
    if (!m_adsEnabled || !m_bannerAdsEnabled || DoesUserHaveFreeAdTime())
    {
        DestroyBanner();
        return;
    }
    // A banner that is loading or on screen is left alone unless the count-down has asked for a
    // fresh look at cross promotion.
    if (m_bannerLoadingOrShowing && !m_forceCheckForCrossPromoCounter)
    {
        return;
    }
    // Kept in a local because the member is cleared before the choice below still needs it.
    const bool fromCountDown = m_forceCheckForCrossPromoCounter;
    // Marked before asking: a cross-promotion banner that answers inside the call (its fail
    // callback) clears the mark itself, and the mark must not come back after it.
    m_bannerLoadingOrShowing = true;
    m_forceCheckForCrossPromoCounter = false;
    if (m_canShowCrossPromotionBanner && m_canShowCrossPromotionBanner())
    {
        // A network banner on screen has to make room first. DestroyBanner also clears the mark,
        // so it is set again for the promotion about to show.
        if (m_bannerLoaded)
        {
            DestroyBanner();
            m_bannerLoadingOrShowing = true;
        }
        if (m_showCrossPromotionBanner)
        {
            m_showCrossPromotionBanner([this] { BannerDisplayedSuccess(); }, [this] { FailedLoadCrossPromoBanner(); });
        }
    }
    else if (fromCountDown)
    {
        // The count-down ended and cross promotion did not claim the turn. The network banner
        // stays up, so only the timer restarts and nothing is loaded.
        StartBannerCountDownTimer();
    }
    else
    {
        m_bannerAdsProvider->LoadBanner();
    }
}

// Takes down both kinds of banner, stops the count-down and clears the marks, so the next
// LoadBanner starts from nothing. It can be called with no banner up.
void AdsManager::DestroyBanner()
{
    m_bannerAdsProvider->DestroyBanner();
    StopBannerCountDownTimer();
    m_bannerLoaded = false;
    if (m_destroyCrossPromotionBanner)
    {
        m_destroyCrossPromotionBanner();
    }
    m_bannerLoadingOrShowing = false;
}

void AdsManager::SetCrossPromotionBannerDelegates(ShowCrossPromotionBanner show, CanShowCrossPromotionBanner canShow,
                                                  DestroyCrossPromotionBanner destroy)
{
    m_showCrossPromotionBanner = std::move(show);
    m_canShowCrossPromotionBanner = std::move(canShow);
    m_destroyCrossPromotionBanner = std::move(destroy);
}

// Ends the current banner's turn and asks for the next. Reached from the cross-promotion callback,
// a dismissed banner screen and the count-down. Clearing the mark first matters, as LoadBanner
// would otherwise return early.
void AdsManager::BannerDisplayedSuccess()
{
    m_bannerLoadingOrShowing = false;
    StopBannerCountDownTimer();
    LoadBanner();
}

void AdsManager::FailedLoadCrossPromoBanner()
{
    // No wait here, unlike a network failure: LoadBanner asks again whose turn it is, so the
    // network banner can take over at once if the promotion no longer claims it.
    m_bannerLoadingOrShowing = false;
    LoadBanner();
}

void AdsManager::FailedLoadBanner()
{
    // The mark goes down so that the retry after the wait is not taken for a banner still loading.
    m_bannerLoadingOrShowing = false;
    StartBannerWait();
}

Platform::Routine AdsManager::WaitLoadBanner()
{
    co_await Platform::WaitForSeconds{m_adReloadTime};
    // A banner is not loaded under a full-screen ad; the routine holds here until the ad has
    // finished.
    co_await Platform::WaitWhile{[this] { return m_adStarted; }};
    // Doubled after use, the opening wait included, so the first failed load already waits twice
    // the opening time. A loaded banner resets it.
    m_adReloadTime *= 2.0f;
    m_firstTimeBannerInit = false;
    // Over before the load, so a failure it brings can start the next wait.
    m_bannerWaitCoroutine = 0;
    LoadBanner();
}

void AdsManager::StartBannerCountDownTimer()
{
    // One count-down at a time: an earlier one could no longer be stopped.
    StopBannerCountDownTimer();
    m_bannerCountDownTimerCoroutine = StartRoutine(BannerCountDownTimer(), "BannerCountDownTimer");
}

void AdsManager::StopBannerCountDownTimer()
{
    if (m_bannerCountDownTimerCoroutine != 0)
    {
        StopRoutine(m_bannerCountDownTimerCoroutine);
        m_bannerCountDownTimerCoroutine = 0;
    }
}

Platform::Routine AdsManager::BannerCountDownTimer()
{
    // The banner reads the general block, whichever block the interstitial rule reads.
    std::shared_ptr<GrovikObjects::GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    // Milliseconds, converted below: 30000 gives 30 seconds. Missing settings give 0, which means
    // no count-down, so the banner stays without a timed recheck.
    const int64_t countUp = settings != nullptr && settings->adSettings ? settings->adSettings->bannerCountUpTime : 0;
    const float seconds = static_cast<float>(countUp) / 1000.0f;
    if (seconds > 0.0f)
    {
        co_await Platform::WaitForSeconds{seconds};
        // Cleared before BannerDisplayedSuccess, which stops any count-down with a nonzero id and
        // would otherwise stop the routine that is calling it.
        m_bannerCountDownTimerCoroutine = 0;
        // Tells LoadBanner that this call comes from the timer with a banner still up, so without
        // a promotion it restarts the timer instead of loading again.
        m_forceCheckForCrossPromoCounter = true;
        BannerDisplayedSuccess();
    }
}

void AdsManager::BannerAdLoadedEvent()
{
    // A success ends the run of doubled waits, so the next failure starts from the base time.
    m_adReloadTime = AD_RELOAD_WAIT_TIME;
    m_bannerLoaded = true;
    // Ads or banners may have been switched off while this one was loading, so a late arrival is
    // dropped at once.
    if (!m_adsEnabled || !m_bannerAdsEnabled)
    {
        m_bannerAdsProvider->DestroyBanner();
        m_bannerLoaded = false;
    }
    StartBannerCountDownTimer();
}

void AdsManager::BannerAdLoadFailedEvent(const std::string& error)
{
    (void)error;
    FailedLoadBanner();
}

void AdsManager::BannerAdClickedEvent()
{
    Dispatcher::SendEvent("ad_banner_clicked");
}

void AdsManager::BannerAdScreenPresentedEvent()
{
}

void AdsManager::BannerAdScreenDismissedEvent()
{
    // Returning from the banner's screen counts as the end of its turn, so the choice between
    // promotion and network banner is made afresh.
    BannerDisplayedSuccess();
}

void AdsManager::BannerAdLeftApplicationEvent()
{
}

} // namespace Core::Ads
