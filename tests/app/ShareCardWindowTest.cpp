/*
 * Drives the share popup from its creation to its send button in a real window, then reads back
 * the picture that was handed over for sharing. The suite shares one window, and each test resets
 * the global platform state before and after itself. Frames must run after the send press, because
 * the picture is recorded some frames later.
 */
#include "app/SuiteWindow.h"

#include "support/KernelFixture.h"
#include "support/SharedPictures.h"
#include "support/TempDir.h"

#include "services/PopupShareMoment.h"
#include "services/ShareCell.h"
#include "ui/ScreenManager.h"

#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/NativeBridge.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"

#include <memory>
#include <string>

using namespace Platform;

namespace
{

// The share card rendered by the OpenGL renderer's off-screen target in the window.
class ShareCardWindowTest : public KernelFixture
{
protected:
    static void SetUpTestSuite() { SuiteWindow::Open(750, 1334 / 2, "Zorblit share card window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        KernelFixture::SetUp();
        if (!Window::DisplayAvailable())
        {
            // GTEST_SKIP leaves only this function: the test body is not run, but TearDown still
            // is, so it must cope with a half-finished set-up.
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Font::ResetDefault();
        EventSystem::ResetForTesting();
        NativeBridge::ResetForTesting();
        App::SetDataPath(m_data.Path());
        SuiteWindow::Get()->PumpEvents();
    }
    void TearDown() override
    {
        // The screenshot is held by the class, not by one popup, so it would otherwise last into
        // the next test.
        PopupShareMoment::SetScreenShot(nullptr);
        KernelFixture::TearDown();
        NativeBridge::ResetForTesting();
        Font::ResetDefault();
        Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    TempDir m_data{"zorblit-sharecard-window"};
};

} // namespace

// The shared JPEG has the card area's size and the card's colours.
TEST_F(ShareCardWindowTest, SharedPictureHasTheCardAreasSizeAndColours)
{
    SceneObject* root = SceneObject::Create("RootCanvas");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    ScreenManager::Instance()->SetRootCanvas(root);
    PopupShareMoment::RegisterTemplates();
    auto screenshot = std::make_shared<Texture2D>(8, 8);
    screenshot->Fill({200, 0, 200, 255});
    screenshot->Apply();
    PopupShareMoment::SetScreenShot(screenshot);
    PopupShareMoment* popup = PopupShareMoment::ShowPopup(55, "https://zorblit.example/w");
    ASSERT_NE(popup, nullptr);
    Frames(1);
    popup->OnPressedSendButton();
    // Waits for the share with a limit of 120 frames, so a share that never comes fails the check
    // below instead of hanging.
    for (int i = 0; i < 120 && SharedPictures::Calls().empty(); ++i)
    {
        SuiteWindow::Get()->PumpEvents();
        Frames(1);
    }
    ASSERT_EQ(SharedPictures::Calls().size(), 1u) << "nothing was shared";
    std::shared_ptr<Texture2D> shared = SharedPictures::Read(SharedPictures::Calls()[0].file);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->Width(), 440);
    EXPECT_EQ(shared->Height(), 740);
    const Color32 corner = shared->GetPixel(5, 5);
    EXPECT_NEAR(corner.r, 46, 10) << "the score card's blue";
    EXPECT_NEAR(corner.g, 140, 10);
    EXPECT_NEAR(corner.b, 235, 10);
    // Rows count from the bottom: 520 of 740 is 220 below the top edge, and 220 of 440 is the
    // middle column. The screenshot has a single colour, so scaling cannot change what is found
    // here.
    const Color32 picture = shared->GetPixel(220, 520);
    EXPECT_NEAR(picture.r, 200, 10) << "the screenshot in its view";
    EXPECT_NEAR(picture.g, 0, 10);
    EXPECT_NEAR(picture.b, 200, 10);
}
