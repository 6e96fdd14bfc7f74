/*
 * Checks that ServerCache snapshots survive writing, loading, damaged files and a killed writer.
 * The helpers build JSON payloads of small SnapDocument objects, and CacheSnapshotFile::Frame
 * turns a payload into a four-byte little-endian length followed by a gzip member. The fixture
 * points the data folder, preferences and assets root at fresh temporary folders; tests place
 * files there, call LoadCache and inspect the resulting map. Several tests follow one document
 * with the id "marker", whose source field tells which file was loaded. Written files are decoded
 * by DecodeIndependently instead of the loader, so a mistake shared by writer and reader would
 * still show.
 */
#include "BackendFixture.h"

#include "backend/CacheSnapshotBuilder.h"
#include "backend/CacheSnapshotFile.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/Application.h"
#include "core/JSON.h"
#include "core/utils/GZip.h"
#include "game/ZorblitServerObjects.h"
#include "meta/objects/EconomyServerObjects.h"
#include "platform/Assets.h"

#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using Grovik::CacheSnapshotFile;
using Grovik::ServerCache;

namespace
{

// Document type with two strings that may be unset and an integer that starts at 0, enough to tell
// after a load which data arrived and which kept its default.
class SnapDocument : public Grovik::ServerObjectDocument
{
public:
    Grovik::ServerString source;
    Grovik::ServerString categoryId;
    int32_t index = 0;

protected:
    void AddMappings() override
    {
        // The base mappings go in first, then the three fields of this class. The keys must match
        // the ones Document() writes, or the fields would keep their defaults after parsing and
        // the marker checks would fail.
        ServerObjectDocument::AddMappings();
        AddMapping("source", &SnapDocument::source);
        AddMapping("category_id", &SnapDocument::categoryId);
        AddMapping("index", &SnapDocument::index);
    }
};

// Kept across app updates outside frozen mode.
class SnapBank : public SnapDocument
{
};

// Builds the JSON form of one document. The defaults matter to callers: category_id is fixed to
// "spiral", created_on to 1 and deleted_on to 0, and a caller passes another type to get a
// document whose type has no registration.
JsonTable Document(const std::string& id, const std::string& source, int64_t updatedOn = 1000, int index = 0,
                   const std::string& type = "snap_doc")
{
    return JsonTable{{"object_type", JsonValue(type)},     {"object_id", JsonValue(id)},
                     {"created_on", JsonValue(int64_t{1})}, {"updated_on", JsonValue(updatedOn)},
                     {"deleted_on", JsonValue(int64_t{0})}, {"source", JsonValue(source)},
                     {"category_id", JsonValue("spiral")},  {"index", JsonValue(index)}};
}

// Wraps the objects in the three members a snapshot carries. Queue and views default to empty
// tables but are still written, because the loader refuses a payload that has cached_objects
// alone.
JsonTable Payload(const JsonTable& objects, const JsonTable& queue = {}, const JsonTable& views = {})
{
    return JsonTable{{"cached_objects", JsonValue(objects)},
                     {"cached_queue", JsonValue(queue)},
                     {"cached_requests", JsonValue(views)}};
}

std::string Encode(const JsonTable& table)
{
    return JSON::JsonEncode(JsonValue(table)).value();
}

// A framed snapshot whose only document "marker" names where it came from.
std::string MarkerSnapshot(const std::string& source)
{
    return CacheSnapshotFile::Frame(Encode(Payload(JsonTable{{"marker", JsonValue(Document("marker", source))}})));
}

// Makes the length field by hand, lowest byte first, so tests can state lengths that Frame would
// not produce. 300 gives 2c 01 00 00 and -5 gives fb ff ff ff.
std::string LittleEndian(int32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
    {
        // The shift works on the unsigned value, so a negative length yields its two's complement
        // bytes without shifting a signed number.
        bytes[i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
    }
    return bytes;
}

// Replaces the file's whole content and creates the folders above it. Binary mode keeps the bytes
// unchanged, and the stream closes on return, so the file can be read straight afterwards.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that gives no content comes back as an empty string, so a comparison with expected bytes
// fails instead of throwing. The result does not tell a missing file from an empty one.
std::string ReadBytes(const std::filesystem::path& file)
{
    return CacheSnapshotFile::ReadFile(file).value_or(std::string());
}

// Decodes a snapshot file by a path of its own: the length field by hand, the whole gzip
// member through zlib's stream interface, then the JSON reader.
JsonTable DecodeIndependently(const std::string& bytes)
{
    EXPECT_GE(bytes.size(), 4u);
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    // The top byte is widened to unsigned first, since shifting a promoted int by 24 could reach
    // the sign bit. Bytes 2c 01 00 00 give 44 + 256 = 300.
    const uint32_t length = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<uint32_t>(raw[3]) << 24);
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of the zlib
    // wrapper, so the member's checksum is verified too.
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    // The 16 spare bytes let a payload slightly longer than stated inflate to its end, so the
    // mismatch shows in total_out and not as a full buffer.
    std::string out(length + 16, '\0');
    stream.next_in = const_cast<Bytef*>(raw + 4);
    stream.avail_in = static_cast<uInt>(bytes.size() - 4);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH asks for the whole stream in one call; Z_STREAM_END is returned only once the
    // trailer has been read and matched.
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(stream.total_out, length) << "the length field states the payload size";
    EXPECT_EQ(stream.avail_in, 0u) << "one gzip member and nothing after it";
    out.resize(stream.total_out);
    inflateEnd(&stream);
    bool success = false;
    JsonValue decoded = JSON::JsonDecode(out, success);
    EXPECT_TRUE(success && decoded.IsTable());
    return decoded.IsTable() ? decoded.AsTable() : JsonTable();
}

// Yields null both when the id is not in the map and when the entry holds another type, so callers
// need a single check.
std::shared_ptr<SnapDocument> Marker(ServerCache& cache)
{
    const ServerCache::CacheItem* entry = cache.CachedObjects().Find("marker");
    return entry != nullptr ? std::dynamic_pointer_cast<SnapDocument>(entry->objectData) : nullptr;
}

// Folds a missing marker and an unset source into "(none)", which lets the table-driven test state
// "nothing was loaded" as an ordinary expected value.
std::string MarkerSource(ServerCache& cache)
{
    auto marker = Marker(cache);
    return marker && marker->source ? *marker->source : std::string("(none)");
}

// Data folder, preferences and a packaged assets folder per test; no client running.
class CacheFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The types must be registered before anything is loaded, because the loader skips
        // documents whose type it does not know.
        Grovik::ServerObjectFactory::RegisterType<SnapDocument>("snap_doc");
        Grovik::ServerObjectFactory::RegisterType<SnapBank>("snap_bank");
        m_folder = std::make_unique<TempDir>("zorblit-cache");
        m_assets = std::make_unique<TempDir>("zorblit-cache-assets");
        // The assets root is global state, so the old one is kept here and put back in TearDown.
        m_previousAssets = Platform::Assets::Root();
        Platform::Assets::SetRoot(m_assets->Path());
        // The data path and the preferences use the same folder, so a FILE_TO_LOAD value set by a
        // test lives beside the snapshot files it refers to.
        Platform::App::SetDataPath(m_folder->Path());
        Platform::Preferences::OpenShared(m_folder->Path());
        // The null argument stands for the absent client; these tests call the cache directly.
        m_cache = std::make_shared<ServerCache>(nullptr);
    }
    void TearDown() override
    {
        // The cache goes first and the two temporary folders last, so that neither the cache nor
        // the open preferences outlives the folder it works in.
        m_cache.reset();
        Platform::Preferences::CloseShared();
        Platform::Assets::SetRoot(m_previousAssets);
        Platform::App::ResetForTesting();
        m_assets.reset();
        m_folder.reset();
    }

    std::filesystem::path Data(const std::string& name) const { return m_folder->Path() / name; }
    std::filesystem::path Packaged(const std::string& name) const { return m_assets->Path() / name; }

    std::unique_ptr<TempDir> m_folder;
    std::unique_ptr<TempDir> m_assets;
    std::filesystem::path m_previousAssets;
    std::shared_ptr<ServerCache> m_cache;
};

} // namespace

