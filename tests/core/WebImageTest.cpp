/*
 * Drives the image loader end to end: requests go to a loopback server or to files planted on
 * disk, and the tests check what was answered, what was fetched and what is left in memory and on
 * disk. One fixture runs the loader alone against an HTTPS server shared by its suite, the other
 * runs it with the settings manager and a loopback backend. Requests are asynchronous, so a test
 * hands out callbacks that fill an Outcome, then runs frames until the outcome or the cache file
 * shows the end. The loader's state is static, so the fixtures reset its cache, time-out source,
 * prefix and limits around the tests.
 */
#include "core/WebImage.h"

#include "ads/Dispatcher.h"
#include "backend/BackendFixture.h"
#include "core/Bootstrap.h"
#include "core/utils/StringExtensions.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitServer.h"
#include "platform/Assets.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "support/KernelFixture.h"
#include "support/PngChunks.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "support/TestHttpsServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Core::Analytics::Dispatcher;
using Core::Utils::ProgressResponse;
using TestSupport::TestCertificates;
using TestSupport::TestHttpsServer;
using TestSupport::TestReply;

namespace
{

// A PNG file of width x height whose top-left pixel is red and every other pixel the given
// grey, or noise (incompressible) when noisy.
std::string PngBytes(int width, int height, uint8_t grey = 128, bool noisy = false)
{
    // Four bytes per pixel, so a 6 x 4 picture takes 96 bytes. Widening to size_t before
    // multiplying keeps the product out of int range trouble.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, grey);
    // The start value must not be zero: the shifts and xors below would then yield zero for ever.
    // Being fixed, it gives the same noise, and so the same file size, on each run.
    uint32_t state = 2463534242u;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        if (noisy)
        {
            // Noise goes into the alpha bytes as well; the plain picture instead gets 255 at every
            // fourth byte (indices 3, 7, 11 and so on), which makes it opaque.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            pixels[i] = static_cast<uint8_t>(state);
        }
        else if (i % 4 == 3)
        {
            pixels[i] = 255;
        }
    }
    // The red pixel is written after the loop so that it replaces grey and noise alike. It takes
    // the first four bytes, so width and height must both be at least 1. Because it marks one
    // corner only, a picture loaded upside down can be told from a correct one.
    pixels[0] = 255;
    pixels[1] = 0;
    pixels[2] = 0;
    pixels[3] = 255;
    std::string out;
    // The writer takes a plain function pointer, so the lambda captures nothing and gets the
    // string through the context argument. The last argument is the length of a row in bytes, with
    // no padding between rows.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

// A 1 x 1 PNG whose pixel data expands to `expandedBytes` (far more than one pixel needs).
std::string ExpandingPng(size_t expandedBytes)
{
    // The header promises a single pixel while the data chunk inflates to the full count of zeros.
    // Zeros deflate to a tiny fraction of their size, so the download stays short and the excess
    // shows up only when the picture is decoded.
    std::string png = TestSupport::PngHeader(1, 1);
    TestSupport::AppendPngChunk(png, "IDAT", TestSupport::Deflate(std::string(expandedBytes, '\0')));
    TestSupport::AppendPngChunk(png, "IEND", "");
    return png;
}

// A file that is missing or cannot be opened reads as an empty string. Waits that compare the
// content with the expected bytes can therefore start before the file exists and simply go on.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, since opening an output stream does not, and replaces whatever
// the file held.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A disk copy of the download of `url`, as an earlier run left it.
void WriteCopy(const std::string& url, const std::string& bytes)
{
    // A copy is two files named by the same hash code. Different addresses can share a code, so
    // the digest beside the picture is what ties the copy to one address; a copy without it counts
    // as useless. Both files are dated now, so an older age has to be set afterwards.
    const uint64_t code = WebImage::GetHashCodeInt64(url);
    WriteFile(WebImage::GetCacheFilePath(code), bytes);
    // Beside it, the digest of its address.
    WriteFile(WebImage::GetCacheAddressPath(code), Core::Utils::StringExtensions::CalculateSHA256Hash(url));
}

fs::path FileOf(const std::string& url)
{
    return WebImage::GetCacheFilePath(WebImage::GetHashCodeInt64(url));
}

// Moves the last write time back by the age. A negative age dates the file in the future: minus
// one hour becomes an hour from now. Writing to the file later would undo this.
void SetAge(const fs::path& path, std::chrono::seconds age)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Everything one request reported.
struct Outcome
{
    // These entries keep their textures alive. The memory cache answers only while somebody holds
    // the texture, so clearing this list is how a test lets a picture go.
    std::vector<WebImage::ServerImage> images;
    std::vector<std::string> errors;
    std::vector<ProgressResponse> progress;

    // Counts endings, not progress. A request that behaves ends with exactly one call, so tests
    // wait for a count above 0, run on a little, and then expect 1.
    size_t Calls() const { return images.size() + errors.size(); }
};

class WebImageTest : public KernelFixture
{
protected:
    static void SetUpTestSuite()
    {
        // The certificates come first because the server is built from them, and the client must
        // know their authority before the first HTTPS request or the connection would be refused
        // as untrusted.
        s_certificates = std::make_unique<TestCertificates>("Zorblit Image CA");
        ASSERT_TRUE(Platform::HttpClient::Shared().SetExtraCaFile(s_certificates->CaFile()));
        // One server for the suite: stopping a server waits for the client's idle connections.
        s_server = std::make_unique<TestHttpsServer>(*s_certificates);
        s_server->Start();
    }
    static void TearDownTestSuite()
    {
        // Undone in reverse: the server goes before the certificates it was built from, and the
        // client forgets the authority file before the object that provides it is destroyed.
        s_server.reset();
        Platform::HttpClient::Shared().SetExtraCaFile({});
        s_certificates.reset();
    }

    void SetUp() override
    {
        KernelFixture::SetUp();
        // The old data path is remembered before it is replaced, so that TearDown can put it back.
        // The fresh temporary folder means that no cache file from another test can answer a
        // request.
        m_previousDataPath = Platform::App::DataPath();
        m_data = std::make_unique<TempDir>("zorblit-webimage");
        Platform::App::SetDataPath(m_data->Path());
        m_server = s_server.get();
        // The server outlives the single test, so its request log has to be emptied here for the
        // exact request counts below to hold.
        m_server->ClearRequests();
        WebImage::ClearCache();
        WebImage::SetCacheTimeoutSource({});
        Dispatcher::ClearSentEvents();
    }

    void TearDown() override
    {
        KernelFixture::TearDown(); // stops the routines, and with them their downloads
        WebImage::ClearCache();
        WebImage::SetCacheTimeoutSource({});
        WebImage::SetPrefixURL("");
        // The path is restored before the temporary folder is destroyed, so the app is not left
        // pointing at a deleted folder.
        Platform::App::SetDataPath(m_previousDataPath);
        m_data.reset();
    }

