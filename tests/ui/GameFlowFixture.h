#pragma once

// The game's first scene, headless and offline, on the packaged content: the real start and
// game screens over the real column and ball, driven by pointer events. Counts the game's
// start events and keeps every warning of the log.
#include "services/PopUpGDPR.h"
#include "game/LevelContentFixture.h"

#include "backend/Server.h"
#include "backend/ServerCache.h"
#include "core/JSON.h"
#include "game/GameEvents.h"
#include "game/ZorblitBootstrap.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/settings/ZorblitGameSettings.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class GameFlowFixture : public LevelContentFixture
{
protected:
    static constexpr float WIDTH = 540.0f;
    static constexpr float HEIGHT = 960.0f;

    explicit GameFlowFixture(std::string folder) : LevelContentFixture(std::move(folder)) {}

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        Platform::Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Platform::Font::ResetDefault();
        Platform::ScreenInfo::SetPixelSize(static_cast<int>(WIDTH), static_cast<int>(HEIGHT));
        m_listener = Platform::Log::AddListener([this](Platform::LogLevel level, const std::string& line) {
            if (level >= Platform::LogLevel::Warning)
            {
                m_warnings.push_back(line);
            }
        });
        m_subscriptions = {
            GameEvents::GameStarted.Subscribe([this] { ++m_gameStarted; }),
            GameEvents::StartPressed.Subscribe([this] { ++m_startPressed; }),
            GameEvents::ShieldActivated.Subscribe([this] { ++m_shieldActivated; }),
        };
    }

    void TearDown() override
    {
        GameEvents::GameStarted.Unsubscribe(m_subscriptions[0]);
        GameEvents::StartPressed.Unsubscribe(m_subscriptions[1]);
        GameEvents::ShieldActivated.Unsubscribe(m_subscriptions[2]);
        Platform::Log::RemoveListener(m_listener);
        LevelContentFixture::TearDown();
        Platform::ScreenInfo::ResetForTesting();
        Platform::Font::ResetDefault();
        Platform::Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    // The packaged documents in the cache, then the first scene; frames until the start screen
    // has settled. The consent question a first start asks is answered (a refusal) first.
    void Boot(int frames = 30)
    {
        CacheAllPackagedContent();
        ASSERT_NE(ZorblitBootstrap::CreateFirstScene(), nullptr);
        RefuseConsentQuestion();
        Frames(frames);
    }

    // The settings document in force, with this gameplay block.
    static void UseGameplay(const std::string& gameplayJson)
    {
        bool ok = false;
        JsonValue document = JSON::JsonDecode(
            R"({"object_id": "settings", "object_type": "game", "updated_on": 1, "gameplaySettings": )" + gameplayJson + "}", ok);
        ASSERT_TRUE(ok) << gameplayJson;
        auto settings = Grovik::MakeServerObject<ZorblitGameSettings>();
        settings->ParseResponse(document.AsTable(), true);
        Grovik::Server::Instance()->GetServerCachePointer()->SetObject("settings", settings);
    }

    static Screen* Current()
    {
        return ScreenManager::IsInitialised() ? ScreenManager::Instance()->GetCurrentScreen() : nullptr;
    }
    static ScreenID CurrentID()
    {
        Screen* screen = Current();
        return screen != nullptr ? screen->GetScreenID() : ScreenID::NONE;
    }

    static void Pointer(Platform::PointerPhase phase, glm::vec2 at)
    {
        Platform::Input::QueuePointer({phase, 0, at.x, at.y});
    }
    // A press and, a frame later, its release at that screen point.
    void Tap(glm::vec2 at)
    {
        Pointer(Platform::PointerPhase::Down, at);
        Frames(1);
        Pointer(Platform::PointerPhase::Up, at);
        Frames(1);
    }
    // The screen point at the centre of an element.
    static glm::vec2 CentreOf(const Platform::SceneObject& object)
    {
        const auto corners = Platform::RectTransform::Ensure(const_cast<Platform::SceneObject&>(object)).WorldCorners();
        return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    }
    static glm::vec2 Middle() { return {WIDTH * 0.5f, HEIGHT * 0.5f}; }

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : m_warnings)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    int m_gameStarted = 0;
    int m_startPressed = 0;
    int m_shieldActivated = 0;
    std::vector<std::string> m_warnings;
    std::vector<Core::Events::SubscriptionId> m_subscriptions;
    uint64_t m_listener = 0;
};
