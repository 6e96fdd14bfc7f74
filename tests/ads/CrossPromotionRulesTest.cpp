// The locations' rotation and pacing rules, the popup's cool-down and the video cache's own
// file and its expiry: headless, without downloads.
#include "CrossPromotionFixture.h"

#include "ads/CrossPromotionInterstitialPopup.h"
#include "core/utils/StringExtensions.h"

#include <fstream>

namespace
{

using Core::Utils::SaveDataManager;
using Grovik::CrossPromotionLocation;

class CrossPromotionRulesTest : public CrossPromotionFixture
{
protected:
    // One run of the app: a fresh location object over the same save store.
    static std::unique_ptr<CrossPromotionLocation> Run(const Info& info, const std::vector<Ad>& ads)
    {
        auto location = std::make_unique<CrossPromotionLocation>(*info->name, info, ads.front(), nullptr);
        for (size_t i = 1; i < ads.size(); ++i)
        {
            location->AddAd(ads[i]);
        }
        location->Init();
        return location;
    }
};

} // namespace

// The start-count rule over runs: a yes in the runs listed, decided once per run.
TEST_F(CrossPromotionRulesTest, StartCountRuleOverRuns)
{
    const struct
    {
        int beforeFirst;
        int between;
        std::string answers; // one letter a run
    } cases[] = {
        {0, 0, "yyyyy"},
        {2, 1, "nnynyny"},
        {1, 0, "nyyyy"},
        {0, 2, "ynnynny"},
    };
    int caseIndex = 0;
    for (const auto& c : cases)
    {
        const std::string name = "Boot" + std::to_string(caseIndex++);
        Info info = MakeInfo("loc", name,
                             "{\"bootsBeforeFirst\": " + std::to_string(c.beforeFirst) +
                                 ", \"bootsBetween\": " + std::to_string(c.between) + "}");
        std::string answers;
        for (size_t run = 0; run < c.answers.size(); ++run)
        {
            auto location = Run(info, {MakeAd("a", "loc", "", 0, "a.png", 1000)});
            const bool first = location->CanShow_BootsBetween();
            EXPECT_EQ(location->CanShow_BootsBetween(), first) << "asked twice in one run";
            answers += first ? 'y' : 'n';
        }
        EXPECT_EQ(answers, c.answers) << c.beforeFirst << "/" << c.between;
    }
}

// The ads-count rule: 3 counted ads before the first yes, then 2 since the last yes and at
// least 1 counted in the current run.
TEST_F(CrossPromotionRulesTest, AdsCountRuleCountsNetworkAds)
{
    Info info = MakeInfo("loc", "Interstitial", R"({"adsBeforeFirst": 3, "adsBetween": 2, "minimumAdsBeforePerSession": 1})");
    auto location = Run(info, {MakeAd("a", "loc", "", 0, "a.png", 1000)});
    std::string answers;
    for (int turn = 0; turn < 8; ++turn)
    {
        const bool yes = location->CanShow_AdsBetween();
        answers += yes ? 'y' : 'n';
        if (!yes)
        {
            location->IncreaseAdsBetweenCounter();
        }
    }
    EXPECT_EQ(answers, "nnnynnyn");

    // The next run starts its own count: two ads counted since the last yes are not enough
    // until one is counted in this run.
    location->IncreaseAdsBetweenCounter();
    auto next = Run(info, {MakeAd("a", "loc", "", 0, "a.png", 1000)});
    EXPECT_EQ(SaveDataManager::GetInt(CrossPromotionLocation::KEY_ADS_COUNTER, "Interstitial", 0), 2);
    EXPECT_FALSE(next->CanShow_AdsBetween());
    next->IncreaseAdsThisSession();
    EXPECT_TRUE(next->CanShow_AdsBetween());
}

