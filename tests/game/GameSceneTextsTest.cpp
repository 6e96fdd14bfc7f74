/*
 * Builds the game scene and instantiates each packaged screen on one canvas, then checks the texts
 * they show. SetUp points the asset root at the source tree before the text services start, and
 * the test registers the screen templates before it instantiates them. The asset root and template
 * registry outlive a test, so TearDown restores both.
 */
#include "game/LevelContentFixture.h"

#include "game/GameScene.h"
#include "game/ScoreWidget.h"
#include "services/LocalisationManager.h"
#include "services/TextManager.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using Core::Localisation::LocalisationManager;
using Core::Localisation::TextManager;

namespace
{

// The game scene with its HUD and every packaged screen on the root canvas, in the packaged
// English texts, as a first start shows them.
class GameSceneTextsTest : public LevelContentFixture
{
protected:
    GameSceneTextsTest() : LevelContentFixture("zorblit-scene-texts") {}

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        // Must be read before the next line replaces it, as TearDown puts this root back.
        m_previousAssets = Platform::Assets::Root();
        Platform::Assets::SetRoot(ZORBLIT_SOURCE_DIR "/assets");
        LocalisationManager::ResetForTesting();
        TextManager::Initialize();
    }
    void TearDown() override
    {
        // Undoes RegisterScreenTemplates, so a later test does not find these screens still
        // registered.
        for (const char* path : ZorblitScreenManager::ScreenNames)
        {
            Platform::Templates::Unregister(path);
        }
        LevelContentFixture::TearDown();
        LocalisationManager::ResetForTesting();
        Platform::Assets::SetRoot(m_previousAssets);
    }

    std::filesystem::path m_previousAssets;
};

} // namespace

TEST_F(GameSceneTextsTest, EveryTextOnTheGameSceneAndItsScreensHasItsEnglishText)
{
    CachePackagedContent();
    Platform::SceneObject* canvas = Platform::SceneObject::CreateWith<Platform::Canvas>("Canvas")->Object();
    ScreenManager::Instance()->SetRootCanvas(canvas);
    GameScene::Build(canvas);
    ZorblitScreenManager::RegisterScreenTemplates();
    for (const char* path : ZorblitScreenManager::ScreenNames)
    {
        ASSERT_NE(Platform::Templates::Instantiate(path, canvas), nullptr) << path;
    }
    Frames(2);

    const auto* score = Platform::Engine::Get().FindComponentOfType<ScoreWidget>();
    ASSERT_NE(score, nullptr);
    ASSERT_NE(score->GetBestScoreText(), nullptr);
    EXPECT_EQ(score->GetBestScoreText()->GetText(), "BEST 0");
    int shown = 0;
    for (const Platform::Text* text : Platform::Engine::Get().FindComponentsOfType<Platform::Text>())
    {
        // Searches inside the text, so a fallback within a longer string fails too. An empty text
        // passes here.
        EXPECT_EQ(text->GetText().find(TextManager::FALLBACK_TEXT), std::string::npos) << text->Object()->Name();
        shown += text->GetText().empty() ? 0 : 1;
    }
    // Without this lower bound the loop would also pass with no texts, or only empty ones.
    EXPECT_GE(shown, 2) << "the score and the best score";
}
