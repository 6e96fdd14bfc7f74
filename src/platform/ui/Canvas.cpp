/*
 * Lays out, draws and hit-tests the canvases. An enabled canvas enters itself in a list shared by
 * the process; RootCanvases picks those with no canvas above them and orders them, and layout,
 * drawing and raycasts start from that order. Each of the three walks a canvas's tree parent first
 * with its own visitor, so drawing and hit tests go by the same masks and order. UpdateAll sets
 * the transforms and sizes that the other two read, so a change shows up in them only after it has
 * run.
 */
#include "platform/ui/Canvas.h"

#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/ScreenPoint.h"
#include "platform/ui/UIDrawList.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace Platform
{

namespace
{

// One entry per enabling of a canvas; the order number lets OnDisable find its own entry.
struct Registered
{
    uint64_t order;
    Ref<Canvas> canvas;
};

// Built on the first call, so it does not depend on the order in which static objects of other
// sources are set up.
std::vector<Registered>& Registry()
{
    static std::vector<Registered> canvases;
    return canvases;
}

uint64_t g_nextRegistration = 1;

// What the elements above pass down while the tree is walked.
struct WalkState
{
    // The state is passed by value down the walk: what an object changes reaches its children but
    // not its siblings.
    glm::mat4 world{1.0f};
    float alpha = 1.0f;
    bool blocksRaycasts = true;
    bool clipped = false;
    UIRect clip;
};

// The axis-aligned screen bounds of an element's rectangle.
UIRect ScreenBounds(const Canvas& canvas, const glm::mat4& world, const UIRect& rect)
{
    const glm::vec2 corners[4] = {{rect.x, rect.y}, {rect.x, rect.YMax()}, {rect.XMax(), rect.YMax()}, {rect.XMax(), rect.y}};
    glm::vec2 min(INFINITY);
    glm::vec2 max(-INFINITY);
    // All four corners count because the element may be rotated: a 100 by 100 square turned by 45
    // degrees has bounds about 141 wide.
    for (const glm::vec2& corner : corners)
    {
        const glm::vec2 screen = canvas.WorldToScreen(glm::vec3(world * glm::vec4(corner, 0.0f, 1.0f)));
        min = glm::min(min, screen);
        max = glm::max(max, screen);
    }
    return UIRect::FromMinMax(min, max).Sanitized();
}

// Visits the object and what lies below it in drawing order, skipping inactive objects and
// disabled nested canvases; visit(object, state) sees the state that applies to the object itself.
template <class Visit>
void Walk(const Canvas& canvas, SceneObject& object, WalkState state, bool isRoot, Visit& visit)
{
    if (!object.ActiveSelf() || object.IsDestroyed())
    {
        return;
    }
    // The root may itself have parents, so it takes its full world matrix. Below it, the parent's
    // matrix times the local one gives the same result without climbing the tree for each object.
    state.world = isRoot ? object.GetTransform().LocalToWorldMatrix() : state.world * object.GetTransform().LocalMatrix();
    if (!isRoot)
    {
        if (Canvas* nested = object.GetComponent<Canvas>(); nested != nullptr && !nested->Enabled())
        {
            return;
        }
    }
    for (CanvasGroup* group : object.GetComponents<CanvasGroup>())
    {
        if (group->Enabled())
        {
            // Groups add up on the way down: 0.5 inside 0.5 gives 0.25. Once a group stops
            // blocking raycasts, nothing below it can turn that on again.
            state.alpha *= group->Alpha();
            state.blocksRaycasts = state.blocksRaycasts && group->BlocksRaycasts();
        }
    }
    // Visited before the object's own mask is applied, so a mask clips the children but not the
    // graphics beside it. The world matrix is already taken here, so a visitor that moves the
    // object must not rely on state.world.
    visit(object, state);
    RectMask* mask = object.GetComponent<RectMask>();
    if (mask != nullptr && mask->Enabled())
    {
        if (RectTransform* rect = object.GetComponent<RectTransform>())
        {
            const UIRect bounds = ScreenBounds(canvas, state.world, rect->Rect());
            // Nested masks only shrink the area: 0 to 100 with 50 to 200 inside it leaves 50 to
            // 100.
            state.clip = state.clipped ? state.clip.Intersect(bounds) : bounds;
            state.clipped = true;
        }
    }
    // Iterates over a copy, so a visitor that reorders or adds children does not invalidate the
    // loop. The copy holds plain pointers and keeps no child alive.
    for (SceneObject* child : std::vector<SceneObject*>(object.Children()))
    {
        Walk(canvas, *child, state, false, visit);
    }
}

template <class Visit>
void WalkCanvas(const Canvas& canvas, Visit visit)
{
    Walk(canvas, *canvas.Object(), WalkState{}, true, visit);
}

bool Finite(const glm::vec2& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

} // namespace

Camera* Canvas::WorldCamera() const
{
    return m_camera.Get();
}

void Canvas::SetWorldCamera(Camera* camera)
{
    m_camera = Ref<Camera>(camera);
}

void Canvas::SetPlaneDistance(float distance)
{
    // Zero, negative and non-finite distances leave the old one in place; at zero a perspective
    // view has no height and Place would scale the canvas to nothing.
    if (std::isfinite(distance) && distance > 0.0f)
    {
        m_planeDistance = distance;
    }
}

glm::vec2 Canvas::Size() const
{
    const RectTransform* rect = Object() != nullptr ? Object()->GetComponent<RectTransform>() : nullptr;
    return rect != nullptr ? rect->Rect().Size() : glm::vec2(0.0f);
}

bool Canvas::IsRootCanvas() const
{
    const SceneObject* parent = Object() != nullptr ? Object()->Parent() : nullptr;
    // The search starts at the parent because it would otherwise find this canvas itself.
    return parent == nullptr || parent->GetComponentInParent<Canvas>() == nullptr;
}

// Null means the canvas is laid out straight in screen pixels, either by its mode or because its
// camera cannot draw now. Callers use this answer rather than the render mode to choose between
// the two layouts.
const Camera* Canvas::DrawingCamera() const
{
    if (m_renderMode != RenderMode::ScreenSpaceCamera)
    {
        return nullptr;
    }
    const Camera* camera = m_camera.Get();
    if (camera == nullptr || camera->Object() == nullptr || !camera->Object()->ActiveInHierarchy())
    {
        return nullptr;
    }
    // A disabled camera with a target still renders when asked (Camera::Render).
    const bool rendersOnDemand = camera->TargetTexture() && camera->TargetTexture()->IsCreated();
    return camera->Enabled() || rendersOnDemand ? camera : nullptr;
}

glm::vec2 Canvas::WorldToScreen(const glm::vec3& world) const
{
    const Camera* camera = DrawingCamera();
    if (camera == nullptr)
    {
        return glm::vec2(world);
    }
    const glm::vec4 clip = camera->ProjectionMatrix() * camera->WorldToCameraMatrix() * glm::vec4(world, 1.0f);
    // The negated test also catches NaN. A point with w of 0 has no place on the screen, and the
    // NaN returned makes that visible to the caller.
    if (!(std::abs(clip.w) > 0.0f))
    {
        return glm::vec2(NAN);
    }
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Maps -1..1 to 0..size: an x of 0.5 on a 1920 pixel wide view becomes 0.75 * 1920 = 1440.
    return (ndc * 0.5f + 0.5f) * PixelSize();
}

bool Canvas::DrawsOffScreen() const
{
    const Camera* camera = DrawingCamera();
    return camera != nullptr && camera->TargetTexture() && camera->TargetTexture()->IsCreated();
}

glm::vec2 Canvas::PixelSize() const
{
    if (DrawsOffScreen())
    {
        const Camera* camera = DrawingCamera();
        return {static_cast<float>(camera->PixelWidth()), static_cast<float>(camera->PixelHeight())};
    }
    return {static_cast<float>(ScreenInfo::PixelWidth()), static_cast<float>(ScreenInfo::PixelHeight())};
}

void Canvas::OnCreate()
{
    RectTransform::Ensure(*Object());
    EventSystem::AttachToInput();
}

void Canvas::OnEnable()
{
    // Each enabling takes a new number and goes to the end of the list, so a canvas switched off
    // and on again draws after the others of its sorting order.
    m_registration = g_nextRegistration++;
    Registry().push_back(Registered{m_registration, Ref<Canvas>(this)});
    Object()->NotifyHierarchyChanged();
}

void Canvas::OnDisable()
{
    auto& registry = Registry();
    std::erase_if(registry, [this](const Registered& entry) { return entry.order == m_registration || !entry.canvas; });
    if (Object() != nullptr && !Object()->IsDestroyed())
    {
        Object()->NotifyHierarchyChanged();
    }
}

std::vector<Canvas*> Canvas::RootCanvases()
{
    std::vector<Canvas*> roots;
    // Entries whose canvas is gone are dropped first, so the loop can use Get without a null
    // check.
    std::erase_if(Registry(), [](const Registered& entry) { return !entry.canvas; });
    for (const Registered& entry : Registry())
    {
        Canvas* canvas = entry.canvas.Get();
        if (canvas->IsActiveAndEnabled() && canvas->IsRootCanvas())
        {
            roots.push_back(canvas);
        }
    }
    // Stable, so canvases with equal sorting order stay in the order they were enabled; drawing
    // and hit order both rest on this.
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) { return a->m_sortingOrder < b->m_sortingOrder; });
    return roots;
}