// The rotation restarts from the first ad for a changed list, a new day with "daily_reset",
// or a saved index past the end; otherwise it goes on from the saved index.
TEST_F(CrossPromotionRulesTest, RotationIndexResetsAndCarriesOn)
{
    Info info = MakeInfo("loc", "Ambient");
    const std::vector<Ad> three = {MakeAd("a", "loc", "", 0, "a.png", 1), MakeAd("b", "loc", "", 0, "b.png", 1),
                                   MakeAd("c", "loc", "", 0, "c.png", 1)};
    auto first = Run(info, three);
    EXPECT_EQ(first->Index(), 0);
    EXPECT_EQ(*first->GetAd()->objectID, "a");
    EXPECT_EQ(SaveDataManager::GetString(CrossPromotionLocation::KEY_HASH, "Ambient", "").size(), 32u);
    first->BumpIndex();
    first->BumpIndex();
    EXPECT_EQ(Run(info, three)->Index(), 2) << "carried on";
    EXPECT_EQ(first->BumpIndex(), 0) << "past the last ad";

    SaveDataManager::SetInt(CrossPromotionLocation::KEY_INDEX, "Ambient", 2);
    EXPECT_EQ(Run(info, {three[0], three[2], three[1]})->Index(), 0) << "another list";

    SaveDataManager::SetInt(CrossPromotionLocation::KEY_INDEX, "Ambient", 2);
    EXPECT_EQ(Run(info, {three[0], three[2]})->Index(), 0) << "past the end of a shorter list";

    // A new day: only with "daily_reset"; the day lives in the default bucket, as one key.
    Info daily = MakeInfo("loc", "Ambient", "{}", true, true, true);
    const std::vector<Ad> two = {three[0], three[2]};
    Run(daily, two)->BumpIndex();
    EXPECT_EQ(Run(daily, two)->Index(), 1) << "the first day test records the day";
    SaveDataManager::SetInt("CrossPromotionLocDayAmbient", 0);
    EXPECT_EQ(Run(info, two)->Index(), 1) << "without daily_reset";
    EXPECT_EQ(Run(daily, two)->Index(), 0) << "a new day";
    EXPECT_NE(SaveDataManager::GetInt("CrossPromotionLocDayAmbient", 0), 0);
}

// Gaps count as ads; "show_ads" false answers no whatever the ads; rules read 0 when missing
// or out of the 32-bit range.
TEST_F(CrossPromotionRulesTest, CanShowAndRuleParameters)
{
    auto gaps = Run(MakeInfo("loc", "Banner"), {MakeAd("g", "loc", "", 0, "", 1000, true)});
    EXPECT_TRUE(gaps->CanShow());
    EXPECT_TRUE(gaps->IsEmptyAd());
    EXPECT_FALSE(Run(MakeInfo("loc", "Banner", "{}", false), {MakeAd("a", "loc", "", 0, "a.png", 1)})->CanShow());
    auto rules = Run(MakeInfo("loc", "Banner", R"({"coolDown": 90500, "adsBetween": 3000000000, "timeBefore": "5"})"),
                     {MakeAd("a", "loc", "", 0, "a.png", 1)});
    EXPECT_EQ(rules->GetIntParam(CrossPromotionLocation::EXTRAPARAM_COOLDOWN), 90500);
    EXPECT_EQ(rules->GetIntParam(CrossPromotionLocation::EXTRAPARAM_ADSBETWEEN), 0);
    EXPECT_EQ(rules->GetIntParam(CrossPromotionLocation::EXTRAPARAM_TIMEBEFORE), 0);
    EXPECT_EQ(rules->GetIntParam("missing"), 0);
}

