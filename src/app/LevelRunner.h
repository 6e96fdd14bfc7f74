#pragma once

#include "core/BaseBehaviour.h"
#include "core/events/HubEvent.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>

// Runs the level flow the start, level-complete and game-over screens drive, with a touch in
// place of their buttons: a touch starts a level (what a tap on the start screen does), and
// after a level's end the report those screens send goes out at once, the interstitial they try
// at "interstitial_gameover" is tried, and the next touch moves on (next level after a
// completion, play again after a game over). While that interstitial is on screen the runner
// waits (touches go to the ad); it goes on once the ad is gone.
//
// With autoplay the runner also plays, as a player would: it starts each level by itself, holds
// the finger through the real touch input while the scan under the ball finds no solid segment
// and lets go otherwise, and after `levels` levels (when given) asks the app to quit.
//
// Each level's end writes one line to the output:
//   level <number> <complete|failed> score <points> rings <broken>/<built> time <seconds>s
class LevelRunner : public Core::BaseBehaviour
{
public:
    // How far below the ball's bottom the autoplay scan looks for a solid segment.
    static constexpr float LOOK_AHEAD = 0.3f;
    // Seconds after the boot before the first level can start, and after a level's end before
    // the next can.
    static constexpr float START_DELAY = 0.5f;
    static constexpr float BETWEEN_LEVELS_DELAY = 0.5f;
    // Autoplay: seconds of bouncing without a broken ring after which it holds anyway, and
    // seconds a held finger may leave the ball bouncing before it is lifted to press again.
    static constexpr float STUCK_AFTER = 8.0f;
    static constexpr float REPRESS_AFTER = 0.25f;
    // Autoplay: a level that has not ended after this many seconds counts as failed.
    static constexpr float LEVEL_TIME_LIMIT = 240.0f;

    static LevelRunner* Create(bool autoplay, std::optional<long long> levels, std::ostream& out);

    // The autoplay touch policy: hold unless a solid segment lies within the look-ahead under
    // the ball (the centre and both sides of the ball are scanned).
    static bool ShouldHold(const glm::vec3& ballPosition, float ballRadius);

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
    void StartLevel();
    void EndLevel(bool complete);
    void NextLevel();
    void Play(double now);
    void SetFinger(bool down);
    void TryInterstitial();

    bool m_autoplay = false;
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
    double m_fingerDownSince = 0.0;
    long long m_levelsPlayed = 0;
    long long m_levelsCompleted = 0;
    long long m_interstitialsShown = 0;
    bool m_interstitialShowing = false;
    Core::Events::SubscriptionId m_smashed = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_complete = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_gameOver = Core::Events::NO_SUBSCRIPTION;
};
