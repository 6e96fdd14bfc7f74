/*
 * Advances a 64-bit state by multiply and add, scrambling each old state into 32 output bits;
 * floats and ranges draw from it by rejection, so one call may take several steps.
 */
#include "platform/Random.h"

namespace Platform
{

namespace
{
constexpr uint64_t MULTIPLIER = 6364136223846793005ULL;
constexpr uint64_t STREAM = 1442695040888963407ULL;
} // namespace

Random::Random()
{
    InitState(0);
}

Random::Random(int32_t seed)
{
    InitState(seed);
}

void Random::InitState(int32_t seed)
{
    m_state = 0;
    m_increment = STREAM | 1ULL;
    NextUInt();
    m_state += static_cast<uint64_t>(static_cast<uint32_t>(seed));
    NextUInt();
}

uint32_t Random::NextUInt()
{
    uint64_t old = m_state;
    m_state = old * MULTIPLIER + m_increment;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Value()
{
    // 24 random bits over [0, 2^24] so both end points are reachable.
    uint32_t bits = Bounded((1u << 24) + 1u);
    return static_cast<float>(bits) / static_cast<float>(1u << 24);
}

float Random::Range(float min, float max)
{
    return min + (max - min) * Value();
}

int32_t Random::Range(int32_t min, int32_t max)
{
    if (max <= min)
    {
        return min;
    }
    // In 64 bits the difference cannot overflow: INT32_MIN to INT32_MAX gives 4294967295, which
    // still fits.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    return static_cast<int32_t>(static_cast<int64_t>(min) + Bounded(span));
}

// bound must not be 0. The threshold is 2^32 mod bound: for 10 it is 6, so draws 0 to 5 are
// retried and the 4294967290 left split evenly over ten remainders.
uint32_t Random::Bounded(uint32_t bound)
{
    // Unbiased rejection sampling.
    uint32_t threshold = static_cast<uint32_t>(-bound) % bound;
    for (;;)
    {
        uint32_t r = NextUInt();
        if (r >= threshold)
        {
            return r % bound;
        }
    }
}

Random& Random::Shared()
{
    static Random shared;
    return shared;
}

} // namespace Platform
