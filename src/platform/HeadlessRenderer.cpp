#include "platform/HeadlessRenderer.h"

#include "platform/Camera.h"
#include "platform/Texture.h"

namespace Platform
{

void HeadlessRenderer::Render(Camera& camera)
{
    ++m_totalRenders;
    ++m_counts[&camera];
    const std::shared_ptr<RenderTexture>& target = camera.TargetTexture();
    if (target && target->IsCreated())
    {
        target->Clear(Color32::FromColor(camera.BackgroundColor()));
        ++m_targetRenders;
    }
}

int HeadlessRenderer::RenderCount(const Camera& camera) const
{
    auto found = m_counts.find(&camera);
    return found == m_counts.end() ? 0 : found->second;
}

void HeadlessRenderer::ClearCounts()
{
    m_counts.clear();
    m_totalRenders = 0;
    m_targetRenders = 0;
}

} // namespace Platform