// Pins the frame format from both sides: Frame and Unframe must agree with each other, and the
// parts must also match a hand-built length and the general gzip helper.
TEST_F(CacheFilesTest, FramingRoundTripsAndRejectsBadLengthsAndData)
{
    const std::string payload = Encode(Payload(JsonTable{{"a", JsonValue(Document("a", "x"))}}));
    const std::string framed = CacheSnapshotFile::Frame(payload);
    EXPECT_EQ(CacheSnapshotFile::Unframe(framed), payload);
    EXPECT_EQ(framed.substr(0, 4), LittleEndian(static_cast<int32_t>(payload.size())));
    // The bytes after the four-byte length have to be ordinary gzip data that can be opened
    // without any knowledge of the frame.
    EXPECT_EQ(Core::Utils::GZip::Decompress(std::string_view(framed).substr(4)), payload);

    const std::string member = framed.substr(4);
    // A stated length beyond the content is zero padding; a shorter one stops the inflation.
    std::string padded = Core::Utils::GZip::Compress(payload + std::string(10, '\0'));
    // The ten zeros are really in the compressed data here and the stated length covers them, yet
    // Unframe returns the payload without them.
    EXPECT_EQ(CacheSnapshotFile::Unframe(LittleEndian(static_cast<int32_t>(payload.size() + 10)) + padded), payload);
    // Here the member holds 500 bytes fewer than stated; the unfilled rest is dropped in the same
    // way.
    EXPECT_EQ(CacheSnapshotFile::Unframe(LittleEndian(static_cast<int32_t>(payload.size() + 500)) + member), payload);
    EXPECT_EQ(CacheSnapshotFile::Unframe(LittleEndian(5) + member), payload.substr(0, 5));

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Each entry must make Unframe return no value. The 64 MiB case fails on plausibility: deflate
    // shrinks data by at most about 1032 to 1, so that much output would need some 65 KB of input,
    // far more than this small member has. The truncated case keeps a correct length field and
    // loses half of the frame.
    const std::vector<Case> bad = {
        {"empty", ""},
        {"length only", LittleEndian(10)},
        {"zero length", LittleEndian(0) + member},
        {"negative length", LittleEndian(-5) + member},
        {"length beyond the cap", LittleEndian(0x7fffffff) + member},
        {"length beyond any deflate ratio", LittleEndian(64 * 1024 * 1024) + member},
        {"truncated member", framed.substr(0, framed.size() / 2)},
        {"not gzip", LittleEndian(10) + std::string("0123456789abcdef")},
    };
    for (const Case& c : bad)
    {
        EXPECT_FALSE(CacheSnapshotFile::Unframe(c.bytes)) << c.name;
    }
}

