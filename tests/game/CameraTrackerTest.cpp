#include "game/CameraTracker.h"

#include "backend/Server.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/Date.h"
#include "game/BallTemplates.h"
#include "game/ContentDocuments.h"
#include "game/GameEvents.h"
#include "game/LevelManager.h"
#include "game/Pole.h"
#include "game/Ring.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitServerObjects.h"
#include "game/palette/CameraBackColour.h"
#include "platform/App.h"
#include "platform/Camera.h"
#include "platform/CredentialStore.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/SceneObject.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Settings with every camera key set away from its default and a lens per screen shape.
constexpr const char* CAMERA_SETTINGS = R"({
    "cameraOffsetY": 3.0, "cameraOffsetZ": -6.0, "orthographic": false, "polePosY": -2.5, "cameraAngle": 30.0,
    "wideScreen": {"orthographicSize": 7.0, "projection": 50.0},
    "standardScreen": {"orthographicSize": 6.0, "projection": 55.0},
    "longScreen": {"orthographicSize": 5.5, "projection": 65.0}})";

void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, const std::string& what)
{
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(actual[c], expected[c], 1e-4f) << what << " axis " << c;
    }
}

class CameraTrackerTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        m_dir = std::make_unique<TempDir>("zorblit-camera");
        Platform::App::SetDataPath(m_dir->Path());
        Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
        Platform::Preferences::OpenShared(m_dir->Path());
        Platform::CredentialStore::OpenShared(m_dir->Path());
        Core::Utils::Date::SetClockForTesting([] { return int64_t(1'800'000'000'000); });
        ZorblitServerObjects::RegisterFrameworkContentTypes();
        ZorblitServerObjects::RegisterGameTypes();
        RegisterRingTemplates();
        RegisterBallTemplates();
        Platform::Input::SetScreenSize(1080, 1920);
    }
    void TearDown() override
    {
        KernelFixture::TearDown();
        Core::Utils::Date::ResetClockForTesting();
        Platform::Preferences::CloseShared();
        Platform::CredentialStore::CloseShared();
        m_dir.reset();
    }

    static void Cache(const JsonValue& source)
    {
        std::shared_ptr<Grovik::ServerObjectDocument> document =
            Grovik::ServerObjectFactory::CreateInstanceFor(source["object_type"]);
        ASSERT_NE(document, nullptr);
        document->ParseResponse(source, true);
        Grovik::Server::Instance()->GetServerCache().SetObject(document->objectID.value_or(""), document);
    }

    // The settings document the settings manager holds, with this camera block (none: no block).
    static void UseCameraSettings(const std::string& camera)
    {
        Cache(DecodeOrFail(R"({"object_id": "settings", "object_type": "game", "updated_on": 1)" +
                           (camera.empty() ? std::string() : R"(, "cameraSettings": )" + camera) + "}"));
        ASSERT_NE(ZorblitGameSettingsManager::GetCurrentGameSettings(), nullptr);
    }

    // The packaged level 0, built by the game scene's spawner.
    static RingSpawner* BuildLevel()
    {
        for (const char* file : {"levels.json", "level_chunks.json", "level_order.json"})
        {
            for (const JsonValue& source : ReadContentDocuments(file))
            {
                Cache(source);
            }
        }
        LevelManager::Instance()->SetLevelComplete(0);
        RingSpawner* spawner = RingSpawner::CreateForGameScene();
        spawner->CreateLevel(0);
        return spawner;
    }

    static glm::vec3 PositionOf(const Platform::Component* component)
    {
        return component->Object()->GetTransform().Position();
    }

    std::unique_ptr<TempDir> m_dir;
};

// ---- set-up ----

TEST_F(CameraTrackerTest, ScreenShapeFollowsTheHeightOverWidthRatio)
{
    struct Case
    {
        int width;
        int height;
        CameraTracker::ScreenShape expected;
    };
    using Shape = CameraTracker::ScreenShape;
    const std::vector<Case> cases = {
        {1080, 2160, Shape::LONG},     // 2.0
        {1080, 1920, Shape::STANDARD}, // 1.78
        {1536, 2048, Shape::WIDE},     // 1.33
        {1000, 1800, Shape::STANDARD}, // exactly 1.8
        {1000, 1801, Shape::LONG},
        {1000, 1400, Shape::WIDE}, // exactly 1.4
        {1000, 1401, Shape::STANDARD},
        {2160, 1080, Shape::WIDE}, // landscape
        {0, 1920, Shape::WIDE},    // no screen yet
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CameraTracker::ShapeOf(c.width, c.height), c.expected) << c.width << " x " << c.height;
    }
}

