#pragma once

#include <functional>
#include <memory>

namespace Platform
{
class RectTransform;
class Texture2D;
} // namespace Platform

namespace UI
{

// Copies a region of the drawn screen into an opaque picture. Regions are given in units of the
// screen manager's root canvas, measured from the canvas centre; the screen is read as the
// renderer last drew it, so call these once the frame has been drawn. Without a root canvas or
// a screen picture the callback runs with no picture.
class SnapShot
{
public:
    using Callback = std::function<void(std::shared_ptr<Platform::Texture2D>)>;

    // Screen pixels per canvas unit across and up.
    static float ScreenScalerX();
    static float ScreenScalerY();
    static int CanvasSizeToScreenSizeX(float width);
    static int CanvasSizeToScreenSizeY(float height);
    static int CanvasPositionToScreenPositionX(float x);
    static int CanvasPositionToScreenPositionY(float y);

    // The region with its lower-left corner at origin and that size, in canvas units.
    static void TakeCanvasSnapshot(float originX, float originY, float width, float height, const Callback& callback);
    // A band across the whole canvas, canvas width x aspectRatio high, centred on the point's
    // height (a fraction of the canvas height from the bottom) and kept inside the canvas.
    static void TakeCanvasSnapshot(float pointOfInterestX, float pointOfInterestY, const Callback& callback, float aspectRatio);
    // The element's rectangle.
    static void TakeCanvasSnapshot(const Platform::RectTransform& element, const Callback& callback);
    // The product of the x and y local scales of the element and its ancestors up to the first
    // that carries a canvas (not included).
    static float GlobalScaleFromCanvas(const Platform::RectTransform& element);
};

} // namespace UI
