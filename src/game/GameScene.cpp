#include "game/GameScene.h"

#include "game/BallTemplates.h"
#include "game/CameraTracker.h"
#include "game/ComboUI.h"
#include "game/HoopPoint.h"
#include "game/InputTouchArea.h"
#include "game/LevelManager.h"
#include "game/Pole.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/ScoreWidget.h"
#include "game/ScoreManager.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/palette/UIColourController.h"
#include "ui/FTUE.h"
#include "ui/LevelUI.h"

#include "platform/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <string>

namespace
{

Platform::Text* HudText(const std::string& name, Platform::SceneObject& parent, float top, float height, int size)
{
    Platform::RectTransform* rect = Platform::RectTransform::Create(name, &parent);
    rect->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    rect->SetPivot({0.5f, 1.0f});
    rect->SetSizeDelta({0.0f, height});
    rect->SetAnchoredPosition({0.0f, -top});
    auto* text = rect->Object()->AddComponent<Platform::Text>();
    text->SetFontSize(size);
    text->SetAlignment(Platform::TextAnchor::MiddleCenter);
    // The texts show over the game; touches go through them to the touch area.
    text->SetRaycastTarget(false);
    return text;
}

} // namespace

void GameScene::BuildHud(Platform::SceneObject& canvas, ComboUI& combo)
{
    Platform::RectTransform* hud = Platform::RectTransform::Create("HUD", &canvas);
    hud->Stretch();
    // The level's progress and numbers at the top, the score under them.
    LevelUI::Create(*hud->Object());
    Platform::Text* score = HudText("Score", *hud->Object(), 170.0f, 130.0f, 110);
    Platform::Text* best = HudText("BestScore", *hud->Object(), 290.0f, 56.0f, 36);
    hud->Object()->AddComponent<ScoreWidget>()->SetTexts(score, best);
    // The score in the palette's solid colour, which stands out against its background.
    auto* recolour = score->Object()->AddComponent<UIColourController>();
    recolour->SetColourData({{std::string(), ColourLocation::SOLID_SIDE}});
    recolour->SetTexts({score, best});
    Platform::Text* comboText = HudText("Combo", *hud->Object(), 420.0f, 100.0f, 72);
    comboText->SetColor({1.0f, 0.95f, 0.3f, 1.0f});
    ComboUI::AnimateLabel(*comboText->Object());
    combo.SetComboObject(comboText->Object());
    combo.SetComboText(comboText);
    // Shown by the counter once a smash of two or more rings ends.
    comboText->Object()->SetActive(false);
    // The first-play hint, until the first level is completed.
    FTUE::Create(*hud->Object());
}

GameScene::Objects GameScene::Build(Platform::SceneObject* canvas)
{
    RegisterRingTemplates();
    RegisterBallTemplates();
    HoopPoint::RegisterTemplate();

    // The camera and the level read the settings when they start; the first read takes the
    // document (from the cache on a first start) and asks the backend for a newer one.
    ZorblitGameSettingsManager::GetCurrentGameSettings();

    Objects objects;
    objects.spawner = RingSpawner::CreateForGameScene();
    // The camera comes with the pole that follows it.
    objects.camera = CameraTracker::CreateForGameScene(objects.spawner);

    // Behind everything else on the root canvas, so whatever a screen or a popup shows over it
    // takes its own touches first.
    Platform::SceneObject* touch = Platform::SceneObject::Create("TouchArea", canvas);
    touch->AddComponent<InputTouchArea>();
    touch->SetAsFirstSibling();

    // The combo counter that credits each finished smash; with a canvas, the HUD shows it.
    Platform::SceneObject* combo = Platform::SceneObject::Create("ComboCounter");
    auto* comboUI = combo->AddComponent<ComboUI>();
    if (canvas != nullptr)
    {
        BuildHud(*canvas, *comboUI);
    }

    // The score keeper listens from the first smash on; the level manager builds the level
    // when it starts.
    ScoreManager::Instance();
    LevelManager::Instance();
    return objects;
}
