/*
 * Stores colliders and bodies in parallel tables sorted by id, moves the bodies and reports what
 * touched. Step drops removed records, integrates forces, sweeps spheres or shifts boxes, then
 * resolves contacts over a few rounds; the touches gathered on the way become events, which
 * DeliverEvents hands out afterwards. A proxy mirrors the parts of a record that culling reads, so
 * a change to those parts must be followed by Sync. Sync also marks the height order as stale, and
 * RefreshOrder repairs it before the next search. The solver works in double precision, while
 * stored poses and velocities are floats.
 */
#include "platform/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Platform
{

namespace
{

using Geometry::PosedShape;
using Geometry::SurfacePoint;
using Geometry::SweepHit;

// Passes over the contact points of one pair. The impulse of each point is accumulated and
// kept >= 0 over the passes, so a box resting on a face spreads its weight over its points
// instead of trading velocity between corners.
constexpr int IMPULSE_ITERATIONS = 8;

bool IsFinite(float value)
{
    return std::isfinite(value);
}

bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Takes a plain pointer, so the message string is built on failure alone and a passing check costs
// no allocation.
void Require(bool condition, const char* what)
{
    if (!condition)
    {
        throw std::invalid_argument(std::string("PhysicsWorld: ") + what);
    }
}

void ValidateLayer(int layer)
{
    if (layer < 0 || layer >= PhysicsWorld::LAYER_COUNT)
    {
        throw std::invalid_argument("PhysicsWorld: layer " + std::to_string(layer) + " is outside 0-31");
    }
}

// The rotation need not have unit length: (2, 0, 0, 0) has a dot product of 4 and passes. Only a
// length of about zero, which gives no direction, is refused.
void ValidatePose(const Pose& pose)
{
    Require(IsFinite(pose.position) && IsFinite(pose.scale), "pose position and scale must be finite");
    const glm::quat& q = pose.rotation;
    Require(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z), "pose rotation must be finite");
    // |q| > 1e-12, without the square root (this runs for every moving collider every step).
    const glm::dquat wide(q);
    Require(glm::dot(wide, wide) > 1e-24, "pose rotation must not be a zero quaternion");
}

void ValidateShape(const ColliderShape& shape)
{
    // The last branch takes whatever is neither a sphere nor a box, so a new shape type would be
    // checked as a ring segment, or fail to compile, until it gets a branch of its own.
    std::visit(
        [](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, SphereShape>)
            {
                Require(IsFinite(s.radius) && s.radius > 0.0f, "a sphere needs a finite radius above 0");
            }
            else if constexpr (std::is_same_v<T, BoxShape>)
            {
                Require(IsFinite(s.halfExtents) && s.halfExtents.x > 0.0f && s.halfExtents.y > 0.0f && s.halfExtents.z > 0.0f,
                    "a box needs finite half extents above 0");
            }
            else
            {
                Require(IsFinite(s.innerRadius) && IsFinite(s.outerRadius) && IsFinite(s.startAngle) && IsFinite(s.endAngle)
                        && IsFinite(s.bottom) && IsFinite(s.top),
                    "a ring segment needs finite values");
                Require(s.innerRadius >= 0.0f && s.outerRadius > s.innerRadius,
                    "a ring segment needs 0 <= innerRadius < outerRadius");
                Require(s.endAngle > s.startAngle, "a ring segment needs endAngle above startAngle");
                Require(s.top > s.bottom, "a ring segment needs top above bottom");
            }
        },
        shape);
}

// A sweep that may start touching: moving into the surface stops at once, moving along or
// away from it goes on (and may still meet another part of the same solid).
std::optional<SweepHit> BlockingSweep(const PosedShape& shape, const glm::dvec3& start, const glm::dvec3& path, double radius)
{
    const SurfacePoint nearest = shape.Nearest(start);
    const double gap = nearest.distance - radius;
    // Clear of the surface by more than the tolerance, an ordinary sweep is right. The cases below
    // start in contact, where a plain sweep would stop at once in any direction.
    if (gap > PhysicsWorld::CONTACT_TOLERANCE)
    {
        return shape.Sweep(start, path, radius);
    }
    // The threshold grows with the path, so rounding noise on a path along the surface counts as
    // sliding whatever the speed. Going inwards is answered as a hit at fraction 0.
    if (glm::dot(path, nearest.normal) < -1e-12 * glm::length(path))
    {
        return SweepHit{0.0, nearest.point, nearest.normal};
    }
    // The sphere is shrunk to half a tolerance less than its present distance, so the surface it
    // rests on no longer counts as touched at the start, while another part of the solid further
    // along can still stop it.
    const double shrunk = nearest.distance - 0.5 * PhysicsWorld::CONTACT_TOLERANCE;
    // The centre is on or under the surface, so no radius is left to sweep. The sphere may move
    // on, and ResolveAgainstColliders pushes it out later in the step.
    if (shrunk <= 0.0)
    {
        return std::nullopt;
    }
    return shape.Sweep(start, path, shrunk);
}

// Unlike BlockingSweep this ignores the direction of travel: a sphere that starts in contact with
// a trigger touches it at fraction 0 even while it is leaving.
std::optional<SweepHit> TriggerSweep(const PosedShape& shape, const glm::dvec3& start, const glm::dvec3& path, double radius)
{
    const SurfacePoint nearest = shape.Nearest(start);
    if (nearest.distance - radius <= PhysicsWorld::CONTACT_TOLERANCE)
    {
        return SweepHit{0.0, nearest.point, nearest.normal};
    }
    return shape.Sweep(start, path, radius);
}

// Corners, edge middles, face centres and the centre of a box.
std::array<glm::dvec3, 27> SamplePoints(const PosedShape& box)
{
    std::array<glm::dvec3, 27> points{};
    size_t n = 0;
    for (int x = -1; x <= 1; ++x)
    {
        for (int y = -1; y <= 1; ++y)
        {
            for (int z = -1; z <= 1; ++z)
            {
                // The order is part of the contract, because FindContacts pairs point i now with
                // point i at the start of the step. The index is 9(x+1) + 3(y+1) + (z+1): the
                // centre is 13 and (1, -1, 0) is 19.
                points[n++] = box.ToWorld(box.halfExtents * glm::dvec3(x, y, z));
            }
        }
    }
    return points;
}

