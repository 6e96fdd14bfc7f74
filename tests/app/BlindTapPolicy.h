#pragma once

#include "app/TouchPolicy.h"

#include "platform/Random.h"

#include <cstdint>

// A player who never looks at the column: taps of human length with random gaps between them,
// from its own seeded generator (so the game's shared one draws as it would without it).
class BlindTapPolicy : public TouchPolicy
{
public:
    // Seconds a tap holds the finger down, and seconds between one tap's end and the next one.
    static constexpr float TAP_MIN = 0.10f;
    static constexpr float TAP_MAX = 0.25f;
    static constexpr float GAP_MIN = 0.10f;
    static constexpr float GAP_MAX = 0.60f;

    explicit BlindTapPolicy(int32_t seed) : m_random(seed) {}

    void LevelStarted(const Play& play) override
    {
        m_down = false;
        m_nextChange = play.now + m_random.Range(GAP_MIN, GAP_MAX);
    }

    bool FingerDown(const Play& play) override
    {
        if (play.now >= m_nextChange)
        {
            m_down = !m_down;
            m_nextChange = play.now + (m_down ? m_random.Range(TAP_MIN, TAP_MAX) : m_random.Range(GAP_MIN, GAP_MAX));
        }
        return m_down;
    }

private:
    Platform::Random m_random;
    bool m_down = false;
    double m_nextChange = 0.0;
};
