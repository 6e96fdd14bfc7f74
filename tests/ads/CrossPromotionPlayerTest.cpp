// The player and the four placements, headless: rotation with loops and gaps, the fade, the
// sound, and each placement's can-show answers and hand-backs. Still images come from the
// loopback backend's sample set.
#include "CrossPromotionFixture.h"

#include "ads/CrossPromotionAmbient.h"
#include "ads/CrossPromotionBanner.h"
#include "ads/CrossPromotionInterstitialPopup.h"
#include "services/AudioManager.h"
#include "services/ServiceTemplates.h"
#include "ui/ScreenManager.h"

#include "platform/AudioSource.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/VideoPlayer.h"
#include "platform/ui/Image.h"

namespace
{

using Core::Utils::SaveDataManager;

constexpr const char* SETTINGS =
    R"({"crossPromotionGlobalSettings": {"maxAdDownloadTime": 5000, "imageBackupDisplayTime": 400}})";

class CrossPromotionPlayerTest : public CrossPromotionFixture
{
protected:
    void SetUp() override
    {
        CrossPromotionFixture::SetUp();
        ApplySettings(SETTINGS);
        Grovik::CrossPromotionManager::Instance()->Touch();
        CrossPromotionInterstitialPopup::ResetForTesting();
        CrossPromotionBanner::ResetForTesting();
        Platform::App::SetUrlOpener([this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        CrossPromotionInterstitialPopup::ResetForTesting();
        CrossPromotionBanner::ResetForTesting();
        CrossPromotionFixture::TearDown();
    }

    // A bare player: its image inside a container.
    CrossPromotion* MakePlayer(bool withContainer = true)
    {
        Platform::SceneObject* root = Platform::SceneObject::Create("Promo");
        Platform::SceneObject* container = Platform::SceneObject::Create("Container", root);
        auto* image = container->AddComponent<Platform::Image>();
        auto* player = root->AddComponent<CrossPromotion>();
        player->SetImage(image);
        if (withContainer)
        {
            player->SetVisualContainer(container);
        }
        m_container = container;
        return player;
    }

    // Plays continued, recording the ad that had just ended at each played callback.
    void PlayRecording(CrossPromotion* player, const std::string& location, bool continued = true)
    {
        player->Initialize(location, std::nullopt);
        player->PlayAd([this, player] { m_played.push_back(player->GetCurrentAdAnalyticName()); },
                       [this] { m_errors.push_back("error"); }, continued);
    }

    std::vector<std::string> m_played;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_opened;
    Platform::SceneObject* m_container = nullptr;
};

} // namespace

// Loop count 1 shows an ad twice (its image downloaded once), a gap shows nothing for its
// timer, a still image with timer 0 stays for "imageBackupDisplayTime", and past the last ad
// the rotation starts again.
TEST_F(CrossPromotionPlayerTest, RotationWithLoopsAndGaps)
{
    Reply({MakeAd("twice", "loc", "", 1, "crosspromo/tile_drop.png", 300), MakeAd("gap", "loc", "", 0, "", 200, true),
           MakeAd("backup", "loc", "", 0, "crosspromo/spin_rush.png", 0)},
          {MakeInfo("loc", "Ambient")});
    CrossPromotion* player = MakePlayer();
    PlayRecording(player, "Ambient");
    PumpFor(0.15, 0.05);
    EXPECT_TRUE(player->IsShown());
    EXPECT_TRUE(m_container->ActiveSelf());
    ASSERT_NE(player->Image()->GetSprite(), nullptr);
    const double start = Platform::Time::TimeSinceStart();
    std::vector<double> ends;
    ASSERT_TRUE(PumpUntil(
        [&] {
            while (ends.size() < m_played.size())
            {
                ends.push_back(Platform::Time::TimeSinceStart() - start);
            }
            if (player->Location()->IsEmptyAd())
            {
                EXPECT_FALSE(m_container->ActiveSelf()) << "a gap shows nothing";
            }
            return m_played.size() >= 5;
        },
        std::chrono::seconds(10), 0.05));
    EXPECT_EQ(m_played, (std::vector<std::string>{"twice", "twice", "gap", "backup", "twice"}));
    EXPECT_TRUE(m_errors.empty());
    EXPECT_EQ(s_live->CallsTo("crosspromo/tile_drop.png").size(), 1u) << "the replay reuses the image";
    // 0.3 s, 0.3 s, the gap's 0.2 s and the backup's 0.4 s, give or take the image fetches.
    ASSERT_EQ(ends.size(), 5u);
    EXPECT_NEAR(ends[3] - ends[2], 0.4, 0.16);
    EXPECT_NEAR(ends[2] - ends[1], 0.2, 0.11);
}

// A wait of 0 ms still lasts a frame: zero-length gaps cannot spin.
TEST_F(CrossPromotionPlayerTest, ZeroLengthGapsWaitAFrameEach)
{
    Reply({MakeAd("g1", "loc", "", 0, "", 0, true), MakeAd("g2", "loc", "", 0, "", -5, true)}, {MakeInfo("loc", "Ambient")});
    CrossPromotion* player = MakePlayer();
    PlayRecording(player, "Ambient");
    EXPECT_TRUE(m_played.empty());
    Frames(6);
    EXPECT_GE(m_played.size(), 5u);
    EXPECT_LE(m_played.size(), 6u);

    // A reply that no longer names the location stops the rotation at the end of the ad.
    Reply({MakeAd("other", "loc2", "", 0, "", 0, true)}, {MakeInfo("loc2", "Banner")});
    Frames(2);
    const size_t played = m_played.size();
    Frames(6);
    EXPECT_EQ(m_played.size(), played);
}

// Refused plays: hidden (or, without a container, the object destroyed), then the played and
// then the error callback; an ad whose still image is missing hides and reports the error.
TEST_F(CrossPromotionPlayerTest, RefusedPlaysAndMissingImages)
{
    Reply({MakeAd("a", "loc", "", 0, "crosspromo/missing.png", 100)}, {MakeInfo("loc", "Banner")});
    const struct
    {
        const char* what;
        std::string location;
        bool online;
        bool container;
    } cases[] = {
        {"offline", "Banner", false, true},
        {"no location", "Nowhere", true, true},
        {"offline, no container", "Banner", false, false},
    };
    for (const auto& c : cases)
    {
        Platform::App::OverrideReachability(c.online ? Platform::NetworkReachability::ReachableViaLocalAreaNetwork
                                                     : Platform::NetworkReachability::NotReachable);
        std::vector<std::string> calls;
        CrossPromotion* player = MakePlayer(c.container);
        player->Initialize(c.location, std::nullopt);
        player->PlayAd([&] { calls.push_back("played"); }, [&] { calls.push_back("error"); }, false);
        EXPECT_EQ(calls, (std::vector<std::string>{"played", "error"})) << c.what;
        EXPECT_EQ(player->Object()->IsDestroyed(), !c.container) << c.what;
    }
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    CrossPromotion* player = MakePlayer();
    PlayRecording(player, "Banner");
    ASSERT_TRUE(PumpUntil([&] { return !m_errors.empty(); }));
    EXPECT_TRUE(m_played.empty());
    EXPECT_FALSE(player->IsShown());
}

// A cached video plays into the image; in continued play it fades in over its first
// FADE_TIME / physics step frames and out over its last; a muted location has no sound
// output, an unmuted one plays the track and is muted while a full-screen ad shows.
TEST_F(CrossPromotionPlayerTest, VideoFadesAndSound)
{
    RegisterServiceTemplates();
    Core::Audio::AudioManager::Instantiate();
    Frames(1);
    const std::string address = Sample("tile_drop.mp4");
    CacheSampleVideo(address, SampleFile("tile_drop.mp4"));
    Reply({MakeAd("video", "loc", address, 0, "crosspromo/tile_drop.png", 0)}, {MakeInfo("loc", "Ambient", "{}", true, false)});
    CrossPromotion* player = MakePlayer();
    PlayRecording(player, "Ambient");
    ASSERT_TRUE(PumpUntil([&] { return player->Player() != nullptr && player->Player()->IsPlaying(); }));
    // The video player goes when its video ends (continued play starts the next ad), so it is
    // looked up through the player's handle at every frame.
    Platform::Ref<Platform::VideoPlayer> playing(player->Player());
    Platform::VideoPlayer* video = playing.Get();
    EXPECT_EQ(video->FrameCount(), 90u);
    ASSERT_NE(player->Audio(), nullptr);
    EXPECT_TRUE(player->Audio()->IsPlaying());
    EXPECT_EQ(player->Image()->GetSprite()->texture, video->Texture());

    const double fadeFrames = CrossPromotion::FADE_TIME / Platform::Time::FixedDeltaTimeExact();
    int checked = 0;
    while ((video = playing.Get()) != nullptr && video->IsPlaying() && checked < 200)
    {
        const double frame = static_cast<double>(video->Frame());
        const double distance = std::min(frame, static_cast<double>(video->FrameCount()) - frame);
        const double expected = std::clamp(distance / fadeFrames, 0.0, 1.0);
        EXPECT_NEAR(player->Image()->Color().a, expected, 1e-4) << "frame " << frame;
        if (checked == 10)
        {
            Core::Events::AdEvents::SendAdStartedShowEvent();
            EXPECT_FLOAT_EQ(player->Audio()->Volume(), 0.0f);
            Core::Events::AdEvents::SendAdShownEvent("interstitial_gameover");
            EXPECT_FLOAT_EQ(player->Audio()->Volume(), 1.0f);
        }
        Frames(1, 0.04);
        ++checked;
    }
    EXPECT_GT(checked, 60);
    ASSERT_TRUE(PumpUntil([&] { return !m_played.empty(); }));

    // Muted location, or the master switch off: no sound output.
    Reply({MakeAd("video2", "loc", address, 0, "crosspromo/tile_drop.png", 0),
           MakeAd("video3", "loc2", address, 0, "crosspromo/tile_drop.png", 0)},
          {MakeInfo("loc", "Ambient", "{}", true, false), MakeInfo("loc2", "Muted", "{}", true, true)});
    Core::Audio::AudioManager::Instance()->SetAudioEnable(false, false, false);
    for (const char* location : {"Muted", "Ambient"})
    {
        CrossPromotion* quiet = MakePlayer();
        quiet->Initialize(location, std::nullopt);
        quiet->PlayAd(nullptr, nullptr, false);
        ASSERT_TRUE(PumpUntil([&] { return quiet->Player() != nullptr && quiet->Player()->IsPlaying(); })) << location;
        EXPECT_EQ(quiet->Audio(), nullptr) << location;
        EXPECT_EQ(quiet->Player()->AudioOutputMode(), Platform::VideoAudioOutputMode::None) << location;
    }
}

// A cached file that does not decode never gets prepared: after MaxWaitTime the still image
// shows instead.
TEST_F(CrossPromotionPlayerTest, UndecodableVideoFallsBackToTheImage)
{
    const std::string address = Sample("broken.mp4");
    const std::filesystem::path broken = s_content->Path() / "broken.mp4";
    std::ofstream(broken, std::ios::binary) << "no video in here";
    CacheSampleVideo(address, broken);
    Reply({MakeAd("video", "loc", address, 0, "crosspromo/tile_drop.png", 500)}, {MakeInfo("loc", "Interstitial")});
    CrossPromotion* player = MakePlayer();
    PlayRecording(player, "Interstitial", false);
    PumpFor(4.0, 0.1);
    EXPECT_FALSE(player->IsShown()) << "still waiting for the video";
    ASSERT_TRUE(PumpUntil([&] { return player->IsShown(); }));
    EXPECT_GE(Platform::Time::TimeSinceStart(), 4.9);
    EXPECT_NE(player->Image()->GetSprite()->texture, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !m_played.empty(); }));
    EXPECT_TRUE(player->IsShown()) << "single play leaves the ad on screen";
}

