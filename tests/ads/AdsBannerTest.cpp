#include "AdsFixture.h"

#include "platform/App.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Core::Ads::AdsManager;

namespace
{

// Waits end on the first 0.1 s frame at or after their time, and a wait held back while an ad
// is on screen looks once more on the frame after: up to two frames late.
constexpr double FRAMES = 0.25;

// Banners of the manager over the simulated network, placed at the bottom as the start-up does.
class AdsBannerTest : public AdsFixture
{
protected:
    AdsManager* Start(const std::string& settings = "{}")
    {
        ApplySettings(settings);
        AdsManager* ads = Ads();
        ads->SetBannerPosition(AdsManager::BannerPosition::BOTTOM);
        m_sdk->ClearCalls();
        return ads;
    }

    // Runs `seconds` in frames of 0.1 s, noting the loop time of every banner load asked of
    // the network.
    void Watch(double seconds)
    {
        for (int frame = 0; frame < static_cast<int>(seconds * 10.0 + 0.5); ++frame)
        {
            const int before = m_sdk->CallCount("LoadBanner");
            Frames(1, 0.1);
            if (m_sdk->CallCount("LoadBanner") > before)
            {
                m_loads.push_back(Platform::Time::TimeSinceStart());
            }
        }
    }

    // The cross-promotion banner's hooks: the question is counted and answered by m_promote;
    // a show keeps its callbacks.
    void InstallPromotion(AdsManager* ads)
    {
        ads->SetCrossPromotionBannerDelegates(
            [this](std::function<void()> finish, std::function<void()> fail) {
                ++m_promotionShown;
                m_promotionFinish = std::move(finish);
                m_promotionFail = std::move(fail);
            },
            [this] {
                ++m_promotionAsked;
                return m_promote;
            },
            [this] { ++m_promotionDestroyed; });
    }

    std::vector<double> m_loads;
    bool m_promote = false;
    int m_promotionAsked = 0;
    int m_promotionShown = 0;
    int m_promotionDestroyed = 0;
    std::function<void()> m_promotionFinish;
    std::function<void()> m_promotionFail;
};

} // namespace

TEST_F(AdsBannerTest, TheFirstBannerComesFiveSecondsAfterTheFirstLoad)
{
    AdsManager* ads = Start();
    const double start = Platform::Time::TimeSinceStart();
    // Both economy answers, twice over: one wait between them all.
    Core::Events::InventoryEvents::SendInventoryFetchedEvent(true);
    Core::Events::MarketEvents::SendProductsFetchedEvent();
    Core::Events::InventoryEvents::SendInventoryFetchedEvent(false);
    ads->EnableBannerAds(true); // already on: nothing
    EXPECT_TRUE(ads->IsBannerWaitRunning());
    Watch(8.0);
    ASSERT_EQ(m_loads.size(), 1u);
    EXPECT_NEAR(m_loads[0] - start, 5.0, FRAMES);
    ASSERT_TRUE(m_sdk->IsBannerShowing());
    EXPECT_EQ(m_sdk->Banner()->Position(), Platform::MediationBannerPosition::Bottom);
    EXPECT_TRUE(ads->IsBannerLoaded());
    EXPECT_EQ(ads->GetAdReloadTime(), AdsManager::AD_RELOAD_WAIT_TIME);
}

TEST_F(AdsBannerTest, FailedLoadsRetryAfterWaitsThatDoubleUntilOneLoads)
{
    Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
    AdsManager* ads = Start();
    const double start = Platform::Time::TimeSinceStart();
    Core::Events::InventoryEvents::SendInventoryFetchedEvent(true);
    Core::Events::MarketEvents::SendProductsFetchedEvent();
    Watch(40.0);
    // Loads at 5 s, then 1 s to fail and 10 s, then 1 s and 20 s.
    ASSERT_EQ(m_loads.size(), 3u);
    EXPECT_NEAR(m_loads[0] - start, 5.0, FRAMES);
    EXPECT_NEAR(m_loads[1] - m_loads[0], 11.0, FRAMES);
    EXPECT_NEAR(m_loads[2] - m_loads[1], 21.0, FRAMES);
    // A banner asked for during the 40 s wait loads at once; its failure starts no other wait.
    EXPECT_TRUE(ads->IsBannerWaitRunning());
    ads->LoadBanner();
    Core::Events::InventoryEvents::SendInventoryFetchedEvent(false);
    EXPECT_EQ(m_sdk->CallCount("LoadBanner"), 4);
    Watch(2.0);
    Platform::App::ClearReachabilityOverride();
    Watch(40.0);
    EXPECT_EQ(m_sdk->CallCount("LoadBanner"), 5);
    ASSERT_EQ(m_loads.size(), 4u);
    EXPECT_NEAR(m_loads[3] - m_loads[2], 41.0, FRAMES);
    EXPECT_TRUE(m_sdk->IsBannerShowing());
    EXPECT_EQ(ads->GetAdReloadTime(), AdsManager::AD_RELOAD_WAIT_TIME) << "a load that succeeds resets the wait";
}