TEST_F(CameraTrackerTest, StartSetsTheCameraAndThePoleUpFromTheSettings)
{
    struct Case
    {
        int width;
        int height;
        float orthographicSize;
        float fieldOfView;
    };
    const std::vector<Case> cases = {
        {1080, 2160, 5.5f, 65.0f},
        {1080, 1920, 6.0f, 55.0f},
        {1536, 2048, 7.0f, 50.0f},
    };
    for (const Case& c : cases)
    {
        Platform::Engine::Get().Reset();
        UseCameraSettings(CAMERA_SETTINGS);
        Platform::Input::SetScreenSize(c.width, c.height);
        CameraTracker* tracker = CameraTracker::CreateForGameScene(nullptr);
        Frames(1);

        const std::string screen = std::to_string(c.width) + " x " + std::to_string(c.height);
        auto* camera = tracker->GetComponent<Platform::Camera>();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->IsMain());
        EXPECT_EQ(Platform::Camera::Main(), camera);
        EXPECT_FALSE(camera->Orthographic()) << screen;
        EXPECT_FLOAT_EQ(camera->OrthographicSize(), c.orthographicSize) << screen;
        EXPECT_FLOAT_EQ(camera->FieldOfView(), c.fieldOfView) << screen;
        EXPECT_EQ(tracker->GetRingsBeforeStoppingCamera(), CameraTracker::RINGS_BEFORE_AB);
        ExpectVec(tracker->GetOffset(), glm::vec3(0.0f, 3.0f, -6.0f), screen + " offset");

        // Tilted down by the angle: the camera looks along +Z and down.
        const glm::quat expected = glm::angleAxis(glm::radians(30.0f), glm::vec3(1.0f, 0.0f, 0.0f));
        const glm::quat rotation = tracker->Object()->GetTransform().Rotation();
        EXPECT_NEAR(std::abs(glm::dot(rotation, expected)), 1.0f, 1e-5f) << screen;
        const glm::vec3 forward = tracker->Object()->GetTransform().Forward();
        EXPECT_LT(forward.y, 0.0f);
        EXPECT_GT(forward.z, 0.0f);

        // The pole stands at its height on the column's axis and keeps that offset to the camera.
        Platform::SceneObject* pole = tracker->GetPole();
        ASSERT_NE(pole, nullptr);
        ExpectVec(pole->GetTransform().Position(), glm::vec3(0.0f, -2.5f, 0.0f), screen + " pole");
        ASSERT_NE(pole->GetComponent<Pole>(), nullptr);
        ExpectVec(pole->GetComponent<Pole>()->GetOffset(), glm::vec3(0.0f, -2.5f, 0.0f) - PositionOf(tracker),
                  screen + " pole offset");
    }
}

