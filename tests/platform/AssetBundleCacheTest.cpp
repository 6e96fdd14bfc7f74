/*
 * Checks that downloaded bundles are stored by address and version, served again from disk, and
 * left out of the cache when a download fails. Each test runs a local https server and a client
 * that trusts the server's test certificate authority, with the cache folder in a temporary
 * directory. A download is driven by polling the client until it is done; one answered from the
 * cache is done as soon as it is constructed. The server's request count tells the two apart.
 * Resetting the cache stands for a restart of the program, because the folder has to be scanned
 * again.
 */
#include "platform/AssetBundleCache.h"
#include "platform/AssetBundleWriter.h"

#include "support/KernelFixture.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "support/TestHttpsServer.h"

#include "platform/App.h"
#include "platform/AtomicFile.h"
#include "platform/HttpClient.h"
#include "platform/Texture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace Platform;
using TestSupport::TestCertificates;
using TestSupport::TestHttpsServer;
using TestSupport::TestReply;

namespace
{

// Upper limit for one transfer, so a download that never ends fails the test and does not hang it.
constexpr auto WAIT_LIMIT = std::chrono::seconds(5);

// Builds the bytes of a small bundle with an image and a text object. The text is pasted into JSON
// as it is, so it must not contain quotes or backslashes. Equal text has to give equal bytes,
// since a test compares a stored file with a second call.
std::string BundleFile(const std::string& text)
{
    AssetBundleWriter writer;
    Texture2D picture(3, 2);
    picture.Fill({1, 2, 3, 255});
    writer.AddImage("picture", picture);
    writer.AddObject("Main", R"({"kind": "text", "text": ")" + text + R"("})");
    return writer.File();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Binary mode keeps the bytes as given on platforms that would otherwise translate line ends.
    // The stream closes on return, so the file is complete when the caller goes on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class AssetBundleCacheTest : public KernelFixture
{
protected:
    // The certificates are made once for the whole suite and shared by the tests, while each test
    // gets a server and client of its own.
    static void SetUpTestSuite() { s_certificates = std::make_unique<TestCertificates>("Zorblit Bundle CA"); }
    static void TearDownTestSuite() { s_certificates.reset(); }

    void SetUp() override
    {
        KernelFixture::SetUp();
        // Set before the cache is reset, so the fresh cache works in this test's temporary
        // directory.
        App::SetDataPath(m_data.Path());
        AssetBundleCache::ResetForTesting();
        m_server = std::make_unique<TestHttpsServer>(*s_certificates);
        m_server->Start();
        m_client = std::make_unique<HttpClient>();
        // The server's certificate comes from the test authority, which the system does not know.
        // Without this file the https requests would be refused.
        ASSERT_TRUE(m_client->SetExtraCaFile(s_certificates->CaFile()));
    }
    void TearDown() override
    {
        // The client goes before the server it talks to. Downloads refer to the client as well, so
        // they must be gone by now; the tests keep them as locals.
        m_client.reset();
        m_server.reset();
        AssetBundleCache::ResetForTesting();
        KernelFixture::TearDown();
    }

    // Downloads the bundle at that path through the cache and waits for the end.
    std::unique_ptr<AssetBundleDownload> Fetch(const std::string& path, uint32_t version = 1)
    {
        auto download = std::make_unique<AssetBundleDownload>(m_server->Url(path), version, AssetBundleDownloadOptions{}, *m_client);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a
        // timeout the unfinished download is still returned, and callers check its bundle or error
        // themselves.
        EXPECT_TRUE(m_client->PollUntil([&] { return download->IsDone(); }, WAIT_LIMIT));
        return download;
    }

    static std::string MainText(const AssetBundle& bundle)
    {
        const UINodeDescription* main = bundle.ObjectDescription("Main");
        // An absent "Main" gives an empty text, so the comparison in the test fails without a null
        // pointer being read.
        return main != nullptr ? main->text : std::string();
    }

    static inline std::unique_ptr<TestCertificates> s_certificates;
    TempDir m_data{"zorblit-bundles"};
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<HttpClient> m_client;
};

} // namespace

// The first fetch downloads the bundle and keeps its file; later fetches of that version,
// also after a restart, come from the cache without a request; a new version downloads again
// and replaces the old one.
TEST_F(AssetBundleCacheTest, DownloadsOnceAndServesTheStoredVersion)
{
    m_server->SetHandler("GET", "/cards/a.bundle", [](const auto&) { return TestReply::Text(200, BundleFile("one"), "application/octet-stream"); });
    ASSERT_TRUE(AssetBundleCache::IsReady());
    const std::string url = m_server->Url("/cards/a.bundle");

    std::unique_ptr<AssetBundleDownload> first = Fetch("/cards/a.bundle");
    ASSERT_FALSE(first->HasError()) << first->Error();
    ASSERT_NE(first->Bundle(), nullptr);
    EXPECT_FALSE(first->FromCache());
    EXPECT_EQ(MainText(*first->Bundle()), "one");
    EXPECT_EQ(m_server->RequestCount(), 1u);
    EXPECT_TRUE(AssetBundleCache::IsVersionCached(url, 1));
    const std::filesystem::path file = AssetBundleCache::Folder() / AssetBundleCache::FileNameFor(url, 1);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(AssetBundleCache::Folder(), App::CachePath() / "bundles");

    AssetBundleCache::ResetForTesting(); // a new start scans the folder again
    // Built directly and not through Fetch, which polls: the next check needs to see that the
    // download is done before the client has run at all.
    AssetBundleDownload second(url, 1, {}, *m_client);
    EXPECT_TRUE(second.IsDone()) << "served at once";
    EXPECT_TRUE(second.FromCache());
    ASSERT_NE(second.Bundle(), nullptr);
    EXPECT_EQ(MainText(*second.Bundle()), "one");
    EXPECT_NE(second.Bundle(), first->Bundle()) << "each fetch decodes its own bundle";
    EXPECT_EQ(m_server->RequestCount(), 1u);

    // The same address now serves other content, so the text "two" proves that version 2 was
    // really fetched and not answered with the stored file of version 1.
    m_server->SetHandler("GET", "/cards/a.bundle", [](const auto&) { return TestReply::Text(200, BundleFile("two"), "application/octet-stream"); });
    std::unique_ptr<AssetBundleDownload> newer = Fetch("/cards/a.bundle", 2);
    ASSERT_NE(newer->Bundle(), nullptr) << newer->Error();
    EXPECT_EQ(MainText(*newer->Bundle()), "two");
    EXPECT_EQ(m_server->RequestCount(), 2u);
    EXPECT_EQ(AssetBundleCache::CachedVersions(url), (std::vector<uint32_t>{2}));
    EXPECT_FALSE(std::filesystem::exists(file)) << "the older version is gone";
}

// What fails is never kept: a refused address, a failed transfer, a file that is no bundle.
// A kept file that got damaged is dropped and fetched again; a crash's leftover is cleaned up.
TEST_F(AssetBundleCacheTest, KeepsNothingThatFailsAndRepairsDamagedFiles)
{
    struct Case
    {
        std::string name;
        std::string url;
        TestReply reply;
        std::string reason;
    };
    // The first row is refused for its scheme before any transfer, the second fails in the
    // transfer, and the last two arrive complete but are refused as bundles: plain text, and the
    // first 30 bytes of a real one.
    const std::vector<Case> cases = {
        {"plain http", "http://127.0.0.1:1/x.bundle", TestReply::Text(200, ""), "not https"},
        {"not found", m_server->Url("/missing.bundle"), TestReply::Text(404, "no"), "download failed"},
        {"no bundle", m_server->Url("/text.bundle"), TestReply::Text(200, "hello"), "refused"},
        {"a damaged bundle", m_server->Url("/cut.bundle"), TestReply::Text(200, BundleFile("x").substr(0, 30)), "refused"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = c.url.substr(c.url.find('/', 8));
        // The handler holds its own copy of the reply and so does not depend on the table.
        m_server->SetHandler("GET", path, [reply = c.reply](const auto&) { return reply; });
        AssetBundleDownload download(c.url, 1, {}, *m_client);
        EXPECT_TRUE(m_client->PollUntil([&] { return download.IsDone(); }, WAIT_LIMIT));
        EXPECT_TRUE(download.HasError());
        EXPECT_EQ(download.Bundle(), nullptr);
        EXPECT_NE(download.Error().find(c.reason), std::string::npos) << download.Error();
        EXPECT_FALSE(AssetBundleCache::IsVersionCached(c.url, 1));
    }
    EXPECT_TRUE(std::filesystem::is_empty(AssetBundleCache::Folder()));

    // A stored file damaged on disk: fetched again and stored anew.
    m_server->SetHandler("GET", "/b.bundle", [](const auto&) { return TestReply::Text(200, BundleFile("good")); });
    const std::string url = m_server->Url("/b.bundle");
    // Store takes the bytes without checking that they are a bundle, which lets the test plant a
    // damaged file. It is noticed when the bundle is read.
    ASSERT_TRUE(AssetBundleCache::Store(url, 1, "damaged"));
    // Forgets the requests of the cases above, so the count of 1 below belongs to the repair
    // alone.
    m_server->ClearRequests();
    std::unique_ptr<AssetBundleDownload> repaired = Fetch("/b.bundle");
    ASSERT_NE(repaired->Bundle(), nullptr) << repaired->Error();
    EXPECT_FALSE(repaired->FromCache());
    EXPECT_EQ(m_server->RequestCount(), 1u);
    EXPECT_EQ(AssetBundleCache::Read(url, 1), BundleFile("good"));

    // A file of a store cut by a crash, and files the cache does not own.
    const std::filesystem::path folder = AssetBundleCache::Folder();
    // Has the name that an unfinished store of version 3 would leave behind. It must not be
    // counted as a cached version, and the new start deletes it, while the unrelated text file
    // stays.
    WriteFile(folder / (AssetBundleCache::FileNameFor(url, 3) + AtomicFile::TEMPORARY_SUFFIX), "half");
    WriteFile(folder / "notes.txt", "mine");
    AssetBundleCache::ResetForTesting();
    EXPECT_EQ(AssetBundleCache::CachedVersions(url), (std::vector<uint32_t>{1}));
    EXPECT_FALSE(std::filesystem::exists(folder / (AssetBundleCache::FileNameFor(url, 3) + AtomicFile::TEMPORARY_SUFFIX)));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
}

// A bundle larger than allowed stops downloading as soon as it is too big.
TEST_F(AssetBundleCacheTest, StopsAnOversizedDownload)
{
    m_server->SetHandler("GET", "/big.bundle", [](const auto&) { return TestReply::Text(200, std::string(4096, 'x')); });
    AssetBundleDownloadOptions options;
    // The body of 4096 bytes is over this limit. It is no valid bundle either, so the error
    // "download failed", and not "refused", shows that the transfer was stopped before the content
    // was looked at.
    options.limits.maxCompressedBytes = 1000;
    AssetBundleDownload download(m_server->Url("/big.bundle"), 1, options, *m_client);
    ASSERT_TRUE(m_client->PollUntil([&] { return download.IsDone(); }, WAIT_LIMIT));
    EXPECT_TRUE(download.HasError());
    EXPECT_NE(download.Error().find("download failed"), std::string::npos) << download.Error();
    EXPECT_FALSE(AssetBundleCache::IsVersionCached(m_server->Url("/big.bundle"), 1));
}