// Only http and https links are opened.
TEST_F(CrossPromotionPlayerTest, TapOpensOnlyWebLinks)
{
    const struct
    {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://games.zorblit.example/a", true}, {"http://games.zorblit.example/b", true},
        {"javascript:alert(1)", false},          {"file:///etc/passwd", false},
        {"market://details?id=x", false},        {"", false},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        auto ad = MakeAd("a" + std::to_string(index++), "loc", "", 0, "", 100, true);
        ad->actionUrl = std::string(c.url);
        Reply({ad}, {MakeInfo("loc", "Banner")});
        CrossPromotion* player = MakePlayer();
        PlayRecording(player, "Banner", false);
        m_opened.clear();
        player->PressedAdd();
        EXPECT_EQ(!m_opened.empty(), c.opened) << c.url;
    }
}

// The interstitial's can-show answers, in order of its tests.
TEST_F(CrossPromotionPlayerTest, InterstitialCanShowAnswers)
{
    CrossPromotionInterstitialPopup::ConfigureCrossPromotionAds("Interstitial", "Boot");
    Core::Ads::AdsManager* ads = Ads();
    EXPECT_FALSE(CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial()) << "no location yet";
    Reply({MakeAd("a", "loc", "", 0, "a.png", 100)}, {MakeInfo("loc", "Interstitial", R"({"adsBeforeFirst": 2, "adsBetween": 1})")});
    EXPECT_FALSE(CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial()) << "no network ad counted";
    CrossPromotionInterstitialPopup::OtherInsterstitialShown();
    CrossPromotionInterstitialPopup::OtherInsterstitialShown();
    Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
    EXPECT_FALSE(CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial()) << "offline";
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    ads->SetFreeNoAdsTime(Core::Utils::Date::GetEpochTimeMills() + 60000);
    EXPECT_FALSE(CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial()) << "free time";
    ads->SetFreeNoAdsTime(0);
    ads->SetAdsEnabled(false);
    EXPECT_FALSE(CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial()) << "ads off";
    ads->SetAdsEnabled(true);
    EXPECT_TRUE(CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial());
    EXPECT_EQ(CrossPromotionInterstitialPopup::GetCurrentLocation(), "Interstitial");
    EXPECT_FALSE(CrossPromotionInterstitialPopup::CanShowCrossPromotionInterstitial()) << "the yes reset the count";
}