// Builds the inverse inertia in the shape's own axes and turns it into world axes. The result
// holds for the present rotation alone. A shape that is neither sphere nor box keeps a zero
// matrix, so no torque would turn it.
glm::dmat3 InverseInertia(const PosedShape& shape, double mass)
{
    glm::dvec3 inverseDiagonal(0.0);
    if (shape.kind == PosedShape::Kind::Sphere)
    {
        // Solid sphere, 2/5 m r squared: mass 2 and radius 0.5 give 0.2, so the inverse is 5.
        const double inertia = 0.4 * mass * shape.radius * shape.radius;
        inverseDiagonal = glm::dvec3(inertia > 0.0 ? 1.0 / inertia : 0.0);
    }
    else if (shape.kind == PosedShape::Kind::Box)
    {
        const glm::dvec3 h2 = shape.halfExtents * shape.halfExtents;
        // Solid box, written for half extents, hence the division by 3. Mass 3 with half extents
        // (1, 2, 3) gives squares (1, 4, 9) and inertia (13, 10, 5).
        const glm::dvec3 inertia = mass / 3.0 * glm::dvec3(h2.y + h2.z, h2.x + h2.z, h2.x + h2.y);
        for (int i = 0; i < 3; ++i)
        {
            // An axis without inertia gets an inverse of 0, not infinity, which would spread
            // through the velocities as infinite or NaN values.
            inverseDiagonal[i] = inertia[i] > 0.0 ? 1.0 / inertia[i] : 0.0;
        }
    }
    const glm::dmat3 r = glm::mat3_cast(shape.rotation);
    glm::dmat3 diagonal(0.0);
    diagonal[0][0] = inverseDiagonal.x;
    diagonal[1][1] = inverseDiagonal.y;
    diagonal[2][2] = inverseDiagonal.z;
    return r * diagonal * glm::transpose(r);
}

} // namespace

PhysicsWorld::PhysicsWorld()
{
    // Bit b of the mask of layer a says whether the two may touch, so full masks let all layers
    // collide until SetLayersCollide clears a pair.
    std::fill(std::begin(m_layerMasks), std::end(m_layerMasks), ALL_LAYERS);
}

ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& desc)
{
    return Add(desc, std::nullopt);
}

ColliderId PhysicsWorld::CreateBody(const ColliderDesc& desc, float mass)
{
    // The solver knows bodies as spheres or boxes: InverseInertia would leave a ring segment
    // without inertia, and FindContacts would sample it as a box.
    Require(!std::holds_alternative<SectorSlabShape>(desc.shape), "a body must be a sphere or a box");
    Require(IsFinite(mass) && mass > 0.0f, "a body needs a finite mass above 0");
    Body body;
    body.mass = mass;
    return Add(desc, body);
}

ColliderId PhysicsWorld::Add(const ColliderDesc& desc, std::optional<Body> body)
{
    // All checks come before the first change, so a refused description throws without using up an
    // id or leaving a half-made entry in one of the tables.
    ValidateShape(desc.shape);
    ValidatePose(desc.pose);
    ValidateLayer(desc.layer);
    Record record;
    // Ids only grow and records are appended, which keeps the tables sorted by id. The search in
    // IndexOf and the id order in Candidates both rest on this.
    record.id = m_nextId++;
    record.desc = desc;
    record.posed = PosedShape::Make(desc.shape, desc.pose);
    record.body = body;
    m_records.push_back(std::move(record));
    m_proxies.emplace_back();
    m_ids.push_back(m_records.back().id);
    // The proxy was appended empty, and Sync fills it from the finished record. Until then the new
    // collider could not be found or hit.
    Sync(m_records.size() - 1);
    m_orderRebuild = true;
    ++m_alive;
    return m_records.back().id;
}

// Copies into the proxy what culling and lookups read without touching the larger record. Call it
// after changing a record's placement, layer, trigger flag, enabled flag or life.
void PhysicsWorld::Sync(size_t index)
{
    const Record& record = m_records[index];
    Proxy& proxy = m_proxies[index];
    // Must run before the proxy is overwritten, since it compares old with new. Height and radius
    // make up the sort key, so a move in x or z leaves the order valid. Bodies are not in the
    // height order and never spoil it.
    if (!record.body && (proxy.center.y != record.posed.boundCenter.y || proxy.radius != record.posed.boundRadius))
    {
        m_orderStale = true;
    }
    proxy.center = record.posed.boundCenter;
    proxy.radius = record.posed.boundRadius;
    proxy.id = record.id;
    proxy.layerBit = 1u << record.desc.layer;
    proxy.alive = record.alive;
    proxy.active = record.alive && record.desc.enabled && !record.posed.empty;
    proxy.body = record.body.has_value();
    proxy.trigger = record.desc.trigger;
}

// Brings the cached lists up to date when a flag asks for it: m_order holds the colliders without
// a body, sorted by the bottom of their bounding spheres, and m_bodies holds the bodies in id
// order. It returns almost at once when nothing changed.
void PhysicsWorld::RefreshOrder() const
{
    const auto below = [this](size_t a, size_t b) {
        const double ya = m_proxies[a].center.y - m_proxies[a].radius;
        const double yb = m_proxies[b].center.y - m_proxies[b].radius;
        // Equal bottoms fall back to the index, so the order is total and comes out the same
        // whichever sort produced it.
        return ya != yb ? ya < yb : a < b;
    };
    if (m_orderRebuild)
    {
        m_order.clear();
        m_bodies.clear();
        for (size_t i = 0; i < m_records.size(); ++i)
        {
            if (!m_records[i].alive)
            {
                continue;
            }
            (m_records[i].body ? m_bodies : m_order).push_back(i);
        }
        std::sort(m_order.begin(), m_order.end(), below);
    }
    else if (m_orderStale)
    {
        // Cheap while colliders keep their heights (turning rings); a full sort once they are
        // shuffled.
        size_t shifts = 0;
        // For 100 colliders up to 416 shifts are tolerated before the full sort takes over.
        // Stopping is harmless, because the inner loop has put its element back and the list still
        // holds each index once.
        const size_t limit = 4 * m_order.size() + 16;
        for (size_t i = 1; i < m_order.size() && shifts <= limit; ++i)
        {
            const size_t moving = m_order[i];
            size_t j = i;
            while (j > 0 && below(moving, m_order[j - 1]))
            {
                m_order[j] = m_order[j - 1];
                --j;
                ++shifts;
            }
            m_order[j] = moving;
        }
        if (shifts > limit)
        {
            std::sort(m_order.begin(), m_order.end(), below);
        }
    }
    if (m_orderRebuild || m_orderStale)
    {
        // Covers disabled colliders too, so enabling one needs no new order. Candidates uses this
        // value to decide how far below its range it must start looking.
        m_maxDiameter = 0.0;
        for (size_t i : m_order)
        {
            m_maxDiameter = std::max(m_maxDiameter, 2.0 * m_proxies[i].radius);
        }
    }
    m_orderRebuild = false;
    m_orderStale = false;
}