void Canvas::UpdateAll()
{
    for (Canvas* canvas : RootCanvases())
    {
        // A canvas drawn into a target is laid out in the target's pixels, screen or no screen.
        if (!ScreenInfo::IsEmpty() || canvas->DrawsOffScreen())
        {
            canvas->UpdateLayout();
        }
    }
}

void Canvas::Place(float screenWidth, float screenHeight)
{
    const CanvasScaler* scaler = Object()->GetComponent<CanvasScaler>();
    const float scale = scaler != nullptr && scaler->Enabled() ? scaler->ComputeScale(screenWidth, screenHeight) : 1.0f;
    // With an unusable scale the canvas keeps its last placement, and nothing is divided by zero
    // below.
    if (!(scale > 0.0f) || !std::isfinite(scale))
    {
        return;
    }
    m_scaleFactor = scale;
    RectTransform& rect = RectTransform::Ensure(*Object());
    rect.SetAnchors(glm::vec2(0.0f), glm::vec2(0.0f));
    // The size is in canvas units: a 1920 by 1080 screen at scale 1.5 gives 1280 by 720.
    rect.SetSizeDelta(glm::vec2(screenWidth, screenHeight) / scale);
    Transform& transform = Object()->GetTransform();
    const Camera* camera = DrawingCamera();
    if (camera == nullptr)
    {
        transform.SetPosition(glm::vec3(0.5f * screenWidth, 0.5f * screenHeight, 0.0f));
        transform.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        // Without a camera, world units are pixels. The scale undoes the division above: 1280
        // units * 1.5 cover 1920 pixels again.
        transform.SetLocalScale(glm::vec3(scale, scale, 1.0f));
        return;
    }
    // The canvas fills the camera's view at the plane distance: one screen pixel there is the
    // view's height at that distance over the screen's height.
    const Transform& eye = camera->Object()->GetTransform();
    // A perspective camera with a 90 degree field of view sees 2 * 100 * tan(45) = 200 units at
    // distance 100. On a screen 1000 pixels high that is 0.2 units per pixel, and a canvas scale
    // of 2 makes each canvas unit 0.4 world units. An orthographic view has the same height at any
    // distance.
    const float viewHeight = camera->Orthographic()
                                 ? 2.0f * camera->OrthographicSize()
                                 : 2.0f * m_planeDistance * std::tan(glm::radians(camera->FieldOfView()) * 0.5f);
    const float worldPerPixel = viewHeight / screenHeight;
    transform.SetPosition(eye.Position() + eye.Forward() * m_planeDistance);
    transform.SetRotation(eye.Rotation());
    transform.SetLocalScale(glm::vec3(worldPerPixel * scale, worldPerPixel * scale, worldPerPixel * scale));
}

