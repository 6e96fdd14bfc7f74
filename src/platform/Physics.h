#pragma once

#include "platform/Collider.h"
#include "platform/PhysicsWorld.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform
{

class Collider;
class RigidBody;
class SceneObject;

// One contact as a component of one of the two objects hears it (OnCollisionStart and
// OnCollisionContinue): everything is named from the receiving side.
struct Collision
{
    Collider* collider = nullptr;     // the other collider
    SceneObject* object = nullptr;    // the other collider's object
    RigidBody* body = nullptr;        // the rigid body on that object, if it has one
    Collider* thisCollider = nullptr; // the receiving object's collider that touched it
    glm::vec3 point{0.0f};            // where they touch
    glm::vec3 normal{0.0f, 1.0f, 0.0f}; // unit, from the other collider towards this one
};

// One collider crossed by a ray.
struct RayCastHit
{
    float distance = 0.0f; // from the ray's origin along its direction
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f}; // outward surface normal at the point
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
};

// The physics of the scene: one shared PhysicsWorld that the collider and body components
// (Colliders.h, RigidBody.h) fill, driven by the loop.
//
// Each physics step of the loop (after OnFixedStep of every component) runs, in this order:
//   1. every enabled collider takes its object's world position, rotation and lossy scale (only
//      the colliders whose object moved, turned, rescaled or changed layer are re-posed); a
//      dynamic body whose object was moved by code is moved there;
//   2. the forces and torques added to dynamic bodies since the last step are handed over;
//   3. the world steps by Time::FixedDeltaTime();
//   4. dynamic bodies write their new pose back to their object's transform;
//   5. the step's contacts and trigger overlaps reach the components of both objects, in the
//      world's event order: OnCollisionStart / OnCollisionContinue with a Collision, and
//      OnTriggerEnter / OnTriggerStay with the other collider. Within one event the object
//      of the lower collider id hears it first. Only active and enabled components hear them;
//      each call goes through Engine::Guard. As soon as either collider is removed or disabled
//      (its object destroyed or deactivated, even by an earlier handler), the event goes no
//      further, and later events naming it are dropped.
//
// Colliders enter the world when their component is first enabled on an active object,
// follow the component's and object's activity, and leave it when the component or its
// object is destroyed, at once: ray casts and contacts stop naming them in the same frame.
// The collider's layer is its object's layer (0 to 31). Engine::Reset destroys every object
// and so empties the world; the next use of the physics after it starts a fresh world with
// default gravity and an all-colliding layer matrix.
class Physics
{
public:
    // The shared world (for tools and tests: components own their colliders' records).
    static PhysicsWorld& World();

    // Every collider the ray enters within `length`, nearest first (ties by collider id), one hit
    // per collider: enabled colliders on a layer of layerMask, triggers only when asked, none
    // that contain the origin. The colliders are posed from their objects first, so the answer
    // matches the scene as it stands. Throws std::invalid_argument on a zero direction, a
    // negative length or values that are not finite.
    static std::vector<RayCastHit> RayCastAll(const glm::vec3& origin, const glm::vec3& direction, float length,
        uint32_t layerMask = PhysicsWorld::ALL_LAYERS, bool includeTriggers = false);

    // Keeps colliders on the two layers from touching each other (both ways), or lets them touch
    // again. Ray casts use their own mask. Throws std::invalid_argument for a layer outside 0-31.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    static void SetGravity(const glm::vec3& gravity);
    static glm::vec3 Gravity();

    // Poses every enabled collider from its object now (each step and each ray cast do it).
    static void SyncTransforms();

    // The component of a live collider record, or null.
    static Collider* FindCollider(ColliderId id);
    // Live collider records (each collider component in the world is one).
    static size_t ColliderCount();

private:
    friend class Collider;
    friend class RigidBody;
    struct State;

    static State& GetState();
    static void Simulate(float dt);
    // Works out, for one object, which of its colliders form its dynamic body (if any) and
    // brings their world records in line with the components.
    static void Refresh(SceneObject& object);
    static void RemoveRecord(Collider& collider);
    static void AddBody(RigidBody& body);
    static void RemoveBody(RigidBody& body);
};

} // namespace Platform
