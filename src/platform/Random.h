#pragma once

#include <cstdint>

namespace Platform
{

// A seeded pseudo-random generator with a fixed algorithm (PCG32, XSH-RR output), so one seed
// gives the same sequence on every machine and build.
class Random
{
public:
    Random();
    explicit Random(int32_t seed);

    // Restarts the sequence from a seed.
    void InitState(int32_t seed);

    uint32_t NextUInt();
    // Uniform in [0, 1].
    float Value();
    // Uniform float in [min, max] (inclusive; the bounds may come in either order).
    float Range(float min, float max);
    // Uniform integer in [min, max) (max exclusive); answers min when max <= min.
    int32_t Range(int32_t min, int32_t max);

    // The shared generator of the program.
    static Random& Shared();

private:
    uint32_t Bounded(uint32_t bound);

    uint64_t m_state = 0;
    uint64_t m_increment = 0;
};

} // namespace Platform
