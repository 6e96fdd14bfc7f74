// The backend client's road for one request: queue, sign, send over TLS, decode the reply off
// the main thread, build the typed objects and run the callbacks, against the loopback backend
// (which verifies every signature); and the cost of building and signing one request alone.
//
//   bench_BackendBench --benchmark_counters_tabular=true
//
// RoundTrip/N keeps N distinct requests in flight at once; items_per_second is requests per
// second through the whole road. The loopback backend lives in the test support library, which
// this program needs to be linked with.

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
    }

    std::filesystem::path m_folder;
    std::unique_ptr<TestSupport::TestCertificates> m_certificates;
    std::unique_ptr<TestSupport::TestBackend> m_backend;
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

void BM_RoundTrip(benchmark::State& state)
{
    Environment& environment = Environment::Get();
    Grovik::Server& client = environment.Client();
    const int inFlight = static_cast<int>(state.range(0));
    int serial = 0;
    int failures = 0;
    for (auto _ : state)
    {
        int answered = 0;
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
    }
    state.SetItemsProcessed(state.iterations() * inFlight);
    state.counters["failures"] = failures;
}
BENCHMARK(BM_RoundTrip)->Arg(1)->Arg(8)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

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
