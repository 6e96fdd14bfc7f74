#pragma once

#include "platform/Collider.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace Platform
{

// A round column around the local Y axis, centred on the origin: from -height/2 to +height/2.
struct CylinderShape
{
    float radius = 0.5f;
    float height = 2.0f;
};

// A flat rectangle in the local XZ plane, centred on the origin and facing +Y, seen from both
// sides: size.x along X, size.y along Z.
struct QuadShape
{
    glm::vec2 size{1.0f};
};

// What a mesh renderer draws. Spheres, boxes and ring segments take the same parameters as
// the colliders of the same name (Collider.h), so a drawn object and its collider agree.
using MeshShape = std::variant<SphereShape, BoxShape, SectorSlabShape, CylinderShape, QuadShape>;

struct MeshVertex
{
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

// Triangles of one shape in its own frame. Every vertex lies on the shape's surface: flat
// faces have their own vertices with the face's normal, curved faces share vertices with
// the surface's normal. Triangles wind counter-clockwise seen from outside.
class Mesh
{
public:
    // Flat pieces per full turn of a curved ring segment or cylinder wall.
    static constexpr int SEGMENTS_PER_TURN = 64;
    static constexpr int SPHERE_SLICES = 32;
    static constexpr int SPHERE_STACKS = 16;

    // The mesh of a shape. A shape without volume (a radius or size of 0 or below, a ring
    // segment whose end angle is not above its start angle or whose heights are reversed)
    // gives an empty mesh.
    static Mesh Build(const MeshShape& shape);

    // The placement of a shape's mesh in the world, scaled the way its collider is scaled
    // (see Pose in Collider.h): boxes and quads per axis, spheres by the largest component,
    // ring segments and cylinders by the larger of the X and Z components around Y and by Y
    // along it, a negative component mirroring the mesh.
    static glm::mat4 Placement(const MeshShape& shape, const glm::vec3& position, const glm::quat& rotation,
                               const glm::vec3& scale);

    // A value that tells shapes apart: equal for shapes with equal kinds and parameters.
    using Key = std::array<float, 7>;
    static Key KeyOf(const MeshShape& shape);

    const std::vector<MeshVertex>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }
    size_t TriangleCount() const { return m_indices.size() / 3; }
    bool Empty() const { return m_indices.empty(); }
    // Drawn from both sides (quads); other meshes show their outside only.
    bool DoubleSided() const { return m_doubleSided; }
    // Corners of the axis-aligned box around the vertices (zero for an empty mesh).
    glm::vec3 BoundsMin() const { return m_boundsMin; }
    glm::vec3 BoundsMax() const { return m_boundsMax; }

private:
    friend class MeshBuilder;

    std::vector<MeshVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    bool m_doubleSided = false;
    glm::vec3 m_boundsMin{0.0f};
    glm::vec3 m_boundsMax{0.0f};
};

} // namespace Platform
