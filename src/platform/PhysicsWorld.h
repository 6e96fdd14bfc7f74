#pragma once

#include "platform/Collider.h"
#include "platform/Geometry.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Platform
{

enum class PhysicsEventType
{
    ContactEnter, // two solid colliders started touching in this step
    ContactStay,  // ... and still touch (one event per step while they do)
    TriggerEnter, // a collider started overlapping a trigger (or a trigger body something)
    TriggerStay,
};

// One pair of colliders that touched during a step. colliderA is always the lower id.
struct PhysicsEvent
{
    PhysicsEventType type = PhysicsEventType::ContactEnter;
    ColliderId colliderA = NO_COLLIDER;
    ColliderId colliderB = NO_COLLIDER;
    int64_t ownerA = 0;
    int64_t ownerB = 0;
    glm::vec3 point{0.0f};              // where they touch (on the surface of the one touched)
    glm::vec3 normal{0.0f, 1.0f, 0.0f}; // unit, from B towards A: the way A is pushed out of B

    bool IsTrigger() const { return type == PhysicsEventType::TriggerEnter || type == PhysicsEventType::TriggerStay; }
    bool IsEnter() const { return type == PhysicsEventType::ContactEnter || type == PhysicsEventType::TriggerEnter; }
    bool Involves(ColliderId id) const { return id == colliderA || id == colliderB; }
    ColliderId Other(ColliderId self) const { return self == colliderA ? colliderB : colliderA; }
    int64_t OtherOwner(ColliderId self) const { return self == colliderA ? ownerB : ownerA; }
    // The normal as seen by `self`: pointing away from the other collider, towards self.
    glm::vec3 NormalFor(ColliderId self) const { return self == colliderA ? normal : -normal; }
};

struct RayHit
{
    ColliderId collider = NO_COLLIDER;
    int64_t owner = 0;
    float distance = 0.0f; // from the ray's origin, along its (normalised) direction
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f}; // outward surface normal at the point
};

// The physics of one scene. It owns every collider and body; callers hold ids.
//
// Colliders are posed by the caller (SetPose, typically from their object's world transform
// before each step) and never moved by the world: static and kinematic colliders are the same
// thing here, and a collider that moves gives no velocity to what it touches.
// Bodies are colliders (a sphere or a box) with a mass that the world moves: gravity, the
// caller's velocity, one-step forces and torques, and frictionless contacts without bounce
// (a contact stops penetration and removes the velocity into the surface). Bodies never sleep.
//
// Step(dt), in this order:
//   1. every enabled body gets gravity, its forces and torques (then forgotten) into its velocity;
//   2. bodies move in id order. A sphere body is swept along its path against the colliders:
//      it stops at the exact time of first contact, loses the velocity into that surface and
//      slides on with the rest of the step (up to MAX_SWEEP_PASSES contacts per step), so a
//      fast ball cannot pass through a thin segment. Colliders are taken at the pose they have
//      during Step (set before it, i.e. the pose at the end of the step): a segment that
//      rotates is not swept through its rotation, an overlap that its motion creates is
//      resolved in 4. Triggers crossed on the path are reported even when the body ends past
//      them. Box bodies move by their velocity (their contacts are found in 4., see below);
//   3. pairs of bodies are resolved with each other (no sweep), in id order;
//   4. overlaps of bodies with colliders are pushed out along the nearest-surface normal, so
//      that colliders have the last word (a body pushed by another ends outside the ground);
//      while bodies touch each other, 3. and 4. run again, up to BODY_ROUNDS times;
//   5. the events of the step are built: one per touching pair, sorted by (colliderA, colliderB).
// Two colliders that are both not bodies never produce events. Contacts of box bodies with
// boxes and segments are found at 27 sample points of the box (corners, edge middles, face
// centres, centre), each followed along its path over the step so that a falling box does not
// pass through a thin segment: good for debris, not an exact box contact.
//
// Colliders near a query are found through an index sorted by height (the column of rings is
// tall and narrow); the candidates are then visited in id order.
//
// Everything is deterministic: colliders are visited in id order, there are no threads and no
// unordered containers, so the same calls give bit-identical results on one machine.
class PhysicsWorld
{
public:
    static constexpr int LAYER_COUNT = 32;
    static constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;
    // Surfaces closer than this count as touching (for contact stay and resting contacts).
    static constexpr double CONTACT_TOLERANCE = 1e-4;
    static constexpr int MAX_SWEEP_PASSES = 4;
    // Rounds of 3. and 4. below while bodies touch each other.
    static constexpr int BODY_ROUNDS = 4;

