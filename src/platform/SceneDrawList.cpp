#include "platform/SceneDrawList.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/MeshRenderer.h"
#include "platform/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Platform
{

namespace
{

constexpr size_t NOTHING_TO_DRAW = std::numeric_limits<size_t>::max();

// The planes bounding what a view-projection matrix shows, as (normal, offset) with the
// normals of unit length pointing inwards: left, right, bottom, top, near, far.
std::array<glm::vec4, 6> ViewPlanes(const glm::mat4& viewProjection)
{
    const glm::mat4 rows = glm::transpose(viewProjection);
    std::array<glm::vec4, 6> planes = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                                       rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
    for (glm::vec4& plane : planes)
    {
        const float length = glm::length(glm::vec3(plane));
        // A degenerate projection leaves its plane at zero: it culls nothing.
        plane = length > 0.0f && std::isfinite(length) ? plane / length : glm::vec4(0.0f);
    }
    return planes;
}

// Whether a sphere lies wholly on the outer side of one of the planes.
bool Outside(const std::array<glm::vec4, 6>& planes, const glm::vec3& centre, float radius)
{
    return std::any_of(planes.begin(), planes.end(), [&](const glm::vec4& plane) {
        return glm::dot(glm::vec3(plane), centre) + plane.w < -radius;
    });
}

bool Finite(const glm::mat4& matrix)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            if (!std::isfinite(matrix[column][row]))
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool SceneDrawList::DepthTested(const Camera& camera)
{
    const std::shared_ptr<RenderTexture>& target = camera.TargetTexture();
    return !(target && target->IsCreated()) || target->DepthBits() > 0;
}

std::optional<SceneDrawList::Bounds> SceneDrawList::BoundsOf(const Mesh& mesh)
{
    if (mesh.Empty())
    {
        return std::nullopt;
    }
    return Bounds{0.5f * (mesh.BoundsMin() + mesh.BoundsMax()), 0.5f * glm::length(mesh.BoundsMax() - mesh.BoundsMin())};
}

size_t SceneDrawList::ShapeIndex(const MeshShape& shape, const MeshBounds& boundsOf)
{
    const Mesh::Key key = Mesh::KeyOf(shape);
    // A shape made of a NaN draws nothing, and could not be looked up by key either.
    if (!std::all_of(key.begin(), key.end(), [](float value) { return std::isfinite(value); }))
    {
        return NOTHING_TO_DRAW;
    }
    auto found = m_shapeIndex.find(key);
    if (found == m_shapeIndex.end())
    {
        found = m_shapeIndex.emplace(key, m_shapes.size()).first;
        m_shapes.push_back({shape, key, boundsOf(shape, key)});
    }
    return m_shapes[found->second].bounds ? found->second : NOTHING_TO_DRAW;
}

void SceneDrawList::Append(const Gathered& item, bool blended)
{
    const ShapeEntry& shape = m_shapes[item.shape];
    const bool mirrored = glm::determinant(glm::mat3(item.instance.model)) < 0.0f;
    MeshBatch* last = m_batches.empty() ? nullptr : &m_batches.back();
    if (last != nullptr && last->blended == blended && last->mirrored == mirrored && last->key == shape.key)
    {
        ++last->count;
    }
    else
    {
        MeshBatch batch;
        batch.shape = shape.shape;
        batch.key = shape.key;
        batch.mirrored = mirrored;
        batch.blended = blended;
        batch.first = static_cast<uint32_t>(m_instances.size());
        batch.count = 1;
        m_batches.push_back(std::move(batch));
    }
    m_instances.push_back(item.instance);
    m_sources.push_back(item.renderer);
}

void SceneDrawList::Build(const glm::mat4& view, const glm::mat4& projection, bool depthTested, const MeshBounds& boundsOf)
{
    const std::array<glm::vec4, 6> planes = ViewPlanes(projection * view);
    m_instances.clear();
    m_sources.clear();
    m_batches.clear();
    m_opaque.clear();
    m_transparent.clear();
    m_shapes.clear();
    m_shapeIndex.clear();
    m_groupNearest.clear();

    // Opaque instances join a group per shape and handedness, numbered in order of appearance.
    std::map<std::pair<size_t, bool>, size_t> groups;
    for (const MeshRenderer* renderer : Engine::Get().FindComponentsOfType<MeshRenderer>())
    {
        if (!renderer->IsDrawn())
        {
            continue;
        }
        const size_t shape = ShapeIndex(renderer->Shape(), boundsOf);
        if (shape == NOTHING_TO_DRAW)
        {
            continue;
        }
        Gathered item{renderer, MeshInstance{}, shape, 0.0f, 0};
        item.instance.model = renderer->Placement();
        const glm::mat3 linear(item.instance.model);
        const float determinant = glm::determinant(linear);
        if (!(std::abs(determinant) > 0.0f) || !std::isfinite(determinant) || !Finite(item.instance.model))
        {
            // A zero scale: nothing to see, as nothing to touch. A placement of NaN would
            // also break the ordering of the transparent objects.
            continue;
        }
        const Bounds& bounds = *m_shapes[shape].bounds;
        const glm::vec3 centre(item.instance.model * glm::vec4(bounds.centre, 1.0f));
        const float scale = std::max({glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2])});
        if (Outside(planes, centre, bounds.radius * scale))
        {
            continue;
        }
        item.instance.normalMatrix = glm::transpose(glm::inverse(linear));
        const Material& material = renderer->GetMaterial();
        item.instance.color = material.Color();
        item.instance.topColor = material.TopColor();
        item.depth = (view * glm::vec4(centre, 1.0f)).z;
        if (material.IsTransparent())
        {
            m_transparent.push_back(item);
            continue;
        }
        const auto [group, added] = groups.emplace(std::pair{shape, determinant < 0.0f}, groups.size());
        item.group = group->second;
        if (added)
        {
            m_groupNearest.push_back(item.depth);
        }
        m_groupNearest[item.group] = std::max(m_groupNearest[item.group], item.depth);
        m_opaque.push_back(item);
    }

    if (depthTested)
    {
        // Nearest first, batches and the instances within them: what a nearer surface hides
        // then fails the depth test before it is shaded. View space looks down -Z, so the
        // nearer has the greater depth.
        std::stable_sort(m_opaque.begin(), m_opaque.end(), [this](const Gathered& a, const Gathered& b) {
            if (a.group != b.group)
            {
                const float nearestA = m_groupNearest[a.group];
                const float nearestB = m_groupNearest[b.group];
                return nearestA != nearestB ? nearestA > nearestB : a.group < b.group;
            }
            return a.depth > b.depth;
        });
    }
    for (const Gathered& item : m_opaque)
    {
        Append(item, false);
    }

    std::stable_sort(m_transparent.begin(), m_transparent.end(), [](const Gathered& a, const Gathered& b) {
        if (a.renderer->SortingOrder() != b.renderer->SortingOrder())
        {
            return a.renderer->SortingOrder() < b.renderer->SortingOrder();
        }
        return a.depth < b.depth;
    });
    for (const Gathered& item : m_transparent)
    {
        Append(item, true);
    }
}

const MeshInstance* SceneDrawList::Find(const MeshRenderer& renderer) const
{
    const auto found = std::find(m_sources.begin(), m_sources.end(), &renderer);
    return found == m_sources.end() ? nullptr : &m_instances[static_cast<size_t>(found - m_sources.begin())];
}

const MeshBatch* SceneDrawList::BatchOf(size_t index) const
{
    for (const MeshBatch& batch : m_batches)
    {
        if (index >= batch.first && index < static_cast<size_t>(batch.first) + batch.count)
        {
            return &batch;
        }
    }
    return nullptr;
}

} // namespace Platform