void Canvas::UpdateLayout()
{
    const glm::vec2 pixels = PixelSize();
    if (!(pixels.x > 0.0f) || !(pixels.y > 0.0f) || Object() == nullptr)
    {
        return;
    }
    // The canvas comes first, since the elements below are placed within its rectangle.
    Place(pixels.x, pixels.y);
    auto layout = [](SceneObject& object, const WalkState&) {
        if (RectTransform* rect = object.GetComponent<RectTransform>())
        {
            rect->SyncPosition();
        }
        for (LayoutGroup* group : object.GetComponents<LayoutGroup>())
        {
            if (group->Enabled())
            {
                // Runs before the walk goes on to the children, so a nested group starts from what
                // the outer one has set.
                group->Arrange();
            }
        }
    };
    WalkCanvas(*this, layout);
}

void Canvas::BuildDrawList(UIDrawList& list)
{
    // Both buffers are shared by all graphics to save allocations, so they must be cleared before
    // each use.
    UIMesh mesh;
    std::vector<UIVertex> vertices;
    for (Canvas* canvas : RootCanvases())
    {
        const Camera* camera = canvas->DrawingCamera();
        auto draw = [&](SceneObject& object, const WalkState& state) {
            for (Graphic* graphic : object.GetComponents<Graphic>())
            {
                // Tests the alpha inherited from the groups, not the graphic's own colour.
                if (!graphic->Enabled() || !(state.alpha > 0.0f))
                {
                    continue;
                }
                const UIRect rect = graphic->GetRectTransform().Rect();
                const UIRect bounds = ScreenBounds(*canvas, state.world, rect);
                if (state.clipped && state.clip.Intersect(bounds).IsEmpty())
                {
                    continue; // wholly outside its mask
                }
                mesh.Clear();
                graphic->PopulateMesh(mesh, rect);
                for (UIMesh::Run& run : mesh.runs)
                {
                    vertices.clear();
                    vertices.reserve(run.vertices.size());
                    for (UIVertex vertex : run.vertices)
                    {
                        // Vertices leave here in world space, which without a camera is screen
                        // pixels; depth then has no meaning and is set to 0.
                        vertex.position = glm::vec3(state.world * glm::vec4(vertex.position, 1.0f));
                        if (camera == nullptr)
                        {
                            vertex.position.z = 0.0f;
                        }
                        vertex.color.a *= state.alpha;
                        vertices.push_back(vertex);
                    }
                    UIDrawList::Item item;
                    item.kind = run.kind;
                    item.graphic = graphic;
                    item.object = &object;
                    item.name = object.Name();
                    item.rect = bounds;
                    item.color = graphic->DrawnColor();
                    item.color.a *= state.alpha;
                    item.texture = run.texture;
                    item.text = std::move(run.text);
                    item.clipped = state.clipped;
                    item.clip = state.clip;
                    item.camera = camera;
                    // The root's sorting order; nested canvases are drawn within the root's walk,
                    // at their place in the tree.
                    item.sortingOrder = canvas->m_sortingOrder;
                    list.Add(std::move(item), vertices);
                }
            }
        };
        WalkCanvas(*canvas, draw);
    }
}

