// The cross-promotion request against the loopback backend serving the sample set: the reply
// builds the locations, each current video is downloaded once into the cache, and a restart
// rebuilds them from the cached reply first.
#include "CrossPromotionFixture.h"

#include <fstream>

namespace
{

class CrossPromotionBackendTest : public CrossPromotionFixture
{
protected:
    static std::string ListFileBytes()
    {
        std::ifstream in(CrossPromotionCache::ListFilePath(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    size_t CallsTo(const std::string& endpoint) const { return s_live->CallsTo(endpoint).size(); }
};

} // namespace

TEST_F(CrossPromotionBackendTest, RepliesBuildLocationsAndCacheEachVideoOnce)
{
    StoreIdentity();
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return manager->Cache().KnownUrls().size() == 3; }));
    EXPECT_EQ(CallsTo("cross-promotion"), 1u);
    const struct
    {
        const char* location;
        int ads;
        const char* current;
    } locations[] = {
        {"Boot", 1, "cp_ad_boot"},
        {"Interstitial", 2, "cp_ad_inter_1"},
        {"Banner", 1, "cp_ad_banner"},
        {"Ambient", 4, "cp_ad_ambient_1"},
    };
    for (const auto& l : locations)
    {
        Grovik::CrossPromotionLocation* location = LocationNamed(l.location);
        ASSERT_NE(location, nullptr) << l.location;
        EXPECT_EQ(location->AdsCount(), l.ads) << l.location;
        EXPECT_EQ(*location->GetAd()->objectID, l.current) << l.location;
        EXPECT_TRUE(location->CanShow()) << l.location;
    }
    EXPECT_EQ(LocationNamed("Interstitial")->GetIntParam(Grovik::CrossPromotionLocation::EXTRAPARAM_COOLDOWN), 60000);

    // One download per current video (the banner's ad is a still image), each file the bytes
    // served, and the list file holding exactly the entries, in download order.
    for (const char* video : {"stack_jump.mp4", "color_road.mp4", "tile_drop.mp4"})
    {
        EXPECT_EQ(CallsTo(std::string("crosspromo/") + video), 1u) << video;
        const std::string path = CrossPromotionCache::ComposeVideoPath(Sample(video), "mp4");
        std::ifstream cached(path, std::ios::binary), served(SampleFile(video), std::ios::binary);
        EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(cached), std::istreambuf_iterator<char>(),
                               std::istreambuf_iterator<char>(served), std::istreambuf_iterator<char>()))
            << video;
    }
    std::vector<std::string> listed;
    for (const auto& entry : manager->Cache().KnownUrls())
    {
        listed.push_back(entry.URL);
        EXPECT_EQ(entry.format, "mp4");
        EXPECT_NEAR(static_cast<double>(entry.timeStamp), static_cast<double>(Core::Utils::Date::GetEpochTimeSeconds()), 5.0);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{Sample("color_road.mp4"), Sample("stack_jump.mp4"), Sample("tile_drop.mp4")}));
    EXPECT_EQ(ListFileBytes(), CrossPromotionCache::EncodeList(manager->Cache().KnownUrls()));
    EXPECT_TRUE(manager->Cache().GetCachedVideo(Sample("stack_jump.mp4")).has_value());

    // Asking again while nothing changed downloads nothing more.
    manager->Cache().CacheVideo(Sample("stack_jump.mp4"));
    manager->RequestCrossPromotion();
    ASSERT_TRUE(PumpUntil([&] { return CallsTo("cross-promotion") == 2; }));
    PumpFor(0.5);
    EXPECT_EQ(CallsTo("crosspromo/stack_jump.mp4"), 1u);

    // A restart with the backend failing: the cached reply rebuilds the locations.
    Platform::App::Pause();
    Platform::Engine::Get().Reset();
    Platform::App::ResetForTesting();
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    Grovik::CrossPromotionManager::ResetForTesting();
    s_live->ForgetCalls();
    s_live->SetHandler("GET", "cross-promotion", [](const TestSupport::BackendCall&) {
        return TestSupport::TestReply::Text(500, "down");
    });
    manager = Grovik::CrossPromotionManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return LocationNamed("Ambient") != nullptr; }));
    EXPECT_EQ(LocationNamed("Ambient")->AdsCount(), 4);
    EXPECT_EQ(manager->Cache().KnownUrls().size(), 3u);
    ASSERT_TRUE(PumpUntil([&] { return CallsTo("cross-promotion") >= 1; }));
    PumpFor(0.5);
    EXPECT_EQ(CallsTo("crosspromo/stack_jump.mp4") + CallsTo("crosspromo/tile_drop.mp4"), 0u) << "played from the cache";
}

// Two asks for one address while it downloads: one download.
TEST_F(CrossPromotionBackendTest, OneDownloadPerAddressInFlight)
{
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    const std::string address = Sample("spin_rush.mp4");
    manager->Cache().CacheVideo(address);
    manager->Cache().CacheVideo(address);
    EXPECT_EQ(manager->Cache().DownloadingVideos().size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return manager->Cache().IsVideoCached(address, false); }));
    EXPECT_TRUE(manager->Cache().DownloadingVideos().empty());
    EXPECT_EQ(s_live->CallsTo("crosspromo/spin_rush.mp4").size(), 1u);

    // A failed download leaves no entry and no file.
    const std::string missing = Sample("missing.mp4");
    manager->Cache().CacheVideo(missing);
    ASSERT_TRUE(PumpUntil([&] { return manager->Cache().DownloadingVideos().empty(); }));
    EXPECT_FALSE(manager->Cache().GetVideoPath(missing).has_value());
    EXPECT_FALSE(std::filesystem::exists(CrossPromotionCache::ComposeVideoPath(missing, "mp4")));
}
