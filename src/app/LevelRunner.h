#pragma once

#include "app/TouchPolicy.h"
#include "core/BaseBehaviour.h"
#include "core/events/HubEvent.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>

// Runs the level flow the start, level-complete and game-over screens drive, with a touch in
// place of their buttons: a level starts when the start screen starts it (a tap on it; without
// screens the runner makes the start screen's calls itself at a touch), and
// after a level's end the report those screens send goes out at once, the interstitial they try
// at "interstitial_gameover" is tried, and the next touch moves on (next level after a
// completion, play again after a game over). While that interstitial is on screen the runner
// waits (touches go to the ad); it goes on once the ad is gone. While a popup is open between
// levels it waits as well.
//
// With a touch policy the runner also plays: it starts each level by a pointer press (on the
// start screen when there is one), moves the finger
// through the real touch input as the policy says, and after `levels` levels (when given) asks
// the app to quit. Autoplay is the AutoplayPolicy, which plays as a player watching the column.
//
// Each level's end writes one line to the output:
//   level <number> <complete|failed> score <points> rings <broken>/<built> time <seconds>s
class LevelRunner : public Core::BaseBehaviour
{
public:
    // Seconds after the boot before the first level can start, and after a level's end before
    // the next can.
    static constexpr float START_DELAY = 0.5f;
    static constexpr float BETWEEN_LEVELS_DELAY = 0.5f;
    // Playing by itself: a level that has not ended after this many seconds counts as failed.
    static constexpr float LEVEL_TIME_LIMIT = 240.0f;

    static LevelRunner* Create(bool autoplay, std::optional<long long> levels, std::ostream& out);
    // Plays by itself with that policy (none: waits for touches, as without autoplay).
    static LevelRunner* Create(std::unique_ptr<TouchPolicy> policy, std::optional<long long> levels,
                               std::ostream& out);

    long long LevelsPlayed() const { return m_levelsPlayed; }
    long long LevelsCompleted() const { return m_levelsCompleted; }
    // Interstitials that showed after a level's end, and whether one is on screen now.
    long long InterstitialsShown() const { return m_interstitialsShown; }
    bool WaitingForInterstitial() const { return m_interstitialShowing; }

    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    enum class State
    {
        BeforeLevel,
        Playing,
        AfterLevel,
        Done,
    };

    bool Touched() const;
    // The start screen is on top and waits for its tap.
    static bool StartScreenWaiting();
    // Makes the start screen's calls (for a game without screens), then BeginLevel.
    void StartLevel();
    // A level has started: its bookkeeping and the policy.
    void BeginLevel();
    void EndLevel(bool complete);
    void NextLevel();
    void Play(double now);
    void SetFinger(bool down);
    TouchPolicy::Play PlayState(double now) const;
    void TryInterstitial();

    std::unique_ptr<TouchPolicy> m_policy;
    std::optional<long long> m_levels;
    std::ostream* m_out = nullptr;
    State m_state = State::BeforeLevel;
    float m_wait = START_DELAY;
    std::optional<bool> m_result;
    bool m_lastComplete = false;
    int m_levelIndex = 0;
    int m_scoreAtStart = 0;
    int m_ringsBroken = 0;
    double m_levelStart = 0.0;
    double m_lastProgress = 0.0;
    bool m_fingerDown = false;
    double m_fingerChanged = 0.0;
    long long m_levelsPlayed = 0;
    long long m_levelsCompleted = 0;
    long long m_interstitialsShown = 0;
    bool m_interstitialShowing = false;
    Core::Events::SubscriptionId m_smashed = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_startPressed = Core::Events::NO_SUBSCRIPTION;
    bool m_startingLevel = false;
    Core::Events::SubscriptionId m_complete = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_gameOver = Core::Events::NO_SUBSCRIPTION;
};
