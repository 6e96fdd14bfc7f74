/*
 * Checks the ads side of the app without a real ad network: the banner switch, the ad-on-screen
 * flag, the saved interstitial count, the cross-promotion set-up and the consent gate in front of
 * attribution. The objects under test are singletons or static classes, so the fixture clears
 * their state before and after a test and gives the preferences a temporary folder. Consent
 * travels through save data: a test writes the answer under the consent version, GDPRManager reads
 * it, and TenjinSetup connects or stays silent. Pause and resume are raised by hand to drive the
 * reconnects.
 */
#include "ads/AdsManager.h"
#include "ads/CrossPromotionBanner.h"
#include "ads/CrossPromotionInterstitialPopup.h"
#include "ads/CrossPromotionLocations.h"
#include "ads/TenjinSetup.h"
#include "core/BuildConfig.h"
#include "core/SlowDeviceCheck.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/App.h"
#include "platform/Preferences.h"
#include "services/GDPRData.h"
#include "services/GDPRManager.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using Core::Ads::AdsManager;
using Core::Utils::SaveDataManager;

namespace
{

// An empty scene, a fresh preferences store and the run's static state forgotten.
class AdsServicesTest : public KernelFixture
{
protected:
    // The base set-up runs first, then the preferences open on this test's own folder. The static
    // resets are needed because a slow-device decision, a remembered location or a decided boot
    // promotion would otherwise leak in from an earlier test.
    void SetUp() override
    {
        KernelFixture::SetUp();
        Platform::Preferences::OpenShared(m_dir.Path());
        Core::SlowDeviceCheck::ResetForTesting();
        CrossPromotionInterstitialPopup::ResetForTesting();
        CrossPromotionBanner::ResetForTesting();
    }
    // The base tears down while the preferences are still open, and they close last, before the
    // folder member is destroyed.
    void TearDown() override
    {
        KernelFixture::TearDown();
        Core::SlowDeviceCheck::ResetForTesting();
        CrossPromotionInterstitialPopup::ResetForTesting();
        CrossPromotionBanner::ResetForTesting();
        Platform::Preferences::CloseShared();
    }

    TempDir m_dir{"zorblit-ads"};
};

} // namespace

TEST_F(AdsServicesTest, EnableBannerAdsFollowsTheSwitchAndTheSlowDeviceRule)
{
    // One row is a list of EnableBannerAds calls on one kind of device, with the state expected
    // after the last call.
    struct Case
    {
        const char* name;
        bool slowDevice;
        std::vector<bool> calls;
        bool enabled;
        bool waiting; // the run's first banner wait started
    };
    // The first row shows that asking for the current state is a no-op: banners start on, so a
    // true call starts no wait. On a slow device the same true call is a change, because it turns
    // banners off and starts the wait.
    const std::vector<Case> cases = {
        {"already on: nothing changes, nothing loads", false, {true}, true, false},
        {"off: the banner is brought up to date", false, {false}, false, true},
        {"off then on: one first-banner wait", false, {false, true}, true, true},
        {"a slow device turns banners off", true, {true}, false, true},
        {"a slow device never turns them on", true, {false, true}, false, true},
    };
    for (const Case& c : cases)
    {
        // The reset has to come before Instance(), so that a row gets a manager with banners on
        // again. The row before may have left them off, and then the assertion below would stop
        // the test.
        Platform::Engine::Get().Reset();
        Core::SlowDeviceCheck::ResetForTesting();
        // A plain reset leaves the slow-device rule in force, so the rows for a normal device have
        // to switch it off themselves.
        if (!c.slowDevice)
        {
            Core::SlowDeviceCheck::Disable();
        }
        AdsManager* ads = AdsManager::Instance();
        ASSERT_TRUE(ads->AreBannerAdsEnabled()) << "banners start on";
        for (bool call : c.calls)
        {
            ads->EnableBannerAds(call);
        }
        EXPECT_EQ(ads->AreBannerAdsEnabled(), c.enabled) << c.name;
        EXPECT_EQ(ads->IsBannerWaitRunning(), c.waiting) << c.name;
        // Even the rows that end with banners on and a wait running have loaded nothing, because
        // no engine time passes in this test.
        EXPECT_FALSE(ads->IsBannerLoadingOrShowing()) << c.name << ": nothing loads before the first wait ends";
    }
}