// Runs the loader over combinations of files and checks which one wins. The order of preference is
// gz1, gz2, the older bz and dat files, the packaged snapshot, then the plain-text cache.
TEST_F(CacheFilesTest, LoaderFallsBackThroughTheSources)
{
    const std::string good1 = MarkerSnapshot("gz1");
    const std::string good2 = MarkerSnapshot("gz2");
    // These frames are intact, so unframing succeeds and the failure comes later: in the JSON
    // reader, in the check for an object, or in the check for the required members.
    const std::string notJson = CacheSnapshotFile::Frame("this is no JSON");
    const std::string notObject = CacheSnapshotFile::Frame("[1, 2, 3]");
    const std::string noMembers = CacheSnapshotFile::Frame("{\"cached_objects\": {}}");
    const std::string badGzip = LittleEndian(50) + std::string(40, 'x');
    // Cutting 12 bytes removes the 8-byte gzip trailer and the last 4 bytes of compressed data.
    const std::string truncated = good1.substr(0, good1.size() - 12);
    // Only the length is wrong here; the gzip member behind it is the good one.
    const std::string badLength = LittleEndian(-1) + good1.substr(4);

    struct Case
    {
        const char* name;
        // No value means the file is not created, while an empty string creates a file of zero
        // bytes. The loader has to pass over both.
        std::optional<std::string> gz1, gz2, bz, dat, packaged, plainText;
        // -1 means the preference is left unset.
        int fileToLoadPreference;
        std::string expectedSource;
        // Value of m_fileToLoad after loading: 1 when gz1 was used, 2 when gz2 was, 3 when both
        // exist and neither decodes, and 1 again when neither exists. A preference of 7 ends at 9,
        // although gz1 is what gets loaded.
        int expectedFileToLoad;
        // False also where files were placed but none decoded: the loader then removes them and
        // goes on to the packaged snapshot.
        bool deviceFilesRemain;
    };
    // Unframed JSON, used both for the older dat file and for the text cache, which is why both of
    // these cases expect the source "txt".
    const std::string plain = Encode(Payload(JsonTable{{"marker", JsonValue(Document("marker", "txt"))}}));
    // Two rows are easy to misread. A packaged snapshot that exists but is broken ends the search,
    // so the text cache beside it is not used and the result is "(none)". The text cache is
    // reached only when there is no packaged file at all.
    const std::vector<Case> cases = {
        {"newest decodes", good1, good2, {}, {}, MarkerSnapshot("packaged"), {}, -1, "gz1", 1, true},
        {"newest empty", std::string(), good2, {}, {}, {}, {}, -1, "gz2", 2, true},
        {"newest truncated", truncated, good2, {}, {}, {}, {}, -1, "gz2", 2, true},
        {"newest has a bad length", badLength, good2, {}, {}, {}, {}, -1, "gz2", 2, true},
        {"newest has bad gzip", badGzip, good2, {}, {}, {}, {}, -1, "gz2", 2, true},
        {"newest is not JSON", notJson, good2, {}, {}, MarkerSnapshot("packaged"), {}, -1, "gz2", 2, true},
        {"newest is no object", notObject, good2, {}, {}, {}, {}, -1, "gz2", 2, true},
        {"newest lacks members", noMembers, good2, {}, {}, {}, {}, -1, "gz2", 2, true},
        {"only the previous", {}, good2, {}, {}, {}, {}, -1, "gz2", 2, true},
        {"FILE_TO_LOAD picks the previous", good1, good2, {}, {}, {}, {}, 2, "gz2", 2, true},
        {"FILE_TO_LOAD names missing files", good1, good2, {}, {}, MarkerSnapshot("packaged"), {}, 7, "gz1", 9, true},
        {"both bad, older gzip file", notJson, badGzip, MarkerSnapshot("bz"), {}, {}, {}, -1, "bz", 3, true},
        {"older plain file", {}, {}, {}, plain, {}, {}, -1, "txt", 1, true},
        {"no device file decodes", notJson, truncated, {}, {}, MarkerSnapshot("packaged"), {}, -1, "packaged", 3, false},
        {"no device files", {}, {}, {}, {}, MarkerSnapshot("packaged"), plain, -1, "packaged", 1, false},
        {"packaged only, broken", {}, {}, {}, {}, notJson, plain, -1, "(none)", 1, false},
        {"nothing but the plain-text cache", {}, {}, {}, {}, {}, plain, -1, "txt", 1, false},
        {"nothing at all", {}, {}, {}, {}, {}, {}, -1, "(none)", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's folders, so whatever the previous case left must go first.
        // Removing a file that is not there is no error.
        for (const char* name : {"grovik_cache.dat.gz1", "grovik_cache.dat.gz2", "grovik_cache.dat.bz", "grovik_cache.dat",
                                 "grovik_cache.txt"})
        {
            std::filesystem::remove(Data(name));
        }
        std::filesystem::remove(Packaged("Configs/grovik_cache_serialized"));
        auto place = [](const std::optional<std::string>& bytes, const std::filesystem::path& file)
        {
            if (bytes)
            {
                WriteBytes(file, *bytes);
            }
        };
        place(c.gz1, Data("grovik_cache.dat.gz1"));
        place(c.gz2, Data("grovik_cache.dat.gz2"));
        place(c.bz, Data("grovik_cache.dat.bz"));
        place(c.dat, Data("grovik_cache.dat"));
        place(c.packaged, Packaged("Configs/grovik_cache_serialized"));
        place(c.plainText, Data("grovik_cache.txt"));
        if (c.fileToLoadPreference != -1)
        {
            Platform::Preferences::Shared().SetInt("FILE_TO_LOAD", c.fileToLoadPreference);
        }

        // A new cache for each case, so neither m_fileToLoad nor loaded documents carry over from
        // the one before.
        auto cache = std::make_shared<ServerCache>(nullptr);
        cache->LoadCache();
        EXPECT_EQ(MarkerSource(*cache), c.expectedSource);
        EXPECT_EQ(cache->m_fileToLoad, c.expectedFileToLoad);
        // The preference counts for one load only. It has to be gone afterwards, which also keeps
        // it from steering the next case.
        EXPECT_EQ(Platform::Preferences::Shared().GetInt("FILE_TO_LOAD", -1), -1);
        // The text cache is not counted: cases that load it, or merely have it present, still
        // expect false.
        const bool remain = std::filesystem::exists(Data("grovik_cache.dat.gz1")) ||
                            std::filesystem::exists(Data("grovik_cache.dat.gz2")) ||
                            std::filesystem::exists(Data("grovik_cache.dat.bz")) ||
                            std::filesystem::exists(Data("grovik_cache.dat"));
        EXPECT_EQ(remain, c.deviceFilesRemain);
        if (auto marker = Marker(*cache))
        {
            EXPECT_TRUE(marker->ShouldWriteToDisk()) << "loaded documents go into the next snapshot";
        }
    }
}

// Guards the one good copy. Ordinary rotation moves gz1 over gz2, which after a fallback would
// replace the readable snapshot with the damaged one.
TEST_F(CacheFilesTest, AnUnreadableNewestSnapshotIsReplacedNeverRotatedOverTheGoodOne)
{
    const std::string good1 = MarkerSnapshot("gz1");
    const std::string good2 = MarkerSnapshot("gz2");
    const std::pair<const char*, std::string> damages[] = {
        {"empty", std::string()},
        {"truncated", good1.substr(0, good1.size() - 12)},
        {"garbled gzip", LittleEndian(50) + std::string(40, 'x')},
        {"not JSON", CacheSnapshotFile::Frame("this is no JSON")},
    };
    for (const auto& [name, damaged] : damages)
    {
        SCOPED_TRACE(name);
        // Both files are rewritten in each round, because the writes at the end of the previous
        // round changed them.
        WriteBytes(Data("grovik_cache.dat.gz1"), damaged);
        WriteBytes(Data("grovik_cache.dat.gz2"), good2);
        auto cache = std::make_shared<ServerCache>(nullptr);
        cache->LoadCache();
        // If the fallback had not happened, the checks on the following writes would mean nothing,
        // so the test stops here.
        ASSERT_EQ(MarkerSource(*cache), "gz2");

        // The next write replaces the damaged file; the good one stays as it was.
        cache->WriteOutSerializeCache(false);
        EXPECT_EQ(ReadBytes(Data("grovik_cache.dat.gz2")), good2);
        const std::string firstWrite = ReadBytes(Data("grovik_cache.dat.gz1"));
        // The count is 1 because the marker loaded from gz2 is itself marked for the disk and goes
        // into the new snapshot.
        EXPECT_EQ(DecodeIndependently(firstWrite).Get("cached_objects").AsTable().Size(), 1u);
        // From then on the files rotate as usual.
        cache->WriteOutSerializeCache(false);
        EXPECT_EQ(ReadBytes(Data("grovik_cache.dat.gz2")), firstWrite);
    }
}

// Documents reach the snapshot through a view marked for the disk: none of the three documents
// here is marked by the test itself. The file is checked first, then a second cache loads it.
TEST_F(CacheFilesTest, WrittenSnapshotHoldsTheCacheAndReadsBack)
{
    auto kept = Grovik::MakeServerObject<SnapDocument>();
    kept->ParseResponse(Document("kept", "reply", 5000, 3), true);
    m_cache->SetObject("kept", kept);
    auto helper = Grovik::MakeServerObject<SnapDocument>();
    helper->ParseResponse(Document("helper", "reply", 5000, 4), true);
    m_cache->SetObject("helper", helper);
    auto dropped = Grovik::MakeServerObject<SnapDocument>();
    dropped->ParseResponse(Document("dropped", "reply"), true);
    m_cache->SetObject("dropped", dropped);

    // One hit, one helper and the creation time 4242, which must come back as creation_time in the
    // file and from GetCreationTime after loading.
    auto view = std::make_shared<Grovik::ResponseObjectHandler>(
        std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{kept},
        std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{helper}, m_cache, 4242);
    view->SetWriteToDisk(true);
    m_cache->AddRequest("queue-key-1", view);
    // A view not marked for the disk stays out, and so does its document.
    m_cache->AddRequest("queue-key-2", std::make_shared<Grovik::ResponseObjectHandler>(
                                           std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{dropped},
                                           std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{}, m_cache, 1));
    // A document that left the map comes back through the view's own copy.
    m_cache->RemoveObject("helper");

    // The file is read right after the call, so with false the write has to be complete on return.
    m_cache->WriteOutSerializeCache(false);
    const JsonTable written = DecodeIndependently(ReadBytes(Data("grovik_cache.dat.gz1")));
    const JsonTable& objects = written.Get("cached_objects").AsTable();
    EXPECT_EQ(objects.Size(), 2u);
    // Comparing the encoded text covers every member of the document at once, not just the few
    // that are named below.
    EXPECT_EQ(Encode(objects.Get("kept").AsTable()), Encode(kept->GenerateHashTable(false)));
    EXPECT_EQ(objects.Get("helper").AsTable().Get("index").AsInt(), 4);
    EXPECT_FALSE(objects.Contains("dropped"));
    EXPECT_TRUE(written.Get("cached_queue").AsTable().Empty());
    const JsonTable& views = written.Get("cached_requests").AsTable();
    ASSERT_EQ(views.Size(), 1u);
    const JsonTable& record = views.Get("queue-key-1").AsTable();
    EXPECT_EQ(record.Get("creation_time").AsLong(), 4242);
    // The view was built without a creation key, and the record states this as an explicit null;
    // the member is not left out.
    EXPECT_TRUE(record.Contains("creation_key") && record.Get("creation_key").IsNull());
    // The helper appears in neither order nor hit_ids; it has its own list, so a restored view can
    // tell hits from helpers.
    EXPECT_EQ(record.Get("order"), JsonValue(JsonList{JsonValue("kept")}));
    EXPECT_EQ(record.Get("hit_ids"), JsonValue(JsonList{JsonValue("kept")}));
    EXPECT_EQ(record.Get("helper_object_ids"), JsonValue(JsonList{JsonValue("helper")}));

    // A second write rotates the first into the previous file.
    m_cache->WriteOutSerializeCache(false);
    EXPECT_TRUE(std::filesystem::exists(Data("grovik_cache.dat.gz2")));
    EXPECT_FALSE(std::filesystem::exists(Data("grovik_cache.dat.tmp")));

    // Nothing changed between the two writes, so the new cache should find the same content that
    // was checked above.
    auto restored = std::make_shared<ServerCache>(nullptr);
    restored->LoadCache();
    auto view2 = restored->GetRequest("queue-key-1");
    ASSERT_TRUE(view2);
    EXPECT_EQ(view2->GetCreationTime(), 4242);
    EXPECT_TRUE(view2->ShouldWriteToDisk());
    EXPECT_EQ(view2->GetOrder(), std::vector<std::string>{"kept"});
    auto hit = view2->GetHit<SnapDocument>("kept");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->index, 3);
    EXPECT_EQ(hit->updatedOn, 5000);
    EXPECT_EQ(view2->GetHelperObject<SnapDocument>("helper")->index, 4);
    // The flag is expected on the restored entry although this test did not set it before writing.
    EXPECT_TRUE(restored->CachedObjects().Find("kept")->isImportant);
    EXPECT_EQ(restored->GetRequest("queue-key-2"), nullptr);
}

