#pragma once

#include "platform/Mesh.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Platform
{

class Camera;
class MeshRenderer;

// One drawn object as a renderer sends it: where its mesh goes and how it is painted.
// Laid out flat (33 floats), so that a whole list goes to the driver as one buffer.
struct MeshInstance
{
    glm::mat4 model{1.0f};        // MeshRenderer::Placement
    glm::mat3 normalMatrix{1.0f}; // the inverse transpose of the model's linear part
    glm::vec4 color{1.0f};        // Material::Color
    glm::vec4 topColor{1.0f};     // Material::TopColor
};
static_assert(sizeof(MeshInstance) == 33 * sizeof(float), "instances are sent to the driver as packed floats");

// Consecutive instances of one list that draw the same mesh in one call.
struct MeshBatch
{
    MeshShape shape;
    Mesh::Key key{};
    bool mirrored = false; // the placements turn the handedness (their determinant is negative)
    bool blended = false;  // transparent: blended over what lies behind, without writing depth
    uint32_t first = 0;    // index of the first instance
    uint32_t count = 0;
};

// What one camera pass draws of the scene's mesh renderers, in as few batches as keep the
// picture the same as drawing each object on its own.
//
// Build gathers every drawn renderer (MeshRenderer::IsDrawn) in creation order. Renderers
// whose placement has no volume (a zero determinant) or is not finite, whose mesh has nothing
// to draw, or whose mesh lies wholly outside the camera's view (its bounding sphere outside
// one of the six planes of the view volume) are left out: none of them would show. Then:
//   - opaque renderers come first. With depth testing their order does not change the
//     picture, so every one of a shape and handedness joins one batch, and everything goes
//     nearest first, so that the depth test turns hidden surfaces away before they are shaded:
//     batches by the view depth of their nearest instance's mesh centre, instances within a
//     batch by the view depth of their own (ties keep the order of first appearance and of
//     creation). Without depth testing the last drawn wins, so the creation order stays and
//     only neighbours in it share a batch;
//   - transparent ones (Material::IsTransparent) follow, sorted as MeshRenderer documents (by
//     sorting order, then farthest first by the view depth of their mesh's centre, stable),
//     and only neighbours in that order share a batch: a batch draws its instances in order.
// The list is rebuilt from the scene on every Build, so a destroyed, disabled or repainted
// renderer shows as such in the next pass.
class SceneDrawList
{
public:
    // A sphere around a mesh in its own frame: the centre of its bounding box and half the
    // box's diagonal.
    struct Bounds
    {
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
    };
    // The bounds of a shape's mesh, or nothing when the mesh has no triangles. Called once per
    // distinct shape and Build.
    using MeshBounds = std::function<std::optional<Bounds>(const MeshShape& shape, const Mesh::Key& key)>;

    // Whether a camera's pass tests depth: on the screen, or into a target with a depth buffer.
    static bool DepthTested(const Camera& camera);
    // The bounds a MeshBounds answers for a built mesh.
    static std::optional<Bounds> BoundsOf(const Mesh& mesh);

    // view: the camera's world-to-camera matrix, for the transparent renderers' depth;
    // projection: its projection matrix, for what lies in view.
    void Build(const glm::mat4& view, const glm::mat4& projection, bool depthTested, const MeshBounds& boundsOf);

    const std::vector<MeshInstance>& Instances() const { return m_instances; }
    const std::vector<MeshBatch>& Batches() const { return m_batches; }
    // The renderer each instance was taken from (for inspection: valid while it lives).
    const std::vector<const MeshRenderer*>& Sources() const { return m_sources; }

    // The instance of a renderer in this list, or null when it is not drawn.
    const MeshInstance* Find(const MeshRenderer& renderer) const;
    // The batch holding instance `index`, or null.
    const MeshBatch* BatchOf(size_t index) const;

private:
    struct Gathered
    {
        const MeshRenderer* renderer;
        MeshInstance instance;
        size_t shape;  // index into m_shapes
        float depth;   // view space z of the mesh's centre
        size_t group;  // the batch an opaque instance joins while grouping
    };
    struct ShapeEntry
    {
        MeshShape shape;
        Mesh::Key key;
        std::optional<Bounds> bounds;
    };

    size_t ShapeIndex(const MeshShape& shape, const MeshBounds& boundsOf);
    // Adds an instance, to the last batch when it draws the same mesh the same way.
    void Append(const Gathered& item, bool blended);

    std::vector<MeshInstance> m_instances;
    std::vector<const MeshRenderer*> m_sources;
    std::vector<MeshBatch> m_batches;
    // Kept between builds for their storage.
    std::vector<Gathered> m_opaque;
    std::vector<Gathered> m_transparent;
    std::vector<ShapeEntry> m_shapes;
    // The depth of each opaque group's nearest instance.
    std::vector<float> m_groupNearest;
    std::map<Mesh::Key, size_t> m_shapeIndex;
};

} // namespace Platform
