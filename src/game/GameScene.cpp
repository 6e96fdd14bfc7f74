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
#include "game/ZorblitGameSettingsManager.h"

#include "platform/SceneObject.h"

GameScene::Objects GameScene::Build()
{
    RegisterRingTemplates();
    RegisterBallTemplates();

    // The camera and the level read the settings when they start; the first read takes the
    // document (from the cache on a first start) and asks the backend for a newer one.
    ZorblitGameSettingsManager::GetCurrentGameSettings();

    Objects objects;
    objects.spawner = RingSpawner::CreateForGameScene();
    // The camera comes with the pole that follows it.
    objects.camera = CameraTracker::CreateForGameScene(objects.spawner);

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
