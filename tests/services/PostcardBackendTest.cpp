/*
 * Runs the postcard feature end to end against the loopback backend: a tool writes sample bundles
 * into a temporary folder, the backend serves them, and the manager lists, downloads and shows
 * them. One long test follows a device through a first start, a restart and a repeated fetch. It
 * counts the backend's calls to tell a download from a cache hit. The counts run on across the
 * restart, so the order of the steps matters.
 */
#include "backend/BackendFixture.h"

#include "services/AssetDownloadManager.h"
#include "services/Postcard.h"
#include "services/PostcardManager.h"

#include "core/BuildConfig.h"
#include "core/Date.h"

#include "platform/App.h"
#include "platform/AssetBundleCache.h"
#include "platform/SceneObject.h"
#include "platform/ui/Text.h"

#include <cstdlib>
#include <filesystem>
#include <string>

using UI::PostcardManager;

namespace
{

// Given both to the tool that writes the samples and to the game's clock, so that the postcards'
// time windows and the game agree on the present moment.
constexpr int64_t NOW = 1700000000000;

// The sample postcards of the tools folder, served by the loopback backend as the game meets them.
class PostcardBackendTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        Platform::AssetBundleCache::ResetForTesting();
        m_content = std::make_unique<TempDir>("zorblit-postcard-content");
        // The folder must be filled before it is served. A non-zero exit of the tool is a fatal
        // failure in SetUp, after which the test body doesn't run; only its standard output is
        // discarded, so error messages stay visible.
        const std::string command = std::string(ZORBLIT_BINARY_DIR "/postcard_bundle_tool --folder ") +
                                    m_content->Path().string() + " --now " + std::to_string(NOW) + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        s_live->ServeFolder(m_content->Path());
        // Bundle names are appended directly, hence the closing slash: "bundles/" and
        // "welcome.bundle" give "bundles/welcome.bundle".
        ASSERT_TRUE(PostcardManager::SetS3URL(s_live->BaseUrl() + "bundles/"));
        Core::Utils::Date::SetClockForTesting([] { return NOW; });
    }
    void TearDown() override
    {
        // Serving stops before the temporary folder is released at the end, so the backend never
        // points at a removed folder.
        s_live->ServeFolder({});
        PostcardManager::SetS3URL(Core::BuildConfig::POSTCARD_BASE_URL);
        Platform::AssetBundleCache::ResetForTesting();
        BackendFixture::TearDown();
        m_content.reset();
    }

    size_t CallsTo(const std::string& endpoint) const { return s_live->CallsTo(endpoint).size(); }

    // Also true for an empty list or before anything was asked for, so the test waits for the list
    // and calls TryToShowMessage first.
    static bool Settled(const PostcardManager& manager)
    {
        for (const auto& request : manager.Requests())
        {
            if (request.m_fetchPending)
            {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<TempDir> m_content;
};

} // namespace

// The list comes from "/postcards", the due postcard's bundle is downloaded once into the
// device's cache and shown; after a restart the other one is shown at its moment, and the
// first is neither shown nor downloaded again.
TEST_F(PostcardBackendTest, ListsDownloadsOnceAndShowsThePostcards)
{
    StoreIdentity();
    PostcardManager* manager = PostcardManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return manager->Requests().size() == 2; }));
    EXPECT_EQ(CallsTo("/postcards"), 1u);
    EXPECT_EQ(manager->Requests()[0].m_assetBundleURL, s_live->BaseUrl() + "bundles/welcome.bundle");
    EXPECT_EQ(manager->Requests()[1].m_location, PostcardManager::Location::AFTER_PLAY);

    Platform::SceneObject* parent = Platform::SceneObject::Create("Parent");
    manager->TryToShowMessage(PostcardManager::Location::BOOT, parent);
    ASSERT_TRUE(PumpUntil([&] { return Settled(*manager); }));
    ASSERT_EQ(parent->Children().size(), 1u);
    Platform::SceneObject* shown = parent->Children()[0];
    ASSERT_NE(shown->GetComponent<UI::Postcard>(), nullptr);
    EXPECT_EQ(shown->FindChild("Title")->GetComponent<Platform::Text>()->GetText(), "Welcome to Zorblit");
    EXPECT_EQ(CallsTo("bundles/welcome.bundle"), 1u);
    EXPECT_TRUE(Platform::AssetBundleCache::IsVersionCached(s_live->BaseUrl() + "bundles/welcome.bundle", 1));
    EXPECT_EQ(CallsTo("bundles/season/summer.bundle"), 0u) << "not due at start-up";

    // A restart: the list again, the season's postcard after a game.
    Platform::Engine::Get().Reset();
    // The manager and the parent are obtained anew after the reset instead of being reused. The
    // final count of one welcome download relies on the cached bundle outliving this call.
    Platform::AssetBundleCache::ResetForTesting();
    manager = PostcardManager::Instance();
    ASSERT_TRUE(PumpUntil([&] { return manager->Requests().size() == 2; }));
    EXPECT_TRUE(manager->Requests()[0].m_alreadyShown);
    parent = Platform::SceneObject::Create("Parent");
    // Should show nothing: the welcome postcard is already marked as shown and the summer one
    // waits for AFTER_PLAY. The single child found below is therefore the summer postcard.
    manager->TryToShowMessage(PostcardManager::Location::BOOT, parent);
    manager->TryToShowMessage(PostcardManager::Location::AFTER_PLAY, parent);
    ASSERT_TRUE(PumpUntil([&] { return Settled(*manager); }));
    ASSERT_EQ(parent->Children().size(), 1u);
    EXPECT_EQ(parent->Children()[0]->FindChild("Title")->GetComponent<Platform::Text>()->GetText(), "Summer rings are here");
    EXPECT_EQ(CallsTo("bundles/season/summer.bundle"), 1u);

    // The welcome bundle, asked for again, comes from the device's cache.
    int answers = 0;
    // The two callbacks add different amounts so that the sum tells them apart: one success with
    // an asset gives 1, a failure 100, both together 101. A success without an asset adds 0 and
    // lets the wait run out.
    Core::AssetDownload::AssetDownloadManager::Instance()->FetchAsset(
        s_live->BaseUrl() + "bundles/welcome.bundle", "DEFAULT", 0.5f, "Main",
        [&](const std::string&, const Platform::AssetBundle::Asset& asset) { answers += asset ? 1 : 0; },
        [&](const std::string&) { answers += 100; }, 1);
    ASSERT_TRUE(PumpUntil([&] { return answers > 0; }));
    EXPECT_EQ(answers, 1);
    // Still the one call from the first start, so this fetch did not reach the backend.
    EXPECT_EQ(CallsTo("bundles/welcome.bundle"), 1u);
}