TEST_F(AdsServicesTest, StatedDefaultsAndTheAdOnScreenFlag)
{
    AdsManager* ads = AdsManager::Instance();
    EXPECT_FALSE(ads->AdStarted());
    EXPECT_TRUE(ads->GetAdsEnabled());
    EXPECT_FALSE(ads->DoesUserHaveFreeAdTime());
    EXPECT_FALSE(ads->HasCanShowIntersitialAtLocationDelegate()) << "no interstitial until a rule is installed";

    ads->SetBannerPosition(AdsManager::BannerPosition::TOP);
    EXPECT_EQ(ads->GetBannerPosition(), AdsManager::BannerPosition::TOP);
    // The rule installed here refuses every location, yet it counts as installed: the query
    // reports that a delegate exists, not what it answers.
    ads->SetCanShowIntersitialAtLocationDelegate([](const std::string&) { return false; });
    EXPECT_TRUE(ads->HasCanShowIntersitialAtLocationDelegate());

    ads->OnAdStarted();
    EXPECT_TRUE(ads->AdStarted());
    ads->OnAdFinished();
    EXPECT_FALSE(ads->AdStarted());
}

// Two closes follow a single start. The first clears the on-screen flag, and the second is still
// counted, so the count depends on close events and not on matching starts.
TEST_F(AdsServicesTest, ClosedInterstitialsAreCountedInSaveData)
{
    AdsManager* ads = AdsManager::Instance();
    ads->OnAdStarted();
    ads->InterstitialAdClosedEvent("unit");
    ads->InterstitialAdClosedEvent("unit");

    EXPECT_FALSE(ads->AdStarted());
    EXPECT_EQ(SaveDataManager::GetInt(AdsManager::INTERSTITIALS_WATCHED, 0), 2);

    // The count stops at its maximum.
    SaveDataManager::SetInt(AdsManager::INTERSTITIALS_WATCHED, std::numeric_limits<int>::max());
    // One more close at 2147483647 must leave the value alone, since adding one to the largest int
    // would overflow.
    ads->InterstitialAdClosedEvent("unit");
    EXPECT_EQ(SaveDataManager::GetInt(AdsManager::INTERSTITIALS_WATCHED, 0), std::numeric_limits<int>::max());
}

TEST_F(AdsServicesTest, CrossPromotionConfigurationRemembersTheLocations)
{
    // Configuring only stores the location names. The checks that follow rely on no promotion
    // having been fetched for them.
    CrossPromotionInterstitialPopup::ConfigureCrossPromotionAds(CrossPromotionLocations::INTERSTITIAL,
                                                                CrossPromotionLocations::BOOT_INTERS);
    CrossPromotionBanner::ConfigureCrossPromotionBannerAds(CrossPromotionLocations::BANNER);

    EXPECT_EQ(CrossPromotionInterstitialPopup::GetInterstitialLocation(), "Interstitial");
    EXPECT_EQ(CrossPromotionInterstitialPopup::GetBootLocation(), "Boot");
    EXPECT_EQ(CrossPromotionBanner::GetBannerLocation(), "Banner");
    // No location is fetched yet: every turn stays with the network ads.
    EXPECT_FALSE(CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial());
    EXPECT_FALSE(CrossPromotionBanner::CanShowCrossPromotionBanner());
    EXPECT_FALSE(CrossPromotionInterstitialPopup::IsCrossPromotionCoolingDown());

    bool failed = false;
    // The flag is captured by reference and read on the next line, so the test passes only if the
    // failure callback runs inside the call and not on a later frame.
    CrossPromotionBanner::ShowCrossPromotionBanner(nullptr, [&failed] { failed = true; });
    EXPECT_TRUE(failed) << "a banner that cannot show hands its turn back at once";
}

