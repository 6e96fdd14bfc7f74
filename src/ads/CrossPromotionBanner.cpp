/*
 * Lends banner turns to cross-promotion ads through three static hooks that the ads manager calls.
 * The check hook asks the location's rules, and the show hook creates the banner object and gives
 * it the two callbacks. OnStart then binds the player and plays one ad, whose end or failure goes
 * through HandBack to return the turn. The static s_banner names the live banner, and the static
 * location name is shared by the check and the start, so the configuring call has to come first.
 */
#include "ads/CrossPromotionBanner.h"

#include "ads/AdsManager.h"
#include "ads/CrossPromotion.h"
#include "ads/CrossPromotionLocation.h"
#include "ads/CrossPromotionManager.h"
#include "ads/Dispatcher.h"
#include "core/events/AdEvents.h"
#include "ui/ScreenManager.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

void CrossPromotionBanner::ConfigureCrossPromotionBannerAds(const std::string& bannerLocation)
{
    // Stored before the manager is looked up, so the name is known even when no hooks can be
    // installed.
    s_bannerLocation = bannerLocation;
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (ads == nullptr)
    {
        return;
    }
    ads->SetCrossPromotionBannerDelegates(&CrossPromotionBanner::ShowCrossPromotionBanner,
                                          &CrossPromotionBanner::CanShowCrossPromotionBanner,
                                          &CrossPromotionBanner::BannerDestroy);
}

bool CrossPromotionBanner::CanShowCrossPromotionBanner()
{
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    // Being offline or having ad-free time refuses the turn without counting it. Without an ads
    // manager the ad-free question is skipped, not refused.
    if (Platform::App::Reachability() == Platform::NetworkReachability::NotReachable ||
        (ads != nullptr && ads->DoesUserHaveFreeAdTime()))
    {
        return false;
    }
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    Grovik::CrossPromotionLocation* location = manager != nullptr ? manager->GetLocationSettings(s_bannerLocation) : nullptr;
    if (location == nullptr)
    {
        return false;
    }
    if (location->CanShow() && location->CanShow_AdsBetween())
    {
        return true;
    }
    // Each refused check counts one network banner turn toward the location's rules.
    location->IncreaseAdsBetweenCounter();
    return false;
}

void CrossPromotionBanner::ShowCrossPromotionBanner(std::function<void()> finishCallback,
                                                    std::function<void()> failCallback)
{
    // Keeps the limit of one live banner. The older banner is destroyed without running its
    // callbacks, so its show ends silently.
    BannerDestroy();
    ScreenManager* screens = ScreenManager::Instance();
    Platform::SceneObject* canvas = screens != nullptr ? screens->GetCanvas() : nullptr;
    Platform::SceneObject* object = Platform::Templates::Instantiate(PREFAB_NAME, canvas);
    CrossPromotionBanner* banner = object != nullptr ? object->GetComponent<CrossPromotionBanner>() : nullptr;
    if (banner == nullptr)
    {
        // A template without the banner component would leave a useless object on the canvas, so
        // it is removed before the failure is reported.
        if (object != nullptr)
        {
            Platform::Engine::Get().Destroy(object);
        }
        if (failCallback)
        {
            failCallback();
        }
        return;
    }
    s_banner = Platform::Ref<CrossPromotionBanner>(banner);
    // The callbacks must be in place before OnStart, which may fail at once and hand the turn
    // back.
    banner->Init(std::move(finishCallback), std::move(failCallback));
}

void CrossPromotionBanner::BannerDestroy()
{
    if (CrossPromotionBanner* banner = s_banner.Get())
    {
        Platform::Engine::Get().Destroy(banner->Object());
    }
    s_banner.Reset();
}

void CrossPromotionBanner::ResetForTesting()
{
    s_bannerLocation.clear();
    s_banner.Reset();
}

void CrossPromotionBanner::Init(std::function<void()> finishCallback, std::function<void()> failCallback)
{
    m_playedCallback = std::move(finishCallback);
    m_failCallback = std::move(failCallback);
}

void CrossPromotionBanner::SetPlayer(CrossPromotion* player)
{
    m_crossPromotion = Platform::Ref<CrossPromotion>(player);
}

void CrossPromotionBanner::OnCreate()
{
    BaseBehaviour::OnCreate();
    Core::Events::AdEvents::AdsAvailability.Subscribe(this, [this](bool available) { HandleAdsAvailability(available); });
}

void CrossPromotionBanner::OnDestroy()
{
    Core::Events::AdEvents::AdsAvailability.UnsubscribeAll(this);
    // A replaced banner may be destroyed after its successor was stored. The comparison keeps that
    // late call from clearing the successor's reference.
    if (s_banner.Get() == this || !s_banner)
    {
        s_banner.Reset();
    }
    BaseBehaviour::OnDestroy();
}

void CrossPromotionBanner::OnStart()
{
    BaseBehaviour::OnStart();
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    CrossPromotion* player = m_crossPromotion.Get();
    if (manager == nullptr || player == nullptr || !manager->CanShowCrossPromotionAtLocation(s_bannerLocation))
    {
        // The rules are asked again here; a refusal, or a banner without a player, still returns
        // the turn through the fail callback.
        FailCallback();
        return;
    }
    player->Initialize(s_bannerLocation, std::nullopt);
    // The callbacks hold a checked reference instead of a bare this, as the ad may end after the
    // banner is gone.
    Platform::Ref<CrossPromotionBanner> self(this);
    player->PlayAd(
        [self] {
            if (CrossPromotionBanner* banner = self.Get())
            {
                banner->PlayedCallback();
            }
        },
        [self] {
            if (CrossPromotionBanner* banner = self.Get())
            {
                banner->FailCallback();
            }
        },
        false);
}

void CrossPromotionBanner::HandBack(std::function<void()>& callback)
{
    if (m_handedBack)
    {
        return;
    }
    // Set before anything else runs, so a second callback, or one raised by the steps below, finds
    // the turn already returned.
    m_handedBack = true;
    // The parameter refers to a member of this banner, so the function is moved to a local that
    // outlives the object's removal.
    std::function<void()> handBack = std::move(callback);
    if (s_banner.Get() == this)
    {
        s_banner.Reset();
    }
    if (Object() != nullptr && !Object()->IsDestroyed())
    {
        Platform::Engine::Get().Destroy(Object());
    }
    // Runs last: by now s_banner no longer names this banner, so a callback that shows the next
    // one does not meet it, and no member is used afterwards.
    if (handBack)
    {
        handBack();
    }
}

void CrossPromotionBanner::PlayedCallback()
{
    HandBack(m_playedCallback);
}

void CrossPromotionBanner::FailCallback()
{
    HandBack(m_failCallback);
}

void CrossPromotionBanner::HandleAdsAvailability(bool available)
{
    if (!available)
    {
        // Destroys whichever banner is live, and neither of its callbacks runs on this path.
        BannerDestroy();
    }
}

void CrossPromotionBanner::PressedButton()
{
    // A tap does not end the show; the banner stays until its ad finishes or fails.
    if (CrossPromotion* player = m_crossPromotion.Get())
    {
        player->PressedAdd();
        Core::Analytics::Dispatcher::SendEvent(
            EVENT_CLICKED, std::vector<Core::Analytics::Dispatcher::Param>{
                               Core::Analytics::Dispatcher::Param("name", JsonValue(player->GetCurrentAdAnalyticName()))});
    }
}