    void Serve(const std::string& path, TestReply reply)
    {
        // The reply is captured by value: the handler stays on the shared server after the
        // caller's reply object is gone.
        m_server->SetHandler("GET", path, [reply](const TestSupport::RecordedRequest&) { return reply; });
    }
    void ServeImage(const std::string& path, const std::string& bytes)
    {
        Serve(path, TestReply::Text(200, bytes, "image/png"));
    }

    // The callbacks write into the outcome by reference, so it must outlive the request or the
    // request must be cancelled first. The default key is not empty because a request without a
    // key is refused.
    static void Ask(const std::string& url, Outcome& outcome, const std::string& key = "owner", float timeout = -1.0f)
    {
        WebImage::Request(
            url, [&outcome](const WebImage::ServerImage& image) { outcome.images.push_back(image); },
            [&outcome](const std::string& error) { outcome.errors.push_back(error); },
            [&outcome](const ProgressResponse& progress) { outcome.progress.push_back(progress); }, key, timeout);
    }

    // Runs frames (with a little real time for the transfers) until done answers true.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms)
    {
        // The limit is real time, separate from game time. The condition is tested before the
        // clock, so one that already holds costs no frame, and one met during the last frame still
        // counts as success.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
            {
                return false;
            }
            Frames(1);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Runs frames for a while of real time (to show that nothing more happens).
    void RunFor(std::chrono::milliseconds span)
    {
        // The condition is never met, so the loop runs to its limit; the false it returns is
        // expected and dropped.
        RunUntil([] { return false; }, span);
    }

    // Counts over the events since the last ClearSentEvents. A test that needs a count per case
    // has to clear them at the start of the case.
    static size_t OverSizeEvents()
    {
        size_t count = 0;
        for (const Dispatcher::SentEvent& event : Dispatcher::GetSentEvents())
        {
            count += event.name == WebImage::OVER_SIZE_EVENT ? 1 : 0;
        }
        return count;
    }

    static std::unique_ptr<TestCertificates> s_certificates;
    std::unique_ptr<TempDir> m_data;
    static std::unique_ptr<TestHttpsServer> s_server;
    // Borrowed from s_server, which owns the server for the whole suite; the fixture must not
    // delete it.
    TestHttpsServer* m_server = nullptr;
    fs::path m_previousDataPath;
};

std::unique_ptr<TestCertificates> WebImageTest::s_certificates;
std::unique_ptr<TestHttpsServer> WebImageTest::s_server;

// The text is split at half its UTF-16 length, rounded down, and each half is hashed as h * 31 +
// unit. The first hash fills the upper 32 bits, the second the lower. For "abc" the halves are "a"
// and "bc", giving 97 above and 98 * 31 + 99 = 3137 below.
TEST(WebImageHashTest, CodesHalvesOfTheUtf16Text)
{
    struct Case
    {
        const char* name;
        std::string input;
        uint64_t expected;
    };
    // In the negative case both halves hash to 0x80000000. The second is sign-extended before the
    // two are combined, so its upper bits are all ones and hide the first hash completely. File
    // names on disk are built from these codes, so a change in the arithmetic would orphan
    // existing copies. Length is counted in UTF-16 units, which is why the four-byte character
    // splits into its two surrogates.
    const Case cases[] = {
        {"even length", "ab", (97ull << 32) | 98ull},
        {"odd length: the first half is shorter", "abc", (97ull << 32) | (98ull * 31 + 99)},
        {"one unit: all in the second half", "a", 97ull},
        {"empty", "", 0ull},
        {"a negative second hash fills the high bits", "polygenelubricantspolygenelubricants",
         0xFFFFFFFF80000000ull},
        {"a two-byte character is one unit", "a\xC3\xA9", (97ull << 32) | 0xE9ull},
        {"a character past U+FFFF is two units", "\xF0\x9F\x98\x80", (0xD83Dull << 32) | 0xDE00ull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WebImage::GetHashCodeInt64(c.input), c.expected);
    }
    // The code is written in decimal, without padding.
    EXPECT_EQ(WebImage::GetCacheFilePath(123).filename().string(), "CACHE123");
}

TEST_F(WebImageTest, DownloadFillsBothCachesThenMemoryAndDiskAnswer)
{
    const std::string bytes = PngBytes(6, 4);
    ServeImage("/pic.png", bytes);
    const std::string url = m_server->Url("/pic.png");

    Outcome first;
    Ask(url, first);
    // Checked before a frame has run: a download must not call back from inside the request, so
    // callers can finish their own set-up first.
    EXPECT_EQ(first.Calls(), 0u) << "a download answers from a later frame";
    // The answer and the disk copy are separate results, so the wait covers both. Waiting for the
    // answer alone could let the read of the file below come too early.
    ASSERT_TRUE(RunUntil([&] { return first.Calls() > 0 && fs::exists(FileOf(url)); }));
    ASSERT_EQ(first.images.size(), 1u);
    EXPECT_TRUE(first.errors.empty());
    // This extra copy keeps the texture alive, which the memory answer further down depends on.
    WebImage::ServerImage image = first.images[0];
    ASSERT_NE(image.texture, nullptr);
    EXPECT_FALSE(image.isCached);
    EXPECT_EQ(image.texture->Width(), 6);
    EXPECT_EQ(image.texture->Height(), 4);
    // Row 0 of the texture is the bottom one. The red pixel of the file's top-left corner
    // therefore sits at y = 3 in a picture 4 high, and y = 0 is grey.
    EXPECT_EQ(image.texture->GetPixel(0, 3), (Platform::Color32{255, 0, 0, 255})) << "the file's top row is on top";
    EXPECT_EQ(image.texture->GetPixel(0, 0), (Platform::Color32{128, 128, 128, 255}));
    ASSERT_FALSE(first.progress.empty());
    EXPECT_TRUE(first.progress.back().isDone);
    EXPECT_EQ(ReadFile(FileOf(url)), bytes) << "the file holds the bytes as received";

    Outcome fromMemory;
    Ask(url, fromMemory);
    // No frame runs between the request and this check, so the memory answer must come from within
    // the request itself.
    ASSERT_EQ(fromMemory.images.size(), 1u) << "a live texture answers at once";
    EXPECT_TRUE(fromMemory.images[0].isCached);
    EXPECT_EQ(fromMemory.images[0].texture, image.texture);
    ASSERT_EQ(fromMemory.progress.size(), 1u);
    EXPECT_EQ(fromMemory.progress[0].progress, 1.0f);
    EXPECT_TRUE(fromMemory.progress[0].isDone);

    // Once nobody holds the texture, the disk copy answers.
    image = {};
    // The texture has three holders here: the local copy and the two outcomes. If one were left,
    // the memory cache would answer again and the disk would go untested.
    first.images.clear();
    fromMemory.images.clear();
    Outcome fromDisk;
    Ask(url, fromDisk);
    ASSERT_TRUE(RunUntil([&] { return fromDisk.Calls() > 0; }));
    ASSERT_EQ(fromDisk.images.size(), 1u);
    // The flag marks a memory answer only; a picture read from disk reports false, just like a
    // download. The request count below is what tells disk from network.
    EXPECT_FALSE(fromDisk.images[0].isCached);
    EXPECT_EQ(fromDisk.images[0].texture->Width(), 6);
    EXPECT_EQ(m_server->RequestCount(), 1u) << "memory and disk answers fetch nothing";
}

TEST_F(WebImageTest, DiskCopyIsUsedWhileYoungerThanTheTimeOut)
{
    struct Case
    {
        const char* name;
        int64_t settingsTimeoutMs;
        std::chrono::seconds age;
        bool fromDisk;
    };
    // With a time-out of 0 the limit is 4320 s, and a copy that old is already stale. That figure
    // is not added to a longer time-out: with one day, 86401 s is stale although it is far below
    // 86400 + 4320. Ages keep growing while the test runs, so the 4319 s case has one second to
    // spare.
    const Case cases[] = {
        {"4319 s with a time-out of 0", 0, 4319s, true},
        {"4320 s with a time-out of 0", 0, 4320s, false},
        {"80000 s with a time-out of one day", 86400000, 80000s, true},
        {"86401 s with a time-out of one day", 86400000, 86401s, false},
        {"the default settings keep a file of a day", WebImage::DEFAULT_SETTINGS_CACHE_TIMEOUT_MS, 86400s, true},
    };
    // The two pictures differ in width, so the width of the answer tells its source: 3 from disk,
    // 5 from the server.
    const std::string onDisk = PngBytes(3, 3);
    const std::string onServer = PngBytes(5, 5);
    ServeImage("/aged.png", onServer);
    int caseNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The query makes a new address, and so a new cache file, for each case, while the one
        // handler for the path serves them all. Nothing that an earlier case cached can answer.
        const std::string url = m_server->Url("/aged.png?case=" + std::to_string(++caseNumber));
        // This value stands for having no source at all, so the case checks the loader's built-in
        // default and not a source that returns the same number.
        if (c.settingsTimeoutMs == WebImage::DEFAULT_SETTINGS_CACHE_TIMEOUT_MS)
        {
            WebImage::SetCacheTimeoutSource({});
        }
        else
        {
            const int64_t timeout = c.settingsTimeoutMs;
            WebImage::SetCacheTimeoutSource([timeout] { return timeout; });
        }
        WriteCopy(url, onDisk);
        // Must follow WriteCopy, because writing the file sets its time to now.
        SetAge(FileOf(url), c.age);
        const size_t requestsBefore = m_server->RequestCount();

        Outcome outcome;
        Ask(url, outcome);
        ASSERT_TRUE(RunUntil([&] { return outcome.Calls() > 0; }));
        ASSERT_EQ(outcome.images.size(), 1u);
        EXPECT_EQ(outcome.images[0].texture->Width(), c.fromDisk ? 3 : 5);
        EXPECT_EQ(m_server->RequestCount() - requestsBefore, c.fromDisk ? 0u : 1u);
        if (!c.fromDisk)
        {
            ASSERT_TRUE(RunUntil([&] { return ReadFile(FileOf(url)) == onServer; })) << "the old copy is overwritten";
        }
    }
}

TEST_F(WebImageTest, SizeLimitsOfDownloads)
{
    // Noise is needed because a flat picture of this size would compress to far below the trigger
    // size: 300 * 300 * 4 gives 360000 bytes of pixels that deflate cannot shrink.
    const std::string large = PngBytes(300, 300, 0, true); // about 360 kB of noise
    ASSERT_GT(large.size(), static_cast<size_t>(WebImage::ANALYTICS_TRIGGER_SIZE_DEFAULT));
    // The body is not a picture either. That it fails as "file too large" and not as "decode
    // failed" shows that size is judged before decoding.
    const std::string tooLarge(static_cast<size_t>(WebImage::MAX_SIZE_BYTES) + 4096, 'x');

    struct Case
    {
        const char* name;
        TestReply reply;
        bool succeeds;
        size_t events;
    };
    // With no announced length, only counting the bytes as they arrive can reveal that the body is
    // past the limit.
    TestReply chunked = TestReply::Text(200, tooLarge, "image/png");
    chunked.chunkSize = 64 * 1024;
    chunked.announceLength = false;
    // About 360 kB in pieces of 32 KiB makes some eleven pieces, 5 ms apart, so the download is
    // seen past the trigger size on several occasions. The case still expects one event, so
    // reporting must happen once per download.
    TestReply slowLarge = TestReply::Text(200, large, "image/png");
    slowLarge.chunkSize = 32 * 1024;
    slowLarge.chunkInterval = 5ms;
    slowLarge.announceLength = false;
    const Case cases[] = {
        {"a small image", TestReply::Text(200, PngBytes(8, 8), "image/png"), true, 0},
        {"past the trigger size, announced", TestReply::Text(200, large, "image/png"), true, 1},
        {"past the trigger size, arriving slowly", slowLarge, true, 1},
        {"past the limit, announced", TestReply::Text(200, tooLarge, "image/png"), false, 1},
        {"past the limit, no length", chunked, false, 1},
    };
    int caseNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both are cleared per case: the event count starts at zero, and the check for an empty
        // memory cache is not upset by the picture of a case that succeeded.
        Dispatcher::ClearSentEvents();
        WebImage::ClearCache();
        const std::string path = "/size" + std::to_string(++caseNumber) + ".png";
        Serve(path, c.reply);
        const std::string url = m_server->Url(path);

        Outcome outcome;
        Ask(url, outcome);
        ASSERT_TRUE(RunUntil([&] { return outcome.Calls() > 0; }));
        // Time for a second answer or a second event to show up; without it the exact counts below
        // would prove little.
        RunFor(50ms);
        EXPECT_EQ(outcome.Calls(), 1u);
        EXPECT_EQ(outcome.images.size(), c.succeeds ? 1u : 0u);
        EXPECT_EQ(OverSizeEvents(), c.events);
        if (c.events > 0)
        {
            const Dispatcher::SentEvent& event = Dispatcher::GetSentEvents().back();
            ASSERT_TRUE(event.params.has_value());
            // The expected address goes through the same filter as the parameters of a sent event,
            // so the comparison holds even where the filter alters the text.
            EXPECT_EQ(event.params->Get("url").AsString(), Dispatcher::Filter(JsonValue(url)).AsString());
            // Either figure may be the one that passed the trigger: an announced length can do so
            // before many bytes arrive, and without an announcement only the downloaded count can.
            // The larger of the two is what must exceed it.
            EXPECT_GT(std::max(event.params->Get("contentLength").AsLong(), event.params->Get("downloadedBytes").AsLong()),
                      WebImage::ANALYTICS_TRIGGER_SIZE_DEFAULT);
        }
        if (!c.succeeds)
        {
            ASSERT_EQ(outcome.errors.size(), 1u);
            EXPECT_EQ(outcome.errors[0], "file too large");
            EXPECT_FALSE(fs::exists(FileOf(url))) << "nothing is written";
            EXPECT_EQ(WebImage::CacheEntryCount(), 0u) << "nothing is cached in memory";
        }
    }
}