// Collects the active colliders whose bounding spheres overlap the height range from low to high.
// Bodies are not among them: a caller that wants those adds them from m_bodies. The indices hold
// until the next Compact.
void PhysicsWorld::Candidates(double low, double high, std::vector<size_t>& out, bool idOrder) const
{
    RefreshOrder();
    out.clear();
    // A bounding sphere reaching `low` starts at most one largest diameter below it.
    const double from = low - m_maxDiameter - 1e-9 * (1.0 + std::abs(low));
    // With low at 10 and a largest diameter of 4, the search starts at bottoms of about 6; a
    // sphere starting lower ends before 10. The small extra term absorbs rounding.
    auto it = std::lower_bound(m_order.begin(), m_order.end(), from,
        [this](size_t index, double y) { return m_proxies[index].center.y - m_proxies[index].radius < y; });
    for (; it != m_order.end(); ++it)
    {
        const Proxy& proxy = m_proxies[*it];
        // The list is sorted by bottom, so once one sphere starts above the range all later ones
        // do too.
        if (proxy.center.y - proxy.radius > high)
        {
            break;
        }
        // The start point was chosen for the largest sphere, so smaller ones may still end below
        // the range. Disabled and removed colliders stay in the order and are dropped here.
        if (proxy.active && proxy.center.y + proxy.radius >= low)
        {
            out.push_back(*it);
        }
    }
    if (idOrder)
    {
        // Indices follow ids. With this order, ties between equal hits and the sequence of pushes
        // do not depend on how the colliders are stacked in height.
        std::sort(out.begin(), out.end());
    }
}

// Closes the gaps of removed records in all three tables at once, since an index must mean the
// same collider in each. Order is kept, so the ids stay sorted. Indices held from before are void
// afterwards.
void PhysicsWorld::Compact()
{
    if (m_removed == 0)
    {
        return;
    }
    size_t kept = 0;
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        if (m_records[i].alive)
        {
            // Until the first gap an entry is already in place, and moving a record onto itself
            // could empty it.
            if (kept != i)
            {
                m_records[kept] = std::move(m_records[i]);
                m_proxies[kept] = m_proxies[i];
                m_ids[kept] = m_ids[i];
            }
            ++kept;
        }
    }
    m_records.resize(kept);
    m_proxies.resize(kept);
    m_ids.resize(kept);
    m_removed = 0;
    m_orderRebuild = true;
}

bool PhysicsWorld::Remove(ColliderId id)
{
    const size_t index = IndexOf(id);
    if (index == NOT_FOUND)
    {
        return false;
    }
    // Marked only: the record leaves the storage at the next step, so removing from an event
    // handler never moves what the world is iterating.
    m_records[index].alive = false;
    // Clears the alive and active flags in the proxy. From here on lookups miss the id and
    // searches skip the index, although it may stay in the order until Compact.
    Sync(index);
    ++m_removed;
    --m_alive;
    ForgetPairsOf(id);
    return true;
}

bool PhysicsWorld::IsAlive(ColliderId id) const
{
    return Find(id) != nullptr;
}

bool PhysicsWorld::IsBody(ColliderId id) const
{
    const Record* record = Find(id);
    return record != nullptr && record->body.has_value();
}

std::vector<ColliderId> PhysicsWorld::Colliders() const
{
    std::vector<ColliderId> ids;
    ids.reserve(m_alive);
    for (const Record& record : m_records)
    {
        if (record.alive)
        {
            ids.push_back(record.id);
        }
    }
    return ids;
}

// Answers the table position of a live id, or NOT_FOUND for one that was never given out or has
// been removed. The position is good until the next Compact.
size_t PhysicsWorld::IndexOf(ColliderId id) const
{
    // A binary search without branches on the data (the callers look up every collider every
    // step, in no predictable order).
    size_t count = m_ids.size();
    // Besides the early answer, this keeps the unsigned subtraction below from wrapping around for
    // an id above the newest.
    if (count == 0 || id > m_ids.back())
    {
        return NOT_FOUND;
    }
    // Colliders created together (a level's rings) follow each other at the end of the table.
    const size_t fromBack = static_cast<size_t>(m_ids.back() - id);
    // Without gaps behind it, an id sits exactly as far from the end as it is below the last id.
    // In 1, 2, 5, 6, 7 the id 5 is 2 below 7 and found at index 2; the id 2 is 5 below, past the
    // front, and goes to the search.
    if (fromBack < count && m_ids[count - 1 - fromBack] == id)
    {
        const size_t index = count - 1 - fromBack;
        return m_proxies[index].alive ? index : NOT_FOUND;
    }
    const ColliderId* base = m_ids.data();
    // Keeps the last entry not above the id within reach of base. For id 2 in 1, 2, 5, 6, 7 the
    // count runs 5, 3, 2, 1 while base goes from index 0 to 1.
    while (count > 1)
    {
        const size_t half = count / 2;
        base = base[half] <= id ? base + half : base;
        count -= half;
    }
    const size_t index = static_cast<size_t>(base - m_ids.data());
    // The search also ends somewhere for an id that lies in a gap or below the first entry, so the
    // match must be checked, as must a record that is removed but not yet compacted.
    return *base == id && m_proxies[index].alive ? index : NOT_FOUND;
}

// Do not keep the pointer across the creation of a collider or a step: both can move the records.
PhysicsWorld::Record* PhysicsWorld::Find(ColliderId id)
{
    const size_t index = IndexOf(id);
    return index == NOT_FOUND ? nullptr : &m_records[index];
}

const PhysicsWorld::Record* PhysicsWorld::Find(ColliderId id) const
{
    const size_t index = IndexOf(id);
    return index == NOT_FOUND ? nullptr : &m_records[index];
}

// Serves readers that have no value to answer for a missing collider, so it throws. The setters
// use IndexOf or FindBody and answer false instead.
PhysicsWorld::Record& PhysicsWorld::Get(ColliderId id)
{
    Record* record = Find(id);
    if (record == nullptr)
    {
        throw std::out_of_range("PhysicsWorld: no collider " + std::to_string(id));
    }
    return *record;
}

const PhysicsWorld::Record& PhysicsWorld::Get(ColliderId id) const
{
    const Record* record = Find(id);
    if (record == nullptr)
    {
        throw std::out_of_range("PhysicsWorld: no collider " + std::to_string(id));
    }
    return *record;
}

// Null stands both for an unknown id and for a collider that is not a body, so the body setters
// answer false in either case.
PhysicsWorld::Body* PhysicsWorld::FindBody(ColliderId id)
{
    Record* record = Find(id);
    return record != nullptr && record->body ? &*record->body : nullptr;
}

