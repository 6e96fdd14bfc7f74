#pragma once

#include "backend/BackendFixture.h"

#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "core/Date.h"
#include "core/JSON.h"
#include "meta/MutationHistoryManager.h"
#include "meta/objects/EconomyServerObjects.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The economy against the loopback backend: a fixed test clock (moved by hand), a log of the
// warnings written, and helpers to read the uploads the backend received and the change log
// as stored on disk.
class EconomyFixture : public BackendFixture
{
protected:
    static constexpr int64_t START_TIME = 1800000000000;
    static constexpr const char* PLAYER = "player-7";

    void SetUp() override
    {
        BackendFixture::SetUp();
        m_now = START_TIME;
        Core::Utils::Date::SetClockForTesting([this] { return m_now; });
        s_live->SetClock([this] { return m_now; });
        m_listener = Platform::Log::AddListener(
            [this](Platform::LogLevel level, const std::string& line)
            {
                if (level >= Platform::LogLevel::Warning)
                {
                    m_warnings.push_back(line);
                }
            });
        EconomyServerObjects::RegisterTypes();
    }

    void TearDown() override
    {
        Platform::Log::RemoveListener(m_listener);
        BackendFixture::TearDown();
    }

    MutationHistoryManager* Log() { return MutationHistoryManager::Instance(); }

    // A new run on the same data folder: every singleton goes, the preferences are read again
    // from disk.
    void Restart()
    {
        Platform::Engine::Get().Reset();
        Platform::HttpClient::Shared().WaitAll(std::chrono::seconds(5));
        Platform::Preferences::CloseShared();
        Platform::Preferences::OpenShared(m_folder->Path());
    }

    // The preferences file as another connection reads it now.
    std::unique_ptr<Platform::Preferences> OnDisk() const
    {
        return std::make_unique<Platform::Preferences>(m_folder->Path() / Platform::Preferences::FILE_NAME);
    }

    std::vector<TestSupport::BackendCall> Uploads() const { return s_live->CallsTo("partial-online-data"); }

    static JsonTable ArgsOf(const TestSupport::BackendCall& call)
    {
        return call.requestDataTable.Get("args").AsTable();
    }

    // The "mutation_index" values of an upload's queue, in the order sent.
    static std::vector<int64_t> IndexesOf(const TestSupport::BackendCall& call)
    {
        std::vector<int64_t> indexes;
        for (const JsonValue& change : ArgsOf(call).Get("queue").AsList())
        {
            indexes.push_back(change.AsTable().Get("mutation_index").AsLong(-1));
        }
        return indexes;
    }

    // Uploads waiting in the client's queue (not sent yet).
    size_t QueuedUploads() const
    {
        size_t count = 0;
        for (const auto& [key, item] : Grovik::Server::Instance()->GetRequestQueue())
        {
            if (item->IsActive() && item->request && item->request->endpoint == "partial-online-data")
            {
                ++count;
            }
        }
        return count;
    }

    // The pending records as (index, amount, description or "<none>") texts, in index order.
    std::vector<std::string> Pending()
    {
        std::vector<std::string> records;
        for (const MutationHistoryManager::Mutation& mutation : Log()->GetPendingMutations())
        {
            records.push_back(std::to_string(mutation.mutationIndex) + " " + mutation.objectKey + " " +
                              std::to_string(mutation.amount) + " " + mutation.description.value_or("<none>"));
        }
        return records;
    }

    // Runs the engine until the change log's acknowledged index reaches `index`.
    bool PumpUntilAcknowledged(int32_t index)
    {
        return PumpUntil([&] { return Log()->GetLastMutationIndexSent() >= index; });
    }

    // Runs the engine until the queue is idle: nothing in flight and nothing waiting.
    bool PumpUntilIdle()
    {
        return PumpUntil(
            [&]
            {
                for (const auto& [key, item] : Grovik::Server::Instance()->GetRequestQueue())
                {
                    if (item->IsActive())
                    {
                        return false;
                    }
                }
                return Platform::HttpClient::Shared().PendingCount() == 0;
            });
    }

    // A server document of the model's form.
    static JsonValue Document(const std::string& type, const std::string& id, const std::string& members)
    {
        std::string json = R"({"object_type": ")" + type + R"(", "object_id": ")" + id +
                           R"(", "created_on": 1798329600000, "updated_on": 1798329600000, "deleted_on": 0)";
        if (!members.empty())
        {
            json += ", " + members;
        }
        bool ok = false;
        JsonValue document = JSON::JsonDecode(json + "}", ok);
        EXPECT_TRUE(ok) << json;
        return document;
    }

    // A reply's view of the documents, entered in the running client's cache.
    std::shared_ptr<Grovik::ResponseObjectHandler> View(const JsonList& hits, const JsonList& helpers = {})
    {
        JsonTable hitTable;
        JsonList order;
        for (const JsonValue& hit : hits)
        {
            const std::string id = hit.AsTable().Get("object_id").AsString();
            hitTable.Set(id, hit);
            order.emplace_back(id);
        }
        JsonTable helperTable;
        for (const JsonValue& helper : helpers)
        {
            helperTable.Set(helper.AsTable().Get("object_id").AsString(), helper);
        }
        JsonTable resources{{"hits", JsonValue(std::move(hitTable))},
                            {"order", JsonValue(std::move(order))},
                            {"helper_objects", JsonValue(std::move(helperTable))}};
        return std::make_shared<Grovik::ResponseObjectHandler>(resources, Client()->GetServerCachePointer());
    }

    bool Warned(const std::string& part) const
    {
        for (const std::string& line : m_warnings)
        {
            if (line.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    int64_t m_now = START_TIME;
    uint64_t m_listener = 0;
    std::vector<std::string> m_warnings;
};
