/*
 * Takes pictures with a dedicated camera on a headless renderer and checks the pixels, the number
 * of renders and the state the camera is left in. A capture has two steps: SetupCapture attaches a
 * target and scales the orthographic size at once, then waits for the end of the frame, and
 * RetrieveTexture renders, returns the picture and puts the camera back. MakeWorld has to run
 * before Setup because it fills m_world and m_camera. It is left to each test, so that one can
 * place another camera in the scene first.
 */
#include "core/RenderCameraWorld.h"

#include "support/KernelFixture.h"

#include "platform/Camera.h"
#include "platform/HeadlessRenderer.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"

#include <memory>
#include <string>
#include <vector>

using namespace Platform;
using Core::Utils::RenderCameraWorld;

namespace
{

const glm::vec4 SKY{0.2f, 0.4f, 0.6f, 1.0f};
// SKY in bytes: 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153. The scene has nothing to draw, so
// a captured pixel is this background.
const Color32 SKY_PIXEL{51, 102, 153, 255};

class RenderCameraWorldTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        // The screen height is the base of the size scaling: a 640 high capture gives 640 / 1280 *
        // 5 = 2.5.
        Input::SetScreenSize(720, 1280);
        Renderer::SetCurrent(nullptr);
        // The tests need the headless renderer for its render count per camera. With another
        // current renderer this cast would give null.
        m_renderer = dynamic_cast<HeadlessRenderer*>(&Renderer::Current());
        RenderTexture::SetActive(nullptr);
        // The listener captures the fixture, so TearDown must remove it before the fixture goes
        // away.
        m_logHandle = Log::AddListener([this](LogLevel level, const std::string& text) {
            if (level >= LogLevel::Error)
            {
                m_errors.push_back(text);
            }
        });
        // The scene: the service with its dedicated camera assigned before it wakes up.
        Templates::Register("Scene/WorldCapture", [](SceneObject& root) {
            auto* world = root.AddComponent<RenderCameraWorld>();
            // The camera sits under the service's object and is destroyed along with it unless a
            // test moves it out first.
            SceneObject* cameraObject = SceneObject::Create("CaptureCamera", &root);
            auto* camera = cameraObject->AddComponent<Camera>();
            camera->SetOrthographic(true);
            camera->SetOrthographicSize(5.0f);
            camera->SetBackgroundColor(SKY);
            world->SetCameraRenderer(camera);
        });
    }
    void TearDown() override
    {
        Log::RemoveListener(m_logHandle);
        Templates::Clear();
        RenderTexture::SetActive(nullptr);
        Renderer::SetCurrent(nullptr);
        KernelFixture::TearDown();
    }

    // Builds the scene and caches its parts. Counts are cleared last, so whatever happened during
    // creation is not included. The cached m_camera must not be used once a test has destroyed its
    // object.
    RenderCameraWorld* MakeWorld()
    {
        SceneObject* root = Templates::Instantiate("Scene/WorldCapture");
        m_world = root->GetComponent<RenderCameraWorld>();
        m_camera = m_world->CameraRenderer();
        m_renderer->ClearCounts();
        return m_world;
    }

    // Starts the set-up on the service and runs the frame it waits for.
    void Setup(int width, int height, bool finishFrame = true)
    {
        // The routine runs up to its first wait inside this call, so the target and the size are
        // already set before the frame runs.
        m_world->StartRoutine(m_world->SetupCapture(width, height));
        if (finishFrame)
        {
            Frames(1);
        }
    }

    HeadlessRenderer* m_renderer = nullptr;
    RenderCameraWorld* m_world = nullptr;
    Camera* m_camera = nullptr;
    uint64_t m_logHandle = 0;
    std::vector<std::string> m_errors;
};

// A disabled camera is left out of the normal frame, so three frames add no render. Only a capture
// makes it draw.
TEST_F(RenderCameraWorldTest, TheServiceIsTheSingletonAndKeepsItsCameraDisabled)
{
    MakeWorld();
    EXPECT_EQ(RenderCameraWorld::Instance(), m_world);
    ASSERT_NE(m_camera, nullptr);
    EXPECT_FALSE(m_camera->Enabled());
    Frames(3);
    EXPECT_EQ(m_renderer->RenderCount(*m_camera), 0);
    EXPECT_FALSE(m_world->IsCapturePrepared());
}

