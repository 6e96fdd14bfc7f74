/*
 * Fetches bundles from a local test server and checks what the download manager hands over,
 * reports as an error and keeps. A fetch goes out through Fetch or FetchAssetBundle, its callbacks
 * write into an Answers, and RunUntil turns the loop until an answer is there. Bundles are kept
 * under address and version together, and the server's request count tells a real download from a
 * kept or cached one. Where a fetch must be answered from a held bundle, the test looks at the
 * Answers without running a frame.
 */
#include "services/BundleFixture.h"

#include "platform/SceneObject.h"

#include <chrono>
#include <string>
#include <vector>

using Core::AssetDownload::AssetDownloadManager;
using Core::AssetDownload::DownloadedAsset;

namespace
{

// What one fetch's callbacks received.
struct Answers
{
    // The callbacks append and do not overwrite, so a fetch that answered twice would show up in
    // Count().
    std::vector<AssetDownloadManager::Asset> assets;
    std::vector<AssetDownloadManager::Bundle> bundles;
    int errors = 0;

    AssetDownloadManager::AssetCallback Asset()
    {
        // The callback keeps a pointer to this Answers, which must stay in place and alive until
        // the fetch has answered.
        return [this](const std::string&, const AssetDownloadManager::Asset& asset) { assets.push_back(asset); };
    }
    AssetDownloadManager::BundleCallback Bundle()
    {
        return [this](const std::string&, const AssetDownloadManager::Bundle& bundle) { bundles.push_back(bundle); };
    }
    AssetDownloadManager::ErrorCallback Error()
    {
        return [this](const std::string&) { ++errors; };
    }
    // Successes and errors count alike: waiting on this ends on either outcome, and the test then
    // checks which one it was.
    size_t Count() const { return assets.size() + bundles.size() + static_cast<size_t>(errors); }
};

// A limit in seconds that is far beyond what a local transfer takes, so it plays no part in the
// result.
constexpr float PLENTY = 1000.0f;

class AssetDownloadManagerTest : public BundleFixture
{
protected:
    // Looked up on each call, since a reference kept across an engine reset could point at a
    // manager that is gone.
    AssetDownloadManager& Downloads() { return *AssetDownloadManager::Instance(); }

    // The defaults fit the plain case, an asset named Main tagged DEFAULT in version 1; a test
    // spells out just the part it varies.
    void Fetch(const std::string& path, Answers& answers, const std::string& type = "DEFAULT", float limit = PLENTY,
               const std::string& name = "Main", int version = 1)
    {
        Downloads().FetchAsset(Url(path), type, limit, name, answers.Asset(), answers.Error(), version);
    }
};

} // namespace

