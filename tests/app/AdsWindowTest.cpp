#include "app/AdNetworkSetup.h"
#include "app/SuiteWindow.h"

#include "ads/AdsManager.h"
#include "core/events/InventoryEvents.h"
#include "game/GameScene.h"
#include "game/LevelContentFixture.h"
#include "game/palette/ZorblitPaletteManager.h"

#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/ImageEncoding.h"
#include "platform/Renderer.h"
#include "platform/SimulatedMediationSdk.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// The game's first level on a phone-shaped window with the ads manager over the simulated
// network in the game's colours: an interstitial must cover the whole frame, the banner sit
// in a strip along the bottom with the game above it.
class AdsWindowTest : public LevelContentFixture
{
protected:
    AdsWindowTest() : LevelContentFixture("zorblit-ads-window") {}

    static constexpr int WIDTH = 360;
    static constexpr int HEIGHT = 640;

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit ads window test"); }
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
        App::OverrideReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        AdNetworkSetup::Install("default");
        m_sdk = dynamic_cast<SimulatedMediationSdk*>(&MediationSdk::Current());
        ASSERT_NE(m_sdk, nullptr);
    }
    void TearDown() override
    {
        LevelContentFixture::TearDown();
        MediationSdk::SetCurrent(nullptr);
        Font::ResetDefault();
    }

    // The frame as drawn now, also kept as PNG beside the build for a person to look at.
    std::unique_ptr<Texture2D> Shot(const std::string& name)
    {
        Renderer::Current().RenderFrame();
        std::unique_ptr<Texture2D> screen = SuiteWindow::Renderer()->ReadScreen();
        SuiteWindow::Get()->Present();
        if (screen)
        {
            const std::vector<uint8_t> png = ImageEncoding::EncodePng(*screen);
            std::ofstream(std::string(ZORBLIT_BINARY_DIR) + "/" + name + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        return screen;
    }

    static bool Near(const Color32& pixel, const glm::vec4& colour)
    {
        const Color32 want = Color32::FromColor(glm::vec4(glm::vec3(colour), 1.0f));
        return std::abs(pixel.r - want.r) <= 3 && std::abs(pixel.g - want.g) <= 3 && std::abs(pixel.b - want.b) <= 3;
    }
    // The share of a row's pixels in that colour.
    static double RowShare(const Texture2D& image, int y, const glm::vec4& colour)
    {
        int hits = 0;
        for (int x = 0; x < image.Width(); ++x)
        {
            hits += Near(image.GetPixel(x, y), colour) ? 1 : 0;
        }
        return static_cast<double>(hits) / image.Width();
    }

    SimulatedMediationSdk* m_sdk = nullptr;
};

} // namespace

TEST_F(AdsWindowTest, AnInterstitialCoversTheFrameAndTheBannerSitsAtTheBottom)
{
    CachePackagedContent();
    ASSERT_NE(ZorblitPaletteManager::Instance(), nullptr);
    GameScene::Build();
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    ads->SetBannerPosition(Core::Ads::AdsManager::BannerPosition::BOTTOM);
    ads->SetCanShowIntersitialAtLocationDelegate([](const std::string&) { return true; });
    ads->LoadInterstitial();
    Frames(70);
    const MediationAdStyle style = AdNetworkSetup::GameStyle();
    const std::unique_ptr<Texture2D> game = Shot("ads_window_game");
    ASSERT_NE(game, nullptr);
    EXPECT_LT(RowShare(*game, 2, style.card), 0.1) << "no banner yet";

    // The interstitial: the backdrop over every edge of the frame, the card in the middle.
    ASSERT_TRUE(ads->TryToShowInterstitial("interstitial_gameover", nullptr));
    Frames(30);
    ASSERT_NE(m_sdk->Panel(), nullptr);
    const std::unique_ptr<Texture2D> ad = Shot("ads_window_interstitial");
    ASSERT_NE(ad, nullptr);
    for (const int y : {0, 3, HEIGHT - 4, HEIGHT - 1})
    {
        EXPECT_GT(RowShare(*ad, y, style.backdrop), 0.99) << "row " << y << " covered";
    }
    const auto card = m_sdk->Panel()->ActionButton()->GetComponent<RectTransform>()->WorldCorners();
    const glm::ivec2 button((card[0].x + card[2].x) / 2.0f, card[0].y + 3.0f);
    EXPECT_TRUE(Near(ad->GetPixel(button.x, button.y), style.accent)) << "the action button";
    EXPECT_TRUE(Near(ad->GetPixel(WIDTH / 2, static_cast<int>(card[0].y) - 10), style.card)) << "the card under it";
    EXPECT_EQ(m_sdk->Panel()->Countdown(), "Closes in 3 s");

    // Gone by itself; then the first banner, five seconds after the economy arrived.
    Frames(200);
    EXPECT_EQ(m_sdk->Panel(), nullptr);
    Core::Events::InventoryEvents::SendInventoryFetchedEvent(true);
    Frames(6 * 60 + 30);
    ASSERT_TRUE(m_sdk->IsBannerShowing());
    const std::unique_ptr<Texture2D> banner = Shot("ads_window_banner");
    ASSERT_NE(banner, nullptr);
    const auto strip = m_sdk->Banner()->ClickArea()->GetComponent<RectTransform>()->WorldCorners();
    EXPECT_NEAR(strip[0].y, 0.0f, 0.5f);
    EXPECT_GT(strip[1].y, 20.0f) << "a strip of some height";
    EXPECT_LT(strip[1].y, HEIGHT / 8.0f) << "and no more than a strip";
    EXPECT_GT(RowShare(*banner, 2, style.card), 0.6) << "the strip along the bottom edge";
    EXPECT_LT(RowShare(*banner, HEIGHT - 3, style.card), 0.1) << "the game above it";
}
