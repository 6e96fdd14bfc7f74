/*
 * Counts camera renders and draws canvas UI in software, either into a camera's target texture or
 * into a new screen image. Both paths keep the same order: Canvas::UpdateAll, then BuildDrawList,
 * then the rasterizer, so the list is built from updated canvases.
 */
#include "platform/HeadlessRenderer.h"

#include "platform/Camera.h"
#include "platform/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/UIDrawList.h"
#include "platform/ui/UIRasterizer.h"

#include <algorithm>

namespace Platform
{

void HeadlessRenderer::Render(Camera& camera)
{
    ++m_totalRenders;
    ++m_counts[&camera];
    const std::shared_ptr<RenderTexture>& target = camera.TargetTexture();
    // The two counts above rise even without a created target; only m_targetRenders depends on
    // one.
    if (target && target->IsCreated())
    {
        target->Clear(Color32::FromColor(camera.BackgroundColor()));
        ++m_targetRenders;
        const std::vector<Canvas*> canvases = Canvas::RootCanvases();
        // The canvas update and draw list are skipped unless some root canvas draws through this
        // very camera.
        if (std::any_of(canvases.begin(), canvases.end(), [&](const Canvas* canvas) { return canvas->DrawingCamera() == &camera; }))
        {
            Canvas::UpdateAll();
            UIDrawList list;
            Canvas::BuildDrawList(list);
            UIRasterizer::DrawCamera(list, camera, *target);
        }
    }
}

std::unique_ptr<Texture2D> HeadlessRenderer::ReadScreen()
{
    const int width = ScreenInfo::PixelWidth();
    const int height = ScreenInfo::PixelHeight();
    if (width < 1 || height < 1 || width > Texture::MAX_SIZE || height > Texture::MAX_SIZE)
    {
        return nullptr;
    }
    auto image = std::make_unique<Texture2D>(width, height);
    image->Fill(Color32{0, 0, 0, 255});
    Canvas::UpdateAll();
    UIDrawList list;
    Canvas::BuildDrawList(list);
    UIRasterizer::DrawScreen(list, *image);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            Color32 pixel = image->GetPixel(x, y);
            // Forces full opacity, whatever alpha the UI drawing left in the pixel.
            pixel.a = 255;
            image->SetPixel(x, y, pixel);
        }
    }
    image->Apply();
    return image;
}

int HeadlessRenderer::RenderCount(const Camera& camera) const
{
    auto found = m_counts.find(&camera);
    // Uses find rather than operator[], so asking about a camera that never rendered answers 0
    // without adding an entry.
    return found == m_counts.end() ? 0 : found->second;
}

void HeadlessRenderer::ClearCounts()
{
    m_counts.clear();
    m_totalRenders = 0;
    m_targetRenders = 0;
}

} // namespace Platform
