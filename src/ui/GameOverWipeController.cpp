/*
 * Answers GameOver by instantiating the wipe template under the controller's own object. CreateOn
 * makes the stretched element that carries the component, and the subscription lasts from OnCreate
 * to OnDestroy. No pointer to the wipe is kept, since it removes itself.
 */
#include "ui/GameOverWipeController.h"

#include "game/GameEvents.h"

#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/RectTransform.h"

GameOverWipeController* GameOverWipeController::CreateOn(Platform::SceneObject& canvas)
{
    Platform::RectTransform* area = Platform::RectTransform::Create("GameOverWipes", &canvas);
    area->Stretch();
    return area->Object()->AddComponent<GameOverWipeController>();
}

void GameOverWipeController::OnCreate()
{
    Core::BaseBehaviour::OnCreate();
    m_gameOver = GameEvents::GameOver.Subscribe(this, [this] { HandleGameOver(); });
}

void GameOverWipeController::OnDestroy()
{
    GameEvents::GameOver.Unsubscribe(m_gameOver);
    Core::BaseBehaviour::OnDestroy();
}

void GameOverWipeController::HandleGameOver()
{
    // Instantiate logs a missing template.
    Platform::Templates::Instantiate(m_prefabGameOverWipe, Object());
}
