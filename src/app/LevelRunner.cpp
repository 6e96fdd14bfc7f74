#include "app/LevelRunner.h"

#include "app/AutoplayPolicy.h"
#include "ads/AdsManager.h"
#include "core/PopupBase.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/BallTemplates.h"
#include "game/GameEvents.h"
#include "game/LevelManager.h"
#include "game/RingSpawner.h"
#include "game/ScoreManager.h"
#include "ui/ScreenManager.h"
#include "ui/StartScreen.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/App.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <cstdio>
#include <ostream>
#include <utility>

LevelRunner* LevelRunner::Create(bool autoplay, std::optional<long long> levels, std::ostream& out)
{
    return Create(autoplay ? std::make_unique<AutoplayPolicy>() : nullptr, levels, out);
}

LevelRunner* LevelRunner::Create(std::unique_ptr<TouchPolicy> policy, std::optional<long long> levels,
                                 std::ostream& out)
{
    Platform::SceneObject* object = Platform::SceneObject::Create("LevelRunner");
    object->SetPersistent(true);
    object->SetActive(false);
    auto* player = object->AddComponent<LevelRunner>();
    player->m_policy = std::move(policy);
    player->m_levels = levels;
    player->m_out = &out;
    object->SetActive(true);
    return player;
}

void LevelRunner::OnStart()
{
    m_startPressed = GameEvents::StartPressed.Subscribe(this, [this] {
        if (m_state == State::BeforeLevel && !m_startingLevel)
        {
            BeginLevel();
        }
    });
    m_smashed = GameEvents::RingSmashed.Subscribe(this, [this](Ring*, bool) {
        ++m_ringsBroken;
        m_lastProgress = Platform::Time::TimeSinceStart();
    });
    m_complete = GameEvents::LevelComplete.Subscribe(this, [this] {
        if (m_state == State::Playing && !m_result)
        {
            m_result = true;
        }
    });
    m_gameOver = GameEvents::GameOver.Subscribe(this, [this] {
        if (m_state == State::Playing && !m_result)
        {
            m_result = false;
        }
    });
}

void LevelRunner::OnDestroy()
{
    GameEvents::StartPressed.Unsubscribe(m_startPressed);
    GameEvents::RingSmashed.Unsubscribe(m_smashed);
    GameEvents::LevelComplete.Unsubscribe(m_complete);
    GameEvents::GameOver.Unsubscribe(m_gameOver);
}

void LevelRunner::SetFinger(bool down)
{
    if (!m_policy || down == m_fingerDown)
    {
        return;
    }
    m_fingerDown = down;
    m_fingerChanged = Platform::Time::TimeSinceStart();
    Platform::PointerEvent event;
    event.phase = down ? Platform::PointerPhase::Down : Platform::PointerPhase::Up;
    event.pointerId = 0;
    event.x = static_cast<float>(Platform::Input::ScreenWidth()) * 0.5f;
    event.y = static_cast<float>(Platform::Input::ScreenHeight()) * 0.5f;
    Platform::Input::QueuePointer(event);
}

bool LevelRunner::StartScreenWaiting()
{
    if (!ScreenManager::IsInitialised())
    {
        return false;
    }
    auto* start = dynamic_cast<StartScreen*>(ScreenManager::Instance()->GetCurrentScreen());
    return start != nullptr && !start->HasStartedGame();
}

void LevelRunner::StartLevel()
{
    // What a tap on the start screen does.
    m_startingLevel = true;
    GameEvents::SendGameStartedEvent();
    GameEvents::SendStartPressed();
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::GAME_SCREEN);
    m_startingLevel = false;
    BeginLevel();
}

void LevelRunner::BeginLevel()
{
    LevelManager* levels = LevelManager::Instance();
    ScoreManager* score = ScoreManager::Instance();
    m_levelIndex = levels != nullptr ? levels->GetLevel() : 0;
    m_scoreAtStart = score != nullptr ? score->score() : 0;
    m_ringsBroken = 0;
    m_result.reset();
    m_levelStart = Platform::Time::TimeSinceStart();
    m_lastProgress = m_levelStart;
    m_state = State::Playing;
    if (m_policy)
    {
        m_policy->LevelStarted(PlayState(m_levelStart));
    }
}

TouchPolicy::Play LevelRunner::PlayState(double now) const
{
    TouchPolicy::Play play;
    play.now = now;
    play.levelStart = m_levelStart;
    play.lastProgress = m_lastProgress;
    play.fingerDown = m_fingerDown;
    play.fingerChanged = m_fingerChanged;
    return play;
}

