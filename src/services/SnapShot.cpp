/*
 * Copies a rectangle of the screen, given in canvas units, into a new texture. The band and
 * element overloads only work out a lower-left corner and a size, then pass them to the first
 * overload, which converts them to pixels and copies. The scale is worked out afresh from the
 * canvas and screen sizes at each conversion. A callback that is set runs before the call returns,
 * with null when there is no picture.
 */
#include "services/SnapShot.h"

#include "ui/ScreenManager.h"

#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"

#include <algorithm>

namespace UI
{

namespace
{

// The root canvas's size in canvas units, or zero without one.
glm::vec2 CanvasResolution()
{
    ScreenManager* screens = ScreenManager::Instance();
    Platform::SceneObject* root = screens != nullptr ? screens->GetCanvas() : nullptr;
    const Platform::Canvas* canvas = root != nullptr ? root->GetComponent<Platform::Canvas>() : nullptr;
    return canvas != nullptr ? canvas->Size() : glm::vec2(0.0f);
}

// A canvas without a size gives scale 0 instead of a division by zero; the region then becomes 0
// pixels wide and no picture is made.
float Scaler(float pixels, float units)
{
    return units > 0.0f ? pixels / units : 0.0f;
}

} // namespace

float SnapShot::ScreenScalerX()
{
    return Scaler(static_cast<float>(Platform::ScreenInfo::PixelWidth()), CanvasResolution().x);
}

float SnapShot::ScreenScalerY()
{
    return Scaler(static_cast<float>(Platform::ScreenInfo::PixelHeight()), CanvasResolution().y);
}

// The cast drops the fraction: at 1080 pixels over 720 units the scale is 1.5, and a width of 101
// gives 151.
int SnapShot::CanvasSizeToScreenSizeX(float width)
{
    return static_cast<int>(width * ScreenScalerX());
}

int SnapShot::CanvasSizeToScreenSizeY(float height)
{
    return static_cast<int>(height * ScreenScalerY());
}

// Canvas x is 0 at the centre while screen pixels count from the edge, hence the added half. With
// 1080 pixels over 720 units, x -360 gives -540 + 540 = 0.
int SnapShot::CanvasPositionToScreenPositionX(float x)
{
    return static_cast<int>(x * ScreenScalerX() + static_cast<float>(Platform::ScreenInfo::PixelWidth() / 2));
}

int SnapShot::CanvasPositionToScreenPositionY(float y)
{
    return static_cast<int>(y * ScreenScalerY() + static_cast<float>(Platform::ScreenInfo::PixelHeight() / 2));
}

void SnapShot::TakeCanvasSnapshot(float originX, float originY, float width, float height, const Callback& callback)
{
    const int w = CanvasSizeToScreenSizeX(width);
    const int h = CanvasSizeToScreenSizeY(height);
    const int x = CanvasPositionToScreenPositionX(originX);
    const int y = CanvasPositionToScreenPositionY(originY);
    std::shared_ptr<Platform::Texture2D> picture;
    std::unique_ptr<Platform::Texture2D> screen = Platform::Renderer::Current().ReadScreen();
    // A region under one pixel or over the texture limit on either side yields no picture, but the
    // callback below still runs.
    if (screen != nullptr && w >= 1 && h >= 1 && w <= Platform::Texture::MAX_SIZE && h <= Platform::Texture::MAX_SIZE)
    {
        picture = std::make_shared<Platform::Texture2D>(w, h);
        picture->Fill({0, 0, 0, 255});
        // The part of the region on the screen; the rest stays black.
        for (int row = 0; row < h; ++row)
        {
            for (int column = 0; column < w; ++column)
            {
                const int sx = x + column;
                const int sy = y + row;
                // With x = -10, columns 0 to 9 lie off the screen and stay black, and column 10
                // takes screen column 0.
                if (sx >= 0 && sy >= 0 && sx < screen->Width() && sy < screen->Height())
                {
                    picture->SetPixel(column, row, screen->GetPixel(sx, sy));
                }
            }
        }
        picture->Apply();
    }
    if (callback)
    {
        callback(picture);
    }
}

void SnapShot::TakeCanvasSnapshot(float pointOfInterestX, float pointOfInterestY, const Callback& callback, float aspectRatio)
{
    (void)pointOfInterestX;
    const glm::vec2 canvas = CanvasResolution();
    const float band = canvas.x * aspectRatio;
    // How far the band's centre may move from the canvas centre. On a 720 x 1280 canvas with ratio
    // 0.5 the band is 360 high and the limit 460; a point at 0.9 asks for 512, is held at 460, and
    // the band ends at the top edge, 640. A band taller than the canvas gets limit 0, which
    // centres it and keeps the clamp's bounds in order.
    const float limit = std::max(0.0f, (canvas.y - band) / 2.0f);
    const float originY = std::clamp(canvas.y * pointOfInterestY - canvas.y / 2.0f, -limit, limit) - band / 2.0f;
    TakeCanvasSnapshot(-canvas.x / 2.0f, originY, canvas.x, band, callback);
}

float SnapShot::GlobalScaleFromCanvas(const Platform::RectTransform& element)
{
    float scale = 1.0f;
    for (const Platform::SceneObject* object = element.Object(); object != nullptr; object = object->Parent())
    {
        if (object->GetComponent<Platform::Canvas>() != nullptr)
        {
            break;
        }
        const glm::vec3& local = object->GetTransform().LocalScale();
        scale *= local.x * local.y;
    }
    return scale;
}

void SnapShot::TakeCanvasSnapshot(const Platform::RectTransform& element, const Callback& callback)
{
    ScreenManager* screens = ScreenManager::Instance();
    Platform::SceneObject* root = screens != nullptr ? screens->GetCanvas() : nullptr;
    if (root == nullptr || element.Object() == nullptr)
    {
        if (callback)
        {
            callback(nullptr);
        }
        return;
    }
    const glm::vec2 size = element.Rect().Size() * GlobalScaleFromCanvas(element);
    const glm::vec3 world = element.Object()->GetTransform().Position();
    // Brings the element's world position into the root canvas's own space, the one regions are
    // measured in; w = 1 keeps the translation.
    const glm::vec3 local = glm::inverse(root->GetTransform().LocalToWorldMatrix()) * glm::vec4(world, 1.0f);
    // The position is that of the pivot, so the pivot's share of the size is taken off to reach
    // the lower-left corner: size 200 x 100 with a centred pivot at 0, 0 starts at -100, -50.
    const glm::vec2 origin = glm::vec2(local) - size * element.Pivot();
    TakeCanvasSnapshot(origin.x, origin.y, size.x, size.y, callback);
}

} // namespace UI