TEST_F(RenderCameraWorldTest, ACaptureRendersOnceIntoAPictureOfThePreparedSize)
{
    MakeWorld();
    // A small texture is made the active read target, so the test can tell a restored target from
    // one merely reset to null.
    RenderTexture screenGrab(2, 2, 0);
    RenderTexture::SetActive(&screenGrab);

    m_world->StartRoutine(m_world->SetupCapture(360, 640));
    ASSERT_TRUE(m_world->IsCapturePrepared());
    // Shared ownership keeps the target object alive after the camera lets go of it, so it can
    // still be asked whether it was released.
    std::shared_ptr<RenderTexture> target = m_camera->TargetTexture();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Width(), 360);
    EXPECT_EQ(target->Height(), 640);
    EXPECT_EQ(target->DepthBits(), 24);
    // Half the screen's height: half the orthographic size.
    EXPECT_FLOAT_EQ(m_camera->OrthographicSize(), 2.5f);
    EXPECT_FALSE(m_camera->Enabled());
    Frames(2);
    EXPECT_EQ(m_renderer->RenderCount(*m_camera), 0) << "prepared, not yet rendered";

    std::unique_ptr<Texture2D> picture = m_world->RetrieveTexture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 360);
    EXPECT_EQ(picture->Height(), 640);
    EXPECT_EQ(picture->GetPixel(0, 0), SKY_PIXEL);
    // Together with (0, 0) this covers opposite corners, so the picture is filled over its whole
    // size.
    EXPECT_EQ(picture->GetPixel(359, 639), SKY_PIXEL);
    EXPECT_EQ(picture->AppliedRevision(), 1);
    EXPECT_EQ(m_renderer->RenderCount(*m_camera), 1);

    // Back to idle: target released and detached, size restored, the read target as it was.
    EXPECT_FALSE(target->IsCreated());
    EXPECT_EQ(m_camera->TargetTexture(), nullptr);
    EXPECT_FLOAT_EQ(m_camera->OrthographicSize(), 5.0f);
    EXPECT_FALSE(m_camera->Enabled());
    EXPECT_FALSE(m_world->IsCapturePrepared());
    EXPECT_EQ(RenderTexture::Active(), &screenGrab);

    Frames(3);
    EXPECT_EQ(m_renderer->RenderCount(*m_camera), 1) << "nothing until the next capture";
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(RenderCameraWorldTest, TheOrthographicSizeScalesWithTheCaptureHeightAgainstTheScreen)
{
    MakeWorld();
    struct Case
    {
        int width;
        int height;
        float size;
    };
    // Only the height matters: 320 / 1280 * 5 = 1.25, 2560 / 1280 * 5 = 10 and 64 / 1280 * 5 =
    // 0.25. The cases share one service, so each also depends on the size of 5 being restored by
    // the one before.
    const Case cases[] = {{720, 1280, 5.0f}, {100, 320, 1.25f}, {90, 2560, 10.0f}, {64, 64, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Setup(c.width, c.height);
        EXPECT_FLOAT_EQ(m_camera->OrthographicSize(), c.size);
        std::unique_ptr<Texture2D> picture = m_world->RetrieveTexture();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Height(), c.height);
        EXPECT_FLOAT_EQ(m_camera->OrthographicSize(), 5.0f);
    }
}

TEST_F(RenderCameraWorldTest, TheCamerasOwnSizeIsRestoredNotTheMainCameras)
{
    Camera* game = SceneObject::CreateWith<Camera>("GameCamera");
    game->SetMain(true);
    game->SetOrthographicSize(3.0f);
    MakeWorld();
    // Set after the service woke up, so SetupCapture has to read the current size. Half of 7 is
    // 3.5, while the main camera's 3 would have given 1.5.
    m_camera->SetOrthographicSize(7.0f);

    Setup(360, 640);
    EXPECT_FLOAT_EQ(m_camera->OrthographicSize(), 3.5f);
    ASSERT_NE(m_world->RetrieveTexture(), nullptr);
    EXPECT_FLOAT_EQ(m_camera->OrthographicSize(), 7.0f);
    EXPECT_FLOAT_EQ(game->OrthographicSize(), 3.0f);
}

