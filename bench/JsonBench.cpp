// Parses and writes a cache snapshot of about 5 MB of server objects with the program's JSON
// reader and writer, and with two other JSON libraries on the same text for comparison.
//
//   bench_JsonBench --benchmark_counters_tabular=true
//
// Throughput (bytes_per_second) is over the snapshot text.

#include "core/JSON.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>
#include <string>

namespace
{

constexpr size_t TARGET_BYTES = 5 * 1024 * 1024;

std::string RandomWord(std::mt19937& random, size_t minLength, size_t maxLength)
{
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
    std::uniform_int_distribution<size_t> length(minLength, maxLength);
    std::uniform_int_distribution<size_t> letter(0, sizeof(LETTERS) - 2);
    std::string word(length(random), 'a');
    for (char& c : word)
    {
        c = LETTERS[letter(random)];
    }
    return word;
}

JsonValue ServerObject(std::mt19937& random, int index)
{
    static const char* TYPES[] = {"level", "level_chunk", "level_order", "palette", "quest", "bank", "inventory_item"};
    std::uniform_int_distribution<int> small(0, 100);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int64_t> time(1600000000000LL, 1700000000000LL);

    const int64_t created = time(random);
    JsonTable object;
    object.Set("object_id", "5f" + std::to_string(1000000 + index) + RandomWord(random, 16, 16));
    object.Set("object_type", TYPES[index % 7]);
    object.Set("created_on", created);
    object.Set("updated_on", created + small(random) * 3600000LL);
    object.Set("name", RandomWord(random, 4, 24));
    object.Set("description", RandomWord(random, 20, 80) + " \"quoted\" \xC3\xA9t\xC3\xA9\n");
    object.Set("active", small(random) % 2 == 0);
    object.Set("order", small(random));
    object.Set("weight", unit(random) * 10.0f);

    JsonList hoops;
    const int hoopCount = 3 + small(random) % 6;
    for (int h = 0; h < hoopCount; ++h)
    {
        JsonList segments;
        for (int s = 0; s < 8; ++s)
        {
            segments.emplace_back(small(random) % 3);
        }
        hoops.emplace_back(JsonTable{{"rotation_interval", 1.5f + unit(random)},
                                     {"segments", std::move(segments)},
                                     {"solid_ratio", unit(random)},
                                     {"reverse", small(random) % 2 == 1}});
    }
    JsonTable data;
    data.Set("category_id", "spiral");
    data.Set("difficulty", small(random) % 6);
    data.Set("seed", static_cast<int64_t>(time(random)) * 7);
    data.Set("hoops", std::move(hoops));
    data.Set("colors", JsonList{RandomWord(random, 6, 6), RandomWord(random, 6, 6), RandomWord(random, 6, 6)});
    data.Set("extra", JsonValue());
    object.Set("data", std::move(data));
    object.Set("tags", JsonList{RandomWord(random, 3, 10), RandomWord(random, 3, 10)});
    return object;
}

struct Snapshot
{
    JsonValue value;
    std::string text;
};

const Snapshot& GetSnapshot()
{
    static const Snapshot snapshot = [] {
        std::mt19937 random(20240305);
        JsonList objects;
        JsonTable queue;
        size_t estimate = 0;
        int index = 0;
        while (estimate < TARGET_BYTES)
        {
            JsonValue object = ServerObject(random, index++);
            estimate += JSON::JsonEncode(object)->size() + 2;
            objects.push_back(std::move(object));
        }
        for (int i = 0; i < 50; ++i)
        {
            queue.Set("q" + std::to_string(i), JsonTable{{"uri", "zorblit/levels"}, {"time", int64_t{1700000000000LL + i}}});
        }
        Snapshot result;
        result.value = JsonTable{{"cached_objects", std::move(objects)}, {"cached_queue", std::move(queue)}, {"cached_requests", JsonList{}}};
        result.text = *JSON::JsonEncode(result.value);
        return result;
    }();
    return snapshot;
}

void Parse_Zorblit(benchmark::State& state)
{
    const std::string& text = GetSnapshot().text;
    for (auto _ : state)
    {
        bool success = false;
        JsonValue value = JSON::JsonDecode(text, success);
        if (!success)
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Write_Zorblit(benchmark::State& state)
{
    const Snapshot& snapshot = GetSnapshot();
    for (auto _ : state)
    {
        std::optional<std::string> text = JSON::JsonEncode(snapshot.value);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * snapshot.text.size()));
}

void Parse_Nlohmann(benchmark::State& state)
{
    const std::string& text = GetSnapshot().text;
    for (auto _ : state)
    {
        nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
        if (value.is_discarded())
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Write_Nlohmann(benchmark::State& state)
{
    const std::string& text = GetSnapshot().text;
    const nlohmann::json value = nlohmann::json::parse(text);
    for (auto _ : state)
    {
        std::string written = value.dump();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Parse_RapidJson(benchmark::State& state)
{
    const std::string& text = GetSnapshot().text;
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        if (document.HasParseError())
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Write_RapidJson(benchmark::State& state)
{
    const std::string& text = GetSnapshot().text;
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(Parse_Zorblit)->Unit(benchmark::kMillisecond);
BENCHMARK(Parse_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(Parse_RapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(Write_Zorblit)->Unit(benchmark::kMillisecond);
BENCHMARK(Write_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(Write_RapidJson)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