// Captures and file writes are separate steps, so two captures can arrive in the wrong order. The
// later one has to win, and a late older one must touch no file.
TEST_F(CacheFilesTest, OlderCaptureIsSkippedAndThreadedWriteEndsOnDisk)
{
    auto document = Grovik::MakeServerObject<SnapDocument>();
    document->ParseResponse(Document("first", "one"), true);
    document->SetWriteToDisk(true);
    m_cache->SetObject("first", document);
    // Holds one document; the capture taken after the second SetObject holds two, so the count in
    // the file tells which was written.
    const ServerCache::SnapshotCapture older = m_cache->CaptureSnapshot();
    auto second = Grovik::MakeServerObject<SnapDocument>();
    second->ParseResponse(Document("second", "two"), true);
    second->SetWriteToDisk(true);
    m_cache->SetObject("second", second);
    const ServerCache::SnapshotCapture newer = m_cache->CaptureSnapshot();

    EXPECT_TRUE(m_cache->ProcessFileCacheWrite(m_folder->Path(), newer));
    // False reports that the capture was skipped. Had it been written, gz2 would exist and gz1
    // would hold one document instead of two.
    EXPECT_FALSE(m_cache->ProcessFileCacheWrite(m_folder->Path(), older));
    EXPECT_FALSE(std::filesystem::exists(Data("grovik_cache.dat.gz2"))) << "the skipped write rotated nothing";
    EXPECT_EQ(DecodeIndependently(ReadBytes(Data("grovik_cache.dat.gz1"))).Get("cached_objects").AsTable().Size(), 2u);

    // A write into a folder that does not exist fails with the log line and changes nothing.
    std::vector<std::string> lines;
    // The listener holds a reference to the local vector, so it is removed again before the vector
    // goes out of scope.
    const uint64_t listener =
        Platform::Log::AddListener([&](Platform::LogLevel, const std::string& line) { lines.push_back(line); });
    // A fresh capture is used, so the failure comes from the missing folder and not from the check
    // for older captures.
    EXPECT_FALSE(m_cache->ProcessFileCacheWrite(m_folder->Path() / "missing", m_cache->CaptureSnapshot()));
    Platform::Log::RemoveListener(listener);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Failed to serialize. Reason: "), std::string::npos);
}