// The first set-up shrinks the size to 200 / 1280 * 5 = 0.78125. Scaling that again would give
// about 0.39, so 2.5 shows that the second set-up starts from the camera's own 5.
TEST_F(RenderCameraWorldTest, ASecondSetupReleasesTheFirstTargetAndScalesFromTheOwnSize)
{
    MakeWorld();
    Setup(100, 200);
    std::shared_ptr<RenderTexture> first = m_camera->TargetTexture();
    Setup(360, 640);
    std::shared_ptr<RenderTexture> second = m_camera->TargetTexture();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first->IsCreated());
    EXPECT_TRUE(second->IsCreated());
    EXPECT_FLOAT_EQ(m_camera->OrthographicSize(), 2.5f);

    std::unique_ptr<Texture2D> picture = m_world->RetrieveTexture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 360);
    EXPECT_FLOAT_EQ(m_camera->OrthographicSize(), 5.0f);
}

TEST_F(RenderCameraWorldTest, AGameRoutineCanAwaitTheSetupAndThenTakeThePicture)
{
    MakeWorld();
    // Runs the capture as a routine of another component. The results are kept as members because
    // the test reads them after the routine has ended.
    struct Sharer : Component
    {
        std::unique_ptr<Texture2D> picture;
        bool prepared = false;
        Routine Capture(RenderCameraWorld* world)
        {
            co_await world->SetupCapture(180, 320);
            prepared = world->IsCapturePrepared();
            picture = world->RetrieveTexture();
        }
    };
    auto* sharer = SceneObject::CreateWith<Sharer>("Sharer");
    sharer->StartRoutine(sharer->Capture(m_world));
    EXPECT_EQ(sharer->picture, nullptr) << "the set-up waits for the end of the frame";
    // The set-up ends at the end of the next frame; its caller goes on in the frame after.
    Frames(2);
    EXPECT_TRUE(sharer->prepared);
    ASSERT_NE(sharer->picture, nullptr);
    EXPECT_EQ(sharer->picture->Width(), 180);
    EXPECT_EQ(sharer->picture->GetPixel(90, 160), SKY_PIXEL);
}

TEST_F(RenderCameraWorldTest, MisuseIsReportedAndLeavesTheCameraIdle)
{
    MakeWorld();
    EXPECT_EQ(m_world->RetrieveTexture(), nullptr);
    EXPECT_EQ(m_errors.size(), 1u);

    // A zero width, a zero height, two negative sides, and a width one above the limit.
    const std::pair<int, int> badSizes[] = {{0, 100}, {100, 0}, {-5, -5}, {Texture::MAX_SIZE + 1, 10}};
    for (const auto& [width, height] : badSizes)
    {
        Setup(width, height);
        EXPECT_FALSE(m_world->IsCapturePrepared());
        EXPECT_EQ(m_camera->TargetTexture(), nullptr);
        EXPECT_FLOAT_EQ(m_camera->OrthographicSize(), 5.0f);
    }
    // One error from retrieving with nothing prepared and one for each of the four bad sizes.
    // Below, retrieving and setting up without a camera add two more, making 7.
    EXPECT_EQ(m_errors.size(), 5u);

    // The camera goes away while a capture is prepared.
    Setup(100, 100);
    // Held before the camera is destroyed, since the target is reached through the camera.
    // RetrieveTexture must release it even though there is nothing left to render with.
    std::shared_ptr<RenderTexture> target = m_camera->TargetTexture();
    Engine::Get().Destroy(m_camera->Object());
    EXPECT_EQ(m_world->RetrieveTexture(), nullptr);
    EXPECT_FALSE(target->IsCreated());
    EXPECT_FALSE(m_world->IsCapturePrepared());

    // Without a camera nothing is prepared.
    Setup(100, 100);
    EXPECT_FALSE(m_world->IsCapturePrepared());
    EXPECT_EQ(m_errors.size(), 7u);
}

TEST_F(RenderCameraWorldTest, DestroyingTheServiceMidCaptureRestoresTheCamera)
{
    MakeWorld();
    // Keep the camera alive past its service: move it out of the service's object.
    m_camera->Object()->SetParent(nullptr);
    Setup(360, 640);
    std::shared_ptr<RenderTexture> target = m_camera->TargetTexture();
    // RetrieveTexture is never called here, so the service has to release the target and restore
    // the size during its own destruction.
    Engine::Get().Destroy(m_world->Object());
    EXPECT_FALSE(target->IsCreated());
    EXPECT_EQ(m_camera->TargetTexture(), nullptr);
    EXPECT_FLOAT_EQ(m_camera->OrthographicSize(), 5.0f);
}

} // namespace
