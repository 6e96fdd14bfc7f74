/*
 * Drives real cameras on scene objects and checks the numbers they yield: pixel size, aspect,
 * projection and view matrices, choice of main camera, and how often each one is rendered. The
 * matrix tests push world points through the camera and compare them with hand-computed results.
 * The frame tests step the kernel with Frames() and read counts and pixels from the headless
 * renderer. The current renderer and screen size are global state, so the fixture sets them before
 * each test and resets the renderer afterwards.
 */
#include "platform/Camera.h"

#include "support/KernelFixture.h"

#include "platform/HeadlessRenderer.h"
#include "platform/Input.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <memory>

using namespace Platform;

namespace
{

class CameraTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        // The kernel comes up first, since the tests create scene objects and run frames on it.
        // Installing null makes Current() supply a HeadlessRenderer, which the cast below
        // confirms. If it fails, the assertion keeps the test body from running with a null
        // m_renderer.
        KernelFixture::SetUp();
        Input::SetScreenSize(720, 1280);
        Renderer::SetCurrent(nullptr);
        m_renderer = dynamic_cast<HeadlessRenderer*>(&Renderer::Current());
        ASSERT_NE(m_renderer, nullptr);
    }
    void TearDown() override
    {
        // Drops a renderer that a test installed, so the next test does not inherit it.
        Renderer::SetCurrent(nullptr);
        KernelFixture::TearDown();
    }

    // Maps a world point to normalized device coordinates, where the visible volume spans -1 to 1
    // on each axis. The division by w gives perspective its shrinking with distance, so the point
    // must not lie in the camera's own plane, where w is 0.
    static glm::vec3 Project(const Camera& camera, const glm::vec3& world)
    {
        glm::vec4 clip = camera.ProjectionMatrix() * camera.WorldToCameraMatrix() * glm::vec4(world, 1.0f);
        return glm::vec3(clip) / clip.w;
    }

    // Not owned here; it refers to the renderer that was current when SetUp ran.
    HeadlessRenderer* m_renderer = nullptr;
};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(CameraTest, AspectAndPixelSizeFollowTheTargetElseTheScreenUnlessTheAspectIsSet)
{
    Camera* camera = SceneObject::CreateWith<Camera>("Camera");
    EXPECT_EQ(camera->PixelWidth(), 720);
    EXPECT_EQ(camera->PixelHeight(), 1280);
    EXPECT_FLOAT_EQ(camera->Aspect(), 720.0f / 1280.0f);

    auto target = std::make_shared<RenderTexture>(200, 100, 24);
    camera->SetTargetTexture(target);
    EXPECT_EQ(camera->PixelHeight(), 100);
    EXPECT_FLOAT_EQ(camera->Aspect(), 2.0f);
    // An explicit aspect wins over the 200 by 100 target until ResetAspect is called.
    camera->SetAspect(1.5f);
    EXPECT_FLOAT_EQ(camera->Aspect(), 1.5f);
    camera->ResetAspect();

    // A released target no longer counts: the camera falls back to the screen.
    target->Release();
    EXPECT_EQ(camera->PixelHeight(), 1280);
}

TEST_F(CameraTest, OrthographicProjectionShowsOrthographicSizeAboveAndBelowTheCentre)
{
    Camera* camera = SceneObject::CreateWith<Camera>("Camera");
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(4.0f);
    camera->SetAspect(0.5f);
    camera->SetNearClipPlane(1.0f);
    camera->SetFarClipPlane(21.0f);
    camera->Object()->GetTransform().SetPosition({10.0f, 0.0f, -10.0f});

    // Looking down +Z from z = -10: the top right corner of the view halfway between the planes.
    ExpectNear(Project(*camera, {12.0f, 4.0f, 1.0f}), {1.0f, 1.0f, 0.0f});
    // Half the height is 4 and the aspect 0.5, so half the width is 2: x = 8 is the left edge of a
    // view centred on 10. Depth 11 - (-10) = 21 is the far plane, hence z = 1. The next point, at
    // depth 1, lies on the near plane and gives -1.
    ExpectNear(Project(*camera, {8.0f, -4.0f, 11.0f}), {-1.0f, -1.0f, 1.0f});
    ExpectNear(Project(*camera, {10.0f, 0.0f, -9.0f}), {0.0f, 0.0f, -1.0f});
}

