#pragma once

#include <cstdint>

namespace Quests
{

// The int value that travels with an objective event.
struct TargetValueMetadata
{
    int32_t value = 0;

    TargetValueMetadata() = default;
    TargetValueMetadata(int32_t eventValue) : value(eventValue) {}
};

} // namespace Quests
