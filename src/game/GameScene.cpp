#include "game/GameScene.h"

#include "game/BallTemplates.h"
#include "game/CameraTracker.h"
#include "game/ComboUI.h"
#include "game/InputTouchArea.h"
#include "game/LevelManager.h"
#include "game/Pole.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/ScoreManager.h"

#include "platform/SceneObject.h"

GameScene::Objects GameScene::Build()
{
    RegisterRingTemplates();
    RegisterBallTemplates();

    Objects objects;
    objects.pole = Pole::CreateForGameScene();
    objects.spawner = RingSpawner::CreateForGameScene();
    objects.camera = CameraTracker::CreateForGameScene(objects.spawner, objects.pole->Object());

    Platform::SceneObject* touch = Platform::SceneObject::Create("TouchArea");
    touch->AddComponent<InputTouchArea>();

    // The combo counter that credits each finished smash (the game screen's HUD shows it).
    Platform::SceneObject* combo = Platform::SceneObject::Create("ComboCounter");
    combo->AddComponent<ComboUI>();

    // The score keeper listens from the first smash on; the level manager builds the level
    // when it starts.
    ScoreManager::Instance();
    LevelManager::Instance();
    return objects;
}