TEST_F(WebImageTest, BytesThatAreNoImageFailAndAreNeverKept)
{
    struct Case
    {
        const char* name;
        std::string body;
    };
    // The two pictures past the side limit are one pixel in the other direction, so their files
    // are small and only the check of the sides can refuse them. The last string is given its
    // length of 44 explicitly because it contains zero bytes, at which a plain C string would end.
    const Case cases[] = {
        {"text", "<html>not an image</html>"},
        {"a truncated file", PngBytes(20, 20, 10, true).substr(0, 200)},
        {"wider than the limit", PngBytes(WebImage::DEFAULT_MAX_IMAGE_SIDE + 1, 1)},
        {"higher than the limit", PngBytes(1, WebImage::DEFAULT_MAX_IMAGE_SIDE + 1)},
        {"a chunk announcing a gigabyte", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x05\0\0\0\x02\x08\0\0\0\0"
                                                      "\xb5\x01\x49\x81\x3e\x49\x44\x41IDATx^c",
                                                      44)},
    };
    int caseNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = "/bad" + std::to_string(++caseNumber) + ".png";
        ServeImage(path, c.body);
        const std::string url = m_server->Url(path);
        Outcome outcome;
        Ask(url, outcome);
        ASSERT_TRUE(RunUntil([&] { return outcome.Calls() > 0; }));
        // Lets a late write or a second callback happen before the checks that neither did.
        RunFor(30ms);
        ASSERT_EQ(outcome.errors.size(), 1u);
        EXPECT_EQ(outcome.errors[0], "decode failed");
        EXPECT_TRUE(outcome.images.empty());
        EXPECT_FALSE(fs::exists(FileOf(url)));
    }
    EXPECT_EQ(WebImage::CacheEntryCount(), 0u);

    // The largest size allowed still loads.
    ServeImage("/widest.png", PngBytes(WebImage::DEFAULT_MAX_IMAGE_SIDE, 1));
    Outcome widest;
    Ask(m_server->Url("/widest.png"), widest);
    ASSERT_TRUE(RunUntil([&] { return widest.Calls() > 0; }));
    ASSERT_EQ(widest.images.size(), 1u);
    // The limit includes its own value: a side of exactly DEFAULT_MAX_IMAGE_SIDE loads, one more
    // fails.
    EXPECT_EQ(widest.images[0].texture->Width(), WebImage::DEFAULT_MAX_IMAGE_SIDE);

    // Pixel data going on far past the picture: only the rows the picture has are inflated.
    ServeImage("/expanding.png", ExpandingPng(16u << 20));
    Outcome expanding;
    Ask(m_server->Url("/expanding.png"), expanding);
    ASSERT_TRUE(RunUntil([&] { return expanding.Calls() > 0; }));
    ASSERT_EQ(expanding.images.size(), 1u);
    EXPECT_EQ(expanding.images[0].texture->Width(), 1);
}

