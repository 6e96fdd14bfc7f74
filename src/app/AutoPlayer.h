#pragma once

#include "core/BaseBehaviour.h"
#include "core/events/HubEvent.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

// Plays the game by itself, as a player would: from the start screen it starts a level (the
// calls a tap on the start screen makes), holds the finger through the real touch input while
// the scan below the ball finds no solid segment and lets go otherwise, and after each level
// makes the calls the end screens make (the level-end report, then next level after a
// completion or play again after a game over). One line per level goes to the output:
//
//   level <number> <complete|failed> score <points> rings <broken>/<built> time <seconds>s
//
// After `levels` levels (when given) it asks the app to quit.
class AutoPlayer : public Core::BaseBehaviour
{
public:
    // How far below the ball's bottom the scan looks for a solid segment.
    static constexpr float LOOK_AHEAD = 0.3f;
    // Seconds after the boot before the first level starts, and between two levels.
    static constexpr float START_DELAY = 0.5f;
    static constexpr float BETWEEN_LEVELS_DELAY = 0.5f;
    // Seconds of bouncing without a broken ring after which the player holds anyway.
    static constexpr float STUCK_AFTER = 8.0f;
    // Seconds a held finger may leave the ball bouncing before it is lifted to press again.
    static constexpr float REPRESS_AFTER = 0.25f;
    // A level that has not ended after this many seconds counts as failed.
    static constexpr float LEVEL_TIME_LIMIT = 240.0f;

    static AutoPlayer* Create(std::optional<long long> levels, std::ostream& out);

    // The touch policy: hold unless a solid segment lies within the look-ahead under the ball
    // (the centre and both sides of the ball are scanned).
    static bool ShouldHold(const glm::vec3& ballPosition, float ballRadius);

    long long LevelsPlayed() const { return m_levelsPlayed; }
    long long LevelsCompleted() const { return m_levelsCompleted; }

    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    enum class State
    {
        Waiting,
        Playing,
        Done,
    };

    void StartLevel();
    void EndLevel(bool complete);
    void SetFinger(bool down);

    std::optional<long long> m_levels;
    std::ostream* m_out = nullptr;
    State m_state = State::Waiting;
    float m_wait = START_DELAY;
    bool m_fingerDown = false;
    double m_fingerDownSince = 0.0;
    std::optional<bool> m_result;
    int m_levelIndex = 0;
    int m_scoreAtStart = 0;
    int m_ringsBroken = 0;
    double m_levelStart = 0.0;
    double m_lastProgress = 0.0;
    long long m_levelsPlayed = 0;
    long long m_levelsCompleted = 0;
    Core::Events::SubscriptionId m_smashed = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_complete = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_gameOver = Core::Events::NO_SUBSCRIPTION;
};
