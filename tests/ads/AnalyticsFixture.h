#pragma once

#include "../backend/BackendFixture.h"

#include "ads/Dispatcher.h"
#include "ads/FacebookProvider.h"
#include "ads/GrovikProvider.h"
#include "ads/Handler.h"
#include "backend/objects/ServerObjectBase.h"
#include "core/JSON.h"
#include "game/GameSettingsManager.h"
#include "platform/SocialSdk.h"
#include "services/GDPRManager.h"

#include <set>
#include <string>
#include <vector>

// Analytics over a fresh data folder and the loopback backends: the handler starts empty, the
// social-network SDK is initialised and consent allows tracking unless a test says otherwise.
class AnalyticsFixture : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        Core::Analytics::Handler::ResetForTesting();
        Core::Analytics::Dispatcher::ClearSentEvents();
        Platform::SocialSdk::ResetForTesting();
        Platform::SocialSdk::Init(nullptr);
        Core::GDPR::GDPRManager::Instance()->SetCanTrackForTesting(true);
    }
    void TearDown() override
    {
        Core::Analytics::Handler::ResetForTesting();
        Platform::SocialSdk::ResetForTesting();
        BackendFixture::TearDown();
    }

    // Hands the settings document (the JSON of its keys) to the settings manager; with announce,
    // GameSettingsUpdated follows as after a fetch.
    void ApplySettings(const std::string& keys, bool announce = false)
    {
        bool ok = false;
        JsonValue value = JSON::JsonDecode(keys, ok);
        ASSERT_TRUE(ok) << keys;
        JsonTable table = value.AsTable();
        table.Set("object_id", JsonValue("settings"));
        table.Set("updated_on", JsonValue(++m_settingsVersion));
        auto document = Grovik::MakeServerObject<GrovikObjects::GameSettings>();
        document->ParseResponse(table, true);
        auto cache = Grovik::Server::Instance()->GetServerCachePointer();
        cache->SetObject("settings", document);
        auto view = std::make_shared<Grovik::ResponseObjectHandler>(
            std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{document},
            std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{}, cache);
        GameSettingsManager::Instance()->HandleGameSettingsCacheSuccess(view);
        if (announce)
        {
            Grovik::Utils::GrovikEvents::SendGameSettingsUpdatedEvent();
        }
    }

    static Core::Analytics::GrovikProvider* Backend()
    {
        return Core::Analytics::Handler::FindProvider<Core::Analytics::GrovikProvider>();
    }

    // The event names the backend provider recorded (still in memory).
    static std::vector<std::string> Recorded()
    {
        std::vector<std::string> names;
        if (auto* backend = Backend())
        {
            for (const JsonTable& record : backend->GetEventCache())
            {
                names.push_back(record.Get("event_type").AsString());
            }
        }
        return names;
    }

    // The app events the social-network SDK received.
    static std::vector<std::string> AppEventNames()
    {
        std::vector<std::string> names;
        for (const auto& event : Platform::SocialSdk::AppEvents())
        {
            names.push_back(event.name);
        }
        return names;
    }

    int64_t m_settingsVersion = 0;
};
