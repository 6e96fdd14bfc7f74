#pragma once

#include "ads/CrossPromotion.h"
#include "core/BaseBehaviour.h"
#include "platform/Component.h"

#include <optional>
#include <string>
#include <vector>

namespace Platform
{
class SceneObject;
}

// The ambient tile of the start screen: keeps rotating through its location's ads (continued
// play) while the screen lives. It tries to play when it starts and whenever it is enabled
// again; a try stops while offline or while the location's rules (can show, the start count
// once per run, the time since the app started) say no. Its player is bound to the location by
// the first try that gets past those rules, so a tile refused once (offline at start) plays
// when it is enabled again.
class CrossPromotionAmbient : public Core::BaseBehaviour
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Widgets/CrossPromotionAmbient";
    static constexpr const char* HOME_SCREEN_ANALYTICS_LOCATION = "home_screen";
    static constexpr const char* EVENT_CLICKED = "ambient_video_clicked";
    // The place a screen keeps for the tile, by name (the start screen's).
    static constexpr const char* CONTAINER_NAME = "CrossPromoAmbient";

    // Creates the tile from its template in the screen's place for it (its child named
    // CONTAINER_NAME, else the screen object itself) and sets it to the ambient location; null
    // when the template is missing.
    static CrossPromotionAmbient* AttachTo(Platform::SceneObject& screen);

    void Init(const std::string& location, const std::string& analyticsLocation,
              std::optional<std::vector<CrossPromotion::VisualDependency>> dependencies);
    void PressedButton();

    CrossPromotion* Player() const { return m_crossPromotion.Get(); }
    bool IsBound() const { return m_bound; }

    void OnStart() override;
    void OnReEnable() override;

private:
    // The play attempt.
    void Init();

    Platform::Ref<CrossPromotion> m_crossPromotion;
    std::string m_crossPromoLocation;
    std::string m_analyticsLocation;
    bool m_started = false;
    bool m_bound = false;
    std::optional<std::vector<CrossPromotion::VisualDependency>> m_visualDependencies;
};