TEST_F(CameraTest, PerspectiveProjectionUsesTheVerticalFieldOfView)
{
    Camera* camera = SceneObject::CreateWith<Camera>("Camera");
    camera->SetFieldOfView(90.0f);
    camera->SetAspect(1.0f);
    // At distance d a 90 degree view spans d above and below the axis.
    ExpectNear(glm::vec3(glm::vec2(Project(*camera, {0.0f, 5.0f, 5.0f})), 0.0f), {0.0f, 1.0f, 0.0f});
    // The inner vec2 drops the depth, which is checked separately on the near plane below.
    ExpectNear(glm::vec3(glm::vec2(Project(*camera, {-2.0f, 0.0f, 2.0f})), 0.0f), {-1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(Project(*camera, {0.0f, 0.0f, Camera::DEFAULT_NEAR_CLIP}).z, -1.0f, 1e-4f);
}

TEST_F(CameraTest, TheViewFollowsTheWorldPoseThroughTheParent)
{
    SceneObject* rig = SceneObject::Create("Rig");
    rig->GetTransform().SetPosition({0.0f, 10.0f, 0.0f});
    // Pitched down 90 degrees about x: forward (+Z) turns to -Y, up (+Y) to +Z.
    rig->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    // The camera sits on a child with no pose of its own, so the expected values can come only
    // from the rig.
    SceneObject* holder = SceneObject::Create("Holder", rig);
    Camera* camera = holder->AddComponent<Camera>();

    auto view = [&](const glm::vec3& world) { return glm::vec3(camera->WorldToCameraMatrix() * glm::vec4(world, 1.0f)); };
    // View space looks down -Z. The rig is 10 above the origin and faces down, so the origin lies
    // 10 ahead, at z = -10. World +Z is the camera's up, so one unit along it becomes y = 1.
    ExpectNear(view({0.0f, 0.0f, 0.0f}), {0.0f, 0.0f, -10.0f});
    ExpectNear(view({1.0f, 0.0f, 0.0f}), {1.0f, 0.0f, -10.0f});
    ExpectNear(view({0.0f, 0.0f, 1.0f}), {0.0f, 1.0f, -10.0f});
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraMarkedAsMain)
{
    Camera* other = SceneObject::CreateWith<Camera>("Other");
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* first = SceneObject::CreateWith<Camera>("First");
    first->SetMain(true);
    Camera* second = SceneObject::CreateWith<Camera>("Second");
    second->SetMain(true);
    // Both cameras are marked and enabled here, so creation order decides. Disabling the component
    // or deactivating its object then removes each from the choice in turn.
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    second->Object()->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    (void)other;
}

TEST_F(CameraTest, EachFrameEnabledCamerasRenderAndDisabledOnesOnlyWhenAsked)
{
    auto target = std::make_shared<RenderTexture>(4, 4, 24);
    Camera* offscreen = SceneObject::CreateWith<Camera>("Offscreen");
    offscreen->SetTargetTexture(target);
    offscreen->SetBackgroundColor({1.0f, 0.0f, 0.0f, 1.0f});
    Camera* screen = SceneObject::CreateWith<Camera>("Screen");
    Camera* idle = SceneObject::CreateWith<Camera>("Idle");
    idle->SetEnabled(false);
    auto idleTarget = std::make_shared<RenderTexture>(2, 2, 24);
    idle->SetTargetTexture(idleTarget);
    idle->SetBackgroundColor({0.0f, 1.0f, 0.0f, 1.0f});
    m_renderer->ClearCounts();

    Frames(3);
    EXPECT_EQ(m_renderer->RenderCount(*offscreen), 3);
    EXPECT_EQ(m_renderer->RenderCount(*screen), 3);
    EXPECT_EQ(m_renderer->RenderCount(*idle), 0);
    // Of the two cameras that rendered, only the offscreen one has a target texture, so three
    // frames give three target renders.
    EXPECT_EQ(m_renderer->TargetRenders(), 3);
    EXPECT_EQ(target->GetPixel(3, 3), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(idleTarget->GetPixel(0, 0), (Color32{}));

    // A direct call renders even though the component is disabled, and fills the target that the
    // frames left untouched.
    idle->Render();
    EXPECT_EQ(m_renderer->RenderCount(*idle), 1);
    EXPECT_EQ(idleTarget->GetPixel(1, 1), (Color32{0, 255, 0, 255}));

    // Cameras on inactive objects do not render.
    offscreen->Object()->SetActive(false);
    Frames(1);
    EXPECT_EQ(m_renderer->RenderCount(*offscreen), 3);
    EXPECT_EQ(m_renderer->RenderCount(*screen), 4);
}

TEST_F(CameraTest, AnInstalledRendererReceivesTheFramePass)
{
    struct Recording : Renderer
    {
        int renders = 0;
        void Render(Camera&) override { ++renders; }
    };
    SceneObject::CreateWith<Camera>("Camera");
    auto owned = std::make_unique<Recording>();
    // Taken before the move, as owned is empty afterwards. The pointer stays usable because the
    // installed renderer lives until TearDown replaces it.
    Recording* recording = owned.get();
    std::unique_ptr<Renderer> previous = Renderer::SetCurrent(std::move(owned));
    EXPECT_NE(dynamic_cast<HeadlessRenderer*>(previous.get()), nullptr);
    Frames(2);
    EXPECT_EQ(recording->renders, 2);
}

} // namespace
