/*
 * Describes the rings, the finish ring, the shatter effect and the smash sound in code and
 * registers each under a template path, so that they can be instantiated like packaged objects.
 * RegisterRingTemplates pairs each profile, which sets a ring's size, with each breakable-segment
 * count; the builders run later, on the root object of an instance. Segments use one shape for
 * both mesh and collider, and the shatter pieces follow the same angles and the first profile's
 * band.
 */
#include "game/RingTemplates.h"

#include "core/components/AutoKill.h"
#include "core/utils/StringExtensions.h"
#include "game/Ring.h"
#include "game/RingFinish.h"
#include "game/RingShard.h"
#include "game/RingSmash.h"
#include "game/Tags.h"
#include "game/palette/ColourController.h"

#include "platform/Colliders.h"
#include "platform/MeshRenderer.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <stdexcept>

namespace
{

// The rings' colours until the level's palette colours them: breakable, solid and finish,
// the top faces a shade darker.
constexpr glm::vec4 SMASHABLE_COLOUR{0x5f / 255.0f, 0x28 / 255.0f, 0xea / 255.0f, 1.0f};
constexpr glm::vec4 SOLID_COLOUR{0xff / 255.0f, 0x5b / 255.0f, 0x00 / 255.0f, 1.0f};
constexpr glm::vec4 FINISH_COLOUR{0xff / 255.0f, 0xed / 255.0f, 0x00 / 255.0f, 1.0f};
// Applied to red, green and blue only: a channel at 1.0 becomes 0.85 and alpha is kept.
constexpr float DARKER = 0.85f;

// Every profile keeps its top at 0.1, where a bouncing ball leaves its splat.
constexpr RingTemplates::Profile PROFILES[RingTemplates::GROUP_COUNT] = {
    {0.35f, 1.00f, 0.0f, 0.10f},
    {0.30f, 1.10f, 0.02f, 0.10f},
    {0.40f, 0.95f, 0.0f, 0.10f},
};

glm::vec4 Darker(const glm::vec4& colour)
{
    return glm::vec4(glm::vec3(colour) * DARKER, colour.a);
}

void Paint(Platform::MeshRenderer& renderer, const glm::vec4& colour)
{
    renderer.GetMaterial().SetColor(Platform::Material::COLOR, colour);
    renderer.GetMaterial().SetColor(Platform::Material::TOP_COLOR, Darker(colour));
}

// Builds one wedge of a ring. The tag, the starting colour, the palette controller and the
// RingSmash component all follow from the same breakable flag and have to agree.
void BuildSegment(Platform::SceneObject& ring, const RingTemplates::Profile& profile, int index, bool breakable)
{
    Platform::SceneObject* segment =
        Platform::SceneObject::Create("Segment" + Core::Utils::StringExtensions::TwoDigits(index), &ring);
    segment->SetTag(breakable ? Tags::TAG_RING_SMASH : Tags::TAG_RING_SOLID);
    segment->SetLayer(RingTemplates::SEGMENT_LAYER);

    Platform::SectorSlabShape shape;
    shape.innerRadius = profile.innerRadius;
    shape.outerRadius = profile.outerRadius;
    shape.startAngle = static_cast<float>(index) * RingTemplates::SEGMENT_DEGREES;
    // The end of one segment is computed exactly as the start of the next, so neighbours meet
    // without a gap.
    shape.endAngle = static_cast<float>(index + 1) * RingTemplates::SEGMENT_DEGREES;
    shape.bottom = profile.bottom;
    shape.top = profile.top;
    segment->AddComponent<Platform::RingSegmentCollider>(shape);
    auto* renderer = segment->AddComponent<Platform::MeshRenderer>(Platform::MeshShape(shape));
    Paint(*renderer, breakable ? SMASHABLE_COLOUR : SOLID_COLOUR);
    // The level's palette repaints the segment when the ring starts and at every restart.
    ColourController::AddForRingSegment(*segment, breakable);
    if (breakable)
    {
        segment->AddComponent<RingSmash>(RingTemplates::SHATTER_EFFECT, RingTemplates::GOOD_SMASH);
    }
}

// Makes the first segments breakable, as one run starting at angle 0: with 3, segments 0, 1 and 2
// break and the rest are solid. A count of SEGMENT_COUNT or more makes the whole ring breakable.
void BuildRing(Platform::SceneObject& root, const RingTemplates::Profile& profile, int breakable)
{
    // Comes before the segments, because a RingSmash looks for its parent's Ring when it is
    // created.
    root.AddComponent<Ring>();
    for (int i = 0; i < RingTemplates::SEGMENT_COUNT; ++i)
    {
        BuildSegment(root, profile, i, i < breakable);
    }
}

void BuildFinishRing(Platform::SceneObject& root)
{
    // Every ring-shape group shares this finish ring, sized by the first profile: outer radius
    // 1.00, top at 0.10.
    const RingTemplates::Profile& profile = PROFILES[0];
    root.AddComponent<RingFinish>();
    // A whole disc, so the ball lands on it wherever it falls.
    Platform::SectorSlabShape shape;
    shape.innerRadius = 0.0f;
    shape.outerRadius = profile.outerRadius;
    shape.startAngle = 0.0f;
    shape.endAngle = 360.0f;
    shape.bottom = profile.bottom;
    shape.top = profile.top;
    Platform::SceneObject* finish = Platform::SceneObject::Create("Finish", &root);
    finish->SetTag(Tags::TAG_RING_FINISH);
    finish->SetLayer(RingTemplates::SEGMENT_LAYER);
    finish->AddComponent<Platform::RingSegmentCollider>(shape);
    Paint(*finish->AddComponent<Platform::MeshRenderer>(Platform::MeshShape(shape)), FINISH_COLOUR);
}

// Spreads the pieces evenly round the middle of the first profile's band: radius (0.35 + 1.00) / 2
// = 0.675, width 0.65. Rings of the other groups shatter with these same measures.
void BuildShatterEffect(Platform::SceneObject& root)
{
    root.AddComponent<Core::AutoKill>(RingTemplates::SHATTER_LIFETIME);
    const RingTemplates::Profile& profile = PROFILES[0];
    float radius = (profile.innerRadius + profile.outerRadius) * 0.5f;
    float width = profile.outerRadius - profile.innerRadius;
    for (int i = 0; i < RingTemplates::SHARD_COUNT; ++i)
    {
        // The half step centres each piece in its share of the circle; with 8 pieces they would
        // stand at 22.5, 67.5 and so on.
        float degrees = (static_cast<float>(i) + 0.5f) * (360.0f / RingTemplates::SHARD_COUNT);
        float radians = glm::radians(degrees);
        Platform::SceneObject* piece =
            Platform::SceneObject::Create("Shard" + Core::Utils::StringExtensions::TwoDigits(i), &root);
        // Same angle convention as the segments: from +X towards -Z.
        piece->GetTransform().SetLocalPosition(
            glm::vec3(std::cos(radians) * radius, (profile.bottom + profile.top) * 0.5f, -std::sin(radians) * radius));
        // Turning about Y by the same angle points the piece's X axis outwards, so the box's X
        // extent spans the band's width.
        piece->GetTransform().SetLocalRotation(glm::angleAxis(radians, glm::vec3(0.0f, 1.0f, 0.0f)));
        // No collider: the pieces fly through everything, the ball included.
        piece->AddComponent<Platform::RigidBody>(1.0f);
        Platform::BoxShape box;
        // Half sizes: 0.325 across the band, 0.05 in height and about 0.169 along the circle.
        box.halfExtents = glm::vec3(width * 0.5f, (profile.top - profile.bottom) * 0.5f, radius * 0.25f);
        Paint(*piece->AddComponent<Platform::MeshRenderer>(Platform::MeshShape(box)), SMASHABLE_COLOUR);
        piece->AddComponent<RingShard>();
    }
}

} // namespace

