/*
 * Puts an ad tile on a screen and lets it play without reporting back to anyone. AttachTo builds
 * the tile and stores its settings; OnStart and later enables then make a play try. A try hides
 * the player first and shows it again only if the network and the location's rules agree. The tile
 * shares no state with other tiles: the binding and the started flag belong to the object.
 */
#include "ads/CrossPromotionAmbient.h"

#include "ads/CrossPromotionLocation.h"
#include "ads/CrossPromotionLocations.h"
#include "ads/CrossPromotionManager.h"
#include "ads/Dispatcher.h"
#include "platform/App.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

CrossPromotionAmbient* CrossPromotionAmbient::AttachTo(Platform::SceneObject& screen)
{
    Platform::SceneObject* place = screen.FindChild(CONTAINER_NAME);
    Platform::SceneObject* tile = Platform::Templates::Instantiate(PREFAB_NAME, place != nullptr ? place : &screen);
    CrossPromotionAmbient* ambient = tile != nullptr ? tile->GetComponent<CrossPromotionAmbient>() : nullptr;
    if (ambient != nullptr)
    {
        ambient->Init(CrossPromotionLocations::AMBIENT, HOME_SCREEN_ANALYTICS_LOCATION, std::nullopt);
    }
    return ambient;
}

// Only stores the settings, so call it before the tile starts: the first try reads the location,
// and the player is bound to it just once.
void CrossPromotionAmbient::Init(const std::string& location, const std::string& analyticsLocation,
                                 std::optional<std::vector<CrossPromotion::VisualDependency>> dependencies)
{
    m_crossPromoLocation = location;
    m_analyticsLocation = analyticsLocation;
    m_visualDependencies = std::move(dependencies);
}

void CrossPromotionAmbient::OnStart()
{
    BaseBehaviour::OnStart();
    Init();
    m_started = true;
}

void CrossPromotionAmbient::OnReEnable()
{
    // An enable that comes before OnStart is ignored, because OnStart makes that first try itself.
    if (m_started)
    {
        Init();
    }
}

void CrossPromotionAmbient::Init()
{
    if (!m_crossPromotion)
    {
        m_crossPromotion = Platform::Ref<CrossPromotion>(GetComponent<CrossPromotion>());
    }
    CrossPromotion* player = m_crossPromotion.Get();
    if (player == nullptr)
    {
        return;
    }
    // Hidden before the checks, so a refused try leaves no old ad on the screen.
    player->Hide();
    if (Platform::App::Reachability() == Platform::NetworkReachability::NotReachable)
    {
        return;
    }
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    Grovik::CrossPromotionLocation* location = manager != nullptr ? manager->GetLocationSettings(m_crossPromoLocation) : nullptr;
    if (location == nullptr || !location->CanShow() || !location->CanShow_BootsBetween() || !location->CanShow_TimeBefore())
    {
        return;
    }
    if (!m_bound)
    {
        player->Initialize(m_crossPromoLocation, std::move(m_visualDependencies));
        // A moved-from optional still counts as holding a value, so it is emptied explicitly.
        m_visualDependencies.reset();
        m_bound = true;
    }
    player->PlayAd(nullptr, nullptr, true);
}

void CrossPromotionAmbient::PressedButton()
{
    CrossPromotion* player = m_crossPromotion.Get();
    if (player == nullptr)
    {
        return;
    }
    player->PressedAdd();
    Core::Analytics::Dispatcher::SendEvent(
        EVENT_CLICKED, std::vector<Core::Analytics::Dispatcher::Param>{
                           Core::Analytics::Dispatcher::Param("name", JsonValue(player->GetCurrentAdAnalyticName())),
                           Core::Analytics::Dispatcher::Param("location", JsonValue(m_analyticsLocation))});
}
