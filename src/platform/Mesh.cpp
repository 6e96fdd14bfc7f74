/*
 * Turns shape descriptions into triangle meshes. Build picks the MeshBuilder method for the shape
 * held in the variant; that method appends vertices and index triples to one mesh, and Finish adds
 * the bounds and hands it out. A shape with unusable dimensions appends nothing and ends as an
 * empty mesh. Placement and KeyOf look only at the shape: one makes the matrix that puts it in the
 * world with the scaling rule of its kind, the other flattens its parameters into comparable
 * numbers.
 */
#include "platform/Mesh.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Platform
{

namespace
{

constexpr double PI = 3.14159265358979323846;

// Unit vector in the XZ plane at an angle in radians, measured from +X towards -Z (the
// ring-segment collider's convention).
glm::vec3 Direction(double angle)
{
    // A quarter turn gives (0, 0, -1), so angles grow counter-clockwise when seen from above.
    return {static_cast<float>(std::cos(angle)), 0.0f, static_cast<float>(-std::sin(angle))};
}

} // namespace

// Collects vertices and triangles; each triangle is turned so that it faces a given side.
class MeshBuilder
{
public:
    // Returns the index that triangles refer to. A corner where faces with different normals meet
    // needs one vertex for each normal, since the normal is stored with the position.
    uint32_t Vertex(const glm::vec3& position, const glm::vec3& normal)
    {
        m_mesh.m_vertices.push_back(MeshVertex{position, normal});
        return static_cast<uint32_t>(m_mesh.m_vertices.size() - 1);
    }

    // A triangle whose front side looks towards `outward`.
    void Triangle(uint32_t a, uint32_t b, uint32_t c, const glm::vec3& outward)
    {
        const glm::vec3& pa = m_mesh.m_vertices[a].position;
        const glm::vec3& pb = m_mesh.m_vertices[b].position;
        const glm::vec3& pc = m_mesh.m_vertices[c].position;
        // The cross product points to the side from which a, b, c run counter-clockwise. If that
        // is away from outward, swapping two corners reverses the winding, so callers needn't care
        // about corner order. Only the sign counts, so outward need not have unit length.
        if (glm::dot(glm::cross(pb - pa, pc - pa), outward) < 0.0f)
        {
            std::swap(b, c);
        }
        m_mesh.m_indices.insert(m_mesh.m_indices.end(), {a, b, c});
    }

    // Four corners in order around the face.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const glm::vec3& outward)
    {
        // Splits the face along the diagonal from a to c, so the corners must follow the outline;
        // a crossed order would give overlapping triangles.
        Triangle(a, b, c, outward);
        Triangle(a, c, d, outward);
    }

    // A flat face with its own four vertices.
    void FlatQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, const glm::vec3& normal)
    {
        // C++ leaves the order in which these arguments are evaluated open, so the four indices
        // may not ascend with the corners. Each one still lands in the right parameter, which is
        // all Quad relies on.
        Quad(Vertex(a, normal), Vertex(b, normal), Vertex(c, normal), Vertex(d, normal), normal);
    }

    void SetDoubleSided() { m_mesh.m_doubleSided = true; }

    Mesh Finish()
    {
        // Also keeps front() below from being called on an empty vertex list.
        if (m_mesh.m_indices.empty())
        {
            return Mesh{};
        }
        glm::vec3 low(m_mesh.m_vertices.front().position);
        glm::vec3 high(low);
        for (const MeshVertex& vertex : m_mesh.m_vertices)
        {
            low = glm::min(low, vertex.position);
            high = glm::max(high, vertex.position);
        }
        m_mesh.m_boundsMin = low;
        m_mesh.m_boundsMax = high;
        // Moves the mesh out, so a builder can be finished only once.
        return std::move(m_mesh);
    }

    void Sphere(const SphereShape& shape)
    {
        const float r = shape.radius;
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // radii; the other shapes test their sizes the same way.
        if (!(r > 0.0f))
        {
            return;
        }
        const int slices = Mesh::SPHERE_SLICES;
        const int stacks = Mesh::SPHERE_STACKS;
        const uint32_t top = Vertex({0.0f, r, 0.0f}, {0.0f, 1.0f, 0.0f});
        std::vector<uint32_t> rings;
        // The poles are single vertices, so only the rings between them are stored. With 4 stacks,
        // for example, there are 3 rings, at 45, 90 and 135 degrees from the top.
        for (int j = 1; j < stacks; ++j)
        {
            const double phi = PI * j / stacks;
            for (int i = 0; i < slices; ++i)
            {
                const double theta = 2.0 * PI * i / slices;
                // Sine and cosine of phi make this a unit vector, so it serves as the normal and,
                // times the radius, as the position.
                const glm::vec3 n = static_cast<float>(std::sin(phi)) * Direction(theta)
                                    + glm::vec3(0.0f, static_cast<float>(std::cos(phi)), 0.0f);
                rings.push_back(Vertex(n * r, n));
            }
        }
        const uint32_t bottom = Vertex({0.0f, -r, 0.0f}, {0.0f, -1.0f, 0.0f});
        // The modulo closes the ring: slice number slices is slice 0 again, so no vertices are
        // doubled at the seam.
        const auto at = [&](int ring, int slice) { return rings[static_cast<size_t>(ring * slices + slice % slices)]; };
        // The sphere is centred on the origin, so the sum of a face's corners points out through
        // that face.
        const auto outward = [&](std::initializer_list<uint32_t> ids) {
            glm::vec3 sum(0.0f);
            for (uint32_t id : ids)
            {
                sum += m_mesh.m_vertices[id].position;
            }
            return sum;
        };
        for (int i = 0; i < slices; ++i)
        {
            Triangle(top, at(0, i), at(0, i + 1), outward({top, at(0, i), at(0, i + 1)}));
            // Joins each ring to the next; the caps at the poles are done separately. With 4
            // stacks, j takes 0 and 1, and the last ring is number 2.
            for (int j = 0; j + 1 < stacks - 1; ++j)
            {
                const uint32_t a = at(j, i);
                const uint32_t b = at(j, i + 1);
                const uint32_t c = at(j + 1, i + 1);
                const uint32_t d = at(j + 1, i);
                Quad(a, b, c, d, outward({a, b, c, d}));
            }
            const int last = stacks - 2;
            Triangle(bottom, at(last, i), at(last, i + 1), outward({bottom, at(last, i), at(last, i + 1)}));
        }
    }

    void Box(const BoxShape& shape)
    {
        const glm::vec3 h = shape.halfExtents;
        if (!(h.x > 0.0f && h.y > 0.0f && h.z > 0.0f))
        {
            return;
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            // The other two axes follow in cyclic order: for axis 1 (Y) they are 2 (Z) and 0 (X).
            const int j = (axis + 1) % 3;
            const int k = (axis + 2) % 3;
            for (float sign : {-1.0f, 1.0f})
            {
                glm::vec3 n(0.0f);
                n[axis] = sign;
                glm::vec3 corner[4];
                // Read together, the sign pairs walk round the face: (-,-), (+,-), (+,+), (-,+).
                // This is the outline order that FlatQuad needs.
                const float sj[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
                const float sk[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
                for (int c = 0; c < 4; ++c)
                {
                    corner[c][axis] = sign * h[axis];
                    corner[c][j] = sj[c] * h[j];
                    corner[c][k] = sk[c] * h[k];
                }
                // Each face has its own four vertices to keep the edges hard: 24 vertices and 12
                // triangles for a box.
                FlatQuad(corner[0], corner[1], corner[2], corner[3], n);
            }
        }
    }

    // The ring segment and the cylinder share this: a thick annular sector around Y between
    // two heights; a full turn has no end faces, an inner radius of 0 no inner wall.
    void Sector(double innerRadius, double outerRadius, double startRadians, double spanRadians, double bottom, double top)
    {
        // The small tolerance lets a span that rounding left just short of a turn count as full.
        // Longer spans are cut to one turn, so the surface never overlaps itself.
        const bool full = spanRadians >= 2.0 * PI - 1e-9;
        if (full)
        {
            spanRadians = 2.0 * PI;
        }
        const double step = 2.0 * PI / Mesh::SEGMENTS_PER_TURN;
        // Pieces are never wider than one step, with at least one piece. If a turn had 72
        // segments, 90 degrees would give 18 and 91 degrees 19; the subtracted 1e-6 stops a
        // rounding error from turning an exact 18 into 19.
        const int n = full ? Mesh::SEGMENTS_PER_TURN : std::max(1, static_cast<int>(std::ceil(spanRadians / step - 1e-6)));
        // n pieces have n + 1 boundaries, and the caps and walls all use these same directions, so
        // their edges meet exactly.
        std::vector<glm::vec3> dirs(static_cast<size_t>(n) + 1);
        for (int i = 0; i <= n; ++i)
        {
            dirs[static_cast<size_t>(i)] = Direction(startRadians + spanRadians * i / n);
        }
        if (full)
        {
            // The sine of a full turn isn't exactly 0 in floating point; copying the first
            // direction closes the seam without a hairline gap.
            dirs[static_cast<size_t>(n)] = dirs[0];
        }
        const float inner = static_cast<float>(innerRadius);
        const float outer = static_cast<float>(outerRadius);
        const float heights[2] = {static_cast<float>(bottom), static_cast<float>(top)};
        const glm::vec3 up(0.0f, 1.0f, 0.0f);

        // Flat top and bottom.
        for (int side = 0; side < 2; ++side)
        {
            const float y = heights[side];
            const glm::vec3 n3 = side == 1 ? up : -up;
            std::vector<uint32_t> outerIds;
            std::vector<uint32_t> innerIds;
            for (const glm::vec3& d : dirs)
            {
                outerIds.push_back(Vertex(d * outer + up * y, n3));
                if (inner > 0.0f)
                {
                    innerIds.push_back(Vertex(d * inner + up * y, n3));
                }
            }
            // With an inner radius the centre isn't used and 0 is only a filler. Otherwise the cap
            // is a fan around one vertex on the axis.
            const uint32_t centre = inner > 0.0f ? 0 : Vertex(up * y, n3);
            for (size_t i = 0; i < static_cast<size_t>(n); ++i)
            {
                if (inner > 0.0f)
                {
                    Quad(innerIds[i], outerIds[i], outerIds[i + 1], innerIds[i + 1], n3);
                }
                else
                {
                    Triangle(centre, outerIds[i], outerIds[i + 1], n3);
                }
            }
        }

        // Round walls: shared vertices with the surface's normal.
        const auto wall = [&](float radius, float facing) {
            // A facing of -1 turns the normals towards the axis, as the inner wall needs. The
            // walls don't reuse the cap vertices because those have vertical normals.
            std::vector<uint32_t> low;
            std::vector<uint32_t> high;
            for (const glm::vec3& d : dirs)
            {
                low.push_back(Vertex(d * radius + up * heights[0], d * facing));
                high.push_back(Vertex(d * radius + up * heights[1], d * facing));
            }
            for (size_t i = 0; i < static_cast<size_t>(n); ++i)
            {
                // The sum of the two boundary directions points at the middle of the piece, enough
                // to choose the winding.
                Quad(low[i], low[i + 1], high[i + 1], high[i], (dirs[i] + dirs[i + 1]) * facing);
            }
        };
        wall(outer, 1.0f);
        if (inner > 0.0f)
        {
            wall(inner, -1.0f);
        }

        // Flat ends of a segment, facing away from the material.
        if (!full)
        {
            const glm::vec3& s = dirs.front();
            const glm::vec3& e = dirs.back();
            // The end normal points along growing angles and the start normal against them. A
            // segment starting at angle 0 has s = (1, 0, 0) and start normal (0, 0, 1), while its
            // material lies towards -Z.
            const glm::vec3 startNormal(-s.z, 0.0f, s.x);
            const glm::vec3 endNormal(e.z, 0.0f, -e.x);
            FlatQuad(s * inner + up * heights[0], s * outer + up * heights[0], s * outer + up * heights[1],
                     s * inner + up * heights[1], startNormal);
            FlatQuad(e * inner + up * heights[0], e * outer + up * heights[0], e * outer + up * heights[1],
                     e * inner + up * heights[1], endNormal);
        }
    }

    void Slab(const SectorSlabShape& shape)
    {
        // An inner radius of 0 is accepted and gives a wedge that reaches the axis.
        if (!(shape.endAngle > shape.startAngle) || !(shape.outerRadius > 0.0f) || !(shape.top > shape.bottom)
            || !(shape.innerRadius >= 0.0f) || !(shape.innerRadius < shape.outerRadius))
        {
            return;
        }
        const double toRadians = PI / 180.0;
        // The angles are widened to double before subtracting, so the span keeps the precision
        // that the full-turn test in Sector depends on.
        Sector(shape.innerRadius, shape.outerRadius, static_cast<double>(shape.startAngle) * toRadians,
               (static_cast<double>(shape.endAngle) - static_cast<double>(shape.startAngle)) * toRadians, shape.bottom,
               shape.top);
    }

    void Cylinder(const CylinderShape& shape)
    {
        if (!(shape.radius > 0.0f) || !(shape.height > 0.0f))
        {
            return;
        }
        // A full sector without an inner wall, centred on the origin: a height of 2 runs from -1
        // to 1.
        Sector(0.0, shape.radius, 0.0, 2.0 * PI, -0.5 * shape.height, 0.5 * shape.height);
    }

    void Quad(const QuadShape& shape)
    {
        const glm::vec2 h = shape.size * 0.5f;
        if (!(h.x > 0.0f && h.y > 0.0f))
        {
            return;
        }
        const glm::vec3 up(0.0f, 1.0f, 0.0f);
        // Lies flat in the XZ plane and faces up. Only one set of triangles is made; the flag
        // tells users of the mesh that its underside counts too.
        FlatQuad({-h.x, 0.0f, -h.y}, {h.x, 0.0f, -h.y}, {h.x, 0.0f, h.y}, {-h.x, 0.0f, h.y}, up);
        SetDoubleSided();
    }

private:
    Mesh m_mesh;
};

Mesh Mesh::Build(const MeshShape& shape)
{
    MeshBuilder builder;
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, SphereShape>)
            {
                builder.Sphere(s);
            }
            else if constexpr (std::is_same_v<T, BoxShape>)
            {
                builder.Box(s);
            }
            else if constexpr (std::is_same_v<T, SectorSlabShape>)
            {
                builder.Slab(s);
            }
            else if constexpr (std::is_same_v<T, CylinderShape>)
            {
                builder.Cylinder(s);
            }
            else
            {
                // This branch takes whatever the tests above leave, which is QuadShape. A new kind
                // of shape needs its own branch here and in KeyOf.
                builder.Quad(s);
            }
        },
        shape);
    return builder.Finish();
}

