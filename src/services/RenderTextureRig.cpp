/*
 * Draws a copy of a UI element with a camera of its own and reads the result back into a texture.
 * The template builds the camera and canvas and passes them to SetCamera. Init then puts the copy
 * under that canvas and creates the render target, and until it has succeeded Render has nothing
 * to draw into. Later Render calls reuse the same copy and target but each makes a new picture.
 */
#include "services/RenderTextureRig.h"

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <glm/gtc/quaternion.hpp>

namespace
{

// Far from the game's scene, so the rig's camera sees nothing of it.
const glm::vec3 RIG_PLACE{0.0f, -100000.0f, 0.0f};

} // namespace

void RenderTextureRig::SetCamera(Platform::Camera* camera, Platform::Canvas* canvas)
{
    m_camera = camera;
    m_canvas = canvas;
}

Platform::SceneObject* RenderTextureRig::Copy() const
{
    auto copy = m_copy.lock();
    // The weak pointer can still lock after the object was destroyed, if something else holds it,
    // so the destroyed flag is checked too. The caller gets a plain pointer that does not keep the
    // copy alive.
    return copy != nullptr && !copy->IsDestroyed() ? copy.get() : nullptr;
}

bool RenderTextureRig::Init(const Platform::SceneObject& object, int resWidth, int resHeight)
{
    Platform::Camera* camera = m_camera.Get();
    Platform::Canvas* canvas = m_canvas.Get();
    if (camera == nullptr || canvas == nullptr)
    {
        Platform::Log::Error("The render rig has no camera to render with");
        return false;
    }
    // Both limits are inclusive: 1 x 1 passes, 0 x 512 fails. The test comes before anything is
    // instantiated, so a refused size leaves an earlier copy and target as they were.
    if (resWidth < 1 || resHeight < 1 || resWidth > Platform::Texture::MAX_SIZE || resHeight > Platform::Texture::MAX_SIZE)
    {
        Platform::Log::Error("The render rig cannot render a picture of " + std::to_string(resWidth) + " x " +
                             std::to_string(resHeight) + " pixels");
        return false;
    }
    const Platform::RectTransform* original = object.GetComponent<Platform::RectTransform>();
    Platform::SceneObject* copy = Platform::SceneObject::Instantiate(object, canvas->Object());
    if (original == nullptr || copy == nullptr)
    {
        Platform::Log::Error("The render rig can only render a UI element");
        // The copy is made before the RectTransform test, so an object that fails it may already
        // have one under the canvas, which must go.
        if (copy != nullptr)
        {
            Platform::SceneObject::Destroy(copy);
        }
        return false;
    }
    copy->SetActive(true);
    // The copy fills the canvas, which fills the target: one canvas unit a pixel.
    Platform::RectTransform& rect = Platform::RectTransform::Ensure(*copy);
    // With both anchors on the same point the size delta is the size itself: 512 x 256 gives a
    // rectangle of exactly that, centred by the pivot and the zero position.
    rect.SetAnchors(glm::vec2(0.5f), glm::vec2(0.5f));
    rect.SetPivot(glm::vec2(0.5f));
    rect.SetSizeDelta(glm::vec2(static_cast<float>(resWidth), static_cast<float>(resHeight)));
    rect.SetAnchoredPosition(glm::vec2(0.0f));
    // The identity rotation (glm takes w first) and unit scale drop whatever the element had in
    // its own layout, which would tilt or resize it in the picture.
    copy->GetTransform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    copy->GetTransform().SetLocalScale(glm::vec3(1.0f));
    m_copy = copy->weak_from_this();

    m_resWidth = resWidth;
    m_resHeight = resHeight;
    m_renderTexture = std::make_shared<Platform::RenderTexture>(resWidth, resHeight, DEPTH_BITS);
    camera->SetTargetTexture(m_renderTexture);
    return true;
}

std::shared_ptr<Platform::Texture2D> RenderTextureRig::Render()
{
    Platform::Camera* camera = m_camera.Get();
    if (camera == nullptr || m_renderTexture == nullptr || !m_renderTexture->IsCreated())
    {
        return nullptr;
    }
    // Kept so that the target active before the call can be put back once the pixels are read.
    m_currentRT = Platform::RenderTexture::Active();
    Platform::RenderTexture::SetActive(m_renderTexture.get());
    auto picture = std::make_shared<Platform::Texture2D>(m_resWidth, m_resHeight);
    camera->Render();
    // Must follow the camera's render and come while the rig's target is active, as the pixels are
    // read from there.
    picture->ReadPixels({0, 0, m_resWidth, m_resHeight}, 0, 0);
    // A picture without alpha: every pixel opaque.
    for (int y = 0; y < m_resHeight; ++y)
    {
        for (int x = 0; x < m_resWidth; ++x)
        {
            Platform::Color32 pixel = picture->GetPixel(x, y);
            pixel.a = 255;
            picture->SetPixel(x, y, pixel);
        }
    }
    picture->Apply();
    Platform::RenderTexture::SetActive(m_currentRT);
    m_picture = picture;
    return picture;
}

void RenderTextureRig::OnDestroy()
{
    BaseBehaviour::OnDestroy();
    if (Platform::Camera* camera = m_camera.Get())
    {
        // The camera lets go of the target before it is released, so it is not left pointing at a
        // freed one.
        camera->SetTargetTexture(nullptr);
    }
    if (m_renderTexture != nullptr)
    {
        m_renderTexture->Release();
        m_renderTexture.reset();
    }
    m_picture.reset();
}

void RenderTextureRig::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, [](Platform::SceneObject& root) {
        root.GetTransform().SetPosition(RIG_PLACE);
        auto* camera = root.AddComponent<Platform::Camera>();
        camera->SetOrthographic(true);
        // Puts the canvas, at a distance of 1000, halfway to the far plane at 2000, well inside
        // the visible depth.
        camera->SetFarClipPlane(2.0f * OBJECT_DISTANCE);
        camera->SetBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
        camera->SetEnabled(false);
        Platform::SceneObject* canvasObject = Platform::SceneObject::Create("Canvas", &root);
        auto* canvas = canvasObject->AddComponent<Platform::Canvas>();
        canvas->SetRenderMode(Platform::Canvas::RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(camera);
        canvas->SetPlaneDistance(OBJECT_DISTANCE);
        root.AddComponent<RenderTextureRig>()->SetCamera(camera, canvas);
    });
}
