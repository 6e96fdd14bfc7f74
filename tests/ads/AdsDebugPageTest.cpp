#include "ui/DebugMenuFixture.h"

#include "ads/AdsDebugPage.h"
#include "ads/AdsProviderBase.h"

#include <algorithm>

namespace
{

class AdsDebugPageTest : public DebugMenuFixture
{
protected:
    ZembraDebugPage* Page()
    {
        ZembraDebugPage* page = CorePage(3);
        EXPECT_NE(dynamic_cast<Core::Ads::AdsDebugPage*>(page), nullptr);
        return page;
    }
};

} // namespace

// The four buttons drive the network directly: the banner loads and goes (banners switched on
// and off with it), an interstitial and a rewarded video show at the placement "Debug".
TEST_F(AdsDebugPageTest, ButtonsDriveTheProvidersDirectly)
{
    Start("");
    Seconds(3.0);
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    ads->EnableBannerAds(false);
    Seconds(1.0);
    ASSERT_FALSE(m_sdk->IsBannerShowing());
    ZembraDebugPage* page = Page();

    Press(*page, "LoadBanner");
    EXPECT_TRUE(ads->AreBannerAdsEnabled());
    Seconds(3.0);
    EXPECT_TRUE(m_sdk->IsBannerShowing());
    Press(*page, "DestroyBanner");
    EXPECT_FALSE(ads->AreBannerAdsEnabled());
    EXPECT_FALSE(m_sdk->IsBannerShowing());

    // Nothing loaded yet: the first press loads, the next shows.
    if (!m_sdk->IsInterstitialReady())
    {
        const int loads = m_sdk->CallCount("LoadInterstitial");
        Press(*page, "ShowInterstitial");
        EXPECT_FALSE(m_sdk->IsAdOnScreen());
        EXPECT_EQ(m_sdk->CallCount("LoadInterstitial"), loads + 1);
        Seconds(5.0);
    }
    ASSERT_TRUE(m_sdk->IsInterstitialReady());
    Press(*page, "ShowInterstitial");
    Frames(1);
    ASSERT_TRUE(m_sdk->IsAdOnScreen());
    EXPECT_EQ(m_sdk->AdOnScreenPlacement(), "Debug");
    Seconds(60.0);
    EXPECT_FALSE(m_sdk->IsAdOnScreen());

    ASSERT_TRUE(m_sdk->IsRewardedVideoAvailable());
    m_ads.clear();
    Press(*page, "ShowReward");
    Frames(1);
    ASSERT_TRUE(m_sdk->IsAdOnScreen());
    EXPECT_EQ(m_sdk->AdOnScreenPlacement(), "Debug");
    Seconds(60.0);
    EXPECT_FALSE(m_sdk->IsAdOnScreen());
    // The ads manager's own rewarded handlers saw it, under the placement of the last video the
    // manager itself asked for (none here); no caller was waiting for an answer.
    EXPECT_EQ(m_ads, (std::vector<std::string>{"RewardAdShown()", "AdShown()"}));
    const std::vector<std::string> analytics = AdAnalytics();
    EXPECT_NE(std::find(analytics.begin(), analytics.end(), "ad_reward_rewarded"), analytics.end());
    EXPECT_NE(std::find(analytics.begin(), analytics.end(), "ad_interstitial_displayed"), analytics.end());
}

// Without fill, the interstitial button makes the adapter load instead, and the rewarded button's
// show fails through the rewarded video's failure event, so nothing is left waiting.
TEST_F(AdsDebugPageTest, ShowsWithoutFillLoadOrFail)
{
    UseNetwork(*Platform::NamedMediationProfile("nofill"));
    Start("");
    Seconds(3.0);
    ZembraDebugPage* page = Page();
    int failures = 0;
    const auto id = Core::Ads::AdsProviderBase::OnRewardedVideoAdShowFailedEvent.Subscribe(
        [&](int32_t, const std::string&) { ++failures; });
    const int loads = m_sdk->CallCount("LoadInterstitial");

    Press(*page, "ShowInterstitial");
    Frames(1);
    EXPECT_FALSE(m_sdk->IsAdOnScreen());
    EXPECT_GT(m_sdk->CallCount("LoadInterstitial"), loads);
    Press(*page, "ShowReward");
    Seconds(1.0);
    EXPECT_FALSE(m_sdk->IsAdOnScreen());
    EXPECT_EQ(failures, 1);
    Core::Ads::AdsProviderBase::OnRewardedVideoAdShowFailedEvent.Unsubscribe(id);
}