// The popup's cool-down compares whole seconds of the saved time stamp.
TEST_F(CrossPromotionRulesTest, CoolDownOfTheInterstitial)
{
    CrossPromotionInterstitialPopup::ResetForTesting();
    CrossPromotionInterstitialPopup::ConfigureCrossPromotionAds("Interstitial", "Boot");
    Reply({MakeAd("a", "loc", "", 0, "a.png", 1)}, {MakeInfo("loc", "Interstitial", R"({"coolDown": 60500})")});
    const int64_t now = Core::Utils::Date::GetEpochTimeSeconds();
    const struct
    {
        int64_t ago;
        bool cooling;
    } cases[] = {{59, true}, {60, false}, {3600, false}, {-600, true}};
    for (const auto& c : cases)
    {
        SaveDataManager::SetLong(CrossPromotionInterstitialPopup::INTERSTITIAL_SHOWN_TIMESTAMP, now - c.ago);
        EXPECT_EQ(CrossPromotionInterstitialPopup::IsCrossPromotionCoolingDown(), c.cooling) << c.ago;
    }
    CrossPromotionInterstitialPopup::ResetForTesting();
}

// The list file's bytes, field by field, and its round trip.
TEST_F(CrossPromotionRulesTest, ListFileBytes)
{
    const std::vector<CrossPromotionCache::CPCacheData> entries = {{"https://a/v.mp4", 0x0102030405060708, "mp4"},
                                                                   {"", -1, ""}};
    const std::string bytes = CrossPromotionCache::EncodeList(entries);
    const std::string expected = std::string("\x02\x00\x00\x00", 4) + std::string("\x0f\x00\x00\x00", 4) +
                                 "https://a/v.mp4" + std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) +
                                 std::string("\x03\x00\x00\x00", 4) + "mp4" + std::string(4, '\0') +
                                 std::string(8, '\xff') + std::string(4, '\0');
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(CrossPromotionCache::DecodeList(bytes), entries);
}

// Damaged list files count as empty, never stop the reply handling, and are replaced at the
// next save.
TEST_F(CrossPromotionRulesTest, DamagedListFilesCountAsEmpty)
{
    const std::string good = CrossPromotionCache::EncodeList({{"https://a/v.mp4", 7, "mp4"}});
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"negative count", std::string("\xff\xff\xff\xff", 4)},
        {"huge count", std::string("\xff\xff\xff\x7f", 4)},
        {"negative length", std::string("\x01\x00\x00\x00\xfe\xff\xff\xff", 8)},
        {"length past the end", std::string("\x01\x00\x00\x00\x40\x00\x00\x00", 8) + "abc"},
        {"cut short", good.substr(0, good.size() - 2)},
        {"bytes left over", good + "x"},
        {"too short for a count", "ab"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(CrossPromotionCache::DecodeList(c.bytes).has_value()) << c.what;
        std::ofstream(CrossPromotionCache::ListFilePath(), std::ios::binary) << c.bytes;
        // The reply goes on: the location starts.
        Reply({MakeAd("a", "loc", "", 0, "a.png", 1)}, {MakeInfo("loc", "Ambient")});
        EXPECT_TRUE(Grovik::CrossPromotionManager::Instance()->Cache().KnownUrls().empty()) << c.what;
        ASSERT_NE(LocationNamed("Ambient"), nullptr) << c.what;
    }
    Grovik::CrossPromotionManager::Instance()->Cache().SaveListToDisk();
    std::ifstream in(CrossPromotionCache::ListFilePath(), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, CrossPromotionCache::EncodeList({}));
}

