// The object cache and its snapshot files at 1,000, 10,000 and 100,000 documents (the
// argument):
//
//   bench_CacheBench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// Insert: SetObject of every document into an empty cache. Search: a one-field search over
// them (a tenth match); per_document is its time
// over the documents searched (seconds, with SI prefixes: 40n is 40 ns).
// SnapshotWrite: capture on the calling thread, encode, compress and write with rotation.
// SnapshotLoad: LoadCache of that file into an empty cache (read, inflate, JSON parse, typed
// documents, both maps). SnapshotLoadFloor: the same file read, inflated with bare zlib and
// parsed by our JSON reader, nothing more: the floor the load is measured against. The caches
// and values made are freed after the timed part of each iteration in both; Teardown times
// freeing a loaded cache on its own. bytes_per_second is payload (inflated JSON) bytes. The
// ratios at the end compare CPU times of this run.

#include "RatioReporter.h"

#include "backend/CacheSnapshotFile.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectDocument.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/JSON.h"
#include "platform/App.h"
#include "platform/Assets.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr int COUNTS[] = {1000, 10000, 100000};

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

// The documents of one size, and a folder holding their snapshot.
struct Setup
{
    std::filesystem::path folder;
    std::vector<std::shared_ptr<Grovik::ServerObjectDocument>> documents;
    size_t payload = 0;