// The banner counts each refused check; with "adsBetween" 3 the turn after three refusals is
// the cross-promotion banner's. A banner refused by its player (offline) hands back once.
TEST_F(CrossPromotionPlayerTest, BannerCountsRefusalsAndHandsBackOnce)
{
    CrossPromotionBanner::ConfigureCrossPromotionBannerAds("Banner");
    Reply({MakeAd("b", "loc", "", 0, "crosspromo/twist_bar.png", 300)}, {MakeInfo("loc", "Banner", R"({"adsBetween": 3})")});
    SaveDataManager::SetBool(Grovik::CrossPromotionLocation::KEY_ADS_FIRST, "Banner", true);
    std::string answers;
    for (int i = 0; i < 5; ++i)
    {
        answers += CrossPromotionBanner::CanShowCrossPromotionBanner() ? 'y' : 'n';
    }
    EXPECT_EQ(answers, "nnnyn");

    int finished = 0;
    int failed = 0;
    CrossPromotionBanner::ShowCrossPromotionBanner([&] { ++finished; }, [&] { ++failed; });
    ASSERT_NE(CrossPromotionBanner::Current(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return finished + failed > 0; }));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(CrossPromotionBanner::Current(), nullptr);

    Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
    finished = failed = 0;
    CrossPromotionBanner::ShowCrossPromotionBanner([&] { ++finished; }, [&] { ++failed; });
    Frames(3);
    EXPECT_EQ(finished + failed, 1) << "one hand-back for a play that ran both callbacks";
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(CrossPromotionBanner::Current(), nullptr);
}