// The reference is to a constant table and stays valid for the whole run. A group outside the
// table throws std::out_of_range.
const RingTemplates::Profile& RingTemplates::GetProfile(int group)
{
    if (group < 0 || group >= GROUP_COUNT)
    {
        throw std::out_of_range("RingTemplates: no ring group " + std::to_string(group));
    }
    return PROFILES[group];
}

// Group 1, model 2 gives "Prefabs/Rings/Group1/Ring2". The spawner fills its groups through this
// same method, so registered and requested paths cannot drift apart.
std::string RingTemplates::RingPath(int group, int index)
{
    return "Prefabs/Rings/Group" + std::to_string(group) + "/Ring" + std::to_string(index);
}

void RegisterRingTemplates()
{
    for (int group = 0; group < RingTemplates::GROUP_COUNT; ++group)
    {
        for (int model = 0; model < RingTemplates::MODEL_COUNT; ++model)
        {
            const RingTemplates::Profile profile = PROFILES[group];
            const int breakable = RingTemplates::BREAKABLE_SEGMENTS[static_cast<size_t>(model)];
            // The lambda runs long after this loop has ended, so it holds its own copies of the
            // profile and the count.
            Platform::Templates::Register(RingTemplates::RingPath(group, model),
                                          [profile, breakable](Platform::SceneObject& root)
                                          { BuildRing(root, profile, breakable); });
        }
    }
    // RingSpawner takes the presence of this path as a sign that all templates are registered, so
    // it must stay in the same function as the others.
    Platform::Templates::Register(RingTemplates::FINISH_RING, BuildFinishRing);
    // Inactive, so that the smashing segment places it before its pieces launch.
    Platform::Templates::Register(RingTemplates::SHATTER_EFFECT, BuildShatterEffect, false);
    Platform::Templates::Register(RingTemplates::GOOD_SMASH,
                                  [](Platform::SceneObject& root)
                                  {
                                      root.AddComponent<SmashSoundSource>();
                                      // The lifetime has to cover the clip at the lowest smash
                                      // pitch, 1.5, where it plays longest; a shorter one would
                                      // cut the sound off.
                                      root.AddComponent<Core::AutoKill>(RingTemplates::GOOD_SMASH_LIFETIME);
                                  });
}
