/*
 * Checks that drawn meshes agree with the colliders made from the same shapes, and covers material
 * colours and the renderer component. In the central test a shape takes two paths: Mesh::Build and
 * Mesh::Placement give triangles and a matrix, while Geometry::PosedShape::Make gives the
 * collider, whose Nearest then measures each placed vertex and triangle. The helpers work on the
 * raw vertex and index lists, so they do not depend on normals stored in the mesh. The shape and
 * material tests need no scene; the renderer test uses the kernel fixture because placement and
 * visibility depend on scene objects.
 */
#include "platform/MeshRenderer.h"

#include "support/KernelFixture.h"

#include "platform/Geometry.h"
#include "platform/Mesh.h"
#include "platform/SceneObject.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace Platform;

namespace
{

// The unit normal that follows from the winding alone: it points towards the side from which the
// three corners run counter-clockwise. The corners are placed before the cross product, so a
// mirroring placement flips the result and the caller has to correct for it.
glm::vec3 FaceNormal(const Mesh& mesh, size_t triangle, const glm::mat4& placement = glm::mat4(1.0f))
{
    const auto& v = mesh.Vertices();
    const auto& i = mesh.Indices();
    const glm::vec3 a(placement * glm::vec4(v[i[triangle * 3]].position, 1.0f));
    const glm::vec3 b(placement * glm::vec4(v[i[triangle * 3 + 1]].position, 1.0f));
    const glm::vec3 c(placement * glm::vec4(v[i[triangle * 3 + 2]].position, 1.0f));
    return glm::normalize(glm::cross(b - a, c - a));
}

// The average of the three placed corners, a point well inside the triangle. Asking the collider
// for its normal there avoids edges and corners, where two faces meet and the nearest normal is
// ambiguous.
glm::vec3 Centroid(const Mesh& mesh, size_t triangle, const glm::mat4& placement = glm::mat4(1.0f))
{
    const auto& v = mesh.Vertices();
    const auto& i = mesh.Indices();
    glm::vec3 sum(0.0f);
    for (int k = 0; k < 3; ++k)
    {
        sum += glm::vec3(placement * glm::vec4(v[i[triangle * 3 + k]].position, 1.0f));
    }
    return sum / 3.0f;
}

// Whether the surface is closed and consistently wound: with vertices welded by position,
// every directed edge appears once and its reverse once.
::testing::AssertionResult IsClosed(const Mesh& mesh)
{
    std::map<std::tuple<long, long, long>, int> welded;
    std::vector<int> ids;
    for (const MeshVertex& vertex : mesh.Vertices())
    {
        // Positions are rounded to steps of 0.0001, so 0.1 becomes 1000. Vertices that a mesh
        // repeats along an edge, for instance to give each face its own normal, thus fall together
        // despite tiny rounding differences.
        const auto key = std::make_tuple(std::lround(vertex.position.x * 1e4), std::lround(vertex.position.y * 1e4),
                                         std::lround(vertex.position.z * 1e4));
        // emplace leaves an existing key alone, so a repeated position gets the number of its
        // first appearance and a new one gets the next free number.
        auto found = welded.emplace(key, static_cast<int>(welded.size())).first;
        ids.push_back(found->second);
    }
    std::map<std::pair<int, int>, int> edges;
    const auto& indices = mesh.Indices();
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        for (int k = 0; k < 3; ++k)
        {
            const int from = ids[indices[t + k]];
            // The modulo closes the triangle: for k = 0, 1, 2 the edges run 0 to 1, 1 to 2 and 2
            // to 0.
            const int to = ids[indices[t + (k + 1) % 3]];
            // Two corners welded to one point leave a triangle without area, which has no
            // direction and would put a false edge into the count.
            if (from == to)
            {
                return ::testing::AssertionFailure() << "degenerate triangle " << t / 3;
            }
            ++edges[{from, to}];
        }
    }
    for (const auto& [edge, count] : edges)
    {
        auto reverse = edges.find({edge.second, edge.first});
        // Neighbouring triangles with the same winding run along their shared edge in opposite
        // directions. A missing reverse means a hole, and a count above one means a flipped
        // neighbour or a doubled face.
        if (count != 1 || reverse == edges.end() || reverse->second != 1)
        {
            return ::testing::AssertionFailure() << "edge " << edge.first << "-" << edge.second << " is used " << count
                                                 << " times, its reverse "
                                                 << (reverse == edges.end() ? 0 : reverse->second);
        }
    }
    return ::testing::AssertionSuccess();
}

