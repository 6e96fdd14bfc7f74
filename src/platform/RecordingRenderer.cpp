/*
 * Rebuilds a camera's draw list after the base class's render, keeping it for inspection, and sums
 * the batches of a frame pass into a total that is published when the pass ends.
 */
#include "platform/RecordingRenderer.h"

#include "platform/Camera.h"

namespace Platform
{

void RecordingRenderer::Render(Camera& camera)
{
    HeadlessRenderer::Render(camera);
    SceneDrawList& list = m_lists[&camera];
    list.Build(camera.WorldToCameraMatrix(), camera.ProjectionMatrix(), SceneDrawList::DepthTested(camera),
               [this](const MeshShape& shape, const Mesh::Key& key) {
                   auto found = m_bounds.find(key);
                   // An empty optional is stored too, so a shape without bounds is not built
                   // again.
                   if (found == m_bounds.end())
                   {
                       found = m_bounds.emplace(key, SceneDrawList::BoundsOf(Mesh::Build(shape))).first;
                   }
                   return found->second;
               });
    m_frameBatches += list.Batches().size();
}

void RecordingRenderer::RenderFrame()
{
    // Drops batches counted by Render calls made since the last pass.
    m_frameBatches = 0;
    HeadlessRenderer::RenderFrame();
    m_lastFrameBatches = m_frameBatches;
}

const SceneDrawList* RecordingRenderer::LastList(const Camera& camera) const
{
    auto found = m_lists.find(&camera);
    return found == m_lists.end() ? nullptr : &found->second;
}

void RecordingRenderer::ClearLists()
{
    m_lists.clear();
    m_lastFrameBatches = 0;
}

} // namespace Platform
