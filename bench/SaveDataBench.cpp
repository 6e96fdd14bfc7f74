// The save-data store's write path: Save with every bucket changed and with one, and a
// bucket's record packed and unpacked alone.
//
//   build/<dir>/bench/bench_SaveDataBench
//
// The preferences file lives in a temporary folder (TMPDIR); a save there is one SQLite
// transaction with a full sync, so the figures depend on that folder's disk.

#include "core/JSON.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Core::Utils;

namespace
{

constexpr int KEYS_PER_BUCKET = 50;

// The store as the running game builds it: 19 buckets.
class GameSaveStore : public SaveDataManager
{
public:
    static GameSaveStore* Instance() { return GetTypedInstance<GameSaveStore>(); }

protected:
    void CreateBuckets() override
    {
        AddBucket(std::make_shared<BucketCrossPromotion>(), false);
        AddBucket(std::make_shared<BucketAnalyticsUAEvents>(), false);
        AddBucket(std::make_shared<BucketClientAB>(), false);
        SaveDataManager::CreateBuckets();
        AddBucket(std::make_shared<BucketProgress>(), false);
        AddBucket(std::make_shared<BucketGameplay>(), false);
    }
};

// A bucket's worth of the kinds the game stores: ints, bools, longs as text, short strings.
void Fill(BucketBase& bucket, int seed)
{
    for (int i = 0; i < KEYS_PER_BUCKET; ++i)
    {
        std::string key = bucket.GetBucketKey() + "_key_" + std::to_string(i);
        switch (i % 4)
        {
        case 0:
            bucket.SetValue(key, seed * 1000 + i);
            break;
        case 1:
            bucket.SetValue(key, i % 2);
            break;
        case 2:
            bucket.SetValue(key, std::to_string(1700000000000LL + seed * 7919 + i));
            break;
        default:
            bucket.SetValue(key, "item_" + std::to_string(seed) + "_" + std::to_string(i));
            break;
        }
    }
}

// A temporary data folder with an open preferences store and a full store, for one benchmark.
class StoreSetup
{
public:
    StoreSetup()
    {
        Platform::Log::SetConsoleLevel(Platform::LogLevel::Warning);
        std::string pattern = (std::filesystem::temp_directory_path() / "zorblit-savebench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            throw std::runtime_error("cannot create a temporary folder");
        }
        m_folder = pattern;
        Platform::Engine::Get().Reset();
        Platform::Preferences::OpenShared(m_folder);
        m_store = GameSaveStore::Instance();
        int seed = 0;
        for (const auto& bucket : m_store->GetBuckets())
        {
            Fill(*bucket, ++seed);
        }
        m_store->Save();
    }

    ~StoreSetup()
    {
        Platform::Engine::Get().Reset();
        Platform::Preferences::CloseShared();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    GameSaveStore& Store() { return *m_store; }

private:
    std::filesystem::path m_folder;
    GameSaveStore* m_store = nullptr;
};

void BM_SaveEveryBucketChanged(benchmark::State& state)
{
    StoreSetup setup;
    const auto& buckets = setup.Store().GetBuckets();
    int counter = 0;
    for (auto _ : state)
    {
        ++counter;
        for (const auto& bucket : buckets)
        {
            bucket->SetValue(bucket->GetBucketKey() + "_key_0", counter);
        }
        setup.Store().Save();
    }
    state.counters["buckets"] = static_cast<double>(buckets.size());
}
BENCHMARK(BM_SaveEveryBucketChanged)->Unit(benchmark::kMillisecond);

void BM_SaveOneBucketChanged(benchmark::State& state)
{
    StoreSetup setup;
    int counter = 0;
    for (auto _ : state)
    {
        SaveDataManager::SetInt("HIGH_SCORE", ++counter);
        setup.Store().Save();
    }
}
BENCHMARK(BM_SaveOneBucketChanged)->Unit(benchmark::kMillisecond);

BucketProgress& FilledBucket()
{
    static BucketProgress bucket;
    static bool filled = false;
    if (!filled)
    {
        Fill(bucket, 1);
        filled = true;
    }
    return bucket;
}

// Table -> record text, as a write builds it (JSON, gzip, Base64, JSON).
void BM_BucketPack(benchmark::State& state)
{
    const JsonTable& table = FilledBucket().GetData();
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::optional<JsonTable> record = BucketBase::BuildCompressedData(table);
        std::optional<std::string> text = JSON::JsonEncode(JsonValue(std::move(*record)));
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BucketPack)->Unit(benchmark::kMicrosecond);

// Record text -> table, as a load reads it.
void BM_BucketUnpack(benchmark::State& state)
{
    std::optional<JsonTable> record = BucketBase::BuildCompressedData(FilledBucket().GetData());
    const std::string text = *JSON::JsonEncode(JsonValue(*record));
    for (auto _ : state)
    {
        std::optional<JsonTable> table = BucketBase::DecodeRecordText(text);
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_BucketUnpack)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