TEST_F(CameraTrackerTest, MissingBlocksLeaveDefaultsAndTheLensAsItIs)
{
    // No camera block: the block's defaults; a block without lens blocks: the lens stays.
    for (const std::string& camera : {std::string(), std::string(R"({"cameraAngle": 10.0})")})
    {
        Platform::Engine::Get().Reset();
        UseCameraSettings(camera);
        CameraTracker* tracker = CameraTracker::CreateForGameScene(nullptr);
        auto* lens = tracker->GetComponent<Platform::Camera>();
        lens->SetOrthographicSize(3.25f);
        lens->SetFieldOfView(42.0f);
        Frames(1);
        EXPECT_TRUE(lens->Orthographic()) << camera;
        EXPECT_FLOAT_EQ(lens->OrthographicSize(), 3.25f) << camera;
        EXPECT_FLOAT_EQ(lens->FieldOfView(), 42.0f) << camera;
        ExpectVec(tracker->GetOffset(), glm::vec3(0.0f, 2.3f, -4.0f), camera + " offset");
        ExpectVec(tracker->GetPole()->GetTransform().Position(), glm::vec3(0.0f, -1.2f, 0.0f), camera + " pole");
        const float angle = camera.empty() ? 26.0f : 10.0f;
        const glm::quat expected = glm::angleAxis(glm::radians(angle), glm::vec3(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(std::abs(glm::dot(tracker->Object()->GetTransform().Rotation(), expected)), 1.0f, 1e-5f);
    }
}

// ---- following ----

TEST_F(CameraTrackerTest, CameraEasesTowardsTheTopRingUntilFiveRingsAreLeft)
{
    UseCameraSettings(CAMERA_SETTINGS);
    RingSpawner* spawner = BuildLevel();
    ASSERT_GT(spawner->GetRingCount(), 7);
    CameraTracker* tracker = CameraTracker::CreateForGameScene(spawner);
    Platform::SceneObject* pole = tracker->GetPole();
    const glm::vec3 offset(0.0f, 3.0f, -6.0f);

    // The first frame starts the tracker, then follows; every frame covers a tenth of the way.
    glm::vec3 position = PositionOf(tracker);
    for (int frame = 0; frame < 4; ++frame)
    {
        const glm::vec3 target = PositionOf(spawner->GetTopRing()) + offset;
        Frames(1);
        position = position + (target - position) * 0.1f;
        ExpectVec(PositionOf(tracker), position, "frame " + std::to_string(frame));
        // The pole keeps the offset it measured at its start in x and y; its z stays.
        const glm::vec3 poleOffset = pole->GetComponent<Pole>()->GetOffset();
        ExpectVec(pole->GetTransform().Position(),
                  glm::vec3(position.x + poleOffset.x, position.y + poleOffset.y, 0.0f), "pole");
    }

    // Smash rings down to 6 in play (the finish ring counted): still following.
    while (spawner->GetRingCount() > 6)
    {
        GameEvents::SendRingSmashedEvent(spawner->GetTopRing(), true);
    }
    const glm::vec3 before = PositionOf(tracker);
    const glm::vec3 target = PositionOf(spawner->GetTopRing()) + offset;
    Frames(1);
    ExpectVec(PositionOf(tracker), CameraTracker::Ease(before, target), "six rings");

    // One more: 5 left, the camera stays where it is.
    GameEvents::SendRingSmashedEvent(spawner->GetTopRing(), true);
    ASSERT_EQ(spawner->GetRingCount(), 5);
    const glm::vec3 stopped = PositionOf(tracker);
    Frames(10);
    ExpectVec(PositionOf(tracker), stopped, "five rings");

    // A new level resets nothing: the camera eases from where it stopped to the new top ring.
    spawner->DestroyRings();
    spawner->CreateLevel(0);
    Frames(1);
    ExpectVec(PositionOf(tracker), CameraTracker::Ease(stopped, PositionOf(spawner->GetTopRing()) + offset),
              "new level");
}

TEST_F(CameraTrackerTest, EasingCoversATenthOfTheWayEachFrame)
{
    struct Case
    {
        glm::vec3 position;
        glm::vec3 target;
        glm::vec3 expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, -10, 0}, {0, -1, 0}},
        {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {{0, 5, -4}, {10, -5, 6}, {1, 4, -3}},
    };
    for (const Case& c : cases)
    {
        ExpectVec(CameraTracker::Ease(c.position, c.target), c.expected, "ease");
    }
}

TEST_F(CameraTrackerTest, WithoutSpawnerOrRingsTheCameraStays)
{
    UseCameraSettings(CAMERA_SETTINGS);
    CameraTracker* alone = CameraTracker::CreateForGameScene(nullptr);
    RingSpawner* empty = RingSpawner::CreateForGameScene();
    CameraTracker* withEmptySpawner = CameraTracker::CreateForGameScene(empty);
    const glm::vec3 first = PositionOf(alone);
    const glm::vec3 second = PositionOf(withEmptySpawner);
    Frames(5);
    ExpectVec(PositionOf(alone), first, "no spawner");
    ExpectVec(PositionOf(withEmptySpawner), second, "no rings");

    // A spawner destroyed under the tracker.
    Platform::SceneObject::Destroy(empty->Object());
    Frames(2);
    ExpectVec(PositionOf(withEmptySpawner), second, "spawner gone");
}

TEST_F(CameraTrackerTest, PoleFollowsTheCameraInXAndYAndKeepsItsZ)
{
    Platform::SceneObject* cameraObject = Platform::SceneObject::Create("Camera");
    cameraObject->GetTransform().SetPosition(glm::vec3(0.5f, 4.0f, -4.0f));
    cameraObject->AddComponent<Platform::Camera>()->SetMain(true);
    Pole* pole = Pole::CreateForGameScene();
    pole->Object()->GetTransform().SetPosition(glm::vec3(0.0f, -1.0f, 0.25f));
    Frames(1);
    EXPECT_EQ(pole->GetCamera(), cameraObject);
    ExpectVec(pole->GetOffset(), glm::vec3(-0.5f, -5.0f, 4.25f), "offset");

    struct Move
    {
        glm::vec3 by;
        glm::vec3 poleAfter;
    };
    const std::vector<Move> moves = {
        {{0, -2, 0}, {0.0f, -3.0f, 0.25f}},
        {{0, -2, 0}, {0.0f, -5.0f, 0.25f}},
        {{1, 0, 3}, {1.0f, -5.0f, 0.25f}},
        {{0, 0, 0}, {1.0f, -5.0f, 0.25f}},
    };
    for (const Move& move : moves)
    {
        cameraObject->GetTransform().SetPosition(cameraObject->GetTransform().Position() + move.by);
        Frames(1);
        ExpectVec(pole->Object()->GetTransform().Position(), move.poleAfter, "after a move");
    }

    // Without its camera the pole stays.
    Platform::SceneObject::Destroy(cameraObject);
    Frames(2);
    ExpectVec(pole->Object()->GetTransform().Position(), moves.back().poleAfter, "camera gone");
    EXPECT_EQ(pole->GetCamera(), nullptr);
}

TEST_F(CameraTrackerTest, APoleWithoutAnyCameraDoesNothing)
{
    Pole* pole = Pole::CreateForGameScene();
    pole->Object()->GetTransform().SetPosition(glm::vec3(0.0f, -1.0f, 0.0f));
    Frames(3);
    EXPECT_EQ(pole->GetCamera(), nullptr);
    ExpectVec(pole->Object()->GetTransform().Position(), glm::vec3(0.0f, -1.0f, 0.0f), "no camera");
}

} // namespace
