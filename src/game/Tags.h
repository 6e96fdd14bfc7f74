#pragma once

// The object tags of ring segments.
class Tags
{
public:
    Tags() = delete;

    // A breakable segment.
    static constexpr const char* TAG_RING_SMASH = "RingSmash";
    // A solid segment: deadly without a shield.
    static constexpr const char* TAG_RING_SOLID = "RingSolid";
    // The finish ring at the bottom of a level.
    static constexpr const char* TAG_RING_FINISH = "RingFinish";
};