// Kills a process in the middle of writing and then loads what it left behind. Whatever the
// moment, gz1 or gz2 must still give the complete cache.
TEST_F(CacheFilesTest, KilledWriterLeavesAReadableSnapshot)
{
    // A big enough cache that a write takes a while.
    for (int i = 0; i < 3000; ++i)
    {
        auto document = Grovik::MakeServerObject<SnapDocument>();
        document->ParseResponse(Document("doc-" + std::to_string(i), "writer-" + std::to_string(i * 7919), 1000, i), true);
        document->SetWriteToDisk(true);
        m_cache->SetObject("doc-" + std::to_string(i), document);
    }
    // This first write guarantees a complete snapshot on disk even if the first child is killed
    // before it finishes one.
    m_cache->WriteOutSerializeCache(false);
    for (int round = 0; round < 6; ++round)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child loops until it is killed and so never returns into the test framework,
            // where it would run the remaining tests a second time.
            for (;;)
            {
                m_cache->WriteOutSerializeCache(false);
            }
        }
        // The delay grows from 3 ms in round 0 to 38 ms in round 5, so the kill lands at different
        // points of the write and rotation.
        usleep(static_cast<useconds_t>(3000 + round * 7000));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure the child is gone before its files are read, and leaves no zombie
        // process.
        waitpid(child, &status, 0);

        auto restored = std::make_shared<ServerCache>(nullptr);
        restored->LoadCache();
        EXPECT_EQ(restored->CachedObjects().Size(), 3000u) << "round " << round;
        // The newest file is whole whenever it exists.
        if (std::filesystem::exists(Data("grovik_cache.dat.gz1")))
        {
            EXPECT_TRUE(ServerCache::DecodeSnapshot(ReadBytes(Data("grovik_cache.dat.gz1")))) << "round " << round;
        }
    }
}

