// Parses and writes a cache-snapshot-like document of server objects with the program's JSON
// reader and writer, and with three other JSON libraries on the same text for comparison, at
// about 50 KB, 500 KB and 5 MB (the argument, in KB): the speed is meant to hold from the
// smallest to the largest.
//
//   bench_JsonBench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// Throughput (bytes_per_second) is over the document's text. Each writer writes the document
// its own reader built from that text. simdjson keeps its parser (and the document inside it)
// from one parse to the next, as it is meant to be used: it marks the near-limit, not a peer
// with the same kind of document. The ratios at the end compare CPU times of this run.

#include "RatioReporter.h"

#include "core/JSON.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <map>
#include <random>
#include <string>

namespace
{

// Times JSON parsing and writing over generated text and turns the timings into ratios between
// libraries. Text builds the snapshot for a size on first request and keeps it, so the benchmarks
// of one size share the same bytes. The parse functions build a document anew in each iteration;
// the write functions parse once before timing and then only serialise. Sizes registers each
// benchmark once per entry here, and main refers to those runs by name, such as
// "Parse_Zorblit/50". Removing 50 or 5000 from this list would leave the scaling ratios in main
// naming runs that do not exist.
constexpr int SIZES_KB[] = {50, 500, 5000};

std::string RandomWord(std::mt19937& random, size_t minLength, size_t maxLength)
{
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
    std::uniform_int_distribution<size_t> length(minLength, maxLength);
    // Both bounds are inclusive. LETTERS has 37 characters and a terminating NUL, so sizeof is 38
    // and the highest index drawn is 36, the '9'; the NUL is never picked.
    std::uniform_int_distribution<size_t> letter(0, sizeof(LETTERS) - 2);
    std::string word(length(random), 'a');
    for (char& c : word)
    {
        c = LETTERS[letter(random)];
    }
    return word;
}

// Builds one object from the generator's next draws. The draws happen in a fixed order, also
// inside the braced lists, which evaluate left to right, so adding or reordering a field changes
// the values that follow it and makes figures incomparable with earlier runs.
JsonValue ServerObject(std::mt19937& random, int index)
{
    static const char* TYPES[] = {"level", "level_chunk", "level_order", "palette", "quest", "bank", "inventory_item"};
    std::uniform_int_distribution<int> small(0, 100);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int64_t> time(1600000000000LL, 1700000000000LL);

    const int64_t created = time(random);
    JsonTable object;
    // The index keeps ids distinct whatever the random tail is: index 0 starts with "5f1000000",
    // index 1 with "5f1000001".
    object.Set("object_id", "5f" + std::to_string(1000000 + index) + RandomWord(random, 16, 16));
    object.Set("object_type", TYPES[index % 7]);
    object.Set("created_on", created);
    object.Set("updated_on", created + small(random) * 3600000LL);
    object.Set("name", RandomWord(random, 4, 24));
    // The quotes and the newline must be escaped in JSON, and the \xC3\xA9 pairs are two-byte
    // UTF-8 characters, so strings cannot be handled as plain ASCII runs alone.
    object.Set("description", RandomWord(random, 20, 80) + " \"quoted\" \xC3\xA9t\xC3\xA9\n");
    object.Set("active", small(random) % 2 == 0);
    object.Set("order", small(random));
    object.Set("weight", unit(random) * 10.0f);

    JsonList hoops;
    // Gives 3 to 8 hoops: a draw of 100 leaves 4 and makes 7, a draw of 5 makes 8.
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
    // At least 11,200,000,000,000, so this number needs more than 32 bits.
    data.Set("seed", static_cast<int64_t>(time(random)) * 7);
    data.Set("hoops", std::move(hoops));
    data.Set("colors", JsonList{RandomWord(random, 6, 6), RandomWord(random, 6, 6), RandomWord(random, 6, 6)});
    data.Set("extra", JsonValue());
    object.Set("data", std::move(data));
    object.Set("tags", JsonList{RandomWord(random, 3, 10), RandomWord(random, 3, 10)});
    return object;
}

// A snapshot payload of about `kilobytes` KB of text.
std::string MakeSnapshot(int kilobytes)
{
    const size_t target = static_cast<size_t>(kilobytes) * 1024;
    // The fixed seed restarts the same sequence on each call, so a smaller snapshot's objects are
    // the first objects of a larger one.
    std::mt19937 random(20240305);
    JsonList objects;
    JsonTable queue;
    size_t estimate = 0;
    int index = 0;
    while (estimate < target)
    {
        JsonValue object = ServerObject(random, index++);
        // The size is taken before the object is moved into the list. For 50 KB the loop stops
        // once the estimate reaches 51,200, so it overshoots by less than one object's share.
        estimate += JSON::JsonEncode(object)->size() + 2;
        objects.push_back(std::move(object));
    }
    // These 50 entries are added at each size and are not in the estimate, so they weigh
    // relatively more in the smallest document.
    for (int i = 0; i < 50; ++i)
    {
        queue.Set("q" + std::to_string(i), JsonTable{{"uri", "zorblit/levels"}, {"time", int64_t{1700000000000LL + i}}});
    }
    const JsonValue payload =
        JsonTable{{"cached_objects", std::move(objects)}, {"cached_queue", std::move(queue)}, {"cached_requests", JsonList{}}};
    return *JSON::JsonEncode(payload);
}

const std::string& Text(int kilobytes)
{
    // Inserting into a std::map leaves its elements in place, so references returned earlier stay
    // valid when another size is added.
    static std::map<int, std::string> texts;
    auto found = texts.find(kilobytes);
    if (found == texts.end())
    {
        found = texts.emplace(kilobytes, MakeSnapshot(kilobytes)).first;
    }
    return found->second;
}

void Parse_Zorblit(benchmark::State& state)
{
    // Fetched before the loop, so generating the snapshot is not timed.
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        bool success = false;
        JsonValue value = JSON::JsonDecode(text, success);
        if (!success)
        {
            state.SkipWithError("parse failed");
            // The loop has to be left after SkipWithError; the library does not end it by itself.
            break;
        }
        // Keeps the compiler from dropping the unused result. The value is destroyed at the end of
        // the iteration, so freeing the document is part of the measured time.
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Write_Zorblit(benchmark::State& state)
{
    const std::string& text = Text(static_cast<int>(state.range(0)));
    // Decoded once outside the timed loop, so only encoding is measured.
    const JsonValue value = JSON::JsonDecode(text);
    for (auto _ : state)
    {
        std::optional<std::string> written = JSON::JsonEncode(value);
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Parse_Nlohmann(benchmark::State& state)
{
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // No callback and no exceptions: malformed text comes back as a discarded value, which the
        // next check catches.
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
    const std::string& text = Text(static_cast<int>(state.range(0)));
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
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // Created inside the loop so that its allocator starts empty and its release is timed, as
        // with the other document types. Parse leaves the source text unmodified, so the same text
        // serves each iteration.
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
    const std::string& text = Text(static_cast<int>(state.range(0)));
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    for (auto _ : state)
    {
        // A new buffer each time includes the cost of growing the output, as the other writers pay
        // for a new string.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Parse_Simdjson(benchmark::State& state)
{
    const std::string& text = Text(static_cast<int>(state.range(0)));
    // simdjson may read a little past the end of its input, so the text is copied once, untimed,
    // into a buffer with spare bytes.
    const simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    for (auto _ : state)
    {
        // A view into the parser's own document, valid until the next parse, so there is no
        // separate tree to free in the iteration.
        simdjson::dom::element document;
        if (parser.parse(padded).get(document) != simdjson::SUCCESS)
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int kilobytes : SIZES_KB)
    {
        // The argument becomes part of the run's name, as in "Write_RapidJson/500", and reaches
        // the function as state.range(0).
        benchmark->Arg(kilobytes);
    }
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

// Registration happens before main runs, and the name is the function's identifier. Renaming a
// function means changing the strings given to AddRatio as well.
BENCHMARK(Parse_Zorblit)->Apply(Sizes);
BENCHMARK(Parse_RapidJson)->Apply(Sizes);
BENCHMARK(Parse_Nlohmann)->Apply(Sizes);
BENCHMARK(Parse_Simdjson)->Apply(Sizes);
BENCHMARK(Write_Zorblit)->Apply(Sizes);
BENCHMARK(Write_RapidJson)->Apply(Sizes);
BENCHMARK(Write_Nlohmann)->Apply(Sizes);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    for (int kilobytes : SIZES_KB)
    {
        const std::string size = "/" + std::to_string(kilobytes);
        // Speed is the inverse of time, so the peer's run comes first and ours second: 4 ms
        // against our 2 ms gives 2.0, twice as fast. Swapping the names would invert the meaning
        // of the target.
        reporter.AddRatio("parse " + size.substr(1) + " KB, our speed / RapidJSON's", "Parse_RapidJson" + size,
                          "Parse_Zorblit" + size, ">= 1.0");
    }
    for (int kilobytes : SIZES_KB)
    {
        const std::string size = "/" + std::to_string(kilobytes);
        reporter.AddRatio("parse " + size.substr(1) + " KB, our speed / nlohmann's", "Parse_Nlohmann" + size,
                          "Parse_Zorblit" + size);
        reporter.AddRatio("parse " + size.substr(1) + " KB, our speed / simdjson's", "Parse_Simdjson" + size,
                          "Parse_Zorblit" + size);
    }
    // A linear reader or writer takes 100 times as long for 100 times the text.
    reporter.AddRatio("parse 5000 KB / parse 50 KB, ours (100 = linear)", "Parse_Zorblit/5000", "Parse_Zorblit/50",
                      "<= 100");
    // Here the ratio is of times, larger size first, so lower is better, unlike the speed ratios.
    reporter.AddRatio("write 5000 KB / write 50 KB, ours (100 = linear)", "Write_Zorblit/5000", "Write_Zorblit/50",
                      "<= 100");
    // RapidJSON's own scaling is listed without a target, as a reference for how far the machine
    // itself bends the line at larger sizes.
    reporter.AddRatio("parse 5000 KB / parse 50 KB, RapidJSON's", "Parse_RapidJson/5000", "Parse_RapidJson/50");
    reporter.AddRatio("write 5000 KB / write 50 KB, RapidJSON's", "Write_RapidJson/5000", "Write_RapidJson/50");
    for (int kilobytes : SIZES_KB)
    {
        const std::string size = "/" + std::to_string(kilobytes);
        reporter.AddRatio("write " + size.substr(1) + " KB, our speed / RapidJSON's", "Write_RapidJson" + size,
                          "Write_Zorblit" + size, ">= 1.0");
        reporter.AddRatio("write " + size.substr(1) + " KB, our speed / nlohmann's", "Write_Nlohmann" + size,
                          "Write_Zorblit" + size);
    }
    // The ratios are added before this call because the reporter is handed the results during the
    // run.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
