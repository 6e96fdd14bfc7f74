#pragma once

// The game's first scene on the packaged content, offline for the backend, over the simulated
// ad network, with the real ball played by pointer events: for the screens of a level's end.
#include "app/AutoplayPolicy.h"
#include "app/LevelRunner.h"
#include "game/GameEvents.h"
#include "game/LevelContentFixture.h"
#include "game/LevelManager.h"
#include "game/RingSpawner.h"
#include "game/ZorblitBootstrap.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/settings/ZorblitGameSettings.h"

#include "ads/Dispatcher.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/objects/EconomyServerObjects.h"
#include "meta/ProductExtensions.h"
#include "meta/ProductManager.h"
#include "meta/QuestSystem.h"
#include "meta/ZorblitThemeUtils.h"
#include "meta/objects/Product.h"
#include "ui/FTUE.h"
#include "ui/GameOverUI.h"
#include "ui/GameOverWipeController.h"
#include "ui/Screen.h"
#include "ui/ScreenElements.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MediationSdk.h"
#include "platform/SceneObject.h"
#include "platform/SimulatedMediationSdk.h"
#include "platform/Templates.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ResultScreensFixture : public LevelContentFixture
{
protected:
    ResultScreensFixture() : LevelContentFixture("zorblit-results") {}

    // How the player and the world stand when the game boots.
    struct World
    {
        // Online at the boot; without, the internet is lost once the videos have loaded.
        bool online = true;
        bool firstPlayDone = true;
        // Whether the ad network ever fills.
        bool videos = true;
        // The gameplay setting "tryShowFreeTrialOnOneLastChance" (the packaged settings have it on).
        bool trialSetting = true;
        bool ownsEverySkin = false;
        int revivesUsed = 0;
        // The level played (0-based): past the first ones, which a held finger clears.
        int level = 5;
    };

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        Core::Analytics::Dispatcher::ClearSentEvents();
        Quests::QuestSystem::ResetForTesting();
        CacheAllPackagedContent();
        // The catalogue too, as the packaged first-start snapshot holds it.
        EconomyServerObjects::RegisterTypes();
        for (const char* file : {"currencies.json", "inventory_categories.json", "inventory_groups.json", "inventory_items.json",
                                 "item_rarities.json", "product_categories.json", "products.json"})
        {
            for (const JsonValue& source : ReadContentDocuments(file))
            {
                Cache(source);
            }
        }
        m_listener = Platform::Log::AddListener([this](Platform::LogLevel, const std::string& line) { m_log.push_back(line); });
    }

    void TearDown() override
    {
        Platform::Log::RemoveListener(m_listener);
        LevelContentFixture::TearDown();
        Platform::Assets::SetRoot("/nonexistent/zorblit-test-assets");
        Platform::MediationSdk::SetCurrent(nullptr);
        Quests::QuestSystem::ResetForTesting();
        for (const char* path : ZorblitScreenManager::ScreenNames)
        {
            Platform::Templates::Unregister(path);
        }
        Platform::Templates::Unregister(GameOverWipeController::PREFAB_GAME_OVER_WIPE);
    }

    // A fresh scene for the next case of a table.
    void Again()
    {
        TearDown();
        SetUp();
    }

    // Boots the first scene in that world; the start screen is on top and the videos (when
    // they fill) have loaded.
    void Boot(const World& world)
    {
        using Core::Utils::SaveDataManager;
        Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
        Platform::Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Platform::MediationProfile profile = Platform::DefaultMediationProfile();
        profile.fillRate = world.videos ? 1.0f : 0.0f;
        Platform::MediationSdk::SetCurrent(std::make_unique<Platform::SimulatedMediationSdk>(profile));
        SaveDataManager::SetBool(FTUE::FTUE_COMPLETE, world.firstPlayDone);
        SaveDataManager::SetInt(LevelManager::CURRENT_LEVEL, world.level);
        ZorblitBootstrap::CreateFirstScene();
        RefuseConsentQuestion();
        Frames(150);
        // After the start screen's arrival, which starts a fresh run of revives.
        SaveDataManager::SetInt("NUMBER_OF_ONE_LAST_CHANCE_USED", world.revivesUsed);
        // Offline: the internet is lost once the videos have loaded.
        if (!world.online)
        {
            Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
        }
        std::shared_ptr<ZorblitGameSettings> settings = ZorblitGameSettingsManager::GetCurrentGameSettings();
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(settings->gameplaySettings);
        settings->gameplaySettings->tryShowFreeTrialOnOneLastChance = world.trialSetting;
        if (world.ownsEverySkin)
        {
            for (const std::string& code : BallSkinCodes())
            {
                MutationHistoryManager::Instance()->DoInventoryTransaction(code, 1);
            }
        }
        ASSERT_EQ(CurrentScreenName(), "StartScreen");
    }

    static std::vector<std::string> BallSkinCodes()
    {
        std::vector<std::string> codes;
        for (const auto& product : ProductManager::Instance()->GetAllShopProducts(ZorblitThemeUtils::BALL_CATEGORY_ID, false))
        {
            for (const std::string& code : ProductExtensions::GetInventoryItemCodes(*product))
            {
                codes.push_back(code);
            }
        }
        return codes;
    }

    static Screen* Current() { return ScreenManager::Instance()->GetCurrentScreen(); }
    static GameOverUI* GameOver() { return dynamic_cast<GameOverUI*>(Current()); }
    static std::string CurrentScreenName()
    {
        Screen* screen = Current();
        return screen != nullptr ? screen->Object()->Name() : std::string();
    }

    // A tap on the start screen, once it has settled.
    void StartLevel()
    {
        ASSERT_TRUE(RunUntil([] { return CurrentScreenName() == "StartScreen" && !ScreenManager::Instance()->IsTransitionInProgress(); }, 2.0));
        Seconds(0.5);
        Finger(true);
        Frames(1);
        Finger(false);
        ASSERT_TRUE(RunUntil([] { return CurrentScreenName() == "GameScreen"; }, 1.0));
        Frames(30);
    }

    void Finger(bool down)
    {
        if (down == m_fingerDown)
        {
            return;
        }
        m_fingerDown = down;
        Platform::PointerEvent event;
        event.phase = down ? Platform::PointerPhase::Down : Platform::PointerPhase::Up;
        event.x = static_cast<float>(Platform::Input::ScreenWidth()) * 0.5f;
        event.y = static_cast<float>(Platform::Input::ScreenHeight()) * 0.5f;
        Platform::Input::QueuePointer(event);
    }

    // Frames until the condition holds (false after `seconds`).
    bool RunUntil(const std::function<bool()>& done, double seconds = 60.0)
    {
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0); ++frame)
        {
            if (done())
            {
                return true;
            }
            Frames(1);
        }
        return done();
    }

    // Holds the finger down until the ball breaks on a solid segment; answers the time of the
    // break (PlayerSmashed), once the game-over screen is on top.
    double DieOnTheColumn()
    {
        double smashedAt = -1.0;
        const auto id = GameEvents::PlayerSmashed.Subscribe([&] { smashedAt = Platform::Time::TimeSinceStart(); });
        Finger(true);
        const bool died = RunUntil([] { return CurrentScreenName() == "GameOverScreen"; });
        Finger(false);
        GameEvents::PlayerSmashed.Unsubscribe(id);
        EXPECT_TRUE(died) << "the held ball did not break";
        return smashedAt;
    }

    // Plays as a player watching the column until the level-complete screen is on top.
    bool CompleteLevel()
    {
        AutoplayPolicy policy;
        TouchPolicy::Play play;
        play.levelStart = play.lastProgress = play.fingerChanged = Platform::Time::TimeSinceStart();
        const auto id = GameEvents::RingSmashed.Subscribe([&](Ring*, bool) { play.lastProgress = Platform::Time::TimeSinceStart(); });
        policy.LevelStarted(play);
        const bool done = RunUntil([&] {
            if (CurrentScreenName() == "LevelCompleteScreen")
            {
                return true;
            }
            play.now = Platform::Time::TimeSinceStart();
            play.fingerDown = m_fingerDown;
            const bool down = policy.FingerDown(play);
            if (down != m_fingerDown)
            {
                play.fingerChanged = play.now;
            }
            Finger(down);
            return false;
        }, 120.0);
        Finger(false);
        GameEvents::RingSmashed.Unsubscribe(id);
        return done;
    }

    // Presses the element of that name on the current screen where it is drawn.
    bool Press(const std::string& name)
    {
        Platform::SceneObject* element = ScreenElements::FindOnCurrentScreen(name);
        if (element == nullptr)
        {
            ADD_FAILURE() << "no " << name << " on " << CurrentScreenName();
            return false;
        }
        const std::optional<glm::vec2> at = ScreenElements::CentreOnScreen(*element);
        if (!at)
        {
            ADD_FAILURE() << name << " is not on the screen";
            return false;
        }
        Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, at->x, at->y});
        Frames(1);
        Platform::Input::QueuePointer({Platform::PointerPhase::Up, 0, at->x, at->y});
        Frames(1);
        return true;
    }

    static UIAnimator* AnimatorOf(const std::string& name)
    {
        Platform::SceneObject* element = ScreenElements::FindOnCurrentScreen(name);
        return element != nullptr ? element->GetComponent<UIAnimator>() : nullptr;
    }
    static std::string StateOf(const std::string& name)
    {
        UIAnimator* animator = AnimatorOf(name);
        return animator != nullptr ? animator->GetCurrentAnim() : "(none)";
    }
    static bool Shown(const std::string& name)
    {
        Platform::SceneObject* element = ScreenElements::FindOnCurrentScreen(name);
        return element != nullptr && element->ActiveInHierarchy();
    }

    static int SavedInt(const char* key) { return Core::Utils::SaveDataManager::GetInt(key); }
    static void SetSaved(const char* key, int value) { Core::Utils::SaveDataManager::SetInt(key, value); }

    void Seconds(double seconds) { Frames(static_cast<int>(std::lround(seconds * 60.0))); }

    int Sent(const std::string& event, const std::string& status = {}) const
    {
        int count = 0;
        for (const auto& sent : Core::Analytics::Dispatcher::GetSentEvents())
        {
            if (sent.name != event)
            {
                continue;
            }
            if (!status.empty())
            {
                const JsonValue* found = sent.params ? sent.params->Find("status") : nullptr;
                const std::string* text = found != nullptr ? found->TryString() : nullptr;
                if (text == nullptr || *text != status)
                {
                    continue;
                }
            }
            ++count;
        }
        return count;
    }

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : m_log)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    bool m_fingerDown = false;
    uint64_t m_listener = 0;
    std::vector<std::string> m_log;
};