// A change file lists only the members that differ. Applying it has to leave the other members of
// an existing document alone and may create documents that are new.
TEST_F(CacheFilesTest, ChangeFilesOverwriteOnlyTheirMembers)
{
    auto document = Grovik::MakeServerObject<SnapDocument>();
    document->ParseResponse(Document("doc", "old", 1000, 1), true);
    m_cache->SetObject("doc", document);
    // The entry "new" is complete, so it can become a document. The entry "bad" names a type
    // without registration and must be passed over without stopping the others.
    WriteBytes(Packaged("Configs/Diffs/1.1.0"),
               Encode(JsonTable{{"cached_objects", JsonValue(JsonTable{{"doc", JsonValue(JsonTable{{"index", JsonValue(5)}, {"source", JsonValue("first")}})},
                                                                        {"new", JsonValue(Document("new", "diff"))},
                                                                        {"bad", JsonValue(JsonTable{{"object_type", JsonValue("unknown_type")}})},
                                                                        {"", JsonValue(Document("", "x"))}})}}));
    WriteBytes(Packaged("Configs/Diffs/1.2.0"),
               Encode(JsonTable{{"cached_objects", JsonValue(JsonTable{{"doc", JsonValue(JsonTable{{"source", JsonValue("second")}})}})}}));
    m_cache->LoadAndApplyDiff("1.1.0");
    m_cache->LoadAndApplyDiff("1.2.0");
    // There is no file for this version, and the call must simply change nothing.
    m_cache->LoadAndApplyDiff("9.9.9");
    // Read through the pointer from the start of the test, so the document was updated in place.
    // Source was changed twice, index 5 comes from the first file only, and the category was in
    // neither.
    EXPECT_EQ(*document->source, "second");
    EXPECT_EQ(document->index, 5);
    EXPECT_EQ(*document->categoryId, "spiral");
    ASSERT_TRUE(m_cache->CachedObjects().Find("new"));
    EXPECT_TRUE(m_cache->CachedObjects().Find("new")->objectData->ShouldWriteToDisk());
    EXPECT_FALSE(m_cache->CachedObjects().Find("bad"));
    // Only "doc" and "new" are in the map; the other two entries of the first file added nothing.
    EXPECT_EQ(m_cache->CachedObjects().Size(), 2u);
}