// The format is the extension of the address's path, 1 to 8 letters or digits.
TEST_F(CrossPromotionRulesTest, FormatOfTheAddress)
{
    const struct
    {
        const char* address;
        std::optional<std::string> format;
    } cases[] = {
        {"https://cdn.example/promo/video.mp4", "mp4"},
        {"https://cdn.example/promo/video.webm?token=a.b#t=1.5", "webm"},
        {"https://cdn.example/promo.v2/video", std::nullopt},
        {"https://cdn.example", std::nullopt},
        {"https://cdn.example/video.", std::nullopt},
        {"https://cdn.example/video.mp4/../../x", std::nullopt},
        {"https://cdn.example/video.m p4", std::nullopt},
        {"https://cdn.example/video.abcdefghi", std::nullopt},
        {"https://cdn.example/a.b/video.MOV", "MOV"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CrossPromotionCache::FormatOf(c.address), c.format) << c.address;
    }
    const std::string address = "https://cdn.example/promo/video.mp4";
    EXPECT_EQ(CrossPromotionCache::ComposeVideoPath(address, "mp4"),
              Platform::App::DataPath().string() + "/crossPromoCachedVideo" +
                  Core::Utils::StringExtensions::CalculateMD5Hash(address) + ".mp4");

    // An address without a usable format is not fetched at all.
    CrossPromotionCache cache(Grovik::CrossPromotionManager::Instance());
    cache.CacheVideo("https://cdn.example/promo.v2/video");
    EXPECT_TRUE(cache.DownloadingVideos().empty());
}

// A lookup drops the entries of a file that is gone (after its walk); a refresh stamps the
// entry now; the expiry deletes videos older than "videoCacheExpireTime", never under 3 days.
TEST_F(CrossPromotionRulesTest, LookupsAndExpiry)
{
    const int64_t now = Core::Utils::Date::GetEpochTimeSeconds();
    const std::string kept = "https://cdn.example/kept.mp4";
    const std::string gone = "https://cdn.example/gone.mp4";
    const std::string old = "https://cdn.example/old.mp4";
    for (const std::string& address : {kept, old})
    {
        ASSERT_TRUE(Platform::AtomicFile::Write(CrossPromotionCache::ComposeVideoPath(address, "mp4"), "bytes"));
    }
    ASSERT_TRUE(Platform::AtomicFile::Write(
        CrossPromotionCache::ListFilePath(),
        CrossPromotionCache::EncodeList({{gone, now, "mp4"}, {kept, now - 100, "mp4"}, {gone, now, "mkv"},
                                         {old, now - 4 * 86400, "mp4"}})));

    ApplySettings(R"({"crossPromotionGlobalSettings": {"videoCacheExpireTime": 1000}})");
    CrossPromotionCache cache(nullptr);
    cache.Init();
    EXPECT_EQ(cache.ExpireTimeSeconds(), CrossPromotionCache::MIN_EXPIRE_TIME_SECONDS);
    ASSERT_EQ(cache.KnownUrls().size(), 3u) << "the 4-day-old video expired";
    EXPECT_FALSE(std::filesystem::exists(CrossPromotionCache::ComposeVideoPath(old, "mp4")));

    EXPECT_FALSE(cache.IsVideoCached(gone, true));
    ASSERT_EQ(cache.KnownUrls().size(), 1u) << "both entries of the missing file went";
    EXPECT_TRUE(cache.IsVideoCached(kept, true));
    EXPECT_EQ(cache.KnownUrls()[0].timeStamp, now);
    EXPECT_EQ(cache.GetCachedVideo(kept), CrossPromotionCache::ComposeVideoPath(kept, "mp4"));
    CrossPromotionCache reloaded(nullptr);
    reloaded.LoadListFromDisk();
    EXPECT_EQ(reloaded.KnownUrls(), cache.KnownUrls()) << "the refreshed stamp was saved";

    // A longer expiry keeps a 4-day-old video.
    ApplySettings(R"({"crossPromotionGlobalSettings": {"videoCacheExpireTime": 864000000}})");
    ASSERT_TRUE(Platform::AtomicFile::Write(CrossPromotionCache::ComposeVideoPath(old, "mp4"), "bytes"));
    ASSERT_TRUE(Platform::AtomicFile::Write(CrossPromotionCache::ListFilePath(),
                                            CrossPromotionCache::EncodeList({{old, now - 4 * 86400, "mp4"}})));
    CrossPromotionCache longer(nullptr);
    longer.Init();
    EXPECT_EQ(longer.ExpireTimeSeconds(), 864000);
    EXPECT_EQ(longer.KnownUrls().size(), 1u);
}
