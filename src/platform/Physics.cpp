#include "platform/Physics.h"

#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace Platform
{

struct Physics::State
{
    uint64_t generation = 0;
    std::unique_ptr<PhysicsWorld> world = std::make_unique<PhysicsWorld>();
    // Every collider component with a record, in the order the records were made (so that the
    // segments of one ring stay next to each other); Collider::m_index is its place here. A
    // removed record leaves a null hole, closed before the next posing.
    std::vector<Collider*> colliders;
    size_t holes = 0;
    std::unordered_map<ColliderId, Collider*> byId;
    // Every body component from its first OnEnable to its OnDestroy, in that order.
    std::vector<RigidBody*> bodies;
};

namespace
{

// How many colliders ahead of the one being posed their memory is asked for.
constexpr size_t PREFETCH_AHEAD = 8;

// Inertia of a body without a shape: a solid sphere of radius 0.5 (0.4 * m * r * r).
constexpr float FREE_BODY_INERTIA_PER_MASS = 0.1f;

// The world pose of a parent, kept while its children are posed: consecutive colliders are
// mostly siblings (the segments of one ring), so most of them reuse it. The parent's matrix is
// only worked out for a child off its parent's origin, or a parent that has a parent itself.
struct ParentCache
{
    const SceneObject* parent = nullptr;
    bool hasMatrix = false;
    glm::mat4 matrix{1.0f};
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

// The object's world position, rotation and lossy scale, computed exactly as Transform's
// Position(), Rotation() and LossyScale() compute them.
Pose WorldPose(const SceneObject& object, ParentCache& cache)
{
    const Transform& transform = object.GetTransform();
    const SceneObject* parent = object.Parent();
    Pose pose;
    if (parent == nullptr)
    {
        pose.position = transform.LocalPosition();
        pose.rotation = transform.LocalRotation();
        pose.scale = transform.LocalScale();
        return pose;
    }
    const Transform& parentTransform = parent->GetTransform();
    if (cache.parent != parent)
    {
        cache.parent = parent;
        if (parent->Parent() == nullptr)
        {
            // A root's matrix places its origin at its position: nothing to multiply.
            cache.hasMatrix = false;
            cache.position = parentTransform.LocalPosition();
            cache.rotation = parentTransform.LocalRotation();
            cache.scale = parentTransform.LocalScale();
        }
        else
        {
            cache.hasMatrix = true;
            cache.matrix = parentTransform.LocalToWorldMatrix();
            cache.position = glm::vec3(cache.matrix[3]);
            cache.rotation = parentTransform.Rotation();
            cache.scale = parentTransform.LossyScale();
        }
    }
    if (transform.LocalPosition() == glm::vec3(0.0f) && transform.LocalRotation() == glm::quat(1.0f, 0.0f, 0.0f, 0.0f) &&
        transform.LocalScale() == glm::vec3(1.0f))
    {
        // Placed where its parent is (a ring's segments): the products below would answer the
        // parent's own pose.
        pose.position = cache.position;
        pose.rotation = cache.rotation;
        pose.scale = cache.scale;
        return pose;
    }
    if (!cache.hasMatrix)
    {
        cache.hasMatrix = true;
        cache.matrix = parentTransform.LocalToWorldMatrix();
    }
    pose.position = glm::vec3(cache.matrix * glm::vec4(transform.LocalPosition(), 1.0f));
    pose.rotation = cache.rotation * transform.LocalRotation();
    pose.scale = cache.scale * transform.LocalScale();
    return pose;
}

Pose WorldPose(const SceneObject& object)
{
    ParentCache cache;
    return WorldPose(object, cache);
}

// The world pose of the parent of bodies without a shape, kept while its children are moved:
// the pieces of one shatter effect are siblings that all fly at once.
struct FreeBodyParent
{
    const SceneObject* parent = nullptr;
    glm::mat4 matrix{1.0f};
    glm::mat4 inverse{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Moves an object by `displacement` in world space and turns it at `spin` for dt, with the same
// arithmetic as Transform's Position(), Rotation(), SetPosition() and SetRotation(), the
// parent's matrices taken from `cache`.
void MoveFreeBody(SceneObject& object, const glm::vec3& displacement, const glm::vec3& spin, float dt,
    FreeBodyParent& cache)
{
    Transform& transform = object.GetTransform();
    const glm::quat turn(0.0f, spin.x, spin.y, spin.z);
    const SceneObject* parent = object.Parent();
    if (parent == nullptr)
    {
        const glm::quat rotation = transform.LocalRotation();
        transform.SetLocalPosition(transform.LocalPosition() + displacement);
        transform.SetLocalRotation(glm::normalize(rotation + (turn * rotation) * (0.5f * dt)));
    }
    else
    {
        if (cache.parent != parent)
        {
            const Transform& parentTransform = parent->GetTransform();
            cache.parent = parent;
            cache.matrix = parentTransform.LocalToWorldMatrix();
            cache.inverse = glm::inverse(cache.matrix);
            cache.rotation = parentTransform.Rotation();
            cache.inverseRotation = glm::inverse(cache.rotation);
        }
        const glm::quat rotation = cache.rotation * transform.LocalRotation();
        const glm::vec3 position = glm::vec3(cache.matrix * glm::vec4(transform.LocalPosition(), 1.0f));
        transform.SetLocalPosition(glm::vec3(cache.inverse * glm::vec4(position + displacement, 1.0f)));
        transform.SetLocalRotation(cache.inverseRotation * glm::normalize(rotation + (turn * rotation) * (0.5f * dt)));
    }
    if (!object.Children().empty())
    {
        // The cached parent is stale when the object is it or one of its ancestors.
        for (const SceneObject* above = cache.parent; above != nullptr; above = above->Parent())
        {
            if (above == &object)
            {
                cache.parent = nullptr;
                break;
            }
        }
    }
}

bool SamePose(const Pose& a, const Pose& b)
{
    return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

bool IsValidLayer(int layer)
{
    return layer >= 0 && layer < PhysicsWorld::LAYER_COUNT;
}

// Whether the event may still go on: both colliders are the records it names, and take part.
bool StillTouching(const Collider& a, ColliderId idA, const Collider& b, ColliderId idB)
{
    return !a.IsDestroyed() && !b.IsDestroyed() && a.Id() == idA && b.Id() == idB && a.IsInWorld() && b.IsInWorld();
}

// Hands one event to the components of `self`'s object. Answers whether it may go on to the
// other object.
bool DeliverTo(Collider& self, ColliderId selfId, Collider& other, ColliderId otherId, const PhysicsEvent& event)
{
    SceneObject* object = self.Object();
    SceneObject* otherObject = other.Object();
    if (object == nullptr || otherObject == nullptr)
    {
        return false;
    }
    Collision collision;
    collision.collider = &other;
    collision.object = otherObject;
    collision.body = otherObject->GetComponent<RigidBody>();
    collision.thisCollider = &self;
    collision.point = event.point;
    collision.normal = event.NormalFor(selfId);
    // Handlers may add components or destroy objects: walk a copy that keeps them alive.
    const std::vector<std::shared_ptr<Component>> components = object->Components();
    for (const std::shared_ptr<Component>& component : components)
    {
        if (!StillTouching(self, selfId, other, otherId))
        {
            return false;
        }
        if (!component->IsActiveAndEnabled())
        {
            continue;
        }
        Component* target = component.get();
        switch (event.type)
        {
        case PhysicsEventType::ContactEnter:
            Engine::Guard(target, "OnCollisionStart", [&] { target->OnCollisionStart(collision); });
            break;
        case PhysicsEventType::ContactStay:
            Engine::Guard(target, "OnCollisionContinue", [&] { target->OnCollisionContinue(collision); });
            break;
        case PhysicsEventType::TriggerEnter:
            Engine::Guard(target, "OnTriggerEnter", [&] { target->OnTriggerEnter(other); });
            break;
        case PhysicsEventType::TriggerStay:
            Engine::Guard(target, "OnTriggerStay", [&] { target->OnTriggerStay(other); });
            break;
        }
    }
    return StillTouching(self, selfId, other, otherId);
}

} // namespace

Physics::State& Physics::GetState()
{
    static State state;
    // The loop steps the physics after OnFixedStep of every component.
    static const bool stepped = [] {
        Engine::Get().AddFixedStepSystem([] { Physics::Simulate(Time::FixedDeltaTime()); });
        return true;
    }();
    (void)stepped;
    const uint64_t generation = Engine::Get().Generation();
    if (state.generation != generation)
    {
        // Engine::Reset destroyed every object, and so every record: start a fresh world.
        state.world = std::make_unique<PhysicsWorld>();
        state.colliders.clear();
        state.holes = 0;
        state.byId.clear();
        state.bodies.clear();
        state.generation = generation;
    }
    return state;
}

PhysicsWorld& Physics::World()
{
    return *GetState().world;
}

std::vector<RayCastHit> Physics::RayCastAll(const glm::vec3& origin, const glm::vec3& direction, float length,
    uint32_t layerMask, bool includeTriggers)
{
    State& state = GetState();
    SyncTransforms();
    const std::vector<RayHit> hits = state.world->RayCastAll(origin, direction, length, layerMask, includeTriggers);
    std::vector<RayCastHit> result;
    result.reserve(hits.size());
    for (const RayHit& hit : hits)
    {
        auto it = state.byId.find(hit.collider);
        if (it == state.byId.end())
        {
            continue;
        }
        RayCastHit out;
        out.distance = hit.distance;
        out.point = hit.point;
        out.normal = hit.normal;
        out.collider = it->second;
        out.object = it->second->Object();
        result.push_back(out);
    }
    return result;
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    World().SetLayersCollide(layerA, layerB, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB)
{
    return !World().LayersCollide(layerA, layerB);
}

void Physics::SetGravity(const glm::vec3& gravity)
{
    World().SetGravity(gravity);
}

glm::vec3 Physics::Gravity()
{
    return World().Gravity();
}

Collider* Physics::FindCollider(ColliderId id)
{
    State& state = GetState();
    auto it = state.byId.find(id);
    return it == state.byId.end() ? nullptr : it->second;
}

size_t Physics::ColliderCount()
{
    return World().ColliderCount();
}

void Physics::SyncTransforms()
{
    State& state = GetState();
    PhysicsWorld& world = *state.world;
    if (state.holes > 0)
    {
        // Close the holes of removed records, keeping the order.
        size_t kept = 0;
        for (Collider* collider : state.colliders)
        {
            if (collider != nullptr)
            {
                collider->m_index = kept;
                state.colliders[kept++] = collider;
            }
        }
        state.colliders.resize(kept);
        state.holes = 0;
    }
    ParentCache cache;
    const std::vector<Collider*>& colliders = state.colliders;
    for (size_t i = 0; i < colliders.size(); ++i)
    {
        // The components and their objects lie all over the heap and each is read once per
        // step: ask for those a few places ahead, so that their loads overlap.
        if (i + PREFETCH_AHEAD < colliders.size())
        {
            __builtin_prefetch(colliders[i + PREFETCH_AHEAD]);
        }
        if (i + PREFETCH_AHEAD / 2 < colliders.size() && colliders[i + PREFETCH_AHEAD / 2] != nullptr)
        {
            if (const SceneObject* ahead = colliders[i + PREFETCH_AHEAD / 2]->Object())
            {
                __builtin_prefetch(ahead);
                __builtin_prefetch(&ahead->GetTransform());
            }
        }
        Collider* collider = colliders[i];
        if (collider == nullptr || !collider->m_worldEnabled)
        {
            continue; // posed again when it comes back
        }
        const SceneObject& object = *collider->Object();
        const int layer = object.Layer();
        if (layer != collider->m_layer)
        {
            if (IsValidLayer(layer))
            {
                world.SetLayer(collider->m_id, layer);
                collider->m_layer = layer;
                collider->m_warnedLayer = false;
            }
            else if (!collider->m_warnedLayer)
            {
                collider->m_warnedLayer = true;
                Log::Warning("Collider on " + object.Name() + " keeps layer " + std::to_string(collider->m_layer)
                    + ": layer " + std::to_string(layer) + " is outside 0-31");
            }
        }
        const Pose pose = WorldPose(object, cache);
        if (SamePose(pose, collider->m_lastPose))
        {
            continue;
        }
        try
        {
            world.SetPose(collider->m_id, pose);
            collider->m_lastPose = pose;
            collider->m_warnedPose = false;
        }
        catch (const std::invalid_argument& e)
        {
            if (!collider->m_warnedPose)
            {
                collider->m_warnedPose = true;
                Log::Warning("Collider on " + object.Name() + " keeps its last pose: " + e.what());
            }
        }
    }
}

void Physics::Simulate(float dt)
{
    State& state = GetState();
    if (state.colliders.size() == state.holes && state.bodies.empty())
    {
        return;
    }
    PhysicsWorld& world = *state.world;
    SyncTransforms();

    const glm::vec3 gravity = world.Gravity();
    FreeBodyParent freeParent;
    for (RigidBody* body : state.bodies)
    {
        const glm::vec3 force = body->m_force;
        const glm::vec3 torque = body->m_torque;
        body->m_force = glm::vec3(0.0f);
        body->m_torque = glm::vec3(0.0f);
        if (!body->IsDynamic())
        {
            continue;
        }
        if (Collider* shape = body->BodyCollider())
        {
            world.AddForce(shape->m_id, force);
            world.AddTorque(shape->m_id, torque);
            continue;
        }
        // No shape: the body moves by itself and touches nothing.
        glm::vec3 velocity = body->m_velocity + force * (dt / body->m_mass);
        if (body->m_useGravity)
        {
            velocity += gravity * dt;
        }
        const glm::vec3 spin = body->m_angularVelocity + torque * (dt / (FREE_BODY_INERTIA_PER_MASS * body->m_mass));
        MoveFreeBody(*body->Object(), velocity * dt, spin, dt, freeParent);
        body->m_velocity = velocity;
        body->m_angularVelocity = spin;
    }

    world.Step(dt);

    for (RigidBody* body : state.bodies)
    {
        Collider* shape = body->BodyCollider();
        if (shape == nullptr || !shape->m_worldEnabled || !body->IsDynamic())
        {
            continue;
        }
        const Pose pose = world.GetPose(shape->m_id);
        SceneObject& object = *body->Object();
        Transform& transform = object.GetTransform();
        transform.SetPosition(pose.position);
        transform.SetRotation(pose.rotation);
        // What the transform answers now, so that the next step sees no move by code.
        shape->m_lastPose = WorldPose(object);
    }

    world.DeliverEvents([&state](const PhysicsEvent& event) {
        auto a = state.byId.find(event.colliderA);
        auto b = state.byId.find(event.colliderB);
        if (a == state.byId.end() || b == state.byId.end())
        {
            return;
        }
        // Kept alive for the whole event, whatever the handlers destroy.
        const std::shared_ptr<Component> keepA = a->second->shared_from_this();
        const std::shared_ptr<Component> keepB = b->second->shared_from_this();
        Collider& colliderA = *a->second;
        Collider& colliderB = *b->second;
        if (DeliverTo(colliderA, event.colliderA, colliderB, event.colliderB, event))
        {
            DeliverTo(colliderB, event.colliderB, colliderA, event.colliderA, event);
        }
    });
}

void Physics::Refresh(SceneObject& object)
{
    State& state = GetState();
    PhysicsWorld& world = *state.world;
    RigidBody* body = object.GetComponent<RigidBody>();
    if (body != nullptr)
    {
        body->PullState();
    }
    const bool dynamic = body != nullptr && body->Enabled() && !body->m_kinematic;
    // The object's colliders, read in place (by index: a log listener may add components).
    const auto& components = object.Components();
    auto colliderAt = [&components](size_t i) -> Collider* {
        Collider* collider = ComponentCast<Collider>(components[i].get());
        return collider != nullptr && !collider->IsDestroyed() ? collider : nullptr;
    };
    Collider* shape = nullptr;
    for (size_t i = 0; dynamic && shape == nullptr && i < components.size(); ++i)
    {
        Collider* collider = colliderAt(i);
        if (collider != nullptr && collider->m_live && collider->Enabled() && collider->CanBeBody())
        {
            shape = collider;
        }
    }
    for (size_t i = 0; i < components.size(); ++i)
    {
        Collider* collider = colliderAt(i);
        if (collider == nullptr || !collider->m_live)
        {
            continue;
        }
        const Collider::Role role = !dynamic ? Collider::Role::Plain
            : collider == shape              ? Collider::Role::Body
                                             : Collider::Role::None;
        const bool enabled = collider->IsActiveAndEnabled();
        if (role == Collider::Role::None && collider->Enabled() && !collider->m_warnedLeftOut)
        {
            collider->m_warnedLeftOut = true;
            Log::Warning("Collider on " + object.Name()
                + " takes no part while its object is a dynamic body (the body is its first sphere or box collider)");
        }
        if (role == collider->m_role && !collider->m_rebuild)
        {
            if (collider->m_id != NO_COLLIDER && enabled != collider->m_worldEnabled)
            {
                world.SetEnabled(collider->m_id, enabled);
                collider->m_worldEnabled = enabled;
            }
            continue;
        }
        ColliderId id = NO_COLLIDER;
        ColliderDesc desc;
        if (role != Collider::Role::None)
        {
            desc.shape = collider->Shape();
            desc.pose = WorldPose(object);
            desc.layer = object.Layer();
            desc.trigger = collider->m_trigger;
            desc.enabled = enabled;
            desc.owner = object.Id();
            try
            {
                id = role == Collider::Role::Body ? world.CreateBody(desc, body->m_mass) : world.CreateCollider(desc);
            }
            catch (const std::invalid_argument& e)
            {
                Log::Error("Collider on " + object.Name() + " is left out of the physics: " + e.what());
            }
        }
        RemoveRecord(*collider);
        collider->m_rebuild = false;
        if (id == NO_COLLIDER)
        {
            continue;
        }
        collider->m_id = id;
        collider->m_role = role;
        collider->m_worldEnabled = enabled;
        collider->m_lastPose = desc.pose;
        collider->m_layer = desc.layer;
        collider->m_index = state.colliders.size();
        state.colliders.push_back(collider);
        state.byId[id] = collider;
    }
    if (body != nullptr)
    {
        body->Bind(shape);
    }
}

void Physics::RemoveRecord(Collider& collider)
{
    if (collider.m_id == NO_COLLIDER)
    {
        return;
    }
    State& state = GetState();
    if (collider.m_role == Collider::Role::Body && collider.Object() != nullptr)
    {
        if (RigidBody* body = collider.Object()->GetComponent<RigidBody>())
        {
            body->PullState();
        }
    }
    state.world->Remove(collider.m_id);
    state.byId.erase(collider.m_id);
    if (collider.m_index < state.colliders.size() && state.colliders[collider.m_index] == &collider)
    {
        state.colliders[collider.m_index] = nullptr;
        ++state.holes;
    }
    collider.m_id = NO_COLLIDER;
    collider.m_index = static_cast<size_t>(-1);
    collider.m_role = Collider::Role::None;
    collider.m_worldEnabled = false;
}

void Physics::AddBody(RigidBody& body)
{
    if (body.m_registered)
    {
        return;
    }
    GetState().bodies.push_back(&body);
    body.m_registered = true;
}

void Physics::RemoveBody(RigidBody& body)
{
    if (!body.m_registered)
    {
        return;
    }
    auto& bodies = GetState().bodies;
    bodies.erase(std::remove(bodies.begin(), bodies.end(), &body), bodies.end());
    body.m_registered = false;
}

} // namespace Platform