// Runs the real command-line tool on two source files, then lets the loader read the result as a
// packaged snapshot.
TEST_F(CacheFilesTest, BuilderAndToolMakeTheSnapshotTheLoaderReads)
{
    const std::filesystem::path first = m_folder->Path() / "first.json";
    const std::filesystem::path second = m_folder->Path() / "second.json";
    WriteBytes(first, "[" + Encode(Document("a", "tool", 7, 1)) + ", " + Encode(Document("b", "tool", 8, 2)) + "]");
    WriteBytes(second, "[" + Encode(Document("marker", "packaged")) + "]");

    const std::filesystem::path tool = std::filesystem::path(ZORBLIT_BINARY_DIR) / "cache_snapshot_tool";
    if (!std::filesystem::exists(tool))
    {
        GTEST_SKIP() << "build the cache_snapshot_tool target first";
    }
    // This is the path the loader falls back to. The data folder holds none of the device cache
    // files, so LoadCache gets as far as this one.
    const std::filesystem::path output = m_assets->Path() / "Configs" / "grovik_cache_serialized";
    const std::string command = tool.string() + " " + output.string() + " " + first.string() + " " + second.string() +
                                " > /dev/null";
    // The tool takes the output path first and then one or more source files, each a JSON array of
    // documents.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const JsonTable payload = DecodeIndependently(ReadBytes(output));
    EXPECT_EQ(payload.Get("cached_objects").AsTable().Size(), 3u);
    // The tool has to pass documents through unchanged, members and values alike.
    EXPECT_EQ(Encode(payload.Get("cached_objects").AsTable().Get("a").AsTable()), Encode(Document("a", "tool", 7, 1)));
    EXPECT_TRUE(payload.Get("cached_queue").AsTable().Empty());
    EXPECT_TRUE(payload.Get("cached_requests").AsTable().Empty());

    m_cache->LoadCache();
    EXPECT_EQ(MarkerSource(*m_cache), "packaged");
    EXPECT_EQ(m_cache->CachedObjects().Size(), 3u);

    // Bad sources fail with a message and leave the output as it was.
    const std::string before = ReadBytes(output);
    struct Case
    {
        const char* name;
        std::string source;
    };
    // Each source is given after the valid first.json, which already defines "a"; that is what
    // makes the last entry a duplicate.
    const std::vector<Case> bad = {
        {"not JSON", "[{"},
        {"not an array", Encode(Document("a", "x"))},
        {"element not an object", "[1]"},
        {"no id", "[{\"object_type\": \"snap_doc\"}]"},
        {"no type", "[{\"object_id\": \"z\"}]"},
        {"duplicate id", "[" + Encode(Document("a", "x")) + "]"},
    };
    for (const Case& c : bad)
    {
        const std::filesystem::path source = m_folder->Path() / "bad.json";
        WriteBytes(source, c.source);
        const std::string badCommand =
            tool.string() + " " + output.string() + " " + first.string() + " " + source.string() + " 2> /dev/null";
        const int status = std::system(badCommand.c_str());
        // The result of system is a wait status, so the exit code has to be unpacked. Asking for
        // exactly 1 tells a reported error from a crash.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name;
        EXPECT_EQ(ReadBytes(output), before) << c.name;
    }
}

// The key stays available through GetCreationKey, but the text form, which may end up in logs,
// must not contain it. The hit count shows that the text still describes the view.
TEST_F(CacheFilesTest, ToStringMasksTheCreationKey)
{
    JsonTable resources{{"hits", JsonValue(JsonTable{{"a", JsonValue(Document("a", "x"))}})},
                        {"creation_key", JsonValue("very-secret-key")}};
    Grovik::ResponseObjectHandler view(resources, m_cache);
    ASSERT_EQ(view.GetCreationKey(), Grovik::ServerString("very-secret-key"));
    EXPECT_EQ(view.ToString().find("very-secret-key"), std::string::npos);
    EXPECT_NE(view.ToString().find("m_hitObjectIDs 1"), std::string::npos);
}

