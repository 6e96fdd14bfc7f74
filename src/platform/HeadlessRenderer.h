#pragma once

#include "platform/Renderer.h"

#include <cstdint>
#include <map>

namespace Platform
{

// The renderer of runs without a window. It draws no geometry: rendering a camera clears its
// target texture to the camera's background colour and draws the UI of the canvases that draw
// through that camera into it, in software (UIRasterizer); rendering to the screen draws
// nothing. ReadScreen answers a black screen under the screen canvases' UI, drawn the same way.
// Each render is counted by camera, so tests see which cameras rendered; counts are kept by
// the camera's address, so clear them when a scene starts.
class HeadlessRenderer : public Renderer
{
public:
    void Render(Camera& camera) override;
    std::unique_ptr<Texture2D> ReadScreen() override;

    // Renders since the last ClearCounts: in all, of one camera, and into a target texture.
    int TotalRenders() const { return m_totalRenders; }
    int RenderCount(const Camera& camera) const;
    int TargetRenders() const { return m_targetRenders; }
    void ClearCounts();

private:
    std::map<const Camera*, int> m_counts;
    int m_totalRenders = 0;
    int m_targetRenders = 0;
};

} // namespace Platform
