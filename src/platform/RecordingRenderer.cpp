#include "platform/RecordingRenderer.h"

#include "platform/Camera.h"

namespace Platform
{

void RecordingRenderer::Render(Camera& camera)
{
    HeadlessRenderer::Render(camera);
    SceneDrawList& list = m_lists[&camera];
    list.Build(camera.WorldToCameraMatrix(), SceneDrawList::DepthTested(camera),
               [this](const MeshShape& shape, const Mesh::Key& key) {
                   auto found = m_centres.find(key);
                   if (found == m_centres.end())
                   {
                       found = m_centres.emplace(key, SceneDrawList::CentreOf(Mesh::Build(shape))).first;
                   }
                   return found->second;
               });
    m_frameBatches += list.Batches().size();
}

void RecordingRenderer::RenderFrame()
{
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