    explicit Setup(int count)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorblit-cache-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        std::filesystem::create_directories(folder / "assets");
        Use();
        for (int i = 0; i < count; ++i)
        {
            auto document = Grovik::ServerObjectFactory::CreateInstance("bench_doc");
            document->ParseResponse(DocumentTable(i), true);
            document->SetWriteToDisk(true);
            documents.push_back(document);
        }
        FullCache()->WriteOutSerializeCache(false);
        auto bytes = Grovik::CacheSnapshotFile::ReadFile(folder / Grovik::CacheSnapshotFile::NEWEST_FILE);
        payload = Grovik::CacheSnapshotFile::Unframe(*bytes)->size();
    }
    ~Setup()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    // Points the app's folders at this size's snapshot.
    void Use() const
    {
        Platform::App::SetDataPath(folder);
        Platform::Assets::SetRoot(folder / "assets");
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

Setup& Shared(int64_t count)
{
    static bool registered = false;
    if (!registered)
    {
        Grovik::ServerObjectFactory::RegisterType<BenchDocument>("bench_doc");
        registered = true;
    }
    static std::map<int64_t, std::unique_ptr<Setup>> setups;
    std::unique_ptr<Setup>& setup = setups[count];
    if (!setup)
    {
        setup = std::make_unique<Setup>(static_cast<int>(count));
    }
    setup->Use();
    return *setup;
}

void BM_CacheInsert(benchmark::State& state)
{
    const auto& documents = Shared(state.range(0)).documents;
    for (auto _ : state)
    {
        auto cache = std::make_shared<Grovik::ServerCache>(nullptr);
        for (const auto& document : documents)
        {
            cache->SetObject(*document->objectID, document);
        }
        benchmark::DoNotOptimize(cache->CachedObjects().Size());
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What any insert of the documents costs at least: each document's id read and a counted
// reference to it kept, in a list reserved up front. As in the insert, the list is freed with
// the timer paused: the insert frees its cache while paused, and a floor must time the same
// work minus the cache, not a free besides.
void BM_CacheInsertFloor(benchmark::State& state)
{
    const auto& documents = Shared(state.range(0)).documents;
    for (auto _ : state)
    {
        std::vector<std::pair<std::string, std::shared_ptr<Grovik::ServerObjectDocument>>> kept;
        kept.reserve(documents.size());
        for (const auto& document : documents)
        {
            kept.emplace_back(*document->objectID, document);
        }
        benchmark::DoNotOptimize(kept.data());
        state.PauseTiming();
        std::vector<std::pair<std::string, std::shared_ptr<Grovik::ServerObjectDocument>>>().swap(kept);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CacheSearch(benchmark::State& state)
{
    auto cache = Shared(state.range(0)).FullCache();
    auto criteria = Grovik::CacheSearchCriteria::Of<BenchDocument>();
    criteria.fieldData["category_id"] = "spiral";
    size_t found = 0;
    for (auto _ : state)
    {
        found = cache->SearchCache(criteria).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.counters["per_document"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SnapshotWrite(benchmark::State& state)
{
    const Setup& setup = Shared(state.range(0));
    auto cache = setup.FullCache();
    for (auto _ : state)
    {
        cache->WriteOutSerializeCache(false);
    }
    state.counters["payload_MB"] = static_cast<double>(setup.payload) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup.payload));
}

void BM_SnapshotLoad(benchmark::State& state)
{
    const Setup& setup = Shared(state.range(0));
    for (auto _ : state)
    {
        auto cache = std::make_shared<Grovik::ServerCache>(nullptr);
        cache->LoadCache();
        if (cache->CachedObjects().Size() != setup.documents.size())
        {
            state.SkipWithError("the snapshot did not load whole");
            break;
        }
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup.payload));
}

void BM_SnapshotLoadFloor(benchmark::State& state)
{
    const Setup& setup = Shared(state.range(0));
    const std::filesystem::path file = setup.folder / Grovik::CacheSnapshotFile::NEWEST_FILE;
    for (auto _ : state)
    {
        std::string bytes = *Grovik::CacheSnapshotFile::ReadFile(file);
        std::string out(setup.payload, '\0');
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
        state.PauseTiming();
        decoded = JsonValue();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup.payload));
}

void BM_Teardown(benchmark::State& state)
{
    const Setup& setup = Shared(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto cache = std::make_shared<Grovik::ServerCache>(nullptr);
        cache->LoadCache();
        state.ResumeTiming();
        cache.reset();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * setup.documents.size()));
}

void Counts(benchmark::internal::Benchmark* benchmark)
{
    for (int count : COUNTS)
    {
        benchmark->Arg(count);
    }
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_CacheInsert)->Apply(Counts);
BENCHMARK(BM_CacheInsertFloor)->Apply(Counts);
BENCHMARK(BM_CacheSearch)->Apply(Counts);
BENCHMARK(BM_SnapshotWrite)->Apply(Counts);
BENCHMARK(BM_SnapshotLoad)->Apply(Counts);
BENCHMARK(BM_SnapshotLoadFloor)->Apply(Counts);
BENCHMARK(BM_Teardown)->Apply(Counts);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    for (int count : COUNTS)
    {
        const std::string size = "/" + std::to_string(count);
        reporter.AddRatio("snapshot load / (bare inflate + our parse), " + size.substr(1) + " documents",
                          "BM_SnapshotLoad" + size, "BM_SnapshotLoadFloor" + size, "<= 1.3");
    }
    reporter.AddRatio("insert 100000 documents / insert 10000", "BM_CacheInsert/100000", "BM_CacheInsert/10000", "<= 11");
    reporter.AddRatio("insert floor 100000 documents / insert floor 10000", "BM_CacheInsertFloor/100000",
                      "BM_CacheInsertFloor/10000");
    reporter.AddRatio("load 100000 documents / load 10000", "BM_SnapshotLoad/100000", "BM_SnapshotLoad/10000");
    for (int count : COUNTS)
    {
        reporter.AddNanosecondsPer("search on one field, ns per document, " + std::to_string(count) + " documents",
                                   "BM_CacheSearch/" + std::to_string(count), count, "<= 50");
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The floor reads the same documents the insert reads; what the insert takes beyond it is
    // the cache's own work. At 100k documents the documents no longer fit the processor's
    // caches, so reading them grows faster than their number in both.
    auto beyondFloor = [&reporter](const std::string& count)
    {
        return reporter.CpuNanoseconds("BM_CacheInsert/" + count) - reporter.CpuNanoseconds("BM_CacheInsertFloor/" + count);
    };
    const double small = beyondFloor("10000");
    const double large = beyondFloor("100000");
    if (small > 0.0 && large > 0.0)
    {
        std::printf("  %-66s %7.2f   goal <= 11\n", "insert beyond its floor, 100000 documents / 10000", large / small);
    }
    benchmark::Shutdown();
    return 0;
}
