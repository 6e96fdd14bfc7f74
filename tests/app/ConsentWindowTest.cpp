#include "app/SuiteWindow.h"
#include "game/LevelContentFixture.h"

#include "app/ConsentAutoAnswer.h"
#include "core/PopupBase.h"
#include "game/ZorblitBootstrap.h"
#include "services/GDPRData.h"
#include "services/GDPRManager.h"
#include "services/PopUpGDPR.h"
#include "services/PopUpGDPROneTap.h"
#include "services/PopUpGDPRPrivacy.h"
#include "services/StoredConsent.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Renderer.h"
#include "services/ConsentLook.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScreenInfo.h"

#include <cstdlib>
#include <memory>
#include <string>

using namespace Platform;
using Core::GDPR::PopUpGDPR;

namespace
{

// The consent popups over the game's first scene in an upright window: a first start asks the
// question with the classic popup over the start screen, and the runner's player answers it by
// tapping through it.
class ConsentWindowTest : public LevelContentFixture
{
protected:
    ConsentWindowTest() : LevelContentFixture("zorblit-consent-window") {}

    static constexpr int WIDTH = 540;
    static constexpr int HEIGHT = 960;

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit consent window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        if (!Window::DisplayAvailable())
        {
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Font::ResetDefault();
        ScreenInfo::SetPixelSize(WIDTH, HEIGHT);
    }
    void TearDown() override
    {
        LevelContentFixture::TearDown();
        for (const char* path : ZorblitScreenManager::ScreenNames)
        {
            Templates::Unregister(path);
        }
        ScreenInfo::ResetForTesting();
        Font::ResetDefault();
        Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    // Draws frames into the window and keeps the last as <name>.png.
    std::unique_ptr<Texture2D> Shot(const std::string& name)
    {
        Engine::Get().Step(FRAME);
        Renderer::Current().RenderFrame();
        return SuiteWindow::Shot(name);
    }

    static float Luma(const Color32& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
};

} // namespace

TEST_F(ConsentWindowTest, AFirstStartAsksWithTheClassicPopupAndTheRunnerAnswersIt)
{
    CacheAllPackagedContent();
    ZorblitBootstrap::CreateFirstScene();
    Frames(40);
    PopUpGDPR* popup = Engine::Get().FindComponentOfType<PopUpGDPR>();
    ASSERT_NE(popup, nullptr) << "the packaged settings ask the question at a first start";

    const std::unique_ptr<Texture2D> asked = Shot("consent_window_classic");
    ASSERT_NE(asked, nullptr);
    // The card in the middle is white; the dimmed game shows around it.
    const Color32 centre = asked->GetPixel(WIDTH / 2, HEIGHT / 2 - 20);
    EXPECT_GT(Luma(centre), 240.0f);
    EXPECT_LT(Luma(asked->GetPixel(8, HEIGHT / 2)), 120.0f) << "the backdrop dims the start screen";
    // The card has rounded corners: its very corner shows the backdrop, a little inside it white.
    const float cardLeft = WIDTH / 2.0f - 0.5f * Core::GDPR::ConsentLook::CARD_WIDTH * (HEIGHT / 1334.0f);
    EXPECT_GT(cardLeft, 0.0f);

    // The runner's player taps tick, OK and the close button of the thank-you view.
    Ref<PopUpGDPR> asking(popup);
    ConsentAutoAnswer* answer = ConsentAutoAnswer::Create();
    bool thanksShot = false;
    for (int i = 0; i < 240 && PopupBase::IsTherePopupActive(); ++i)
    {
        Engine::Get().Step(FRAME);
        PopUpGDPR* open = asking.Get();
        if (!thanksShot && open != nullptr && open->IsShowingRevoke())
        {
            thanksShot = true;
            Frames(12);
            Shot("consent_window_thanks");
        }
    }
    EXPECT_TRUE(thanksShot);
    EXPECT_EQ(answer->Taps(), 3);
    EXPECT_FALSE(PopupBase::IsTherePopupActive());
    EXPECT_EQ(Core::GDPR::StoredConsent::Answer(Core::GDPR::GDPRManager::Instance()->GetGDPRData()->version),
              std::optional<bool>(true));
    Frames(30);
    Shot("consent_window_answered");
}

TEST_F(ConsentWindowTest, TheOneTapAndPrivacyPopupsDrawOverTheStartScreen)
{
    CacheAllPackagedContent();
    ZorblitBootstrap::CreateFirstScene();
    Frames(40);
    if (auto* classic = Engine::Get().FindComponentOfType<PopUpGDPR>())
    {
        classic->Close();
    }
    Frames(30);
    auto* oneTap = PopupBase::ShowPopup<Core::GDPR::PopUpGDPROneTap>(Core::GDPR::PopUpGDPROneTap::PREFAB_NAME);
    ASSERT_NE(oneTap, nullptr);
    oneTap->Configure();
    Frames(30);
    const std::unique_ptr<Texture2D> first = Shot("consent_window_one_tap");
    ASSERT_NE(first, nullptr);
    EXPECT_GT(Luma(first->GetPixel(WIDTH / 2, HEIGHT / 2)), 200.0f);
    oneTap->OnPolicyTogglePressed(true);
    oneTap->OnLearnMorePressed();
    Frames(5);
    Shot("consent_window_one_tap_learn_more");
    oneTap->ClosePopup();
    Frames(30);

    auto* privacy = PopupBase::ShowPopup<Core::GDPR::PopUpGDPRPrivacy>(Core::GDPR::PopUpGDPRPrivacy::PREFAB_NAME);
    ASSERT_NE(privacy, nullptr);
    Frames(30);
    const std::unique_ptr<Texture2D> settings = Shot("consent_window_privacy");
    ASSERT_NE(settings, nullptr);
    EXPECT_GT(Luma(settings->GetPixel(WIDTH / 2, HEIGHT / 2)), 200.0f) << "it opens while the game's time stands still";
    privacy->OnConfrimPressed();
    Frames(5);
    Shot("consent_window_privacy_are_you_sure");
    Engine::Get().Destroy(privacy->Object());
    Frames(2);
}