TEST_F(WebImageTest, DamagedDiskCopyIsDeletedAndDownloadedAgain)
{
    const std::string good = PngBytes(7, 2);
    ServeImage("/damaged.png", good);
    const std::string url = m_server->Url("/damaged.png");
    // The copy is freshly dated and carries the right address digest, so neither check rules it
    // out and the loader has to find the damage by decoding it.
    WriteCopy(url, "garbage that is no image");

    Outcome outcome;
    Ask(url, outcome);
    ASSERT_TRUE(RunUntil([&] { return outcome.Calls() > 0 && ReadFile(FileOf(url)) == good; }));
    ASSERT_EQ(outcome.images.size(), 1u);
    // The bad copy is no failure for the caller, who gets just the picture from the download that
    // follows.
    EXPECT_TRUE(outcome.errors.empty());
    EXPECT_EQ(outcome.images[0].texture->Width(), 7);
    EXPECT_EQ(m_server->RequestCount(), 1u);
}

TEST_F(WebImageTest, FailuresOfTheDownload)
{
    Serve("/missing.png", TestReply::Text(404, "gone"));
    // The reply comes after 1500 ms, later than both the time-out of 0.1 s and the wait of 1000 ms
    // below. An ending within that wait can therefore come only from the time-out.
    TestReply slow = TestReply::Text(200, PngBytes(2, 2), "image/png");
    slow.delay = 1500ms;
    Serve("/slow.png", slow);

    Outcome missing;
    Ask(m_server->Url("/missing.png"), missing);
    ASSERT_TRUE(RunUntil([&] { return missing.Calls() > 0; }));
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_NE(missing.errors[0].find("404"), std::string::npos) << missing.errors[0];
    EXPECT_FALSE(fs::exists(FileOf(m_server->Url("/missing.png"))));

    Outcome late;
    const double start = Platform::Time::TimeSinceStart();
    Ask(m_server->Url("/slow.png"), late, "owner", 0.1f);
    ASSERT_TRUE(RunUntil([&] { return late.Calls() > 0; }, 1000ms));
    ASSERT_EQ(late.errors.size(), 1u);
    EXPECT_EQ(late.errors[0], "timeout");
    EXPECT_NEAR(Platform::Time::TimeSinceStart() - start, 0.1, 0.05) << "the time-out counts game time";
    // A request that timed out must also leave the list of pending ones, or its key would seem
    // busy for ever.
    EXPECT_EQ(WebImage::PendingRequestCount("owner"), 0u);
}

