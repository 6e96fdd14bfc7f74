#pragma once

#include <cstdint>

namespace Core::Audio
{

// The fixed channel numbers: the position of each mixer group in the mixer's group list.
struct AudioChannels
{
    static constexpr int32_t CHANNEL_ONESHOT = -1;
    static constexpr int32_t CHANNEL_MASTER = 0;
    static constexpr int32_t CHANNEL_MUSIC = 1;
    static constexpr int32_t CHANNEL_SFX = 2;
    static constexpr int32_t CHANNEL_BOUNCE = 3;
    static constexpr int32_t CHANNEL_SMASH = 4;
};

} // namespace Core::Audio