    PhysicsWorld();

    // Colliders. Creation throws std::invalid_argument on a bad shape (non-positive sizes,
    // outerRadius <= innerRadius, endAngle <= startAngle, top <= bottom, values that are not
    // finite), a layer outside 0-31 or a pose that is not finite.
    ColliderId CreateCollider(const ColliderDesc& desc);
    // A body: a sphere or box collider with a mass (> 0) that the world moves.
    ColliderId CreateBody(const ColliderDesc& desc, float mass);
    // Removes a collider or body at once; its pairs are forgotten and later events naming it
    // are not delivered. Answers false for an unknown (or already removed) id.
    bool Remove(ColliderId id);
    bool IsAlive(ColliderId id) const;
    bool IsBody(ColliderId id) const;
    size_t ColliderCount() const { return m_alive; }
    // Ids of every live collider and body, ascending.
    std::vector<ColliderId> Colliders() const;

    // Setters answer false (and change nothing) for an unknown id and throw
    // std::invalid_argument on bad values; getters throw std::out_of_range for an unknown id.
    bool SetPose(ColliderId id, const Pose& pose);
    Pose GetPose(ColliderId id) const;
    ColliderShape Shape(ColliderId id) const;
    bool SetEnabled(ColliderId id, bool enabled);
    bool IsEnabled(ColliderId id) const;
    bool SetLayer(ColliderId id, int layer);
    int Layer(ColliderId id) const;
    bool SetTrigger(ColliderId id, bool trigger);
    bool IsTrigger(ColliderId id) const;
    int64_t Owner(ColliderId id) const;

    // Bodies (false / std::out_of_range also when the id is not a body). A disabled body is
    // frozen: it neither moves nor touches anything.
    bool SetVelocity(ColliderId id, const glm::vec3& velocity);
    glm::vec3 Velocity(ColliderId id) const;
    bool SetAngularVelocity(ColliderId id, const glm::vec3& radiansPerSecond);
    glm::vec3 AngularVelocity(ColliderId id) const;
    // Forces and torques act over the next step only, then are forgotten.
    bool AddForce(ColliderId id, const glm::vec3& force);
    bool AddTorque(ColliderId id, const glm::vec3& torque);
    bool SetMass(ColliderId id, float mass);
    float Mass(ColliderId id) const;
    bool SetUseGravity(ColliderId id, bool useGravity);
    bool UsesGravity(ColliderId id) const;

    // World settings.
    void SetGravity(const glm::vec3& gravity);
    const glm::vec3& Gravity() const { return m_gravity; }
    // Pairs of layers that must not touch (both ways; a layer with itself too). All pairs
    // collide by default. The matrix also applies to triggers; ray casts use their own mask.
    void SetLayersCollide(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;

    // One fixed step of dt seconds (> 0). Throws std::logic_error when called from
    // DeliverEvents' handler.
    void Step(float dt);

    // The events of the last step, in (colliderA, colliderB) order. Valid until the next Step;
    // they may name colliders removed or disabled since (check IsAlive / IsEnabled).
    const std::vector<PhysicsEvent>& Events() const { return m_events; }
    // Calls handler for each event of the last step, in order, skipping every event whose
    // colliders are no longer alive or enabled when its turn comes: the handler may remove or
    // disable colliders (and so drop the events still to come for them).
    void DeliverEvents(const std::function<void(const PhysicsEvent&)>& handler);

    // Every collider the ray enters within maxDistance, nearest first (ties by id), one hit per
    // collider. Only enabled colliders on a layer of layerMask count; triggers only when asked;
    // a collider that contains the origin (or has it on its surface) is not reported. The
    // direction need not be normalised but must not be zero; throws std::invalid_argument on a
    // zero direction, a negative distance or values that are not finite.
    std::vector<RayHit> RayCastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
        uint32_t layerMask = ALL_LAYERS, bool includeTriggers = false) const;

private:
    struct Body
    {
        double mass = 1.0;
        glm::vec3 velocity{0.0f};
        glm::vec3 angularVelocity{0.0f};
        glm::vec3 force{0.0f};
        glm::vec3 torque{0.0f};
        bool useGravity = true;
    };

    struct Record
    {
        ColliderId id = NO_COLLIDER;
        bool alive = true;
        ColliderDesc desc;
        Geometry::PosedShape posed;
        std::optional<Body> body;
    };

