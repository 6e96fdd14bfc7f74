#include "app/AdNetworkSetup.h"
#include "app/LevelWindowFixture.h"

#include "ads/AdsManager.h"
#include "core/events/InventoryEvents.h"
#include "game/GameScene.h"
#include "game/palette/ZorblitPaletteManager.h"

#include "platform/App.h"
#include "platform/SimulatedMediationSdk.h"
#include "platform/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <memory>
#include <string>

using namespace Platform;

namespace
{

// The game's first level on a phone-shaped window with the ads manager over the simulated
// network in the game's colours: an interstitial must cover the whole frame, the banner sit
// in a strip along the bottom with the game above it.
class AdsWindowTest : public LevelWindowFixture<360, 640>
{
protected:
    AdsWindowTest() : LevelWindowFixture("zorblit-ads-window") {}

    void SetUp() override
    {
        LevelWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        App::OverrideReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        AdNetworkSetup::Install("default");
        m_sdk = dynamic_cast<SimulatedMediationSdk*>(&MediationSdk::Current());
        ASSERT_NE(m_sdk, nullptr);
    }
    void TearDown() override
    {
        LevelWindowFixture::TearDown();
        MediationSdk::SetCurrent(nullptr);
    }

    static bool Near(const Color32& pixel, const glm::vec4& colour) { return LevelWindowFixture::Near(pixel, Opaque(colour)); }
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