TEST_F(WebImageTest, OnlyWebAddressesAreFetchedAndAKeyIsNeeded)
{
    // Covers other schemes, a bare path while no prefix is set, an empty address, and a right
    // scheme with no host behind it. Each must fail inside the request, without a frame.
    const char* refused[] = {"ftp://example.invalid/a.png", "file:///etc/hostname", "/local/a.png", "", "https://"};
    for (const char* url : refused)
    {
        SCOPED_TRACE(url);
        Outcome outcome;
        Ask(url, outcome);
        ASSERT_EQ(outcome.errors.size(), 1u) << "refused at once";
        EXPECT_EQ(outcome.errors[0], "unsupported url");
    }
    EXPECT_EQ(m_server->RequestCount(), 0u);

    std::vector<std::string> lines;
    // Other parts of the program log too, so the listener keeps just the lines about the missing
    // key. It holds a reference to the local list and is removed before the checks.
    const uint64_t listener = Platform::Log::AddListener(
        [&lines](Platform::LogLevel, const std::string& line)
        {
            if (line.find("without a cancel key") != std::string::npos)
            {
                lines.push_back(line);
            }
        });
    ServeImage("/keyless.png", PngBytes(2, 2));
    Outcome keyless;
    Ask(m_server->Url("/keyless.png"), keyless, "");
    // An empty key matches nothing here; it is not a way to cancel everything.
    WebImage::CancelRequest("");
    RunFor(100ms);
    Platform::Log::RemoveListener(listener);
    EXPECT_EQ(keyless.Calls() + keyless.progress.size(), 0u) << "no key: nothing loads, nothing calls back";
    EXPECT_EQ(m_server->RequestCount(), 0u);
    EXPECT_EQ(lines.size(), 2u) << "the request and the cancel without a key are both logged";

    // The prefix goes before addresses without "http".
    ServeImage("/prefixed.png", PngBytes(2, 3));
    // A bare path like the one refused above now becomes the server's base address plus the path.
    // TearDown clears the prefix for the tests that follow.
    WebImage::SetPrefixURL(m_server->BaseUrl());
    Outcome prefixed;
    Ask("/prefixed.png", prefixed);
    ASSERT_TRUE(RunUntil([&] { return prefixed.Calls() > 0; }));
    ASSERT_EQ(prefixed.images.size(), 1u);
    EXPECT_EQ(prefixed.images[0].texture->Height(), 3);
}

TEST_F(WebImageTest, CancelledDownloadCallsNothingButStillFillsTheCaches)
{
    TestReply slow = TestReply::Text(200, PngBytes(4, 4), "image/png");
    // Long enough for both downloads to be still under way when the cancel arrives two frames
    // later.
    slow.delay = 150ms;
    Serve("/cancel.png", slow);
    const std::string url = m_server->Url("/cancel.png");

    Outcome cancelled;
    Outcome other;
    Ask(url, cancelled, "screen");
    Ask(url, other, "other");
    Frames(2);
    const size_t progressBefore = cancelled.progress.size();
    EXPECT_EQ(WebImage::PendingRequestCount("screen"), 1u);
    // Cancelling goes by key, not by address, and detaches the callbacks; the other request for
    // the same address keeps its own.
    WebImage::CancelRequest("screen");
    EXPECT_EQ(WebImage::PendingRequestCount("screen"), 0u);

    ASSERT_TRUE(RunUntil([&] { return other.Calls() > 0 && fs::exists(FileOf(url)); }));
    RunFor(50ms);
    EXPECT_EQ(cancelled.Calls(), 0u);
    EXPECT_EQ(cancelled.progress.size(), progressBefore) << "no progress after the cancel either";
    ASSERT_EQ(other.images.size(), 1u) << "another key's request is untouched";
    // Two requests for one address are two transfers: a request does not join one that is already
    // running.
    EXPECT_EQ(m_server->RequestCount(), 2u);

    Outcome afterwards;
    // Answered without a frame because the picture held by the other outcome keeps the cached
    // texture alive.
    Ask(url, afterwards, "screen");
    EXPECT_EQ(afterwards.images.size(), 1u) << "the image reached the memory cache";
}

TEST_F(WebImageTest, SharedRequestsEachEndOnce)
{
    ServeImage("/shared.png", PngBytes(3, 2));
    const std::string url = m_server->Url("/shared.png");

    Outcome sameKeyA;
    Outcome sameKeyB;
    Outcome otherKey;
    Ask(url, sameKeyA, "popup");
    Ask(url, sameKeyB, "popup");
    Ask(url, otherKey, "list");
    // Waits for the sum of three answers. The loop below then checks that they are one each, so
    // that a double answer could not make up for a missing one.
    ASSERT_TRUE(RunUntil([&] { return sameKeyA.Calls() + sameKeyB.Calls() + otherKey.Calls() == 3; }));
    RunFor(50ms);
    for (const Outcome* outcome : {&sameKeyA, &sameKeyB, &otherKey})
    {
        ASSERT_EQ(outcome->images.size(), 1u);
        EXPECT_TRUE(outcome->errors.empty());
    }
    EXPECT_EQ(m_server->RequestCount(), 3u) << "none finds the others in the memory cache before they finish";

    // The texture of whichever download finished first stays the cached one while it lives
    // (the three transfers may finish in any order).
    Outcome later;
    Ask(url, later, "popup");
    ASSERT_EQ(later.images.size(), 1u);
    const auto cached = later.images[0].texture;
    EXPECT_TRUE(cached == sameKeyA.images[0].texture || cached == sameKeyB.images[0].texture ||
                cached == otherKey.images[0].texture);
    // Two requests shared this key, and both must be gone: the end of one may neither remove the
    // other nor leave it behind.
    EXPECT_EQ(WebImage::PendingRequestCount("popup"), 0u);
}

TEST_F(WebImageTest, DiskLoadsStartAtMostFivePerFrame)
{
    const std::string bytes = PngBytes(2, 2);
    std::vector<std::string> urls;
    for (int i = 0; i < 8; ++i)
    {
        urls.push_back(m_server->Url("/disk" + std::to_string(i) + ".png"));
        WriteCopy(urls.back(), bytes);
    }

    // Given its full size at once because the callbacks hold references to the elements; growing
    // the vector later would move them.
    std::vector<Outcome> outcomes(urls.size());
    for (size_t i = 0; i < 7; ++i)
    {
        Ask(urls[i], outcomes[i], "list");
    }
    Ask(urls[7], outcomes[7], "gone");
    auto answered = [&] {
        size_t count = 0;
        for (const Outcome& outcome : outcomes)
        {
            count += outcome.images.size();
        }
        return count;
    };
    // No frame has run yet. Of the eight loads five were read inside their requests; waiting are
    // the last two of "list" and the one of "gone".
    EXPECT_EQ(answered(), 5u) << "the first five read at once, the others wait for the end of the frame";
    WebImage::CancelRequest("gone");
    Frames(3);
    // The five from before plus the two still wanted. The cancelled load neither answers nor turns
    // into a download, as the request count of 0 confirms.
    EXPECT_EQ(answered(), 7u);
    EXPECT_EQ(outcomes[7].Calls(), 0u) << "a load cancelled while it waits calls nothing";
    EXPECT_EQ(m_server->RequestCount(), 0u);
}