std::vector<Graphic*> Canvas::RaycastAll(const glm::vec2& screenPoint)
{
    std::vector<Graphic*> hits;
    if (!Finite(screenPoint))
    {
        return hits;
    }
    for (Canvas* canvas : RootCanvases())
    {
        if (canvas->DrawsOffScreen())
        {
            continue; // not on the screen, so not under the pointer
        }
        auto test = [&](SceneObject& object, const WalkState& state) {
            // Leaves only this object's graphics out; the walk still goes on to its children.
            if (!state.blocksRaycasts || (state.clipped && !state.clip.Contains(screenPoint)))
            {
                return;
            }
            for (Graphic* graphic : object.GetComponents<Graphic>())
            {
                if (!graphic->Enabled() || !graphic->RaycastTarget())
                {
                    continue;
                }
                const RectTransform& rect = graphic->GetRectTransform();
                // Tested in the element's own plane, so a rotated element is hit by its true
                // rectangle and not by its wider screen bounds.
                const std::optional<glm::vec2> local = ScreenToLocal(rect, screenPoint);
                if (local && rect.Rect().Contains(*local) && graphic->IsRaycastLocationValid(*local))
                {
                    hits.push_back(graphic);
                }
            }
        };
        WalkCanvas(*canvas, test);
    }
    // Collected in drawing order, so reversing puts the graphic drawn last, the topmost, first.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

// Casts a ray through the screen point, meets it with the element's plane and takes the hit into
// the element's local space. The point may lie outside the rectangle; callers test that
// themselves. Empty when there is no canvas, the input or result is not finite, or the ray does
// not cross the plane.
std::optional<glm::vec2> Canvas::ScreenToLocal(const RectTransform& element, const glm::vec2& screenPoint)
{
    const SceneObject* object = element.Object();
    const Canvas* canvas = object != nullptr ? ScreenPoint::RootCanvasOf(*object) : nullptr;
    if (canvas == nullptr || !Finite(screenPoint))
    {
        return std::nullopt;
    }
    // Without a camera, world x and y are pixels, so the ray runs straight along z.
    glm::vec3 origin(screenPoint, -1.0f);
    glm::vec3 direction(0.0f, 0.0f, 1.0f);
    if (const Camera* camera = canvas->DrawingCamera())
    {
        const glm::vec2 screen = canvas->PixelSize();
        if (!(screen.x > 0.0f) || !(screen.y > 0.0f))
        {
            return std::nullopt;
        }
        const glm::vec2 ndc = screenPoint / screen * 2.0f - 1.0f;
        const glm::mat4 inverse = glm::inverse(camera->ProjectionMatrix() * camera->WorldToCameraMatrix());
        // Undoes the projection for two depths at the same screen point; the line through them is
        // the ray, for perspective and orthographic cameras alike.
        glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
        glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
        if (!(std::abs(nearPoint.w) > 0.0f) || !(std::abs(farPoint.w) > 0.0f))
        {
            return std::nullopt;
        }
        origin = glm::vec3(nearPoint) / nearPoint.w;
        direction = glm::vec3(farPoint) / farPoint.w - origin;
    }
    const glm::mat4 world = object->GetTransform().LocalToWorldMatrix();
    const glm::vec3 planePoint(world * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // The cross product of the element's world x and y axes follows rotation and uneven scale. It
    // is zero when either axis is scaled to nothing, which the test below catches.
    const glm::vec3 normal = glm::cross(glm::vec3(world * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f)),
                                        glm::vec3(world * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)));
    const float facing = glm::dot(direction, normal);
    if (!(std::abs(facing) > 1e-12f))
    {
        return std::nullopt; // edge-on or squashed to nothing
    }
    // The step along the ray, in lengths of direction. From z = -1 along (0, 0, 1) to an unrotated
    // element at z = 0, t is 1; for one at z = -5 it is -4, which still gives a hit.
    const float t = glm::dot(planePoint - origin, normal) / facing;
    const glm::vec3 hit = origin + direction * t;
    const glm::vec4 local = glm::inverse(world) * glm::vec4(hit, 1.0f);
    const glm::vec2 result(local);
    // A world matrix that cannot be inverted, such as one with a z scale of 0, can end up here
    // with infinities or NaN.
    if (!Finite(result))
    {
        return std::nullopt;
    }
    return result;
}

} // namespace Platform
