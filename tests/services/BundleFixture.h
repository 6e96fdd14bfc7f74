/*
 * Lets a test build a bundle in memory, serve it over HTTPS and step frames until the transfer is
 * done. The certificates and the server are statics shared by the suite, while the data folder,
 * preferences and bundle cache are renewed around each test. The helpers chain: CardBundle() makes
 * the bytes, Serve() puts them at a path, Url() gives the address to download, RunUntil() waits,
 * and RequestsTo() tells how often that path was asked for.
 */
#pragma once

#include "support/KernelFixture.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "support/TestHttpsServer.h"

#include "services/AssetDownloadManager.h"
#include "services/DownloadedAsset.h"

#include "platform/App.h"
#include "platform/AssetBundleCache.h"
#include "platform/AssetBundleWriter.h"
#include "platform/HttpClient.h"
#include "platform/Preferences.h"
#include "platform/Texture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A data folder and preferences per test, and an HTTPS server for the suite that serves
// bundle files, trusted by the game's HTTP client.
class BundleFixture : public KernelFixture
{
protected:
    using Manager = Core::AssetDownload::AssetDownloadManager;

    static void SetUpTestSuite()
    {
        // The certificates come first: the client needs their CA file and the server is
        // constructed from them.
        s_certificates = std::make_unique<TestSupport::TestCertificates>("Zorblit Bundle Server CA");
        ASSERT_TRUE(Platform::HttpClient::Shared().SetExtraCaFile(s_certificates->CaFile()));
        s_server = std::make_unique<TestSupport::TestHttpsServer>(*s_certificates);
        s_server->Start();
    }
    static void TearDownTestSuite()
    {
        // The server goes before the certificates it was built on, and the client drops their CA
        // file before the object that supplied it is destroyed.
        s_server.reset();
        Platform::HttpClient::Shared().SetExtraCaFile({});
        s_certificates.reset();
    }

    void SetUp() override
    {
        KernelFixture::SetUp();
        m_data = std::make_unique<TempDir>("zorblit-bundles");
        Platform::App::SetDataPath(m_data->Path());
        Platform::Preferences::OpenShared(m_data->Path());
        Platform::AssetBundleCache::ResetForTesting();
        // The server outlives the single test, so without this RequestsTo() could count requests
        // made by earlier tests.
        s_server->ClearRequests();
    }
    void TearDown() override
    {
        KernelFixture::TearDown();
        // Transfers still under way get up to five seconds to end before the cache, the
        // preferences and finally the folder are taken away.
        Platform::HttpClient::Shared().WaitAll(std::chrono::seconds(5));
        Platform::AssetBundleCache::ResetForTesting();
        Platform::Preferences::CloseShared();
        m_data.reset();
    }

    // A bundle whose main object "Main" carries the tag component with that type, or no tag.
    static std::string CardBundle(const std::string& assetType = "DEFAULT", const std::string& component = "DownloadedAsset",
                                  bool tagged = true)
    {
        Platform::AssetBundleWriter writer;
        Platform::Texture2D picture(4, 4);
        picture.Fill({250, 200, 40, 255});
        writer.AddImage("picture", picture);
        // The JSON object stays open here: the optional tag is appended next, and the children
        // text supplies the closing brace.
        std::string root = R"({"kind": "image", "name": "Card", "image": "picture", "size": [400, 300])";
        if (tagged)
        {
            // Both arguments go into the JSON unescaped, so a quote or backslash in them would
            // break the root object.
            root += R"(, "tag": {"component": ")" + component + R"(", "asset_type": ")" + assetType + R"("})";
        }
        root += R"(, "children": [{"kind": "button", "name": "Continue", "id": "CONTINUE", "position": [0, -100]},
                                  {"kind": "button", "name": "More", "id": "MORE", "position": [100, -100]}]})";
        writer.AddObject("Main", root);
        writer.SetMain("Main");
        return writer.File();
    }

    // Serves the bytes at that path, after a wait when asked.
    static void Serve(const std::string& path, const std::string& bytes, std::chrono::milliseconds delay = {})
    {
        // The handler runs for requests that come after this function has returned, so it holds
        // its own copies of the bytes and the delay.
        s_server->SetHandler("GET", path, [bytes, delay](const TestSupport::RecordedRequest&) {
            TestSupport::TestReply reply = TestSupport::TestReply::Text(200, bytes, "application/octet-stream");
            reply.delay = delay;
            return reply;
        });
    }
    static std::string Url(const std::string& path) { return s_server->Url(path); }
    static size_t RequestsTo(const std::string& path)
    {
        size_t count = 0;
        for (const auto& request : s_server->Requests())
        {
            count += request.path == path ? 1 : 0;
        }
        return count;
    }

    // Runs frames (of 1/60 s unless told) a real millisecond apart, for the transfers, until
    // done answers true.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5),
                  double frame = FRAME)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done())
        {
            // Checked only after done() has answered false, so a condition that already holds
            // succeeds even with a limit of zero.
            if (std::chrono::steady_clock::now() > end)
            {
                return false;
            }
            Frames(1, frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static inline std::unique_ptr<TestSupport::TestCertificates> s_certificates;
    static inline std::unique_ptr<TestSupport::TestHttpsServer> s_server;
    std::unique_ptr<TempDir> m_data;
};
