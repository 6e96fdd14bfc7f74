// The object cache and its snapshot files at 10,000 documents:
//
//   bench_CacheBench --benchmark_counters_tabular=true
//
// Insert: SetObject of 10,000 documents into an empty cache. Search: one field search over the
// 10,000 (1,000 match). SnapshotWrite: capture on the calling thread, encode, compress and
// write with rotation. SnapshotLoad: LoadCache of that file into an empty cache (inflate, JSON
// parse, typed documents). SnapshotLoadFloor: the same file read, inflated with bare zlib and
// parsed by our JSON reader, nothing more: the floor the load is measured against.
// bytes_per_second is payload (inflated JSON) bytes; times are per iteration in ms.

#include "backend/CacheSnapshotFile.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectDocument.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/JSON.h"
#include "platform/App.h"
#include "platform/Assets.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr int DOCUMENT_COUNT = 10000;

class BenchDocument : public Grovik::ServerObjectDocument
{
public:
    Grovik::ServerString categoryId;
    Grovik::ServerString name;
    int32_t index = 0;
    float weight = 0.0f;
    std::optional<std::vector<int32_t>> chunks;

protected:
    void AddMappings() override
    {
        ServerObjectDocument::AddMappings();
        AddMapping("category_id", &BenchDocument::categoryId);
        AddMapping("name", &BenchDocument::name);
        AddMapping("index", &BenchDocument::index);
        AddMapping("weight", &BenchDocument::weight);
        AddMapping("chunks", &BenchDocument::chunks);
    }
};

JsonTable DocumentTable(int i)
{
    JsonList chunks;
    for (int c = 0; c < 8; ++c)
    {
        chunks.emplace_back((i * 31 + c * 7) % 48);
    }
    return JsonTable{{"object_type", JsonValue("bench_doc")},
                     {"object_id", JsonValue("doc-" + std::to_string(i))},
                     {"created_on", JsonValue(int64_t{1700000000000} + i)},
                     {"updated_on", JsonValue(int64_t{1700000500000} + i)},
                     {"deleted_on", JsonValue(int64_t{0})},
                     {"category_id", JsonValue(i % 10 == 0 ? "spiral" : "chunk")},
                     {"name", JsonValue("Level document number " + std::to_string(i))},
                     {"index", JsonValue(i)},
                     {"weight", JsonValue(0.25f * static_cast<float>(i % 17))},
                     {"chunks", JsonValue(std::move(chunks))}};
}

struct Setup
{
    std::filesystem::path folder;
    std::vector<std::shared_ptr<Grovik::ServerObjectDocument>> documents;

    Setup()
    {
        Grovik::ServerObjectFactory::RegisterType<BenchDocument>("bench_doc");
        std::string pattern = (std::filesystem::temp_directory_path() / "zorblit-cache-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        std::filesystem::create_directories(folder / "assets");
        Platform::App::SetDataPath(folder);
        Platform::Assets::SetRoot(folder / "assets");
        for (int i = 0; i < DOCUMENT_COUNT; ++i)
        {
            auto document = Grovik::ServerObjectFactory::CreateInstance("bench_doc");
            document->ParseResponse(DocumentTable(i), true);
            document->SetWriteToDisk(true);
            documents.push_back(document);
        }
    }
    ~Setup()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::shared_ptr<Grovik::ServerCache> FullCache() const
    {
        auto cache = std::make_shared<Grovik::ServerCache>(nullptr);
        for (const auto& document : documents)
        {
            cache->SetObject(*document->objectID, document);
        }
        return cache;
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

size_t WriteSnapshotOnce()
{
    auto cache = Shared().FullCache();
    cache->WriteOutSerializeCache(false);
    auto bytes = Grovik::CacheSnapshotFile::ReadFile(Shared().folder / Grovik::CacheSnapshotFile::NEWEST_FILE);
    return Grovik::CacheSnapshotFile::Unframe(*bytes)->size();
}

void BM_CacheInsert(benchmark::State& state)
{
    const auto& documents = Shared().documents;
    for (auto _ : state)
    {
        auto cache = std::make_shared<Grovik::ServerCache>(nullptr);
        for (const auto& document : documents)
        {
            cache->SetObject(*document->objectID, document);
        }
        benchmark::DoNotOptimize(cache->CachedObjects().Size());
    }
    state.SetItemsProcessed(state.iterations() * DOCUMENT_COUNT);
}
BENCHMARK(BM_CacheInsert)->Unit(benchmark::kMillisecond);

void BM_CacheSearch(benchmark::State& state)
{
    auto cache = Shared().FullCache();
    auto criteria = Grovik::CacheSearchCriteria::Of<BenchDocument>();
    criteria.fieldData["category_id"] = "spiral";
    size_t found = 0;
    for (auto _ : state)
    {
        found = cache->SearchCache(criteria).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * DOCUMENT_COUNT);
}
BENCHMARK(BM_CacheSearch)->Unit(benchmark::kMillisecond);

void BM_SnapshotWrite(benchmark::State& state)
{
    auto cache = Shared().FullCache();
    size_t payload = 0;
    for (auto _ : state)
    {
        cache->WriteOutSerializeCache(false);
    }
    payload = Grovik::CacheSnapshotFile::Unframe(
                  *Grovik::CacheSnapshotFile::ReadFile(Shared().folder / Grovik::CacheSnapshotFile::NEWEST_FILE))
                  ->size();
    state.counters["payload_MB"] = static_cast<double>(payload) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload));
}
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMillisecond);

void BM_SnapshotLoad(benchmark::State& state)
{
    const size_t payload = WriteSnapshotOnce();
    for (auto _ : state)
    {
        auto cache = std::make_shared<Grovik::ServerCache>(nullptr);
        cache->LoadCache();
        if (cache->CachedObjects().Size() != DOCUMENT_COUNT)
        {
            state.SkipWithError("the snapshot did not load whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload));
}
BENCHMARK(BM_SnapshotLoad)->Unit(benchmark::kMillisecond);

void BM_SnapshotLoadFloor(benchmark::State& state)
{
    const size_t payload = WriteSnapshotOnce();
    const std::filesystem::path file = Shared().folder / Grovik::CacheSnapshotFile::NEWEST_FILE;
    for (auto _ : state)
    {
        std::string bytes = *Grovik::CacheSnapshotFile::ReadFile(file);
        std::string out(payload, '\0');
        z_stream stream{};
        inflateInit2(&stream, 16 + MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(bytes.data() + 4);
        stream.avail_in = static_cast<uInt>(bytes.size() - 4);
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        JsonValue decoded = JSON::JsonDecode(out);
        benchmark::DoNotOptimize(decoded.IsTable());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload));
}
BENCHMARK(BM_SnapshotLoadFloor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