const PhysicsWorld::Body& PhysicsWorld::GetBody(ColliderId id) const
{
    const Record& record = Get(id);
    if (!record.body)
    {
        throw std::out_of_range("PhysicsWorld: collider " + std::to_string(id) + " is not a body");
    }
    return *record.body;
}

// Without the pair's history its next touch counts as new: a collider disabled and enabled again
// between two steps reports an Enter, not a Stay.
void PhysicsWorld::ForgetPairsOf(ColliderId id)
{
    for (auto it = m_previous.begin(); it != m_previous.end();)
    {
        if (it->first.first == id || it->first.second == id)
        {
            it = m_previous.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

bool PhysicsWorld::SetPose(ColliderId id, const Pose& pose)
{
    const size_t index = IndexOf(id);
    if (index == NOT_FOUND)
    {
        return false;
    }
    // Throws before anything is written, so the collider keeps its last pose. An unknown id has
    // already answered false, even with an invalid pose.
    ValidatePose(pose);
    Record& record = m_records[index];
    // Position and rotation can be changed in place on the posed shape. A new scale changes its
    // dimensions, so it is built again from the original shape, not from the already scaled one.
    if (pose.scale == record.desc.pose.scale)
    {
        record.posed.Place(pose.position, pose.rotation);
    }
    else
    {
        record.posed = PosedShape::Make(record.desc.shape, pose);
    }
    record.desc.pose = pose;
    Sync(index);
    return true;
}

Pose PhysicsWorld::GetPose(ColliderId id) const
{
    return Get(id).desc.pose;
}

ColliderShape PhysicsWorld::Shape(ColliderId id) const
{
    return Get(id).desc.shape;
}

bool PhysicsWorld::SetEnabled(ColliderId id, bool enabled)
{
    const size_t index = IndexOf(id);
    if (index == NOT_FOUND)
    {
        return false;
    }
    Record& record = m_records[index];
    // Only the change from enabled to disabled drops the history. Repeating a call with the same
    // value leaves running contacts as they are.
    if (record.desc.enabled && !enabled)
    {
        ForgetPairsOf(id);
    }
    record.desc.enabled = enabled;
    Sync(index);
    return true;
}

bool PhysicsWorld::IsEnabled(ColliderId id) const
{
    return Get(id).desc.enabled;
}

bool PhysicsWorld::SetLayer(ColliderId id, int layer)
{
    const size_t index = IndexOf(id);
    if (index == NOT_FOUND)
    {
        return false;
    }
    ValidateLayer(layer);
    // The layer is read in two forms, the number from the record and the bit from the proxy.
    // Interacts uses one of each, so they must not drift apart.
    m_records[index].desc.layer = layer;
    Sync(index);
    return true;
}

int PhysicsWorld::Layer(ColliderId id) const
{
    return Get(id).desc.layer;
}

bool PhysicsWorld::SetTrigger(ColliderId id, bool trigger)
{
    const size_t index = IndexOf(id);
    if (index == NOT_FOUND)
    {
        return false;
    }
    // Pairs in contact keep their history here. BuildEvents compares the trigger flag and starts
    // such a pair over with an Enter of the new kind.
    m_records[index].desc.trigger = trigger;
    Sync(index);
    return true;
}

bool PhysicsWorld::IsTrigger(ColliderId id) const
{
    return Get(id).desc.trigger;
}

int64_t PhysicsWorld::Owner(ColliderId id) const
{
    return Get(id).desc.owner;
}

bool PhysicsWorld::SetVelocity(ColliderId id, const glm::vec3& velocity)
{
    Body* body = FindBody(id);
    if (body == nullptr)
    {
        return false;
    }
    Require(IsFinite(velocity), "velocity must be finite");
    body->velocity = velocity;
    return true;
}

glm::vec3 PhysicsWorld::Velocity(ColliderId id) const
{
    return GetBody(id).velocity;
}

bool PhysicsWorld::SetAngularVelocity(ColliderId id, const glm::vec3& radiansPerSecond)
{
    Body* body = FindBody(id);
    if (body == nullptr)
    {
        return false;
    }
    Require(IsFinite(radiansPerSecond), "angular velocity must be finite");
    body->angularVelocity = radiansPerSecond;
    return true;
}

glm::vec3 PhysicsWorld::AngularVelocity(ColliderId id) const
{
    return GetBody(id).angularVelocity;
}

bool PhysicsWorld::AddForce(ColliderId id, const glm::vec3& force)
{
    Body* body = FindBody(id);
    if (body == nullptr)
    {
        return false;
    }
    Require(IsFinite(force), "force must be finite");
    // Adds up over several calls until the next Step, which applies the sum over its whole dt and
    // then clears it.
    body->force += force;
    return true;
}

bool PhysicsWorld::AddTorque(ColliderId id, const glm::vec3& torque)
{
    Body* body = FindBody(id);
    if (body == nullptr)
    {
        return false;
    }
    Require(IsFinite(torque), "torque must be finite");
    body->torque += torque;
    return true;
}

bool PhysicsWorld::SetMass(ColliderId id, float mass)
{
    Body* body = FindBody(id);
    if (body == nullptr)
    {
        return false;
    }
    Require(IsFinite(mass) && mass > 0.0f, "a body needs a finite mass above 0");
    // The inverse mass and inertia are derived in MotionOf when needed, so there is nothing else
    // to update.
    body->mass = mass;
    return true;
}

float PhysicsWorld::Mass(ColliderId id) const
{
    return static_cast<float>(GetBody(id).mass);
}

bool PhysicsWorld::SetUseGravity(ColliderId id, bool useGravity)
{
    Body* body = FindBody(id);
    if (body == nullptr)
    {
        return false;
    }
    body->useGravity = useGravity;
    return true;
}

bool PhysicsWorld::UsesGravity(ColliderId id) const
{
    return GetBody(id).useGravity;
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity)
{
    Require(IsFinite(gravity), "gravity must be finite");
    m_gravity = gravity;
}

void PhysicsWorld::SetLayersCollide(int layerA, int layerB, bool collide)
{
    ValidateLayer(layerA);
    ValidateLayer(layerB);
    if (collide)
    {
        // Both masks are written so that the relation stays symmetric: for layers 3 and 5 this is
        // bit 5 of mask 3 and bit 3 of mask 5. Readers can then test either side.
        m_layerMasks[layerA] |= 1u << layerB;
        m_layerMasks[layerB] |= 1u << layerA;
    }
    else
    {
        m_layerMasks[layerA] &= ~(1u << layerB);
        m_layerMasks[layerB] &= ~(1u << layerA);
    }
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const
{
    ValidateLayer(layerA);
    ValidateLayer(layerB);
    return (m_layerMasks[layerA] & (1u << layerB)) != 0;
}

bool PhysicsWorld::Interacts(size_t a, size_t b) const
{
    const Proxy& pa = m_proxies[a];
    const Proxy& pb = m_proxies[b];
    return pa.active && pb.active && (m_layerMasks[m_records[a].desc.layer] & pb.layerBit) != 0;
}

// Makes a working copy in double precision. Changes to it take effect only through StoreMotion,
// and a copy taken before another StoreMotion of the same body is out of date.
PhysicsWorld::Motion PhysicsWorld::MotionOf(const Record& record) const
{
    Motion motion;
    motion.position = record.posed.position;
    motion.rotation = record.posed.rotation;
    if (record.body)
    {
        motion.velocity = glm::dvec3(record.body->velocity);
        motion.angularVelocity = glm::dvec3(record.body->angularVelocity);
        motion.inverseMass = 1.0 / record.body->mass;
        // Depends on the rotation. The contact solver changes velocities and positions but no
        // rotation, so the value stays right while one copy passes through several contacts.
        motion.inverseInertia = InverseInertia(record.posed, record.body->mass);
    }
    return motion;
}

void PhysicsWorld::StoreMotion(size_t index, const Motion& motion)
{
    Record& record = m_records[index];
    record.desc.pose.position = glm::vec3(motion.position);
    record.desc.pose.rotation = glm::quat(glm::normalize(motion.rotation));
    // The shape is placed from the rounded float pose, not from the double one, so later contact
    // tests see exactly what GetPose answers. The scale does not change, so Place is enough.
    record.posed.Place(record.desc.pose.position, record.desc.pose.rotation);
    if (record.body)
    {
        record.body->velocity = glm::vec3(motion.velocity);
        record.body->angularVelocity = glm::vec3(motion.angularVelocity);
    }
    Sync(index);
}

void PhysicsWorld::RecordTouch(ColliderId self, ColliderId other, bool trigger, const glm::dvec3& point,
    const glm::dvec3& normalTowardsSelf)
{
    // A pair is keyed with the lower id first, so both sides and all rounds of the step meet in
    // one entry.
    const PairKey key = self < other ? PairKey{self, other} : PairKey{other, self};
    // The first touch of the step wins: the point where a sweep hit is kept when the later rounds
    // find the same pair resting.
    if (m_touches.count(key) != 0)
    {
        return;
    }
    Touch touch;
    touch.trigger = trigger;
    touch.point = point;
    // Stored pointing towards the lower id. If 7 reports a touch on 3 with a normal of (0, 1, 0)
    // towards itself, (0, -1, 0) is kept.
    touch.normal = self < other ? normalTowardsSelf : -normalTowardsSelf;
    m_touches.emplace(key, touch);
}

void PhysicsWorld::Step(float dt)
{
    // A step moves records and replaces the event list, both of which DeliverEvents is still
    // walking when a handler calls in.
    if (m_delivering)
    {
        throw std::logic_error("PhysicsWorld: Step called while events are being delivered");
    }
    Require(IsFinite(dt) && dt > 0.0f, "the step needs a finite dt above 0");
    Compact();
    const double h = dt;
    const glm::dvec3 gravity(m_gravity);
    m_touches.clear();
    m_samplesAtStart.clear();

    // Fills m_bodies after the compaction. Nothing in the loop below asks for a rebuild, so the
    // searches inside it never replace the list being walked.
    RefreshOrder();
    std::vector<size_t> bodies;
    for (size_t index : m_bodies)
    {
        Record& record = m_records[index];
        Body& body = *record.body;
        if (record.desc.enabled)
        {
            bodies.push_back(index);
            Motion motion = MotionOf(record);
            if (body.useGravity)
            {
                // Velocity changes before position, so the new speed acts in this same step: from
                // rest, gravity -10 and dt 0.02 give a speed of -0.2 and a move of -0.004.
                motion.velocity += gravity * h;
            }
            motion.velocity += glm::dvec3(body.force) * (motion.inverseMass * h);
            motion.angularVelocity += motion.inverseInertia * glm::dvec3(body.torque) * h;
            if (record.posed.kind == PosedShape::Kind::Sphere)
            {
                // A sphere is moved along its path and stops at what it meets, so a fast one
                // cannot jump over a thin collider. Other bodies are not part of the sweep; the
                // rounds below handle them.
                SweepSphere(index, motion, h);
            }
            else
            {
                // Must be taken before the box moves. The box goes straight to its end position,
                // and FindContacts uses these points to learn which face each one came through.
                m_samplesAtStart[record.id] = SamplePoints(record.posed);
                motion.position += motion.velocity * h;
            }
            const glm::dquat spin(0.0, motion.angularVelocity.x, motion.angularVelocity.y, motion.angularVelocity.z);
            // Adds half the spin times the rotation over dt, a first-order step. The spin stands
            // on the left because it is given in world axes, and normalizing removes the growth in
            // length this step brings.
            motion.rotation = glm::normalize(motion.rotation + (spin * motion.rotation) * (0.5 * h));
            StoreMotion(index, motion);
        }
        // Also done for disabled bodies, so forces added while a body is off do not pile up and
        // kick it when it comes back.
        body.force = glm::vec3(0.0f);
        body.torque = glm::vec3(0.0f);
    }

    // Bodies pushing each other and the colliders under them settle over a few rounds; without
    // a pair in contact one round is enough.
    for (int round = 0; round < BODY_ROUNDS; ++round)
    {
        bool pairsTouch = false;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            for (size_t j = i + 1; j < bodies.size(); ++j)
            {
                // The call stands left of the ||, so it runs for each pair even after an earlier
                // one has touched. Swapping the operands would skip the remaining pairs.
                pairsTouch = ResolveBodyPair(bodies[i], bodies[j]) || pairsTouch;
            }
        }
        for (size_t index : bodies)
        {
            // Read again in each round, because ResolveBodyPair has just stored new positions and
            // velocities for the bodies that touched.
            Motion motion = MotionOf(m_records[index]);
            ResolveAgainstColliders(index, motion);
            StoreMotion(index, motion);
        }
        if (!pairsTouch)
        {
            break;
        }
    }
    m_samplesAtStart.clear();
    BuildEvents();
}

// Moves the sphere to the nearest blocking surface, takes away the velocity into it and spends the
// rest of the step sliding. The caller's motion gets the final position and velocity; the rest of
// the path is given up when the passes run out.
void PhysicsWorld::SweepSphere(size_t index, Motion& motion, double dt)
{
    const Record& record = m_records[index];
    const uint32_t collides = m_layerMasks[record.desc.layer];
    const double radius = record.posed.radius;
    double remaining = 1.0;
    std::vector<std::pair<ColliderId, SweepHit>> crossed;
    for (int pass = 0; pass < MAX_SWEEP_PASSES && remaining > 0.0; ++pass)
    {
        const glm::dvec3 path = motion.velocity * (dt * remaining);
        // Nothing left to travel. It also protects the division by the squared length further
        // down.
        if (path == glm::dvec3(0.0))
        {
            return;
        }
        // Cull by the bounding spheres around the swept segment.
        const double lengthSquared = glm::dot(path, path);
        const double reachBase = radius + CONTACT_TOLERANCE;
        std::optional<std::pair<ColliderId, SweepHit>> block;
        crossed.clear();
        const double margin = reachBase + 1e-9 * (1.0 + std::abs(motion.position.y));
        Candidates(std::min(motion.position.y, motion.position.y + path.y) - margin,
            std::max(motion.position.y, motion.position.y + path.y) + margin, m_candidates);
        for (size_t other : m_candidates)
        {
            const Proxy& proxy = m_proxies[other];
            if ((collides & proxy.layerBit) == 0)
            {
                continue;
            }
            // The fraction of the path closest to the collider's centre, held between start and
            // end. If the two bounding spheres do not meet there, they meet nowhere on the path.
            const double t = std::clamp(glm::dot(proxy.center - motion.position, path) / lengthSquared, 0.0, 1.0);
            const glm::dvec3 offset = motion.position + path * t - proxy.center;
            const double reach = proxy.radius + reachBase;
            // Compared as squares to save the root, with a little slack so that rounding cannot
            // drop a collider that is just touched.
            if (glm::dot(offset, offset) > reach * reach * (1.0 + 1e-9) + 1e-12)
            {
                continue;
            }
            const PosedShape& shape = m_records[other].posed;
            // One trigger on either side is enough to let the sphere pass: the hit is noted but
            // never becomes the block.
            if (record.desc.trigger || proxy.trigger)
            {
                if (auto hit = TriggerSweep(shape, motion.position, path, radius))
                {
                    crossed.emplace_back(proxy.id, *hit);
                }
            }
            else if (auto hit = BlockingSweep(shape, motion.position, path, radius))
            {
                // Strictly earlier only, so of two colliders hit at the same moment the one with
                // the lower id blocks.
                if (!block || hit->t < block->second.t)
                {
                    block.emplace(proxy.id, *hit);
                }
            }
        }
        // Triggers beyond the blocking surface were not reached on this pass. The sphere may still
        // meet them on the next one, along its new direction.
        const double reach = block ? block->second.t : 1.0;
        for (const auto& [otherId, hit] : crossed)
        {
            if (hit.t <= reach)
            {
                RecordTouch(record.id, otherId, true, hit.point, hit.normal);
            }
        }
        if (!block)
        {
            motion.position += path;
            return;
        }
        const SweepHit& hit = block->second;
        motion.position += path * hit.t;
        RecordTouch(record.id, block->first, false, hit.point, hit.normal);
        const double into = glm::dot(motion.velocity, hit.normal);
        if (into < 0.0)
        {
            // Removes just the part going into the surface, without a bounce: (3, -4, 0) against
            // the normal (0, 1, 0) goes on as (3, 0, 0).
            motion.velocity -= hit.normal * into;
        }
        // The share of the step still to be travelled. A hit at 0.25 leaves 0.75, and a further
        // hit halfway along that leaves 0.375. A hit at 0 uses up no time, which is why the passes
        // are limited.
        remaining *= 1.0 - hit.t;
    }
}

// Lists where two shapes touch, with normals pointing from b towards a. Depth is positive for an
// overlap and zero or negative for a gap within the tolerance, so resting contacts are listed too.
std::vector<PhysicsWorld::ContactPoint> PhysicsWorld::FindContacts(const Record& a, const Record& b) const
{
    std::vector<ContactPoint> contacts;
    const PosedShape& sa = a.posed;
    const PosedShape& sb = b.posed;
    if (sa.kind == PosedShape::Kind::Sphere)
    {
        const SurfacePoint nearest = sb.Nearest(sa.position);
        // With radius 0.5 and the centre 0.4 outside the surface the gap is -0.1, which makes a
        // contact 0.1 deep.
        const double gap = nearest.distance - sa.radius;
        if (gap <= CONTACT_TOLERANCE)
        {
            contacts.push_back({nearest.point, nearest.normal, -gap});
        }
        return contacts;
    }
    if (sb.kind == PosedShape::Kind::Sphere)
    {
        const SurfacePoint nearest = sa.Nearest(sb.position);
        const double gap = nearest.distance - sb.radius;
        if (gap <= CONTACT_TOLERANCE)
        {
            // The surface point was taken on a, so its normal points away from a and is turned
            // round to keep the direction the callers expect.
            contacts.push_back({nearest.point, -nearest.normal, -gap});
        }
        return contacts;
    }
    // Against a collider, a point that came in from outside during this step goes back out
    // through the face it crossed; other points leave by the nearest face.
    const auto started = b.body ? m_samplesAtStart.end() : m_samplesAtStart.find(a.id);
    const bool followPaths = started != m_samplesAtStart.end();
    const Samples points = SamplePoints(sa);
    for (size_t i = 0; i < points.size(); ++i)
    {
        const glm::dvec3& point = points[i];
        const SurfacePoint nearest = sb.Nearest(point);
        if (nearest.distance > CONTACT_TOLERANCE)
        {
            continue;
        }
        if (followPaths && nearest.distance < 0.0)
        {
            const glm::dvec3& from = started->second[i];
            // Points that already began in contact or inside have no entry face to find and leave
            // by the nearest one below.
            if (sb.Nearest(from).distance > CONTACT_TOLERANCE)
            {
                if (const auto entry = sb.Sweep(from, point - from, 0.0))
                {
                    // Take a plate with its top at 0 and its bottom at -0.2, and a corner that
                    // went from 0.1 to -0.15. The bottom is nearer, but the entry was at 0 with an
                    // upward normal, so the contact is 0.15 deep and pushes up.
                    contacts.push_back({point, entry->normal, glm::dot(entry->point - point, entry->normal)});
                    continue;
                }
            }
        }
        contacts.push_back({point, nearest.normal, -nearest.distance});
    }
    // A corner of b can press into a face of a between the sample points of a, so two boxes are
    // tested both ways. Ring segments are not sampled and rely on the points of a.
    if (sb.kind == PosedShape::Kind::Box)
    {
        for (const glm::dvec3& point : SamplePoints(sb))
        {
            const SurfacePoint nearest = sa.Nearest(point);
            if (nearest.distance <= CONTACT_TOLERANCE)
            {
                contacts.push_back({point, -nearest.normal, -nearest.distance});
            }
        }
    }
    return contacts;
}

// Changes velocities so that the contact points stop approaching, with impulses along the normals
// alone: no friction and no bounce. Positions are the caller's business. A null b stands for a
// collider that cannot be moved.
void PhysicsWorld::ApplyContacts(Motion& a, Motion* b, const std::vector<ContactPoint>& contacts)
{
    struct Row
    {
        glm::dvec3 ra{0.0};
        glm::dvec3 rb{0.0};
        glm::dvec3 raxn{0.0};
        glm::dvec3 rbxn{0.0};
        double mass = 0.0; // 1 / effective inverse mass along the normal
        double impulse = 0.0;
    };
    std::vector<Row> rows(contacts.size());
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        const glm::dvec3& n = contacts[i].normal;
        Row& row = rows[i];
        row.ra = contacts[i].point - a.position;
        row.raxn = glm::cross(row.ra, n);
        // How much speed along the normal one unit of impulse gives at this point, from pushing
        // and from turning. For mass 2 touched straight below its centre the turning part is 0, so
        // k is 0.5 and the row's mass 2.
        double k = a.inverseMass + glm::dot(row.raxn, a.inverseInertia * row.raxn);
        if (b != nullptr)
        {
            row.rb = contacts[i].point - b->position;
            row.rbxn = glm::cross(row.rb, n);
            k += b->inverseMass + glm::dot(row.rbxn, b->inverseInertia * row.rbxn);
        }
        row.mass = k > 0.0 ? 1.0 / k : 0.0;
    }
    for (int iteration = 0; iteration < IMPULSE_ITERATIONS; ++iteration)
    {
        for (size_t i = 0; i < contacts.size(); ++i)
        {
            const glm::dvec3& n = contacts[i].normal;
            Row& row = rows[i];
            glm::dvec3 relative = a.velocity + glm::cross(a.angularVelocity, row.ra);
            if (b != nullptr)
            {
                relative -= b->velocity + glm::cross(b->angularVelocity, row.rb);
            }
            // The running total is kept at or above 0, not the single change, so a later pass can
            // take back what an earlier one gave too much. From a total of 3, a wish for -5 ends
            // at 0 with a change of -3.
            const double total = std::max(row.impulse - glm::dot(relative, n) * row.mass, 0.0);
            const double change = total - row.impulse;
            row.impulse = total;
            if (change == 0.0)
            {
                continue;
            }
            a.velocity += n * (change * a.inverseMass);
            a.angularVelocity += a.inverseInertia * (row.raxn * change);
            if (b != nullptr)
            {
                // The same impulse with the opposite sign, so the pair's total momentum stays as
                // it was.
                b->velocity -= n * (change * b->inverseMass);
                b->angularVelocity -= b->inverseInertia * (row.rbxn * change);
            }
        }
        // A single point is solved exactly by its first pass. More passes help only where points
        // influence each other.
        if (contacts.size() == 1)
        {
            break;
        }
    }
}

void PhysicsWorld::ResolveAgainstColliders(size_t index, Motion& motion)
{
    // A second pass settles a body pushed from one collider into another.
    for (int pass = 0; pass < 2; ++pass)
    {
        bool moved = false;
        // A reference on purpose: StoreMotion below refreshes this proxy, so the distance tests
        // for later candidates use the position after the push.
        const Proxy& self = m_proxies[index];
        const double margin = self.radius + CONTACT_TOLERANCE + 1e-9 * (1.0 + std::abs(self.center.y));
        // Copied: StoreMotion below may move the body, not the colliders, so the list holds.
        Candidates(self.center.y - margin, self.center.y + margin, m_candidates);
        const std::vector<size_t> candidates = m_candidates;
        for (size_t other : candidates)
        {
            const Proxy& proxy = m_proxies[other];
            if (!Interacts(index, other))
            {
                continue;
            }
            const double reach = self.radius + proxy.radius + CONTACT_TOLERANCE;
            const glm::dvec3 offset = self.center - proxy.center;
            if (glm::dot(offset, offset) > reach * reach * (1.0 + 1e-9) + 1e-12)
            {
                continue;
            }
            const Record& record = m_records[index];
            const std::vector<ContactPoint> contacts = FindContacts(record, m_records[other]);
            if (contacts.empty())
            {
                continue;
            }
            const ContactPoint* deepest = &contacts.front();
            for (const ContactPoint& contact : contacts)
            {
                if (contact.depth > deepest->depth)
                {
                    deepest = &contact;
                }
            }
            const bool trigger = record.desc.trigger || proxy.trigger;
            // Recorded before the trigger test and also for contacts without overlap, so a body at
            // rest keeps its pair alive from step to step.
            RecordTouch(record.id, proxy.id, trigger, deepest->point, deepest->normal);
            if (trigger)
            {
                continue;
            }
            if (deepest->depth > 0.0)
            {
                // One push by the deepest point is enough. Four corners each 0.01 deep lift a box
                // by 0.01, where adding them up would throw it out by 0.04.
                motion.position += deepest->normal * deepest->depth;
                moved = true;
            }
            ApplyContacts(motion, nullptr, contacts);
            // Stored at once, since FindContacts reads the record and must see this push when it
            // tests the next collider.
            StoreMotion(index, motion);
        }
        // Without a push the next pass would meet the same colliders in the same places.
        if (!moved)
        {
            return;
        }
    }
}

// Answers true only for a solid contact, which is what makes Step run another round. Trigger pairs
// are recorded but answer false, as they change nothing that would have to settle.
bool PhysicsWorld::ResolveBodyPair(size_t ia, size_t ib)
{
    if (!Interacts(ia, ib))
    {
        return false;
    }
    const double reach = m_proxies[ia].radius + m_proxies[ib].radius + CONTACT_TOLERANCE;
    const glm::dvec3 offset = m_proxies[ia].center - m_proxies[ib].center;
    if (glm::dot(offset, offset) > reach * reach * (1.0 + 1e-9) + 1e-12)
    {
        return false;
    }
    const Record& a = m_records[ia];
    const Record& b = m_records[ib];
    const std::vector<ContactPoint> contacts = FindContacts(a, b);
    if (contacts.empty())
    {
        return false;
    }
    const ContactPoint* deepest = &contacts.front();
    for (const ContactPoint& contact : contacts)
    {
        if (contact.depth > deepest->depth)
        {
            deepest = &contact;
        }
    }
    const bool trigger = a.desc.trigger || b.desc.trigger;
    RecordTouch(a.id, b.id, trigger, deepest->point, deepest->normal);
    if (trigger)
    {
        return false;
    }
    Motion ma = MotionOf(a);
    Motion mb = MotionOf(b);
    const double total = ma.inverseMass + mb.inverseMass;
    if (deepest->depth > 0.0 && total > 0.0)
    {
        // The lighter body gives way more. Masses 1 and 3 overlapping by 0.4 have inverses 1 and
        // 1/3, so they move 0.3 and 0.1, which together closes the overlap.
        ma.position += deepest->normal * (deepest->depth * ma.inverseMass / total);
        mb.position -= deepest->normal * (deepest->depth * mb.inverseMass / total);
    }
    ApplyContacts(ma, &mb, contacts);
    StoreMotion(ia, ma);
    StoreMotion(ib, mb);
    return true;
}

void PhysicsWorld::BuildEvents()
{
    m_events.clear();
    std::map<PairKey, bool> current;
    for (const auto& [key, touch] : m_touches)
    {
        const auto previous = m_previous.find(key);
        // A pair stays only if the last step had it with the same trigger flag. A contact that has
        // turned into a trigger overlap begins again as an Enter.
        const bool stays = previous != m_previous.end() && previous->second == touch.trigger;
        PhysicsEvent event;
        if (touch.trigger)
        {
            event.type = stays ? PhysicsEventType::TriggerStay : PhysicsEventType::TriggerEnter;
        }
        else
        {
            event.type = stays ? PhysicsEventType::ContactStay : PhysicsEventType::ContactEnter;
        }
        event.colliderA = key.first;
        event.colliderB = key.second;
        // Cannot throw here: the touches come from this step, and nothing is removed between its
        // compaction and this point.
        event.ownerA = Get(key.first).desc.owner;
        event.ownerB = Get(key.second).desc.owner;
        event.point = glm::vec3(touch.point);
        event.normal = glm::vec3(touch.normal);
        m_events.push_back(event);
        current.emplace(key, touch.trigger);
    }
    // Pairs that did not touch drop out silently, as there is no event for parting. Touching in
    // steps 1, 2 and 4 gives Enter, Stay, nothing in step 3, and Enter again.
    m_previous = std::move(current);
}

// Runs the handler for each event of the last step. The list is kept until the next step, so a
// second call delivers the same events again.
void PhysicsWorld::DeliverEvents(const std::function<void(const PhysicsEvent&)>& handler)
{
    if (m_delivering)
    {
        throw std::logic_error("PhysicsWorld: DeliverEvents called from its own handler");
    }
    // Clears the flag on the way out even when the handler throws. Otherwise every later Step and
    // delivery would be refused.
    struct Guard
    {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_delivering};
    m_delivering = true;
    for (size_t i = 0; i < m_events.size(); ++i)
    {
        const PhysicsEvent event = m_events[i];
        // Looked up afresh for each event, because an earlier handler may have removed or disabled
        // one of the two. The pointers are not used after the handler, which may add colliders and
        // so move the records.
        const Record* a = Find(event.colliderA);
        const Record* b = Find(event.colliderB);
        if (a == nullptr || b == nullptr || !a->desc.enabled || !b->desc.enabled)
        {
            continue;
        }
        handler(event);
    }
}

std::vector<RayHit> PhysicsWorld::RayCastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
    uint32_t layerMask, bool includeTriggers) const
{
    Require(IsFinite(origin) && IsFinite(direction) && IsFinite(maxDistance), "ray values must be finite");
    Require(maxDistance >= 0.0f, "a ray needs a distance of 0 or more");
    const glm::dvec3 dir(direction);
    const double length = glm::length(dir);
    Require(length > 0.0, "a ray needs a direction");
    std::vector<RayHit> hits;
    // Answered after the checks, so invalid arguments still throw. It also keeps a path of zero
    // length away from the sweeps.
    if (maxDistance == 0.0f)
    {
        return hits;
    }
    const glm::dvec3 unit = dir / length;
    const glm::dvec3 start(origin);
    const double reach = maxDistance;
    const glm::dvec3 path = unit * reach;
    std::vector<size_t> candidates;
    const double margin = 1e-9 * (1.0 + std::abs(start.y));
    // The hits are sorted at the end, so the candidates need no order of their own.
    Candidates(std::min(start.y, start.y + path.y) - margin, std::max(start.y, start.y + path.y) + margin, candidates, false);
    // The height search leaves bodies out, so they are added here. It has also just refreshed
    // m_bodies, which makes this order of steps necessary.
    for (size_t index : m_bodies)
    {
        if (m_proxies[index].active)
        {
            candidates.push_back(index);
        }
    }
    for (size_t index : candidates)
    {
        const Proxy& proxy = m_proxies[index];
        if ((layerMask & proxy.layerBit) == 0 || (proxy.trigger && !includeTriggers))
        {
            continue;
        }
        // Here the direction has unit length, so t is a distance along the ray and is held to its
        // reach, unlike the fraction in SweepSphere.
        const double t = std::clamp(glm::dot(proxy.center - start, unit), 0.0, reach);
        const glm::dvec3 offset = start + unit * t - proxy.center;
        if (glm::dot(offset, offset) > proxy.radius * proxy.radius * (1.0 + 1e-9) + 1e-12)
        {
            continue;
        }
        const Record& record = m_records[index];
        const ColliderId id = record.id;
        // An origin inside a collider or on its surface gives no hit on it, so a ray cast from
        // within an object does not report that object.
        if (record.posed.Nearest(start).distance <= 0.0)
        {
            continue;
        }
        const auto hit = record.posed.Sweep(start, path, 0.0);
        if (!hit)
        {
            continue;
        }
        RayHit result;
        result.collider = id;
        result.owner = record.desc.owner;
        // The sweep answers a fraction of the path: 0.25 on a ray of length 8 is a distance of 2.
        const double distance = hit->t * reach;
        result.distance = static_cast<float>(distance);
        result.point = glm::vec3(start + unit * distance);
        result.normal = glm::vec3(hit->normal);
        hits.push_back(result);
    }
    std::sort(hits.begin(), hits.end(), [](const RayHit& x, const RayHit& y) {
        // Equal distances are ordered by id, so the result does not depend on the order in which
        // the candidates were found.
        return x.distance != y.distance ? x.distance < y.distance : x.collider < y.collider;
    });
    return hits;
}

} // namespace Platform
