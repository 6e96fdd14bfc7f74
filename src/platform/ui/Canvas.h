#pragma once

#include "platform/ui/UIBehaviour.h"
#include "platform/ui/UIGeometry.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace Platform
{

class Camera;
class Graphic;
class RectTransform;
class SceneObject;
class UIDrawList;

// The root of a UI tree. A root canvas (no canvas above it) spans the whole screen: its
// rectangle is the screen's size divided by its scale (see CanvasScaler on the same object;
// without one the scale is 1), and everything below it is laid out in canvas units.
//
// ScreenSpaceOverlay canvases draw after every camera, over the scene, in screen pixels.
// A ScreenSpaceCamera canvas stands PlaneDistance in front of its camera, filling the camera's
// view, and draws through that camera, so scene objects nearer than the plane show in front of
// it; without a live camera it draws as an overlay. Root canvases draw in the order of their
// SortingOrder (then creation), the elements of one canvas in hierarchy order: a parent before
// its children, children in sibling order. Hits go to the front-most.
//
// A camera canvas whose camera renders into a target texture is laid out in the target's pixel
// size instead of the screen's and draws only there (an off-screen picture): it takes no hit.
//
// A disabled canvas draws nothing and takes no hit. Enabling or disabling one tells the
// components below it (OnHierarchyChanged).
//
// The UI pass (UpdateAll) lays out every root canvas: it runs before pointer events are routed
// and before the UI is drawn. A screen of 0 by 0 pixels lays out nothing and changes nothing.
class Canvas : public UIBehaviour
{
public:
    enum class RenderMode
    {
        ScreenSpaceOverlay,
        ScreenSpaceCamera,
    };

    static constexpr float DEFAULT_PLANE_DISTANCE = 100.0f;

    RenderMode GetRenderMode() const { return m_renderMode; }
    void SetRenderMode(RenderMode mode) { m_renderMode = mode; }
    Camera* WorldCamera() const;
    void SetWorldCamera(Camera* camera);
    float PlaneDistance() const { return m_planeDistance; }
    void SetPlaneDistance(float distance);
    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }

    // Screen pixels per canvas unit, as last laid out (1 before).
    float ScaleFactor() const { return m_scaleFactor; }
    // The canvas's size in canvas units.
    glm::vec2 Size() const;
    bool IsRootCanvas() const;
    // The camera it draws through: the world camera of a camera canvas when it is live (on an
    // active object and enabled, or rendering into a target when asked), else null.
    const Camera* DrawingCamera() const;

    // World space (screen pixels for an overlay) to screen pixels from the bottom-left (the
    // target's pixels for a canvas drawn off screen).
    glm::vec2 WorldToScreen(const glm::vec3& world) const;
    // Whether it draws through a camera that renders into a target texture.
    bool DrawsOffScreen() const;
    // The pixel size it is laid out in: its camera's target's, else the screen's.
    glm::vec2 PixelSize() const;

    // Active, enabled root canvases in drawing order.
    static std::vector<Canvas*> RootCanvases();
    // The UI pass: lays out every root canvas.
    static void UpdateAll();
    // Lays out this canvas and everything below it.
    void UpdateLayout();
    // Appends what every root canvas draws, in order (call after UpdateAll).
    static void BuildDrawList(UIDrawList& list);

    // The graphics that take a hit at that screen point, front-most first: raycast targets that
    // are drawn (active, enabled, on an enabled canvas), not under a group that blocks hits, inside
    // every mask above them and whose rectangle holds the point. NaN or infinite points hit nothing.
    static std::vector<Graphic*> RaycastAll(const glm::vec2& screenPoint);
    // The point where the screen ray through that pixel meets the element's plane, in the
    // element's own space; nothing when the element is not under a canvas, lies edge-on or has no size.
    static std::optional<glm::vec2> ScreenToLocal(const RectTransform& element, const glm::vec2& screenPoint);

    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Place(float screenWidth, float screenHeight);

    RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> m_camera;
    float m_planeDistance = DEFAULT_PLANE_DISTANCE;
    int m_sortingOrder = 0;
    float m_scaleFactor = 1.0f;
    uint64_t m_registration = 0;
};

} // namespace Platform