// One shape with the pose it is placed in. The rotation is written w first, so {1, 0, 0, 0} in the
// table is no rotation.
struct PosedCase
{
    const char* name;
    ColliderShape shape;
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
};

glm::quat AboutY(float degrees)
{
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}

} // namespace

// What you see is what you hit: placed as its collider is, every vertex of a mesh lies on the
// collider's surface and every face looks out of it; the mesh is a closed surface.
TEST(MeshShapes, MeshesLieOnTheirCollidersSurfaceAndFaceOutwards)
{
    const glm::quat tilted = glm::angleAxis(glm::radians(25.0f), glm::normalize(glm::vec3(1.0f, 0.3f, -0.2f)));
    // The slabs list inner and outer radius, start and end angle in degrees, then lower and upper
    // height. The table covers an inner radius of zero, a span of 720 degrees that must still
    // close as one disc, negative angles, a one-degree sliver, and scales that are uneven or
    // negative.
    const std::vector<PosedCase> cases = {
        {"segment", SectorSlabShape{0.5f, 1.4f, 10.0f, 100.0f, -0.1f, 0.1f}, {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {"full ring", SectorSlabShape{0.5f, 1.4f, 0.0f, 360.0f, -0.1f, 0.1f}, {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {"pie slice", SectorSlabShape{0.0f, 1.0f, -30.0f, 45.0f, 0.0f, 0.2f}, {1, 2, 3}, AboutY(30), {1, 1, 1}},
        {"whole disc", SectorSlabShape{0.0f, 1.0f, 0.0f, 720.0f, 0.0f, 0.2f}, {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {"thin sliver", SectorSlabShape{0.9f, 1.0f, 200.0f, 201.0f, 0.0f, 0.05f}, {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {"wide segment", SectorSlabShape{0.3f, 2.0f, 45.0f, 315.0f, -0.2f, 0.3f}, {0, -1, 0}, tilted, {1, 1, 1}},
        {"scaled segment", SectorSlabShape{0.5f, 1.4f, 0.0f, 90.0f, -0.1f, 0.1f}, {0, 0, 0}, AboutY(-40), {2, 0.5f, 2}},
        {"uneven scale", SectorSlabShape{0.5f, 1.4f, 0.0f, 90.0f, -0.1f, 0.1f}, {0, 0, 0}, {1, 0, 0, 0}, {2, 1, 3}},
        {"mirrored in x", SectorSlabShape{0.5f, 1.4f, 10.0f, 80.0f, -0.1f, 0.1f}, {0, 0, 0}, {1, 0, 0, 0}, {-1, 1, 1}},
        {"mirrored in z", SectorSlabShape{0.5f, 1.4f, 10.0f, 80.0f, -0.1f, 0.1f}, {0, 0, 0}, AboutY(60), {1, 1, -1.5f}},
        {"upside down", SectorSlabShape{0.5f, 1.4f, 10.0f, 80.0f, 0.0f, 0.1f}, {0, 0, 0}, {1, 0, 0, 0}, {1, -2, 1}},
        {"sphere", SphereShape{0.25f}, {0, 0.5f, 0}, tilted, {1, 1, 1}},
        {"stretched sphere", SphereShape{0.5f}, {0, 0, 0}, {1, 0, 0, 0}, {1, 3, 2}},
        {"box", BoxShape{{0.1f, 0.2f, 0.3f}}, {1, 0, 0}, tilted, {1, 1, 1}},
        {"scaled box", BoxShape{{0.5f, 0.5f, 0.5f}}, {0, 0, 0}, tilted, {2, -1, 0.5f}},
    };
    for (const PosedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The collider and mesh shapes are different variant types, so visit takes out the held
        // shape and wraps it again; both sides then start from the same numbers.
        const MeshShape meshShape = std::visit([](const auto& s) { return MeshShape(s); }, c.shape);
        const Mesh mesh = Mesh::Build(meshShape);
        ASSERT_FALSE(mesh.Empty());
        EXPECT_TRUE(IsClosed(mesh));

        const Pose pose{c.position, c.rotation, c.scale};
        const Geometry::PosedShape posed = Geometry::PosedShape::Make(c.shape, pose);
        const glm::mat4 placement = Mesh::Placement(meshShape, c.position, c.rotation, c.scale);
        // The tolerance grows with the collider's bounding radius, because float rounding in the
        // placed vertices grows with their size.
        const double size = posed.boundRadius;
        for (const MeshVertex& vertex : mesh.Vertices())
        {
            const glm::dvec3 world(placement * glm::vec4(vertex.position, 1.0f));
            ASSERT_NEAR(posed.Nearest(world).distance, 0.0, 1e-5 * size) << "vertex " << vertex.position.x << ", "
                                                                         << vertex.position.y << ", " << vertex.position.z;
        }
        for (size_t t = 0; t < mesh.TriangleCount(); ++t)
        {
            // Front faces wind counter-clockwise unless the placement mirrors the mesh.
            const float mirror = glm::determinant(glm::mat3(placement)) < 0.0f ? -1.0f : 1.0f;
            // A mirroring placement reverses the winding on screen; multiplying by -1 turns the
            // computed normal back so that one outward test serves both kinds.
            const glm::vec3 normal = FaceNormal(mesh, t, placement) * mirror;
            const glm::dvec3 surfaceNormal = posed.Nearest(glm::dvec3(Centroid(mesh, t, placement))).normal;
            // A flat triangle only approximates a curved surface, so the normals need not be
            // equal: a cosine above 0.95 allows about 18 degrees between them, yet an inward face
            // gives a negative value and fails.
            ASSERT_GT(glm::dot(glm::dvec3(normal), surfaceNormal), 0.95) << "triangle " << t;
        }
    }
}

TEST(MeshShapes, CylinderAndQuadHaveTheirDocumentedExtents)
{
    const Mesh cylinder = Mesh::Build(CylinderShape{0.4f, 3.0f});
    EXPECT_TRUE(IsClosed(cylinder));
    for (const MeshVertex& vertex : cylinder.Vertices())
    {
        const float radial = std::hypot(vertex.position.x, vertex.position.z);
        const bool onWall = std::abs(radial - 0.4f) < 1e-5f;
        // The height of 3 is centred on the origin, which puts the caps at y = 1.5 and -1.5. A cap
        // vertex may lie anywhere within the radius, so a centre vertex is accepted too.
        const bool onCap = std::abs(std::abs(vertex.position.y) - 1.5f) < 1e-5f && radial <= 0.4f + 1e-5f;
        EXPECT_TRUE(onWall || onCap);
    }
    EXPECT_NEAR(cylinder.BoundsMax().y, 1.5f, 1e-6f);
    EXPECT_NEAR(cylinder.BoundsMin().y, -1.5f, 1e-6f);
    // Stretched sideways, a cylinder stays round (radius by the larger of X and Z), like a ring.
    const glm::mat4 placed = Mesh::Placement(CylinderShape{}, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), {2.0f, 0.5f, 3.0f});
    // With the scale {2, 0.5, 3} both X and Z get max(2, 3) = 3, while the height keeps its own
    // 0.5.
    EXPECT_FLOAT_EQ(placed[0][0], 3.0f);
    EXPECT_FLOAT_EQ(placed[1][1], 0.5f);
    EXPECT_FLOAT_EQ(placed[2][2], 3.0f);

    // The two sizes are full extents along X and Z: 2 by 0.5 reaches from -1 to 1 in X and up to
    // 0.25 in Z. The quad lies flat, with both triangles wound to face up.
    const Mesh quad = Mesh::Build(QuadShape{{2.0f, 0.5f}});
    EXPECT_TRUE(quad.DoubleSided());
    ASSERT_EQ(quad.TriangleCount(), 2u);
    for (size_t t = 0; t < quad.TriangleCount(); ++t)
    {
        EXPECT_NEAR(FaceNormal(quad, t).y, 1.0f, 1e-6f);
    }
    EXPECT_FLOAT_EQ(quad.BoundsMin().x, -1.0f);
    EXPECT_FLOAT_EQ(quad.BoundsMax().z, 0.25f);
    EXPECT_FALSE(Mesh::Build(SphereShape{}).DoubleSided());
}

TEST(MeshShapes, ShapesWithoutVolumeGiveEmptyMeshes)
{
    // Every comparison with NaN is false, so a check written as "reject if smaller" would let it
    // through; the table makes sure that it too ends in an empty mesh.
    const float nan = std::nanf("");
    const std::vector<std::pair<const char*, MeshShape>> cases = {
        {"end angle not above start", SectorSlabShape{0.5f, 1.0f, 90.0f, 90.0f, 0.0f, 0.1f}},
        {"reversed angles", SectorSlabShape{0.5f, 1.0f, 90.0f, 10.0f, 0.0f, 0.1f}},
        {"reversed heights", SectorSlabShape{0.5f, 1.0f, 0.0f, 90.0f, 0.1f, 0.0f}},
        {"inner beyond outer", SectorSlabShape{1.5f, 1.0f, 0.0f, 90.0f, 0.0f, 0.1f}},
        {"negative inner", SectorSlabShape{-0.5f, 1.0f, 0.0f, 90.0f, 0.0f, 0.1f}},
        {"not a number", SectorSlabShape{0.5f, nan, 0.0f, 90.0f, 0.0f, 0.1f}},
        {"zero sphere", SphereShape{0.0f}},
        {"flat box", BoxShape{{1.0f, 0.0f, 1.0f}}},
        {"flat cylinder", CylinderShape{0.5f, 0.0f}},
        {"empty quad", QuadShape{{0.0f, 1.0f}}},
    };
    for (const auto& [name, shape] : cases)
    {
        EXPECT_TRUE(Mesh::Build(shape).Empty()) << name;
    }
}

TEST(MeshShapes, CurvedSegmentsKeepTheirTessellationFine)
{
    // One flat piece per at most 360/64 degrees, so a wall strays from the true circle by at
    // most r * (1 - cos(2.8125 deg)): 0.12 % of the radius.
    const Mesh quarter = Mesh::Build(SectorSlabShape{0.5f, 1.0f, 0.0f, 90.0f, 0.0f, 0.1f});
    const Mesh full = Mesh::Build(SectorSlabShape{0.5f, 1.0f, 0.0f, 360.0f, 0.0f, 0.1f});
    // Per piece: 2 top, 2 bottom, 2 outer, 2 inner triangles; a segment adds its two ends.
    EXPECT_EQ(quarter.TriangleCount(), 16u * 8u + 4u);
    EXPECT_EQ(full.TriangleCount(), 64u * 8u);
    // Shapes that differ by a single degree need different keys, or one mesh could be taken for
    // the other.
    EXPECT_NE(Mesh::KeyOf(SectorSlabShape{0.5f, 1.0f, 0.0f, 90.0f, 0.0f, 0.1f}),
              Mesh::KeyOf(SectorSlabShape{0.5f, 1.0f, 0.0f, 91.0f, 0.0f, 0.1f}));
    // Both shapes start with the number 1, so the key has to tell the kinds of shape apart as well
    // as their sizes.
    EXPECT_NE(Mesh::KeyOf(SphereShape{1.0f}), Mesh::KeyOf(CylinderShape{1.0f, 0.0f}));
    EXPECT_EQ(Mesh::KeyOf(BoxShape{{1, 2, 3}}), Mesh::KeyOf(BoxShape{{1, 2, 3}}));
}

TEST(MaterialTest, ColoursByPropertyWithTheTopFallingBackToTheMainColour)
{
    Material material;
    EXPECT_EQ(material.Color(), glm::vec4(1.0f));
    EXPECT_EQ(material.TopColor(), glm::vec4(1.0f));
    EXPECT_FALSE(material.IsTransparent());

    const glm::vec4 side(0.37f, 0.16f, 0.92f, 1.0f);
    material.SetColor(side);
    // No top colour has been set yet, so the top shows whatever the main colour is at the moment.
    EXPECT_EQ(material.TopColor(), side);
    const glm::vec4 top = glm::vec4(glm::vec3(side) * 0.85f, 1.0f);
    material.SetColor(Material::TOP_COLOR, top);
    EXPECT_EQ(material.Color(), side);
    EXPECT_EQ(material.TopColor(), top);
    EXPECT_EQ(material.GetColor("topColor"), top);

    // The colour has alpha 0 but belongs to a property that takes no part in the transparency
    // test.
    material.SetColor("rimColor", glm::vec4(0.0f));
    EXPECT_TRUE(material.HasColor("rimColor"));
    EXPECT_FALSE(material.IsTransparent()) << "a colour the renderer does not draw shows nothing through";
    EXPECT_FALSE(material.GetColor("glow").has_value());

    material.ClearColor(Material::TOP_COLOR);
    EXPECT_EQ(material.TopColor(), side);
    // The main colour is still opaque here; half alpha on the top alone is enough to make the
    // material transparent.
    material.SetColor(Material::TOP_COLOR, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));
    EXPECT_TRUE(material.IsTransparent());
    // Without a main colour the material is back at opaque white, its state when new.
    material.ClearColor(Material::COLOR);
    EXPECT_EQ(material.Color(), glm::vec4(1.0f));
}

class MeshRendererTest : public KernelFixture
{
};

TEST_F(MeshRendererTest, PlacementFollowsTheWorldPoseAndDrawingTheEnabledFlags)
{
    SceneObject* parent = SceneObject::Create("Ring");
    parent->GetTransform().SetLocalPosition({0.0f, -0.6f, 0.0f});
    parent->GetTransform().SetLocalRotation(AboutY(90.0f));
    // The parent's scale of 2 also stretches the child's offset, and its quarter turn moves that
    // offset from X to Z; the corner checked below depends on both.
    parent->GetTransform().SetLocalScale(glm::vec3(2.0f));
    SceneObject* child = SceneObject::Create("Segment", parent);
    child->GetTransform().SetLocalPosition({1.0f, 0.0f, 0.0f});
    const SectorSlabShape slab{0.5f, 1.0f, 0.0f, 45.0f, -0.1f, 0.1f};
    MeshRenderer* renderer = child->AddComponent<MeshRenderer>(slab);
    renderer->GetMaterial().SetColor({1.0f, 0.0f, 0.0f, 1.0f});

    const glm::mat4 placement = renderer->Placement();
    const Geometry::PosedShape posed = Geometry::PosedShape::Make(
        slab, Pose{child->GetTransform().Position(), child->GetTransform().Rotation(), child->GetTransform().LossyScale()});
    // The local point at angle 0 on the outer top edge lands where the collider has it.
    const glm::vec3 corner(placement * glm::vec4(1.0f, 0.1f, 0.0f, 1.0f));
    EXPECT_NEAR(posed.Nearest(glm::dvec3(corner)).distance, 0.0, 1e-5);
    // Traced by hand: (1, 0.1, 0) plus the child's offset is (2, 0.1, 0), the parent's scale makes
    // it (4, 0.2, 0), the quarter turn about Y takes it to (0, 0.2, -4), and the parent's position
    // lowers it to (0, -0.4, -4).
    EXPECT_NEAR(corner.x, 0.0f, 1e-5f);
    EXPECT_NEAR(corner.y, -0.4f, 1e-5f);
    EXPECT_NEAR(corner.z, -4.0f, 1e-5f);

    EXPECT_TRUE(renderer->IsDrawn());
    renderer->SetEnabled(false);
    EXPECT_FALSE(renderer->IsDrawn());
    renderer->SetEnabled(true);
    // The renderer stays enabled itself; an inactive parent is enough to hide it.
    parent->SetActive(false);
    EXPECT_FALSE(renderer->IsDrawn());
    parent->SetActive(true);
    EXPECT_TRUE(renderer->IsDrawn());
    SceneObject::Destroy(child);
    // No frame has run since Destroy, so the component can still be asked, and it must already
    // count as not drawn.
    EXPECT_FALSE(renderer->IsDrawn());

    // A renderer attached to no object has no pose to follow, so its placement is the identity and
    // it is not drawn.
    MeshRenderer loose;
    EXPECT_EQ(loose.Placement(), glm::mat4(1.0f));
    EXPECT_FALSE(loose.IsDrawn());

    // A sphere scaled unevenly: round like its collider, or squashed when drawn per axis.
    SceneObject* model = SceneObject::Create("Model", parent);
    model->GetTransform().SetLocalScale({1.5f, 0.5f, 1.0f});
    MeshRenderer* sphere = model->AddComponent<MeshRenderer>(SphereShape{1.0f});
    // A fourth component of 0 makes this a direction: the translation drops out and the length is
    // the scaling along that axis.
    const auto extent = [&](const glm::vec3& local) { return glm::length(glm::vec3(sphere->Placement() * glm::vec4(local, 0.0f))); };
    // The parent's 2 times {1.5, 0.5, 1} is {3, 1, 2}. By default the largest, 3, applies in every
    // direction, Y included; per axis, Y gets 1 and X gets 3.
    EXPECT_NEAR(extent({0.0f, 1.0f, 0.0f}), 3.0f, 1e-5f) << "the largest part of the scale";
    sphere->SetScaling(MeshRenderer::Scaling::PerAxis);
    EXPECT_NEAR(extent({0.0f, 1.0f, 0.0f}), 1.0f, 1e-5f);
    EXPECT_NEAR(extent({1.0f, 0.0f, 0.0f}), 3.0f, 1e-5f);
}
