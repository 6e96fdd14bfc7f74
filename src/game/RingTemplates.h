#pragma once

#include <array>
#include <cstdint>
#include <string>

// The packaged ring templates: the ring-shape groups, the finish ring, the shatter effect and
// the smash sound object, registered by path in Platform::Templates.
//
// Every ring template has SEGMENT_COUNT equal segments around the ring's Y axis, segment i
// spanning [i x 30, (i + 1) x 30) degrees from the ring's zero angle. Template k - 1 of a group
// serves hoops of size k; its first BREAKABLE_SEGMENTS[k - 1] segments are breakable (tag
// "RingSmash", with a RingSmash component), the rest solid (tag "RingSolid"). So the breakable
// arc of every size starts at the ring's zero angle and the arcs line up along a spiral.
// Template 0 is fully breakable and doubles as the first ring of a level.
//
// Each segment is a child object with a RingSegmentCollider and a MeshRenderer of the same
// geometry, on layer SEGMENT_LAYER. Shatter effects and smash sounds destroy themselves.
class RingTemplates
{
public:
    RingTemplates() = delete;

    static constexpr int SEGMENT_COUNT = 12;
    static constexpr float SEGMENT_DEGREES = 360.0f / SEGMENT_COUNT;
    static constexpr int MODEL_COUNT = 8;
    // Breakable segments of template k - 1, for hoop sizes k = 1 to 8.
    static constexpr std::array<int, MODEL_COUNT> BREAKABLE_SEGMENTS{12, 10, 8, 7, 6, 5, 4, 3};
    static constexpr int GROUP_COUNT = 3;

    // The layer of every ring segment and of the finish ring (the ball's scan mask).
    static constexpr int SEGMENT_LAYER = 8;
    static constexpr uint32_t SEGMENT_LAYER_MASK = 1u << SEGMENT_LAYER;

    static constexpr const char* FINISH_RING = "Prefabs/Rings/RingFinish";
    static constexpr const char* SHATTER_EFFECT = "Prefabs/Rings/RingShatter";
    static constexpr const char* GOOD_SMASH = "Prefabs/Rings/GoodSmash";

    // Seconds a shatter effect and a smash sound object live.
    static constexpr float SHATTER_LIFETIME = 2.0f;
    static constexpr float GOOD_SMASH_LIFETIME = 1.0f;

    // Pieces of a shatter effect.
    static constexpr int SHARD_COUNT = 12;

    // The shape of a group's rings, in the ring's own frame.
    struct Profile
    {
        float innerRadius;
        float outerRadius;
        float bottom;
        float top;
    };
    static const Profile& GetProfile(int group);

    // "Prefabs/Rings/Group<group>/Ring<index>": template `index` (0-based, hoop size index + 1)
    // of group `group`.
    static std::string RingPath(int group, int index);
};

// Registers every ring template (again: registering twice replaces them).
void RegisterRingTemplates();