// Three tries return false for different reasons: the first is offline and leaves the decision
// open, the second is online and settles it, and the third finds it settled. The return value
// can't tell them apart, so IsBootPromotionDecided is checked as well.
TEST_F(AdsServicesTest, BootPromotionIsDecidedOnceAndOnlyWhileOnline)
{
    bool finished = false;
    auto onFinish = [&finished] { finished = true; };
    CrossPromotionInterstitialPopup::ConfigureCrossPromotionAds("Interstitial", "Boot");

    Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
    EXPECT_FALSE(CrossPromotionInterstitialPopup::TryShowBootPromotionInterstitial(onFinish));
    EXPECT_FALSE(CrossPromotionInterstitialPopup::IsBootPromotionDecided()) << "an offline try is tried again later";

    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_FALSE(CrossPromotionInterstitialPopup::TryShowBootPromotionInterstitial(onFinish));
    EXPECT_TRUE(CrossPromotionInterstitialPopup::IsBootPromotionDecided());
    EXPECT_FALSE(CrossPromotionInterstitialPopup::TryShowBootPromotionInterstitial(onFinish));
    EXPECT_FALSE(finished) << "a refused try never runs its callback";
}

// Walks one player through the consent states in order: unanswered, refused, agreed. The connect
// count stays at 0 through the first two, although the set-up is called and the app returns from a
// pause.
TEST_F(AdsServicesTest, AttributionConnectsOnlyOnceConsentIsGiven)
{
    GDPRData consent;
    consent.version = "consent_v3";
    Core::GDPR::GDPRManager::Instance()->SetGDPRData(&consent);
    ASSERT_FALSE(Core::GDPR::GDPRManager::Instance()->HasAnsweredGDPR()) << "an unknown region counts as EU";

    Core::Analytics::TenjinSetup* tenjin = Core::Analytics::TenjinSetup::Instance();
    tenjin->InitialiseTenjin();
    Platform::App::Pause();
    Platform::App::Resume();
    EXPECT_EQ(tenjin->GetConnectCount(), 0) << "no connection before the consent question is answered";

    // The answer is stored under the consent version, so false here means refused, while a missing
    // entry means not yet asked.
    SaveDataManager::SetBool(Core::GDPR::GDPRManager::AGREED_KEY, consent.version, false);
    ASSERT_TRUE(Core::GDPR::GDPRManager::Instance()->HasAnsweredGDPR()) << "a refusal is an answer too";
    tenjin->InitialiseTenjin();
    EXPECT_EQ(tenjin->GetConnectCount(), 0) << "but a refusal in the EU reports nothing";

    SaveDataManager::SetBool(Core::GDPR::GDPRManager::AGREED_KEY, consent.version, true);
    // The set-up is called again after the answer changes. The earlier calls, which did not
    // connect, do not block this one.
    tenjin->InitialiseTenjin();
    EXPECT_EQ(tenjin->GetConnectCount(), 1);
    EXPECT_EQ(tenjin->GetConnectedKey(), Core::BuildConfig::ATTRIBUTION_API_KEY);

    Platform::App::Pause();
    EXPECT_EQ(tenjin->GetConnectCount(), 1) << "a pause does not connect";
    Platform::App::Resume();
    EXPECT_EQ(tenjin->GetConnectCount(), 2) << "every return from a pause connects";
}

// The answer is in save data before the consent data is handed over and before this test first
// asks for TenjinSetup. Getting the instance is then enough to connect once, with no
// InitialiseTenjin call here.
TEST_F(AdsServicesTest, AttributionSetUpConnectsWhenTheAnswerIsAlreadyStored)
{
    GDPRData consent;
    consent.version = "consent_v3";
    SaveDataManager::SetBool(Core::GDPR::GDPRManager::AGREED_KEY, consent.version, true);
    Core::GDPR::GDPRManager::Instance()->SetGDPRData(&consent);

    EXPECT_EQ(Core::Analytics::TenjinSetup::Instance()->GetConnectCount(), 1) << "the one-time set-up connects";
}
