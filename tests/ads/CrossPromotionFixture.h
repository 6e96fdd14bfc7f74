/*
 * Prepares the cross-promotion tests: the sample set is generated once per suite, and each test
 * starts with a reset manager and the loopback backend serving that folder. Tests build ads and
 * locations with MakeAd() and MakeInfo() and pass them to Reply(), which feeds the manager without
 * a network request. The manager, the image base address and the served folder outlive a single
 * test, so TearDown() puts them back before the base fixture closes.
 */
#pragma once

#include "AdsFixture.h"

#include "ads/CrossPromotion.h"
#include "ads/CrossPromotionAd.h"
#include "ads/CrossPromotionCache.h"
#include "ads/CrossPromotionLocation.h"
#include "ads/CrossPromotionLocationInfo.h"
#include "ads/CrossPromotionManager.h"
#include "ads/CrossPromotionTemplates.h"
#include "backend/objects/ServerObjectBase.h"
#include "core/BuildConfig.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/AtomicFile.h"
#include "platform/VideoEncoder.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Cross-promotion over the ads fixture: the device online, the image base address on the live
// loopback backend, which serves the sample promotion set (videos, still images, the
// "cross-promotion" reply) written by the build's tool.
class CrossPromotionFixture : public AdsFixture
{
protected:
    using Ad = std::shared_ptr<GrovikObjects::CrossPromotionAd>;
    using Info = std::shared_ptr<GrovikObjects::CrossPromotionLocationInfo>;

    static void SetUpTestSuite()
    {
        AdsFixture::SetUpTestSuite();
        s_content = std::make_unique<TempDir>("zorblit-promo-content");
        // The first two literals join at compile time into the tool's path. Only standard output
        // is discarded, so the tool's error messages still show when the assertion below fails.
        const std::string command = std::string(ZORBLIT_BINARY_DIR "/promo_sample_tool --folder ") +
                                    s_content->Path().string() + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite()
    {
        s_content.reset();
        AdsFixture::TearDownTestSuite();
    }

    void SetUp() override
    {
        AdsFixture::SetUp();
        Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
        Grovik::CrossPromotionManager::ResetForTesting();
        // The backend must serve the folder before a test lets the manager ask for videos or
        // images.
        s_live->ServeFolder(s_content->Path());
        Grovik::CrossPromotionLocation::SetImageBaseUrl(s_live->BaseUrl());
        RegisterCrossPromotionTemplates();
    }
    void TearDown() override
    {
        s_live->ServeFolder({});
        // The address is static and would otherwise keep pointing at this suite's backend in later
        // tests.
        Grovik::CrossPromotionLocation::SetImageBaseUrl(Core::BuildConfig::CROSS_PROMOTION_IMAGE_URL);
        Grovik::CrossPromotionManager::ResetForTesting();
        AdsFixture::TearDown();
    }

    // Builds the ad by parsing a table, as a reply would be. The id doubles as the name and as the
    // end of the action address, so a test can recognise an ad from its analytics name or opened
    // link. With `gap` the status is "empty", which makes an ad that shows nothing for its timer.
    static Ad MakeAd(const std::string& id, const std::string& location, const std::string& video, int loops,
                     const std::string& image, int64_t timer, bool gap = false)
    {
        JsonTable table;
        table.Set("object_id", JsonValue(id));
        table.Set("location_id", JsonValue(location));
        table.Set("name", JsonValue(id));
        table.Set("video_url", JsonValue(video));
        table.Set("loop_count", JsonValue(loops));
        table.Set("status", JsonValue(std::string(gap ? "empty" : "active")));
        table.Set("actioned_url", JsonValue(std::string("https://games.zorblit.example/") + id));
        table.Set("backup_image_url", JsonValue(image));
        table.Set("timer_ms", JsonValue(timer));
        auto ad = Grovik::MakeServerObject<GrovikObjects::CrossPromotionAd>();
        ad->ParseResponse(table, true);
        return ad;
    }

    // `rules` is JSON text that becomes the custom settings, for example {"adsBetween": 3}; the
    // default "{}" sets no rule.
    static Info MakeInfo(const std::string& id, const std::string& name, const std::string& rules = "{}",
                         bool showAds = true, bool mute = true, bool dailyReset = false)
    {
        JsonTable table;
        table.Set("object_id", JsonValue(id));
        table.Set("name", JsonValue(name));
        table.Set("show_ads", JsonValue(showAds));
        table.Set("mute", JsonValue(mute));
        table.Set("daily_reset", JsonValue(dailyReset));
        table.Set("custom_settings", JSON::JsonDecode(rules));
        auto info = Grovik::MakeServerObject<GrovikObjects::CrossPromotionLocationInfo>();
        info->ParseResponse(table, true);
        return info;
    }

    // A reply of these ads and locations, in this order, handed to the manager.
    static void Reply(const std::vector<Ad>& ads, const std::vector<Info>& locations)
    {
        std::vector<std::shared_ptr<Grovik::ServerObjectDocument>> hits(ads.begin(), ads.end());
        std::vector<std::shared_ptr<Grovik::ServerObjectDocument>> helpers(locations.begin(), locations.end());
        // Ads and locations go into one cache keyed by object id alone, so an ad and a location of
        // the same reply need different ids. The cache is filled before the manager handles the
        // view built on it.
        auto cache = Grovik::Server::Instance()->GetServerCachePointer();
        for (const auto& document : hits)
        {
            cache->SetObject(*document->objectID, document);
        }
        for (const auto& document : helpers)
        {
            cache->SetObject(*document->objectID, document);
        }
        auto view = std::make_shared<Grovik::ResponseObjectHandler>(hits, helpers, cache);
        Grovik::CrossPromotionManager::Instance()->HandleRequestSuccess(view);
    }

    // Null while no reply has named the location, which tests use to wait for one.
    static Grovik::CrossPromotionLocation* LocationNamed(const std::string& name)
    {
        return Grovik::CrossPromotionManager::Instance()->GetLocationSettings(name);
    }

    // The address of a file of the sample set.
    std::string Sample(const std::string& file) const { return s_live->BaseUrl() + "crosspromo/" + file; }

    // Puts the sample video in the cache as if downloaded for `address`.
    static void CacheSampleVideo(const std::string& address, const std::filesystem::path& sample)
    {
        std::ifstream in(sample, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The video is written before the list that names it, so a listed entry has its file.
        ASSERT_TRUE(Platform::AtomicFile::Write(CrossPromotionCache::ComposeVideoPath(address, "mp4"), bytes));
        std::vector<CrossPromotionCache::CPCacheData> entries;
        // The list file is replaced as a whole, so the known entries are carried over; otherwise
        // caching a second video would drop the first.
        if (auto known = Grovik::CrossPromotionManager::Instance()->Cache().KnownUrls(); !known.empty())
        {
            entries = known;
        }
        entries.push_back({address, Core::Utils::Date::GetEpochTimeSeconds(), "mp4"});
        ASSERT_TRUE(Platform::AtomicFile::Write(CrossPromotionCache::ListFilePath(), CrossPromotionCache::EncodeList(entries)));
        // The manager keeps its list in memory and sees the new entry only after this reload.
        Grovik::CrossPromotionManager::Instance()->Cache().LoadListFromDisk();
    }

    // The file on disk, for comparing or copying bytes; Sample() gives the address of the same
    // file on the backend.
    static std::filesystem::path SampleFile(const std::string& file) { return s_content->Path() / "crosspromo" / file; }

    // Static because the set is generated once and shared by the suite's tests.
    static inline std::unique_ptr<TempDir> s_content;
};
