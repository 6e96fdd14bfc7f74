#include "app/SuiteWindow.h"

#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include "core/PopupBase.h"
#include "meta/MissionHandler.h"
#include "meta/MissionWidget.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "meta/SubQuest.h"
#include "meta/TargetValueMetadata.h"
#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/Preferences.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScreenInfo.h"
#include "services/RateAppManager.h"
#include "services/RatePopUp.h"
#include "services/TextManager.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include <cstdlib>
#include <memory>
#include <string>

using namespace Platform;

namespace
{

// The start screen with its mission widget, and the rate prompt over it, in a portrait window.
class PromptsWindowTest : public KernelFixture
{
protected:
    static constexpr int WIDTH = 540;
    static constexpr int HEIGHT = 960;

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit prompts window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        KernelFixture::SetUp();
        if (!Window::DisplayAvailable())
        {
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Font::ResetDefault();
        EventSystem::ResetForTesting();
        ScreenInfo::SetPixelSize(WIDTH, HEIGHT);
        App::SetDataPath(m_data.Path());
        Preferences::OpenShared(m_data.Path());
        Quests::QuestSystem::ResetForTesting();
        Core::Localisation::TextManager::Initialize();
        SuiteWindow::Get()->PumpEvents();

        SceneObject* root = SceneObject::Create("RootCanvas");
        root->AddComponent<Canvas>();
        root->AddComponent<CanvasScaler>();
        ScreenManager::Instance()->SetRootCanvas(root);
        Quests::MissionWidget::RegisterTemplate();
        RatePopUp::RegisterTemplate();
        ZorblitScreenManager::RegisterScreenTemplate<::Screen>(
            ZorblitScreenManager::START_SCREEN,
            [](SceneObject& screen, ::Screen&) { Quests::MissionHandler::AddToScreen(screen); });

        auto quest = std::make_shared<Quests::Quest>("smash", "Smash {0} rings");
        quest->AddSubquest("s").Add<Quests::ObjectiveTargetValue>("o", "", "SmashRing", ">=", 40, true);
        quest->AddReward(Quests::Reward(250, "coins", "currency"));
        Quests::QuestSystem::Instance()->AddQuest(quest);
        Quests::QuestSystem::Instance()->StartQuest(quest);
        Quests::QuestSystem::Instance()->Initialize();
        Quests::QuestSystem::Instance()->SendQuestObjectiveEvent("SmashRing", std::any(Quests::TargetValueMetadata(13)));
        ZorblitScreenManager::PushScreen(ZorblitScreenManager::START_SCREEN, false);
        Frames(40);
    }
    void TearDown() override
    {
        Templates::Unregister(Quests::MissionWidget::MISSION_WIDGET_PREFAB);
        Templates::Unregister(RatePopUp::PREFAB_NAME);
        Templates::Unregister(ZorblitScreenManager::ScreenNames[ZorblitScreenManager::START_SCREEN]);
        KernelFixture::TearDown();
        Quests::QuestSystem::ResetForTesting();
        Preferences::CloseShared();
        ScreenInfo::ResetForTesting();
        Font::ResetDefault();
        Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    // Pixels within a small distance of the colour.
    static int Count(const Texture2D& image, const Color32& want, int tolerance = 12)
    {
        int count = 0;
        for (int y = 0; y < image.Height(); ++y)
        {
            for (int x = 0; x < image.Width(); ++x)
            {
                const Color32 pixel = image.GetPixel(x, y);
                count += std::abs(pixel.r - want.r) <= tolerance && std::abs(pixel.g - want.g) <= tolerance &&
                                 std::abs(pixel.b - want.b) <= tolerance
                             ? 1
                             : 0;
            }
        }
        return count;
    }

    TempDir m_data{"zorblit-prompts-window"};
};

} // namespace

TEST_F(PromptsWindowTest, StartScreenShowsTheMissionWidget)
{
    ASSERT_EQ(Engine::Get().FindComponentsOfType<Quests::MissionWidget>().size(), 1u);
    const std::unique_ptr<Texture2D> image = SuiteWindow::Shot("prompts_window_mission");
    ASSERT_NE(image, nullptr);
    // The orange swap button and the gold coin stand out on the purple card.
    EXPECT_GT(Count(*image, {255, 91, 0, 255}), 2000) << "no swap button";
    EXPECT_GT(Count(*image, {255, 204, 26, 255}, 20), 100) << "no coin";
}

TEST_F(PromptsWindowTest, RatePromptWithFourStarsOverTheStartScreen)
{
    RateAppManager::Instance()->SendShowRateAppEvent();
    Frames(30);
    auto popups = Engine::Get().FindComponentsOfType<RatePopUp>();
    ASSERT_EQ(popups.size(), 1u);
    popups.front()->OnStarPressed(4);
    Frames(60);
    const std::unique_ptr<Texture2D> image = SuiteWindow::Shot("prompts_window_rate");
    ASSERT_NE(image, nullptr);
    EXPECT_GT(Count(*image, {255, 194, 13, 255}, 20), 1500) << "no filled stars";
    EXPECT_GT(Count(*image, {209, 209, 219, 255}, 8), 150) << "no empty star";
    EXPECT_GT(Count(*image, {46, 194, 94, 255}, 12), 4000) << "no rate button";
}