// The held road makes the checks of the download road: an asset that is there and tagged with
// the asked type is handed over at once, a missing one or one of another type is an error.
TEST_F(AssetDownloadManagerTest, HeldBundlesAnswerAtOnceWithTheSameChecks)
{
    Serve("/held.bundle", CardBundle("DEFAULT"));
    Answers first;
    Fetch("/held.bundle", first);
    // This first fetch takes the download road and needs frames; it puts the bundle in place for
    // the cases below.
    ASSERT_TRUE(RunUntil([&] { return first.Count() > 0; }));
    ASSERT_EQ(first.assets.size(), 1u);
    ASSERT_TRUE(first.assets[0].IsObject());
    EXPECT_EQ(first.assets[0].object->GetComponent<DownloadedAsset>()->assetType(), "DEFAULT");
    EXPECT_TRUE(Downloads().IsHeld(Url("/held.bundle"), 1));
    EXPECT_EQ(Downloads().HeldCount(), 1u);

    struct Case
    {
        std::string name;
        std::string type;
        std::string asset;
        // True when the asset is handed over, false when the error callback is due. The two
        // exclude each other.
        bool handed;
    };
    const std::vector<Case> cases = {
        {"the same asset", "DEFAULT", "Main", true},
        {"the main asset for an empty name", "DEFAULT", "", true},
        {"an image needs no tag", "OTHER", "picture", true},
        {"another type", "POSTCARD", "Main", false},
        {"a type differing in case", "default", "Main", false},
        {"an asset the bundle lacks", "DEFAULT", "Missing", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Answers answers;
        // The limit of 0 would fail a fetch that had to wait, and no frame runs before the checks,
        // so the answer must come inside the call itself.
        Fetch("/held.bundle", answers, c.type, 0.0f, c.asset);
        EXPECT_EQ(answers.Count(), 1u) << "answered at once, whatever the time limit";
        EXPECT_EQ(answers.assets.size(), c.handed ? 1u : 0u);
        EXPECT_EQ(answers.errors, c.handed ? 0 : 1);
    }
    // Seven fetches in all, the first and six cases, and one request: refused ones do not download
    // again either.
    EXPECT_EQ(RequestsTo("/held.bundle"), 1u);
}

// A bundle that comes after the time limit is an error this time and is kept: the next fetch
// of that address and version gets it at once. A download that fails keeps nothing.
TEST_F(AssetDownloadManagerTest, LateBundlesAreKeptAndFailedOnesAreNot)
{
    // The server waits 300 ms of real time, while the limit below is counted in frame time, which
    // the test loop runs through faster.
    Serve("/slow.bundle", CardBundle(), std::chrono::milliseconds(300));
    Answers late;
    Fetch("/slow.bundle", late, "DEFAULT", 0.5f);
    ASSERT_TRUE(RunUntil([&] { return late.Count() > 0; }));
    EXPECT_EQ(late.errors, 1) << "300 ms of transfer take more than 0.5 s of frames here";
    // Checked without another frame after the error, so the error is told when the late bundle
    // arrives and is stored, not at the moment the limit runs out.
    EXPECT_TRUE(Downloads().IsHeld(Url("/slow.bundle"), 1));
    Answers next;
    Fetch("/slow.bundle", next, "DEFAULT", 0.5f);
    EXPECT_EQ(next.assets.size(), 1u);
    EXPECT_EQ(RequestsTo("/slow.bundle"), 1u);

    // Kept in the device's cache: a new run fetches it within the limit without a request.
    Platform::Engine::Get().Reset();
    // The reset drops the held bundles, so this answer may take frames; the unchanged request
    // count proves that it came from the cache.
    Answers fromCache;
    Fetch("/slow.bundle", fromCache, "DEFAULT", 0.5f);
    ASSERT_TRUE(RunUntil([&] { return fromCache.Count() > 0; }));
    EXPECT_EQ(fromCache.assets.size(), 1u);
    EXPECT_EQ(RequestsTo("/slow.bundle"), 1u);

    // Three ways to fail: a server error, a good reply whose body is no bundle, and a path nobody
    // serves.
    s_server->SetHandler("GET", "/broken.bundle", [](const auto&) { return TestSupport::TestReply::Text(500, "down"); });
    Serve("/notabundle.bundle", "plain text");
    for (const std::string path : {"/broken.bundle", "/notabundle.bundle", "/nowhere.bundle"})
    {
        SCOPED_TRACE(path);
        Answers failed;
        Fetch(path, failed);
        ASSERT_TRUE(RunUntil([&] { return failed.Count() > 0; }));
        EXPECT_EQ(failed.errors, 1);
        EXPECT_FALSE(Downloads().IsHeld(Url(path), 1));
    }
    Answers http;
    Downloads().FetchAsset("http://127.0.0.1/x.bundle", "DEFAULT", PLENTY, "Main", http.Asset(), http.Error(), 1);
    ASSERT_TRUE(RunUntil([&] { return http.Count() > 0; }));
    EXPECT_EQ(http.errors, 1) << "only https is fetched";
}

// A wrong tag on the download road is an error too, and the bundle stays; a second fetch of a
// key in flight waits for the first download; another version is another download and key.
TEST_F(AssetDownloadManagerTest, WrongTagsWaitingFetchesAndVersions)
{
    // The tag check fails three ways here: a tag of another type, no tag at all, and a component
    // called Unregistered in place of DownloadedAsset.
    Serve("/other.bundle", CardBundle("POSTCARD"));
    Serve("/untagged.bundle", CardBundle("DEFAULT", "DownloadedAsset", false));
    Serve("/unknown.bundle", CardBundle("DEFAULT", "Unregistered"));
    for (const std::string path : {"/other.bundle", "/untagged.bundle", "/unknown.bundle"})
    {
        SCOPED_TRACE(path);
        Answers wrong;
        Fetch(path, wrong);
        ASSERT_TRUE(RunUntil([&] { return wrong.Count() > 0; }));
        EXPECT_EQ(wrong.errors, 1);
        // The download itself succeeded, so the bundle is held although the asked asset was
        // refused.
        EXPECT_TRUE(Downloads().IsHeld(Url(path), 1));
    }

    // The 50 ms delay keeps the first transfer under way while the other two fetches join it; no
    // frame runs between the three calls.
    Serve("/shared.bundle", CardBundle(), std::chrono::milliseconds(50));
    Answers one;
    Answers two;
    Answers bundle;
    Fetch("/shared.bundle", one);
    Fetch("/shared.bundle", two);
    Downloads().FetchAssetBundle(Url("/shared.bundle"), PLENTY, bundle.Bundle(), bundle.Error(), 1);
    // The sum is compared with 3 because the three answers need not arrive in the same frame.
    ASSERT_TRUE(RunUntil([&] { return one.Count() + two.Count() + bundle.Count() == 3; }));
    EXPECT_EQ(RequestsTo("/shared.bundle"), 1u) << "one download for the three";
    ASSERT_EQ(one.assets.size(), 1u);
    ASSERT_EQ(two.assets.size(), 1u);
    EXPECT_EQ(one.assets[0].object, two.assets[0].object) << "the same kept bundle";
    ASSERT_EQ(bundle.bundles.size(), 1u);

    Answers second;
    // Same address, version 2: a key that is not held yet, so the request count goes from 1 to 2
    // and both versions stay side by side.
    Fetch("/shared.bundle", second, "DEFAULT", PLENTY, "Main", 2);
    ASSERT_TRUE(RunUntil([&] { return second.Count() > 0; }));
    EXPECT_EQ(second.assets.size(), 1u);
    EXPECT_EQ(RequestsTo("/shared.bundle"), 2u);
    EXPECT_TRUE(Downloads().IsHeld(Url("/shared.bundle"), 1));
    EXPECT_TRUE(Downloads().IsHeld(Url("/shared.bundle"), 2));
    EXPECT_EQ(AssetDownloadManager::URLWithVersionNumber(Url("/shared.bundle"), 2), Url("/shared.bundle") + ":VERSION-2");
}

// Deleting unloads the bundle with its templates and forgets the key; a copy on screen stays.
TEST_F(AssetDownloadManagerTest, DeletingUnloadsTheBundleButNotItsCopies)
{
    Serve("/gone.bundle", CardBundle());
    Answers answers;
    Fetch("/gone.bundle", answers);
    ASSERT_TRUE(RunUntil([&] { return answers.Count() > 0; }));
    ASSERT_EQ(answers.assets.size(), 1u);
    Platform::SceneObject* copy = Platform::SceneObject::Instantiate(*answers.assets[0].object, nullptr);
    copy->SetActive(true);
    // A weak pointer watches the template without keeping it alive. It expires below although
    // answers still has the asset, so an asset's object pointer must not be followed once its
    // bundle is deleted.
    std::weak_ptr<Platform::SceneObject> template_ = answers.assets[0].object->weak_from_this();

    // The address is held under version 1, so asking for version 2 must leave it untouched.
    EXPECT_FALSE(Downloads().DeleteAssetBundle(Url("/gone.bundle"), 2)) << "a key that is not held";
    EXPECT_TRUE(Downloads().DeleteAssetBundle(Url("/gone.bundle"), 1));
    EXPECT_FALSE(Downloads().DeleteAssetBundle(Url("/gone.bundle"), 1));
    // The objects are given a frame to go before the template is checked.
    Frames(1);
    EXPECT_TRUE(template_.expired());
    EXPECT_FALSE(copy->IsDestroyed());
    EXPECT_FALSE(Downloads().IsHeld(Url("/gone.bundle"), 1));

    Answers again;
    // Deleting dropped the bundle from memory and not from the device's cache, so this fetch
    // succeeds with the request count still at 1.
    Downloads().FetchAssetBundle(Url("/gone.bundle"), PLENTY, again.Bundle(), again.Error(), 1);
    ASSERT_TRUE(RunUntil([&] { return again.Count() > 0; }));
    ASSERT_EQ(again.bundles.size(), 1u);
    EXPECT_EQ(RequestsTo("/gone.bundle"), 1u) << "the device's cache still had it";
    // This overload finds the key from the bundle itself, so a second call with the same bundle
    // has nothing to find.
    EXPECT_TRUE(Downloads().DeleteAssetBundle(again.bundles[0]));
    EXPECT_TRUE(again.bundles[0]->IsUnloaded());
    EXPECT_FALSE(Downloads().DeleteAssetBundle(again.bundles[0])) << "no key holds it any more";
}