TEST_F(WebImageTest, ThrowingCallbackIsContained)
{
    ServeImage("/throws.png", PngBytes(2, 2));
    const std::string url = m_server->Url("/throws.png");
    bool called = false;
    // The flag is set before the throw, so the wait can tell that the callback ran. The file
    // appearing as well shows that the exception did not stop the loader from finishing the copy.
    WebImage::Request(
        url, [&called](const WebImage::ServerImage&) { called = true; throw std::runtime_error("widget gone"); }, nullptr,
        nullptr, "owner");
    ASSERT_TRUE(RunUntil([&] { return called && fs::exists(FileOf(url)); }));

    // Missing callbacks are skipped.
    ServeImage("/quiet.png", PngBytes(2, 2));
    WebImage::Request(m_server->Url("/quiet.png"), nullptr, nullptr, nullptr, "owner");
    // With no callbacks the file on disk is the only sign that the download ended.
    ASSERT_TRUE(RunUntil([&] { return fs::exists(FileOf(m_server->Url("/quiet.png"))); }));
}

TEST_F(WebImageTest, DeadMemoryEntriesArePrunedOnInsert)
{
    for (int i = 0; i < 3; ++i)
    {
        ServeImage("/prune" + std::to_string(i) + ".png", PngBytes(2, 2));
    }
    Outcome dropped;
    Ask(m_server->Url("/prune0.png"), dropped);
    Ask(m_server->Url("/prune1.png"), dropped);
    ASSERT_TRUE(RunUntil([&] { return dropped.Calls() == 2; }));
    // Both textures are still held by the outcome, so both entries are live.
    EXPECT_EQ(WebImage::CacheEntryCount(), 2u);
    // Letting the textures go leaves two dead entries behind. They are removed when the next
    // picture is inserted, which takes the count from 2 to 1 and not to 3.
    dropped.images.clear();

    Outcome kept;
    Ask(m_server->Url("/prune2.png"), kept);
    ASSERT_TRUE(RunUntil([&] { return kept.Calls() == 1; }));
    EXPECT_EQ(WebImage::CacheEntryCount(), 1u) << "only the live texture's entry is left";

    // Compared as a difference, since the set-up of this and other tests clears the cache too.
    const int clears = WebImage::ClearCount();
    WebImage::ClearCache();
    EXPECT_EQ(WebImage::CacheEntryCount(), 0u);
    EXPECT_EQ(WebImage::ClearCount(), clears + 1);
}

TEST_F(WebImageTest, DiskLoadsReadOnlyInsideTheCacheFolder)
{
    const fs::path cache = Platform::App::CachePath();
    const fs::path inside = cache / "pictures" / "shot.png";
    WriteFile(inside, PngBytes(5, 1));
    // A valid picture, so a refusal can only be due to where it lies and not to its content.
    const fs::path outside = m_data->Path() / "outside.png";
    WriteFile(outside, PngBytes(5, 1));
    // By name the link is inside the cache folder; it is refused because the place it leads to
    // counts, not the name.
    fs::create_symlink(outside, cache / "link.png");
    WriteFile(cache / "junk.png", "junk");
    WriteFile(cache / "huge.png", PngBytes(5, 1));
    // Stretched to one byte over the limit. The file still begins with a valid picture, so the
    // failure must come from its size and not from decoding.
    fs::resize_file(cache / "huge.png", static_cast<uintmax_t>(WebImage::MAX_SIZE_BYTES) + 1);

    struct Case
    {
        const char* name;
        std::string path;
        const char* error; // null: loads
    };
    const Case cases[] = {
        {"a file inside", inside.string(), nullptr},
        {"a file URL inside", "file://" + inside.string(), nullptr},
        {"a file outside", outside.string(), "unsupported path"},
        {"a way out through ..", (cache / ".." / "outside.png").string(), "unsupported path"},
        {"a link pointing outside", (cache / "link.png").string(), "unsupported path"},
        {"the folder itself", cache.string(), "unsupported path"},
        {"a missing file", (cache / "none.png").string(), "file not found"},
        {"a file that is no image", (cache / "junk.png").string(), "decode failed"},
        {"a file larger than a download may be", (cache / "huge.png").string(), "file too large"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        WebImage::LoadImageFromDisk(
            c.path, [&outcome](const WebImage::ServerImage& image) { outcome.images.push_back(image); },
            [&outcome](const std::string& error) { outcome.errors.push_back(error); }, nullptr,
            WebImage::DEFAULT_DISK_CANCEL_KEY);
        Frames(2);
        ASSERT_EQ(outcome.Calls(), 1u);
        if (c.error == nullptr)
        {
            ASSERT_EQ(outcome.images.size(), 1u);
            EXPECT_EQ(outcome.images[0].texture->Width(), 5);
        }
        else
        {
            ASSERT_EQ(outcome.errors.size(), 1u);
            EXPECT_EQ(outcome.errors[0], c.error);
        }
    }
    // A damaged copy of a download is deleted, but a file named directly by path is not the
    // loader's to remove, even when it fails to load.
    EXPECT_TRUE(fs::exists(cache / "junk.png")) << "files the app did not download are left alone";
    EXPECT_TRUE(fs::exists(cache / "huge.png"));
    EXPECT_TRUE(fs::exists(outside));
}

// ---- The disk cache as a player's runs leave it ------------------------------------------

// Remote images against the real settings manager and a loopback server: each case leaves
// copies in the cache folder as earlier runs would, starts (the start-up wiring and check),
// asks for one picture and looks at what was answered and what is left on disk.
class WebImageCacheTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // No packaged snapshot: the settings come from the loopback backend only.
        m_previousAssets = Platform::Assets::Root();
        // The folder is empty, so no settings can be found there in place of the fetched ones.
        Platform::Assets::SetRoot(m_assets.Path());
        StoreIdentity();
        ASSERT_NE(ZorblitServer::Instance(), nullptr);
        ASSERT_NE(ZorblitGameSettingsManager::Instance(), nullptr);
    }
    void TearDown() override
    {
        // The cases change the disk limit, the side cap and the time-out source, which outlive the
        // fixture, so the defaults go back here for the tests that follow.
        WebImage::ClearCache();
        WebImage::SetCacheTimeoutSource({});
        WebImage::SetDiskCacheLimit(WebImage::DEFAULT_DISK_CACHE_LIMIT_BYTES);
        WebImage::SetMaxImageSide(WebImage::DEFAULT_MAX_IMAGE_SIDE);
        BackendFixture::TearDown();
        Platform::Assets::SetRoot(m_previousAssets);
    }

    // The settings manager fetches a document with this "imageCacheTimeout" (none: the key is
    // left out).
    void FetchSettings(std::optional<int64_t> imageCacheTimeout)
    {
        // The reply holds the documents by id under "hits" and their sequence under "order", so
        // the id "settings" has to agree in all three places.
        JsonTable document{{"object_id", JsonValue("settings")},
                           {"object_type", JsonValue("game")},
                           {"updated_on", JsonValue(Core::Utils::Date::GetEpochTimeMills())}};
        if (imageCacheTimeout)
        {
            document.Set("imageCacheTimeout", JsonValue(*imageCacheTimeout));
        }
        JsonTable resources{{"hits", JsonValue(JsonTable{{"settings", JsonValue(document)}})},
                            {"order", JsonValue(JsonList{JsonValue("settings")})}};
        // Queued before the request is made so that the reply is waiting for it. Invalidating then
        // makes the manager ask the server again instead of keeping the settings of the previous
        // case.
        s_live->Enqueue("GET", "games-settings", TestSupport::ContentReply::Ok(resources));
        ZorblitGameSettingsManager* manager = ZorblitGameSettingsManager::Instance();
        manager->InvalidateSettings();
        manager->GetGameSettings();
        // A failed assertion ends only this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(PumpUntil([&] { return !manager->IsRequestSent(); }));
        ASSERT_TRUE(manager->HasSettings());
    }

    std::string Url(const std::string& path) const { return s_live->Http().Url(path); }

    // Counted by path because the same loopback backend also serves the settings, and those
    // requests must not disturb the figures.
    size_t RequestsTo(const std::string& path) const
    {
        size_t count = 0;
        for (const TestSupport::RecordedRequest& request : s_live->Http().Requests())
        {
            count += request.path == path ? 1 : 0;
        }
        return count;
    }

    // Asks for the picture and runs until it is answered and its copy written.
    Outcome Load(const std::string& path)
    {
        Outcome outcome;
        WebImage::Request(
            Url(path), [&outcome](const WebImage::ServerImage& image) { outcome.images.push_back(image); },
            [&outcome](const std::string& error) { outcome.errors.push_back(error); }, nullptr, "owner");
        // An EXPECT, since the asserting form cannot be used in a function that returns a value.
        // The extra 0.2 s of frames leaves time for the copy to be written and for the clean-up
        // that follows a write.
        EXPECT_TRUE(PumpUntil([&] { return outcome.Calls() > 0; }));
        PumpFor(0.2);
        return outcome;
    }

    // The names of the files in the cache folder.
    static std::set<std::string> CacheFolder()
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Platform::App::CachePath()))
        {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    TempDir m_assets{"zorblit-no-assets"};
    fs::path m_previousAssets;
};