// The popup: switches off while it shows, restored once however often it is closed; the
// closed callback runs once; the start-up try is decided once per run.
TEST_F(CrossPromotionPlayerTest, PopupClosesOnceAndBootTryIsDecidedOnce)
{
    RegisterServiceTemplates();
    Core::Audio::AudioManager::Instantiate();
    ScreenManager::Instance()->SetRootCanvas(Platform::SceneObject::Create("Canvas"));
    Frames(1);
    Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance();
    CrossPromotionInterstitialPopup::ConfigureCrossPromotionAds("Interstitial", "Boot");
    Reply({MakeAd("boot_ad", "boot", "", 0, "crosspromo/stack_jump.png", 60000)},
          {MakeInfo("boot", "Boot", R"({"bootsBeforeFirst": 0, "bootsBetween": 0})")});

    int closed = 0;
    Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
    EXPECT_FALSE(CrossPromotionInterstitialPopup::TryShowBootPromotionInterstitial([&] { ++closed; }));
    EXPECT_FALSE(CrossPromotionInterstitialPopup::IsBootPromotionDecided()) << "offline leaves it undecided";
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(CrossPromotionInterstitialPopup::TryShowBootPromotionInterstitial([&] { ++closed; }));
    EXPECT_FALSE(CrossPromotionInterstitialPopup::TryShowBootPromotionInterstitial(nullptr)) << "decided";

    auto* popup = ScreenManager::Instance()->GetCanvas()->GetComponentInChildren<CrossPromotionInterstitialPopup>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return popup->Player()->IsShown(); }));
    EXPECT_TRUE(popup->IsShowing());
    EXPECT_FALSE(audio->MusicEnabled());
    EXPECT_FALSE(audio->SFXEnabled());
    EXPECT_EQ(LastParam("zembra_intersitial_displayed", "location"), "boot");
    EXPECT_EQ(LastParam("zembra_intersitial_displayed", "name"), "boot_ad");

    popup->PressedX();
    popup->Close();
    popup->OnBackPressed();
    popup->PressedAdd();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(audio->MusicEnabled());
    EXPECT_TRUE(audio->SFXEnabled());
    EXPECT_TRUE(m_opened.empty()) << "a tap after the close does nothing";
    int closedEvents = 0;
    for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
    {
        closedEvents += event.name == "zembra_intersitial_closed" ? 1 : 0;
    }
    EXPECT_EQ(closedEvents, 1);
    EXPECT_GT(SaveDataManager::GetLong(CrossPromotionInterstitialPopup::INTERSTITIAL_SHOWN_TIMESTAMP, 0), 0);
}