TEST_F(AdsBannerTest, SwitchingBannersOffDuringTheFirstWaitRemovesThemWhenItEnds)
{
    AdsManager* ads = Start();
    Core::Events::InventoryEvents::SendInventoryFetchedEvent(true);
    Seconds(2.0);
    ads->EnableBannerAds(false);
    EXPECT_EQ(m_sdk->CallCount("DestroyBanner"), 0) << "nothing destroyed yet";
    Watch(6.0);
    EXPECT_TRUE(m_loads.empty());
    EXPECT_EQ(m_sdk->CallCount("DestroyBanner"), 1) << "the wait's end brings the banner up to date";
    ads->EnableBannerAds(true);
    Seconds(1.1);
    EXPECT_TRUE(m_sdk->IsBannerShowing());

    // A banner that finishes loading after banners were switched off is destroyed at once.
    ads->EnableBannerAds(false);
    m_sdk->ClearCalls();
    ads->GetBannerAdsProvider()->OnBannerAdLoaded();
    EXPECT_EQ(m_sdk->CallCount("DestroyBanner"), 1);
    EXPECT_FALSE(ads->IsBannerLoaded());
}

TEST_F(AdsBannerTest, AnAdOnScreenHoldsTheBannerBack)
{
    AdsManager* ads = Start();
    Seconds(1.1); // a rewarded video loaded
    Core::Events::InventoryEvents::SendInventoryFetchedEvent(true);
    Seconds(3.0);
    ads->ShowUserRequestedAd(nullptr, "one_last_chance"); // on screen for 8.7 s
    Watch(12.0);
    ASSERT_EQ(m_loads.size(), 1u);
    EXPECT_GT(m_loads[0], 4.1 + 8.6) << "not before the video closed";
}

TEST_F(AdsBannerTest, TheCrossPromotionBannerTakesOverOnTheCountDown)
{
    AdsManager* ads = Start(R"({"adSettings": {"bannerCountUpTime": 2000}, "adSettingsAndroid": {"bannerCountUpTime": 0}})");
    InstallPromotion(ads);
    Core::Events::MarketEvents::SendProductsFetchedEvent();
    Watch(7.2); // the network banner is up after 6 s
    ASSERT_TRUE(m_sdk->IsBannerShowing());
    EXPECT_EQ(m_promotionAsked, 1) << "asked once before the network load";
    EXPECT_TRUE(ads->IsBannerCountDownRunning());
    Watch(6.0);
    EXPECT_EQ(m_promotionAsked, 4) << "asked every 2 s (the general block's count-up)";
    EXPECT_EQ(m_loads.size(), 1u) << "the network banner stays meanwhile";
    EXPECT_EQ(m_promotionShown, 0);

    m_promote = true;
    Watch(2.0);
    EXPECT_EQ(m_promotionShown, 1);
    EXPECT_FALSE(m_sdk->IsBannerShowing()) << "the network banner gave way";
    EXPECT_EQ(m_promotionDestroyed, 1) << "removing both banners first";
    EXPECT_TRUE(ads->IsBannerLoadingOrShowing());

    // Its end gives the turn back: a fresh network banner.
    m_promote = false;
    m_promotionFinish();
    EXPECT_EQ(m_sdk->CallCount("LoadBanner"), 2);
    Watch(1.5);
    EXPECT_TRUE(m_sdk->IsBannerShowing());

    // A promotion that fails at once hands the turn back inside the call.
    m_promote = true;
    ads->SetCrossPromotionBannerDelegates(
        [this](std::function<void()>, std::function<void()> fail) {
            m_promote = false;
            fail();
        },
        [this] { return m_promote; }, nullptr);
    Watch(2.5);
    EXPECT_EQ(m_sdk->CallCount("LoadBanner"), 3) << "the network banner asked again";
    Watch(1.1);
    EXPECT_TRUE(m_sdk->IsBannerShowing());
    EXPECT_TRUE(ads->IsBannerLoadingOrShowing());
}

TEST_F(AdsBannerTest, WithoutACountUpNothingRotatesAndADismissedViewBringsANewBanner)
{
    AdsManager* ads = Start(R"({"adSettings": {"bannerCountUpTime": 0}})");
    InstallPromotion(ads);
    Core::Events::MarketEvents::SendProductsFetchedEvent();
    Watch(7.0);
    ASSERT_TRUE(m_sdk->IsBannerShowing());
    EXPECT_FALSE(ads->IsBannerCountDownRunning());
    Watch(30.0);
    EXPECT_EQ(m_promotionAsked, 1);

    ClearAnalytics();
    m_sdk->ClickBanner();
    Watch(2.0);
    EXPECT_EQ(AdAnalytics(), std::vector<std::string>{"ad_banner_clicked"});
    const auto& events = Core::Analytics::Dispatcher::GetSentEvents();
    EXPECT_FALSE(events.back().params.has_value()) << "no parameters";
    EXPECT_EQ(m_loads.size(), 2u) << "the dismissed view asked for a new banner";
    EXPECT_EQ(m_promotionAsked, 2);
}
