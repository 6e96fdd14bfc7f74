#pragma once

#include "platform/HeadlessRenderer.h"
#include "platform/SceneDrawList.h"

#include <cstddef>
#include <map>
#include <optional>

namespace Platform
{

// A headless renderer that also keeps what a drawing renderer would send for each camera: the
// scene's draw list (SceneDrawList) as the window's renderer builds it, one draw call per
// batch. Everything else is the HeadlessRenderer's. Lists are kept by the camera's address
// until ClearLists.
class RecordingRenderer : public HeadlessRenderer
{
public:
    void Render(Camera& camera) override;

    // The list of the camera's last render, or null when it has not rendered.
    const SceneDrawList* LastList(const Camera& camera) const;
    // Batches of the scene drawn in the last frame pass, over every camera.
    size_t LastFrameBatches() const { return m_lastFrameBatches; }
    void RenderFrame() override;
    void ClearLists();

private:
    std::map<const Camera*, SceneDrawList> m_lists;
    // Mesh bounds by shape, built once.
    std::map<Mesh::Key, std::optional<SceneDrawList::Bounds>> m_bounds;
    size_t m_frameBatches = 0;
    size_t m_lastFrameBatches = 0;
};

} // namespace Platform
