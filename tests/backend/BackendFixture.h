#pragma once

#include "backend/GrovikEvents.h"
#include "backend/QueueItem.h"
#include "backend/Request.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "core/Date.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/HttpClient.h"
#include "platform/Preferences.h"
#include "platform/Time.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"
#include "support/TestBackend.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What the callbacks of one queued request received.
struct CallbackLog
{
    std::vector<std::shared_ptr<Grovik::ResponseObjectHandler>> finished;
    std::vector<std::shared_ptr<Grovik::ResponseObjectHandler>> cached;
    std::vector<JsonTable> errors;

    Grovik::ErrorCallback Error()
    {
        return [this](const JsonTable& error) { errors.push_back(error); };
    }
    Grovik::ResponseCallback Finished()
    {
        return [this](const std::shared_ptr<Grovik::ResponseObjectHandler>& view) { finished.push_back(view); };
    }
    Grovik::ResponseCallback Cache()
    {
        return [this](const std::shared_ptr<Grovik::ResponseObjectHandler>& view) { cached.push_back(view); };
    }
    size_t Answers() const { return finished.size() + errors.size(); }
    int ErrorCode(size_t index = 0) const { return errors.at(index).Get("code").AsInt(-9999); }
    std::string ErrorStatus(size_t index = 0) const { return errors.at(index).Get("status").AsString(); }
};

// A fresh data folder, preferences and credential store per test, and two loopback backends
// (the live and the test environment) shared by the tests of a suite. Engine time only moves
// while no transfer is in flight, so intervals measured in engine time are exact.
class BackendFixture : public KernelFixture
{
protected:
    static constexpr auto WAIT_LIMIT = std::chrono::seconds(10);

    static void SetUpTestSuite()
    {
        s_certificates = std::make_unique<TestSupport::TestCertificates>("Zorblit Backend Test CA");
        s_live = std::make_unique<TestSupport::TestBackend>(*s_certificates);
        s_test = std::make_unique<TestSupport::TestBackend>(*s_certificates);
        s_live->Start();
        s_test->Start();
    }
    static void TearDownTestSuite()
    {
        s_live.reset();
        s_test.reset();
        s_certificates.reset();
    }

    void SetUp() override
    {
        KernelFixture::SetUp();
        m_folder = std::make_unique<TempDir>("zorblit-backend");
        Platform::App::SetDataPath(m_folder->Path());
        Platform::Preferences::OpenShared(m_folder->Path());
        Platform::CredentialStore::OpenShared(m_folder->Path());
        Core::Utils::Date::ResetClockForTesting();
        s_live->Reset();
        s_test->Reset();
        Grovik::Server::ResetSettings();
        Grovik::Server::SetEnvironmentAddresses(s_live->BaseUrl(), s_test->BaseUrl());
        Grovik::Server::SetTransferTimeouts(std::chrono::seconds(3), std::chrono::seconds(5));
        ASSERT_TRUE(Platform::HttpClient::Shared().SetExtraCaFile(s_certificates->CaFile()));
    }

    void TearDown() override
    {
        // Destroying the client cancels its transfers.
        KernelFixture::TearDown();
        Platform::HttpClient::Shared().WaitAll(std::chrono::seconds(5));
        Platform::HttpClient::Shared().SetExtraCaFile({});
        Platform::Preferences::CloseShared();
        Platform::CredentialStore::CloseShared();
        Grovik::Server::ResetSettings();
        Core::Utils::Date::ResetClockForTesting();
        m_folder.reset();
    }

    // A stored identity as a created player leaves it, known to the live backend.
    void StoreIdentity(const std::string& playerId = "player-7", const std::string& creationKey = "creation-key-7")
    {
        Platform::Preferences& preferences = Platform::Preferences::Shared();
        preferences.SetString("authPlayerId", playerId);
        preferences.SetString("authInstallId", "install-7");
        preferences.SetString("authGameId", "zorblit");
        preferences.SetString("authGameEditionId", "android");
        preferences.SetString("authGameEditionVersion", "0.0.1");
        Platform::CredentialStore::Shared().SetString("authCreationKey", creationKey);
        s_live->AddPlayer(playerId, creationKey);
        s_test->AddPlayer(playerId, creationKey);
    }

    Grovik::Server* Client() { return Grovik::Server::Instance(); }

    // A request of the running client (limited to the cache while no player exists).
    static std::shared_ptr<Grovik::Request> MakeRequest(const std::string& endpoint, const std::string& method = "GET")
    {
        auto request = std::make_shared<Grovik::Request>();
        request->endpoint = endpoint;
        request->method = method;
        request->requestData.args.Set("limit", JsonValue(1000));
        request->requestData.args.Set("sort_by", JsonValue("new"));
        return request;
    }

    std::string Queue(const std::shared_ptr<Grovik::Request>& request, CallbackLog& log, int64_t cacheTimeout = 0,
                      float responseTimeout = -1.0f, const std::string& group = {})
    {
        return Client()->QueueRequest(request, group, log.Error(), log.Finished(), log.Cache(), cacheTimeout, nullptr,
                                      responseTimeout);
    }

    // Runs frames until `done` answers true; while a transfer is in flight it waits for it in
    // real time instead (unless m_holdTimeInFlight is off). Every call that reaches a backend is stamped with the engine time.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = WAIT_LIMIT,
                   double frame = FRAME)
    {
        Platform::HttpClient& http = Platform::HttpClient::Shared();
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            if (http.PendingCount() > 0 && m_holdTimeInFlight)
            {
                http.PollUntil([&] { return http.PendingCount() == 0; }, std::chrono::milliseconds(20));
                StampCalls();
                continue;
            }
            Platform::Engine::Get().Step(frame);
            StampCalls();
        }
        return true;
    }

    // Runs `seconds` of engine time the same way.
    void PumpFor(double seconds, double frame = FRAME)
    {
        const double end = Platform::Time::TimeSinceStart() + seconds;
        ASSERT_TRUE(PumpUntil([&] { return Platform::Time::TimeSinceStart() >= end - 1e-9; }, WAIT_LIMIT, frame));
    }

    void StampCalls()
    {
        const size_t count = s_live->CallCount() + s_test->CallCount();
        while (m_callTimes.size() < count)
        {
            m_callTimes.push_back(Platform::Time::TimeSinceStart());
        }
    }

    size_t TotalCalls() const { return s_live->CallCount() + s_test->CallCount(); }

    static inline std::unique_ptr<TestSupport::TestCertificates> s_certificates;
    static inline std::unique_ptr<TestSupport::TestBackend> s_live;
    static inline std::unique_ptr<TestSupport::TestBackend> s_test;
    std::unique_ptr<TempDir> m_folder;
    // False: frames keep running while a transfer is in flight (for engine-time time-outs).
    bool m_holdTimeInFlight = true;
    // Engine time at which each call reached a backend.
    std::vector<double> m_callTimes;
};