// The ambient tile binds its player in the first attempt that passes the rules, so a tile
// refused offline at start plays once it is enabled again online; a second tile of the run
// counts no second start.
TEST_F(CrossPromotionPlayerTest, AmbientTileBindsWhenItFirstMayPlay)
{
    Reply({MakeAd("tile", "loc", "", 0, "crosspromo/tile_drop.png", 400)},
          {MakeInfo("loc", "Ambient", R"({"bootsBeforeFirst": 0, "bootsBetween": 0})")});
    Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
    Platform::SceneObject* screen = Platform::SceneObject::Create("StartScreen");
    Platform::SceneObject* place = Platform::SceneObject::Create(CrossPromotionAmbient::CONTAINER_NAME, screen);
    CrossPromotionAmbient* tile = CrossPromotionAmbient::AttachTo(*screen);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Object()->Parent(), place);
    Frames(2);
    EXPECT_FALSE(tile->IsBound());
    EXPECT_FALSE(tile->Player()->IsShown());

    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    tile->Object()->SetActive(false);
    tile->Object()->SetActive(true);
    EXPECT_TRUE(tile->IsBound());
    ASSERT_TRUE(PumpUntil([&] { return tile->Player()->IsShown(); }));
    EXPECT_EQ(SaveDataManager::GetInt(Grovik::CrossPromotionLocation::KEY_BOOT_COUNTER, "Ambient", -1), 0);

    tile->PressedButton();
    EXPECT_EQ(m_opened, (std::vector<std::string>{"https://games.zorblit.example/tile"}));
    EXPECT_EQ(LastParam("ambient_video_clicked", "location"), "home_screen");

    CrossPromotionAmbient* second = CrossPromotionAmbient::AttachTo(*screen);
    ASSERT_NE(second, nullptr);
    auto* secondPlayer = second->GetComponent<CrossPromotion>();
    ASSERT_TRUE(PumpUntil([&] { return secondPlayer->IsShown(); }));
    EXPECT_TRUE(second->IsBound());
}
