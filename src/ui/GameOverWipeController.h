#pragma once

#include "core/BaseBehaviour.h"
#include "core/events/HubEvent.h"

#include <string>

namespace Platform
{
class SceneObject;
}

// A scene component that lays a wipe (GameOverWipe) over the game at every GameOver: a copy of
// its template, as a child of its own object.
class GameOverWipeController : public Core::BaseBehaviour
{
public:
    static constexpr const char* PREFAB_GAME_OVER_WIPE = "Prefabs/Widgets/GameOverWipe";

    // Creates the controller on a full-size element of that canvas, drawn in front of what the
    // canvas already holds (the touch area and the game's own labels) and behind the screens and
    // popups created later.
    static GameOverWipeController* CreateOn(Platform::SceneObject& canvas);

    void SetPrefab(std::string path) { m_prefabGameOverWipe = std::move(path); }
    const std::string& GetPrefab() const { return m_prefabGameOverWipe; }

    void OnCreate() override;
    void OnDestroy() override;

private:
    void HandleGameOver();

    std::string m_prefabGameOverWipe = PREFAB_GAME_OVER_WIPE;
    Core::Events::SubscriptionId m_gameOver = Core::Events::NO_SUBSCRIPTION;
};