glm::mat4 Mesh::Placement(const MeshShape& shape, const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale)
{
    const glm::vec3 magnitude = glm::abs(scale);
    glm::vec3 applied = scale;
    if (std::holds_alternative<SphereShape>(shape))
    {
        // A sphere must stay round, so the largest factor applies to all axes: a scale of (1, -2,
        // 1.5) becomes 2 everywhere.
        applied = glm::vec3(std::max({magnitude.x, magnitude.y, magnitude.z}));
    }
    else if (std::holds_alternative<BoxShape>(shape))
    {
        // A box looks the same mirrored, so dropping the signs changes nothing visible and keeps
        // the matrix from reversing the winding.
        applied = magnitude;
    }
    else if (std::holds_alternative<SectorSlabShape>(shape))
    {
        const float radial = std::max(magnitude.x, magnitude.z);
        // X and Z share one size so that the arc stays circular, but the signs remain because a
        // mirrored segment covers other angles: (-2, 1, 3) becomes (-3, 1, 3).
        applied = glm::vec3(scale.x < 0.0f ? -radial : radial, scale.y, scale.z < 0.0f ? -radial : radial);
    }
    else if (std::holds_alternative<CylinderShape>(shape))
    {
        const float radial = std::max(magnitude.x, magnitude.z);
        applied = glm::vec3(radial, magnitude.y, radial);
    }
    const float norm = glm::length(rotation);
    // Normalised because a quaternion of another length would distort the matrix; a zero one
    // counts as no rotation, which also avoids dividing by zero.
    const glm::quat unit = norm > 0.0f ? rotation / norm : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Applied from right to left: scale in the shape's own axes, then rotate, then move.
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(unit) * glm::scale(glm::mat4(1.0f), applied);
}

Mesh::Key Mesh::KeyOf(const MeshShape& shape)
{
    // Zeroed first, so slots that a kind doesn't use compare equal.
    Key key{};
    // The kind comes first to keep shapes with equal numbers apart, such as a cylinder of radius 1
    // and height 2 and a quad of 1 by 2.
    key[0] = static_cast<float>(shape.index());
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, SphereShape>)
            {
                key[1] = s.radius;
            }
            else if constexpr (std::is_same_v<T, BoxShape>)
            {
                key[1] = s.halfExtents.x;
                key[2] = s.halfExtents.y;
                key[3] = s.halfExtents.z;
            }
            else if constexpr (std::is_same_v<T, SectorSlabShape>)
            {
                // Replaces the whole array, so the kind has to be carried over as its first
                // element.
                key = {key[0], s.innerRadius, s.outerRadius, s.startAngle, s.endAngle, s.bottom, s.top};
            }
            else if constexpr (std::is_same_v<T, CylinderShape>)
            {
                key[1] = s.radius;
                key[2] = s.height;
            }
            else
            {
                key[1] = s.size.x;
                key[2] = s.size.y;
            }
        },
        shape);
    return key;
}

} // namespace Platform