// Builds a snapshot from the game's own content and loads it with the real type registrations,
// which catches content that uses a type nobody registered.
TEST_F(CacheFilesTest, PackagedContentLoadsAsTypedDocuments)
{
    // The running client's registry: the framework's economy types and the game's.
    EconomyServerObjects::RegisterTypes();
    ZorblitServerObjects::RegisterFrameworkContentTypes();
    ZorblitServerObjects::RegisterGameTypes();
    Grovik::CacheSnapshotBuilder builder;
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ZORBLIT_SOURCE_DIR) / "content" / "documents"))
    {
        if (entry.path().extension() == ".json")
        {
            sources.push_back(entry.path());
        }
    }
    ASSERT_FALSE(sources.empty());
    // Directory iteration has no defined order; sorting makes the order of the documents the same
    // on every machine.
    std::sort(sources.begin(), sources.end());
    for (const auto& source : sources)
    {
        builder.AddDocuments(ReadBytes(source), source.filename().string());
    }
    const std::string framed = builder.Build();
    WriteBytes(Packaged("Configs/grovik_cache_serialized"), framed);

    m_cache->LoadCache();
    // The loader skips unknown types silently, so a smaller count here is the sign of a missing
    // registration.
    EXPECT_EQ(m_cache->CachedObjects().Size(), builder.Count()) << "every packaged document has a registered type";
    for (const auto& [id, entry] : m_cache->CachedObjects())
    {
        ASSERT_TRUE(entry.objectData) << id;
        // Goes from the object's class back to its registered type name, which proves that the
        // document became the class its type stands for and not some other.
        EXPECT_EQ(Grovik::ServerObjectFactory::GetObjectType(entry.objectData->ClassKey()), entry.objectData->objectType)
            << id;
        EXPECT_EQ(entry.objectData->objectID, Grovik::ServerString(id));
    }
    EXPECT_TRUE(m_cache->CachedObjects().Find("settings"));

    // The build's own packaged snapshot holds the same documents.
    const std::filesystem::path built = std::filesystem::path(ZORBLIT_BINARY_DIR) / "assets" / "Configs" / "grovik_cache_serialized";
    // The packaged asset exists only after the asset build has run, so this part is left out when
    // it is not there.
    if (std::filesystem::exists(built))
    {
        auto payload = ServerCache::DecodeSnapshot(ReadBytes(built));
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->Get("cached_objects").AsTable().Size(), builder.Count());
    }
}

// Loading adds the snapshot's documents in its order, after the entries the map holds already,
// which keep theirs; documents of unknown types are skipped, and every id is found afterwards.
TEST_F(CacheFilesTest, LoadingKeepsEntriesAlreadyThereAndTheSnapshotsOrder)
{
    // This entry is in the map before the load, and the snapshot below contains another document
    // with the same id.
    auto live = Grovik::MakeServerObject<SnapDocument>();
    live->ParseResponse(Document("b", "live"), true);
    m_cache->SetObject("b", live);

    JsonTable objects;
    std::vector<std::string> expectedOrder = {"b"};
    for (int i = 0; i < 300; ++i)
    {
        // 7919 shares no factor with 1000, so the 300 ids are distinct, and they come in scattered
        // order: doc-0, doc-919, doc-838, doc-757. A map that sorted its ids would fail the order
        // check.
        const std::string id = "doc-" + std::to_string((i * 7919) % 1000);
        objects.Set(id, JsonValue(Document(id, "disk", 1000, i)));
        expectedOrder.push_back(id);
        // Both go into the middle of the snapshot, so skipping them must not disturb the documents
        // that follow.
        if (i == 100)
        {
            objects.Set("b", JsonValue(Document("b", "disk")));
            objects.Set("unknown", JsonValue(Document("unknown", "disk", 1000, 0, "no_such_type")));
        }
    }
    WriteBytes(Data("grovik_cache.dat.gz1"), CacheSnapshotFile::Frame(Encode(Payload(objects))));

    m_cache->LoadCache();
    std::vector<std::string> order;
    for (const auto& [id, entry] : m_cache->CachedObjects())
    {
        order.push_back(id);
    }
    EXPECT_EQ(order, expectedOrder);
    auto kept = std::dynamic_pointer_cast<SnapDocument>(m_cache->CachedObjects().Find("b")->objectData);
    // Compares pointers, so the entry must be the very same object, not an equal copy.
    EXPECT_EQ(kept, live);
    // Starts at 1 because position 0 is the live "b". The document at position i was made with
    // index i - 1, so doc-0 at position 1 has index 0.
    for (size_t i = 1; i < expectedOrder.size(); ++i)
    {
        const ServerCache::CacheItem* entry = m_cache->CachedObjects().Find(expectedOrder[i]);
        ASSERT_NE(entry, nullptr) << expectedOrder[i];
        auto document = std::dynamic_pointer_cast<SnapDocument>(entry->objectData);
        ASSERT_TRUE(document) << expectedOrder[i];
        EXPECT_EQ(document->objectID, expectedOrder[i]);
        EXPECT_EQ(document->index, static_cast<int>(i - 1));
        EXPECT_TRUE(document->ShouldWriteToDisk());
    }
    EXPECT_EQ(m_cache->CachedObjects().Find("unknown"), nullptr);
}