void LevelRunner::EndLevel(bool complete)
{
    SetFinger(false);
    ScoreManager* score = ScoreManager::Instance();
    RingSpawner* spawner = RingSpawner::Instance();
    const int points = score != nullptr ? score->score() - m_scoreAtStart : 0;
    const int built = spawner != nullptr ? spawner->GetTotalRings() : 0;
    const double seconds = Platform::Time::TimeSinceStart() - m_levelStart;
    char line[160];
    std::snprintf(line, sizeof line, "level %d %s score %d rings %d/%d time %.2fs", m_levelIndex + 1,
                  complete ? "complete" : "failed", points, m_ringsBroken, built, seconds);
    *m_out << line << std::endl;
    Platform::Log::Info(std::string("Level ended: ") + line);
    ++m_levelsPlayed;
    if (complete)
    {
        ++m_levelsCompleted;
    }
    m_lastComplete = complete;

    // What the end screens do when they open: the level-end report and the interstitial.
    if (LevelManager* levels = LevelManager::Instance())
    {
        levels->SendGameOverEvent(complete);
    }
    TryInterstitial();
    if (m_levels && m_levelsPlayed >= *m_levels)
    {
        // The app quits once the last interstitial is gone.
        m_state = State::Done;
        if (!m_interstitialShowing)
        {
            Platform::App::RequestQuit();
        }
        return;
    }
    m_state = State::AfterLevel;
    m_wait = BETWEEN_LEVELS_DELAY;
}

void LevelRunner::TryInterstitial()
{
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (ads == nullptr)
    {
        return;
    }
    Platform::Ref<LevelRunner> self(this);
    m_interstitialShowing = true;
    const bool showing =
        ads->TryToShowInterstitial(ZorblitGameSettingsManager::INTERSTITAL_GAMEOVER, [self] {
            if (LevelRunner* runner = self.Get())
            {
                runner->m_interstitialShowing = false;
                if (runner->m_state == State::Done)
                {
                    Platform::App::RequestQuit();
                }
            }
        });
    if (showing)
    {
        ++m_interstitialsShown;
    }
    else
    {
        m_interstitialShowing = false;
    }
}

void LevelRunner::NextLevel()
{
    // What the end screens' buttons do: next level after a completion, play again after a game
    // over; both rebuild the level and go back to the start screen.
    if (LevelManager* levels = LevelManager::Instance())
    {
        levels->PlayAgain(!m_lastComplete);
    }
    m_state = State::BeforeLevel;
}

bool LevelRunner::Touched() const
{
    for (const Platform::PointerEvent& event : Platform::Input::PointerEvents())
    {
        if (event.phase == Platform::PointerPhase::Down)
        {
            return true;
        }
    }
    return false;
}

void LevelRunner::OnFrame()
{
    if (m_state == State::Done || m_interstitialShowing)
    {
        return;
    }
    // A popup (the consent question at a first start) is answered before the next level.
    if (m_state != State::Playing && PopupBase::IsTherePopupActive())
    {
        return;
    }
    if (m_wait > 0.0f)
    {
        m_wait -= Platform::Time::DeltaTime();
        return;
    }
    switch (m_state)
    {
    case State::BeforeLevel:
        if (StartScreenWaiting())
        {
            // The press reaches the start screen through the touch area; the level begins
            // when the screen reports it started.
            if (m_policy && !m_fingerDown)
            {
                SetFinger(true);
            }
        }
        else if (m_policy || Touched())
        {
            StartLevel();
        }
        return;
    case State::AfterLevel:
        if (m_policy)
        {
            NextLevel();
            if (!StartScreenWaiting())
            {
                StartLevel();
            }
        }
        else if (Touched())
        {
            NextLevel();
        }
        return;
    case State::Playing:
        if (m_result)
        {
            EndLevel(*m_result);
            return;
        }
        if (m_policy)
        {
            Play(Platform::Time::TimeSinceStart());
        }
        return;
    case State::Done:
        return;
    }
}

void LevelRunner::Play(double now)
{
    if (now - m_levelStart > LEVEL_TIME_LIMIT)
    {
        Platform::Log::Warning("Autoplay: the level did not end in time");
        EndLevel(false);
        return;
    }
    SetFinger(m_policy->FingerDown(PlayState(now)));
}