TEST_F(WebImageCacheTest, CopiesOnDiskFollowTheSettingsAndStayBounded)
{
    using namespace std::chrono;
    // The address file holds a SHA-256 digest of 64 characters, so an entry takes 1064 bytes. The
    // pictures used are far smaller than 1000 bytes, so padding brings them to exactly this size
    // and the disk limits below can be given as whole entries.
    constexpr size_t COPY_BYTES = 1000;
    // What one padded copy and its address file take.
    constexpr int64_t ENTRY_BYTES = COPY_BYTES + 64;
    constexpr seconds DAY = hours(24);
    const size_t TOO_LARGE = static_cast<size_t>(WebImage::MAX_SIZE_BYTES) + 1;

    // A copy an earlier run left: a picture `side` wide, padded to `bytes`, of that age.
    struct Copy
    {
        std::string path;
        int side = 3;
        seconds age = seconds(60);
        size_t bytes = COPY_BYTES;
        bool withAddress = true;
    };
    struct Case
    {
        const char* name;
        std::vector<Copy> copies;
        std::map<std::string, int> server; // path -> width of the picture served; the request's path else 404
        std::string request;
        int answer;         // width of the picture answered; 0: a failure
        bool fetched;       // the request reached the server
        std::vector<std::string> kept; // the paths whose copies are left, each beside its address
        std::optional<int64_t> settingsTimeoutMs = std::nullopt;
        int64_t diskLimit = WebImage::DEFAULT_DISK_CACHE_LIMIT_BYTES;
        int maxSide = WebImage::DEFAULT_MAX_IMAGE_SIDE;
        std::vector<std::string> held = {};       // downloaded first, their pictures still shown
        std::vector<std::string> strayFiles = {}; // other files in the folder at the start
        std::vector<std::string> strayKept = {};  // ... and those still there at the end
        const char* error = "";                    // part of the failure text
    };

    // All forty are past the built-in time-out, and none is asked for: they must vanish through
    // the clean-up after a write, not through a lookup of their own.
    std::vector<Copy> aged;
    for (int i = 0; i < 40; ++i)
    {
        aged.push_back({"/old" + std::to_string(i) + ".png", 3, 400 * DAY});
    }
    // Two addresses of one code.
    ASSERT_EQ(WebImage::GetHashCodeInt64(Url("/full/Aa.png")), WebImage::GetHashCodeInt64(Url("/full/BB.png")));

    // At start, five entries take 5320 bytes against a limit of 3192, so the copies of 5 h and
    // then 4 h go. After a write, two entries fill the limit of 2128 exactly until the new picture
    // comes, and the 2 h copy goes. "Aa" and "BB" share a hash because 65 * 31 + 97 and 66 * 31 +
    // 66 are both 2112. CACHE007 stays because a code is not written with leading zeros.
    const Case cases[] = {
        {"the settings' time-out of 0 sends a copy of 5000 s back to the server", {{"/a.png", 3, seconds(5000)}},
         {{"/a.png", 5}}, "/a.png", 5, true, {"/a.png"}, 0},
        {"the settings' time-out of a day keeps a copy of 80000 s", {{"/a.png", 3, seconds(80000)}}, {{"/a.png", 5}},
         "/a.png", 3, false, {"/a.png"}, 86400000},
        {"the built-in time-out keeps a copy of a day", {{"/a.png", 3, DAY}}, {{"/a.png", 5}}, "/a.png", 3, false,
         {"/a.png"}},
        {"a copy dated in the future is stale", {{"/a.png", 3, -hours(1)}}, {{"/a.png", 5}}, "/a.png", 5, true,
         {"/a.png"}},
        {"a stale copy is deleted even when the download fails", {{"/a.png", 3, seconds(5000)}}, {}, "/a.png", 0, true,
         {}, 0, WebImage::DEFAULT_DISK_CACHE_LIMIT_BYTES, WebImage::DEFAULT_MAX_IMAGE_SIDE, {}, {}, {}, "404"},
        {"copies past the time-out go after the next write", aged, {{"/new.png", 5}}, "/new.png", 5, true,
         {"/new.png"}},
        {"at start the oldest copies go until the rest fit",
         {{"/1.png", 3, hours(1)}, {"/2.png", 3, hours(2)}, {"/3.png", 3, hours(3)}, {"/4.png", 3, hours(4)},
          {"/5.png", 3, hours(5)}},
         {}, "/1.png", 3, false, {"/1.png", "/2.png", "/3.png"}, std::nullopt, 3 * ENTRY_BYTES},
        {"after a write the oldest copies go until the rest fit", {{"/1.png", 3, hours(1)}, {"/2.png", 3, hours(2)}},
         {{"/new.png", 5}}, "/new.png", 5, true, {"/new.png", "/1.png"}, std::nullopt, 2 * ENTRY_BYTES},
        {"at start, what is of no use goes and other files stay",
         {{"/a.png", 3, hours(1)}, {"/unnamed.png", 3, hours(1), COPY_BYTES, false}}, {}, "/a.png", 3, false,
         {"/a.png"}, std::nullopt, WebImage::DEFAULT_DISK_CACHE_LIMIT_BYTES, WebImage::DEFAULT_MAX_IMAGE_SIDE, {},
         {"CACHE1.part", "CACHE2.address", "CACHE3.address.part", "CACHE007", "notes.txt", "CACHE12x"},
         {"CACHE007", "notes.txt", "CACHE12x"}},
        {"a copy larger than the download cap is never read", {{"/a.png", 3, hours(1), TOO_LARGE}}, {{"/a.png", 5}},
         "/a.png", 5, true, {"/a.png"}},
        {"another address's copy of the same code is a miss on disk", {{"/full/Aa.png", 3, hours(1)}},
         {{"/full/BB.png", 5}}, "/full/BB.png", 5, true, {"/full/BB.png"}},
        {"another address's picture of the same code is a miss in memory", {}, {{"/full/Aa.png", 3}, {"/full/BB.png", 5}},
         "/full/BB.png", 5, true, {"/full/BB.png"}, std::nullopt, WebImage::DEFAULT_DISK_CACHE_LIMIT_BYTES,
         WebImage::DEFAULT_MAX_IMAGE_SIDE, {"/full/Aa.png"}},
        {"a picture wider than the side cap fails as undecodable", {}, {{"/wide.png", 2049}}, "/wide.png", 0, true, {},
         std::nullopt, WebImage::DEFAULT_DISK_CACHE_LIMIT_BYTES, WebImage::DEFAULT_MAX_IMAGE_SIDE, {}, {}, {},
         "decode failed"},
        {"a picture as wide as the side cap loads", {}, {{"/wide.png", 2048}}, "/wide.png", 2048, true, {"/wide.png"}},
        {"the side cap is a setting", {}, {{"/wide.png", 65}}, "/wide.png", 0, true, {}, std::nullopt,
         WebImage::DEFAULT_DISK_CACHE_LIMIT_BYTES, 64, {}, {}, {}, "decode failed"},
    };
    int caseNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh folder under a fresh address per case, so that no case sees another's files.
        const std::string prefix = "/case" + std::to_string(++caseNumber);
        fs::remove_all(Platform::App::CachePath());
        WebImage::ClearCache();
        // Limits and settings must be in place before the start-up check below, which applies them
        // to the files it finds.
        WebImage::SetDiskCacheLimit(c.diskLimit);
        WebImage::SetMaxImageSide(c.maxSide);
        FetchSettings(c.settingsTimeoutMs);
        // Set first, so that a picture served at the same path replaces it in the loop below;
        // where no picture is given, the 404 remains.
        s_live->Http().SetHandler("GET", prefix + c.request, [](const TestSupport::RecordedRequest&)
                                  { return TestReply::Text(404, "gone"); });
        for (const auto& [path, width] : c.server)
        {
            const std::string bytes = PngBytes(width, 2);
            s_live->Http().SetHandler("GET", prefix + path, [bytes](const TestSupport::RecordedRequest&)
                                      { return TestReply::Text(200, bytes, "image/png"); });
        }
        for (const Copy& copy : c.copies)
        {
            std::string bytes = PngBytes(copy.side, 2);
            bytes.resize(std::max(bytes.size(), copy.bytes), '\0'); // after its last chunk: ignored
            WriteCopy(Url(prefix + copy.path), bytes);
            if (!copy.withAddress)
            {
                fs::remove(WebImage::GetCacheAddressPath(WebImage::GetHashCodeInt64(Url(prefix + copy.path))));
            }
            // Comes last because writing the copy would date it now. Only the picture file is
            // aged, not the address file, so age must be judged by the picture.
            SetAge(FileOf(Url(prefix + copy.path)), copy.age);
        }
        for (const std::string& name : c.strayFiles)
        {
            WriteFile(Platform::App::CachePath() / name, "x");
        }
        // Keeps these pictures alive until the end of the case. Otherwise the memory entry of the
        // colliding code would be dead, and the miss in memory would prove nothing.
        std::vector<WebImage::ServerImage> held;
        for (const std::string& path : c.held)
        {
            Outcome outcome = Load(prefix + path);
            ASSERT_EQ(outcome.images.size(), 1u);
            held.push_back(outcome.images[0]);
        }

        // Runs after the copies and stray files are planted, as the check at start looks at what
        // is in the folder by then.
        Core::Bootstrap::InitWebImage(); // the start: wiring and disk check
        const size_t requestsBefore = RequestsTo(prefix + c.request);
        const Outcome outcome = Load(prefix + c.request);

        ASSERT_EQ(outcome.Calls(), 1u);
        if (c.answer > 0)
        {
            ASSERT_EQ(outcome.images.size(), 1u) << (outcome.errors.empty() ? "" : outcome.errors[0]);
            EXPECT_EQ(outcome.images[0].texture->Width(), c.answer);
        }
        else
        {
            ASSERT_EQ(outcome.errors.size(), 1u);
            EXPECT_NE(outcome.errors[0].find(c.error), std::string::npos) << outcome.errors[0];
        }
        // Taken as a difference from just after the start, which leaves out whatever was requested
        // before it.
        EXPECT_EQ(RequestsTo(prefix + c.request) - requestsBefore, c.fetched ? 1u : 0u);

        std::set<std::string> expected;
        for (const std::string& path : c.kept)
        {
            const uint64_t code = WebImage::GetHashCodeInt64(Url(prefix + path));
            expected.insert(WebImage::GetCacheFilePath(code).filename().string());
            expected.insert(WebImage::GetCacheAddressPath(code).filename().string());
            // Colliding addresses share both file names, so names alone cannot tell whose copy is
            // left; the digest inside can.
            EXPECT_EQ(ReadFile(WebImage::GetCacheAddressPath(code)),
                      Core::Utils::StringExtensions::CalculateSHA256Hash(Url(prefix + path)))
                << path << " is named beside its copy";
        }
        expected.insert(c.strayKept.begin(), c.strayKept.end());
        // The whole folder is compared, so a leftover partial file or a forgotten address file
        // fails the case just as a missing copy does.
        EXPECT_EQ(CacheFolder(), expected);
    }
}

} // namespace
