// The backend client's road for one request: queue, sign, send over TLS, decode the reply off
// the main thread, build the typed objects and run the callbacks, against the loopback backend
// (which verifies every signature); and the cost of building and signing one request alone.
//
//   bench_BackendBench --benchmark_counters_tabular=true
//
// RoundTrip/N keeps N distinct requests in flight at once; road_requests_per_s is requests per
// second through the whole road, road_over_goal its ratio to 1000 a second, and
// road_over_bare_http its time against bare GETs over the same client in the same run;
// failures counts requests that got no answer, resent those the HTTP client sent again on a new
// connection because their kept-alive connection broke before the reply. (More
// than 8 in flight measures the loopback server's thread pool, which keeps one thread per
// kept-alive connection.) The loopback backend lives in the test support library, which this
// program needs to be linked with.

#include <benchmark/benchmark.h>

#if __has_include("support/TestBackend.h")

#include "backend/Request.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "backend/objects/ServerObjectDocument.h"
#include "backend/objects/ServerObjectFactory.h"
#include "platform/App.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "support/TestBackend.h"
#include "support/TestCertificates.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace
{

class BenchDocument : public Grovik::ServerObjectDocument
{
public:
    Grovik::ServerString name;
    int32_t score = 0;
    std::optional<std::vector<int32_t>> values;

protected:
    void AddMappings() override
    {
        ServerObjectDocument::AddMappings();
        AddMapping("name", &BenchDocument::name);
        AddMapping("score", &BenchDocument::score);
        AddMapping("values", &BenchDocument::values);
    }
};

// One data folder, one loopback backend and one running client for the whole program.
class Environment
{
public:
    static Environment& Get()
    {
        static Environment environment;
        return environment;
    }

    Grovik::Server& Client() { return *Grovik::Server::Instance(); }

    std::shared_ptr<Grovik::Request> MakeRequest(int serial)
    {
        auto request = std::make_shared<Grovik::Request>();
        request->endpoint = "bench/levels";
        request->requestData.args.Set("limit", JsonValue(1000));
        request->requestData.args.Set("sort_by", JsonValue("new"));
        request->requestData.args.Set("serial", JsonValue(serial));
        return request;
    }

    std::string PlainUrl() const { return m_backend->BaseUrl() + "/plain"; }

    // Requests the HTTP client has sent again on a new connection so far.
    int Resent() const { return m_resent; }

    // Drives frames and transfers until `done` holds; false after 10 s.
    bool Pump(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            Platform::Engine::Get().Step(1.0 / 60.0);
        }
        return true;
    }

private:
    Environment()
    {
        Platform::Log::SetConsoleLevel(Platform::LogLevel::Warning);
        m_listener = Platform::Log::AddListener([this](Platform::LogLevel, const std::string& line) {
            m_resent += line.find("sent again on a new connection") != std::string::npos ? 1 : 0;
        });
        m_folder = std::filesystem::temp_directory_path() / ("zorblit-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_folder);
        Platform::App::SetDataPath(m_folder);
        Platform::Preferences::OpenShared(m_folder);
        Platform::CredentialStore::OpenShared(m_folder);
        Platform::Preferences::Shared().SetString("authPlayerId", "bench-player");
        Platform::CredentialStore::Shared().SetString("authCreationKey", "bench-creation-key");

        m_certificates = std::make_unique<TestSupport::TestCertificates>("Zorblit Bench CA");
        m_backend = std::make_unique<TestSupport::TestBackend>(*m_certificates);
        m_backend->AddPlayer("bench-player", "bench-creation-key");
        m_backend->SetHandler("GET", "bench/levels", [](const TestSupport::BackendCall& call) {
            if (!call.signatureValid)
            {
                return TestSupport::TestBackend::Content(TestSupport::ContentReply::Code(401, "bad signature"), 0);
            }
            const std::string id = "level-" + std::to_string(call.requestDataTable.Get("args").AsTable().Get("serial").AsInt());
            JsonList values;
            for (int i = 0; i < 32; ++i)
            {
                values.push_back(JsonValue(i));
            }
            JsonTable hit{{"object_type", JsonValue("bench_document")}, {"object_id", JsonValue(id)},
                          {"updated_on", JsonValue(int64_t{1})},          {"name", JsonValue("a level")},
                          {"score", JsonValue(7)},                         {"values", JsonValue(values)}};
            JsonTable resources{{"hits", JsonValue(JsonTable{{id, JsonValue(hit)}})}, {"order", JsonValue(JsonList{JsonValue(id)})}};
            return TestSupport::TestBackend::Content(TestSupport::ContentReply::Ok(resources), 1);
        });
        m_backend->Http().SetHandler("GET", "/plain", [](const TestSupport::RecordedRequest&) { return TestSupport::TestReply::Text(200, "ok"); });
        m_backend->Start();

        Grovik::ServerObjectFactory::RegisterType<BenchDocument>("bench_document");
        Grovik::Server::SetEnvironmentAddresses(m_backend->BaseUrl(), m_backend->BaseUrl());
        if (!Platform::HttpClient::Shared().SetExtraCaFile(m_certificates->CaFile()))
        {
            throw std::runtime_error("the bench CA cannot be used");
        }
        Client();
    }

    ~Environment()
    {
        Platform::Engine::Get().Reset();
        Platform::HttpClient::Shared().WaitAll(std::chrono::seconds(2));
        m_backend.reset();
        m_certificates.reset();
        Platform::Preferences::CloseShared();
        Platform::CredentialStore::CloseShared();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
        Platform::Log::RemoveListener(m_listener);
    }

    std::filesystem::path m_folder;
    std::unique_ptr<TestSupport::TestCertificates> m_certificates;
    std::unique_ptr<TestSupport::TestBackend> m_backend;
    uint64_t m_listener = 0;
    int m_resent = 0;
};

void BM_BuildAndSignRequest(benchmark::State& state)
{
    Environment& environment = Environment::Get();
    Grovik::Server& client = environment.Client();
    int serial = 0;
    for (auto _ : state)
    {
        auto request = environment.MakeRequest(++serial);
        const std::string prefix = client.CreateAuthURLPrefix(request->endpoint, request->uriObject, request->action);
        JsonTable payload = client.CreateAuthPayload(*request, prefix);
        std::string url = prefix + "?" + Grovik::Server::SerializePayload(payload);
        benchmark::DoNotOptimize(url);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildAndSignRequest);

// Requests a second the road must carry with one request in flight.
constexpr double GOAL_REQUESTS_PER_SECOND = 1000.0;

// N requests through the whole road, then N bare GETs through the same HTTP client and TLS
// connections (the floor: transport and loopback server only), in turn in every iteration, so
// both see the same machine. The benchmark's time is the road's.
void BM_RoundTrip(benchmark::State& state)
{
    Environment& environment = Environment::Get();
    Grovik::Server& client = environment.Client();
    Platform::HttpClient& http = Platform::HttpClient::Shared();
    const int inFlight = static_cast<int>(state.range(0));
    int serial = 0;
    int failures = 0;
    const int resentBefore = environment.Resent();
    double roadSeconds = 0.0;
    double httpSeconds = 0.0;
    for (auto _ : state)
    {
        int answered = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < inFlight; ++i)
        {
            client.QueueRequest(
                environment.MakeRequest(++serial), "", [&](const JsonTable&) { ++answered, ++failures; },
                [&](const std::shared_ptr<Grovik::ResponseObjectHandler>& view) {
                    benchmark::DoNotOptimize(view->GetHitFromIndex<BenchDocument>(0));
                    ++answered;
                },
                nullptr, 0);
        }
        client.FlushQueue();
        if (!environment.Pump([&] { return answered == inFlight; }))
        {
            state.SkipWithError("replies did not arrive in time");
            break;
        }
        const double road = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        roadSeconds += road;
        state.SetIterationTime(road);

        int bare = 0;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < inFlight; ++i)
        {
            Platform::HttpRequest request;
            request.url = environment.PlainUrl();
            http.Send(request, [&](Platform::HttpResponse& response) {
                failures += response.noResponse ? 1 : 0;
                ++bare;
            });
        }
        if (!environment.Pump([&] { return bare == inFlight; }))
        {
            state.SkipWithError("bare replies did not arrive in time");
            break;
        }
        httpSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double requests = static_cast<double>(state.iterations()) * inFlight;
    const double roadRate = roadSeconds > 0.0 ? requests / roadSeconds : 0.0;
    state.SetItemsProcessed(state.iterations() * inFlight);
    state.counters["failures"] = failures;
    state.counters["resent"] = environment.Resent() - resentBefore;
    state.counters["road_requests_per_s"] = roadRate;
    state.counters["bare_http_requests_per_s"] = httpSeconds > 0.0 ? requests / httpSeconds : 0.0;
    state.counters["road_over_bare_http"] = httpSeconds > 0.0 ? roadSeconds / httpSeconds : 0.0;
    state.counters["road_over_goal"] = roadRate / GOAL_REQUESTS_PER_SECOND;
}
BENCHMARK(BM_RoundTrip)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

#else

namespace
{

void BM_BackendNeedsTestSupport(benchmark::State& state)
{
    state.SkipWithError("build this benchmark linked with zorblit_test_support (the loopback backend)");
    for (auto _ : state)
    {
    }
}
BENCHMARK(BM_BackendNeedsTestSupport);

} // namespace

#endif

BENCHMARK_MAIN();