    // What the inner loops read of every collider, packed next to each other.
    struct Proxy
    {
        glm::dvec3 center{0.0}; // bounding sphere
        double radius = 0.0;
        ColliderId id = NO_COLLIDER;
        uint32_t layerBit = 1;
        bool alive = false;
        bool active = false; // alive, enabled and not empty
        bool body = false;
        bool trigger = false;
    };

    struct Touch
    {
        bool trigger = false;
        glm::dvec3 point{0.0};
        glm::dvec3 normal{0.0, 1.0, 0.0}; // from B towards A
    };

    // A body's state while the step works on it.
    struct Motion
    {
        glm::dvec3 position{0.0};
        glm::dquat rotation{1.0, 0.0, 0.0, 0.0};
        glm::dvec3 velocity{0.0};
        glm::dvec3 angularVelocity{0.0};
        double inverseMass = 0.0;
        glm::dmat3 inverseInertia{0.0};
    };

    struct ContactPoint
    {
        glm::dvec3 point{0.0};
        glm::dvec3 normal{0.0, 1.0, 0.0}; // pushes the first of the two out of the second
        double depth = 0.0;               // penetration, <= 0 when only touching
    };

    using PairKey = std::pair<ColliderId, ColliderId>;
    using Samples = std::array<glm::dvec3, 27>;
    static constexpr size_t NOT_FOUND = static_cast<size_t>(-1);

    size_t IndexOf(ColliderId id) const;
    Record& Get(ColliderId id);
    const Record& Get(ColliderId id) const;
    Record* Find(ColliderId id);
    const Record* Find(ColliderId id) const;
    Body* FindBody(ColliderId id);
    const Body& GetBody(ColliderId id) const;
    ColliderId Add(const ColliderDesc& desc, std::optional<Body> body);
    void Sync(size_t index);
    void Compact();
    // The broadphase: colliders that are not bodies, sorted by the bottom of their bounding
    // sphere, refreshed lazily (a full sort after creations and removals, otherwise an insertion
    // sort, which costs one pass while the order holds).
    void RefreshOrder() const;
    // Indices of the active non-body colliders whose bounding spheres reach into the height range
    // [low, high]; ascending (that is, in id order) when idOrder is set.
    void Candidates(double low, double high, std::vector<size_t>& out, bool idOrder = true) const;
    void ForgetPairsOf(ColliderId id);
    bool Interacts(size_t a, size_t b) const;

    Motion MotionOf(const Record& record) const;
    void StoreMotion(size_t index, const Motion& motion);
    void RecordTouch(ColliderId self, ColliderId other, bool trigger, const glm::dvec3& point, const glm::dvec3& normalTowardsSelf);

    void SweepSphere(size_t index, Motion& motion, double dt);
    void ResolveAgainstColliders(size_t index, Motion& motion);
    // Answers whether the two pushed each other.
    bool ResolveBodyPair(size_t a, size_t b);
    // Contact points of record `a` (at its current posed shape) against `b`; empty when apart.
    std::vector<ContactPoint> FindContacts(const Record& a, const Record& b) const;
    // Frictionless, inelastic impulses that stop every contact point from closing in.
    static void ApplyContacts(Motion& a, Motion* b, const std::vector<ContactPoint>& contacts);
    void BuildEvents();

    std::vector<Record> m_records; // ascending ids; removed records leave at the next step
    std::vector<Proxy> m_proxies;  // one per record, same order
    std::vector<ColliderId> m_ids; // one per record, same order (the lookup table)
    mutable std::vector<size_t> m_order;  // broadphase order of the non-body colliders
    mutable std::vector<size_t> m_bodies; // indices of the bodies, ascending
    mutable double m_maxDiameter = 0.0;
    mutable bool m_orderRebuild = true;
    mutable bool m_orderStale = false;
    std::vector<size_t> m_candidates;
    size_t m_removed = 0;
    size_t m_alive = 0;
    ColliderId m_nextId = 1;
    glm::vec3 m_gravity{0.0f, -9.81f, 0.0f};
    uint32_t m_layerMasks[LAYER_COUNT];
    std::map<ColliderId, Samples> m_samplesAtStart; // box bodies, during a step
    std::map<PairKey, Touch> m_touches;
    std::map<PairKey, bool> m_previous; // pairs touching after the last step -> was a trigger pair
    std::vector<PhysicsEvent> m_events;
    bool m_delivering = false;
};

} // namespace Platform
