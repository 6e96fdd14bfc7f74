#pragma once

#include "core/BaseBehaviour.h"
#include "game/settings/ZorblitGameSettings.h"

#include "platform/Component.h"

#include <glm/vec3.hpp>

class RingSpawner;

namespace Platform
{
class Camera;
class SceneObject;
}

// Sets the game camera up from the camera settings (projection, tilt, offsets, a lens per screen
// shape, the pole's height) and then eases it down the column: each frame it moves a tenth of the
// way to the top ring in play plus its offset, until only RINGS_BEFORE_AB rings are left.
class CameraTracker : public Core::BaseBehaviour
{
public:
    // Rings in play (the finish ring counted) at which the camera stops following.
    static constexpr int RINGS_BEFORE_AB = 5;
    // Share of the way to the target covered per frame.
    static constexpr float FOLLOW_FACTOR = 0.1f;
    // Height over width above which a screen is long, and above which it is standard.
    static constexpr float LONG_SCREEN_RATIO = 1.8f;
    static constexpr float STANDARD_SCREEN_RATIO = 1.4f;

    enum class ScreenShape
    {
        WIDE,
        STANDARD,
        LONG,
    };

    // The camera and the pole as the game scene has them: a main camera at the default offset,
    // with the palette's background colour and this tracker pointed at the spawner, then the
    // game scene's pole (Pole::CreateForGameScene). The camera comes first, so its start puts the
    // pole at its height before the pole measures its offset. Both under parent when given.
    static CameraTracker* CreateForGameScene(RingSpawner* spawner, Platform::SceneObject* parent = nullptr);

    // The shape of a screen of that pixel size (height / width in single precision; a screen
    // without width counts as wide).
    static ScreenShape ShapeOf(int width, int height);
    // The lens block for a shape (null when the settings lack it).
    static const ZorblitGameSettings::AspectConfig* LensFor(const ZorblitGameSettings::CameraSettings& settings,
                                                           ScreenShape shape);
    // One frame's easing: position + (target - position) x FOLLOW_FACTOR.
    static glm::vec3 Ease(const glm::vec3& position, const glm::vec3& target);

    // Designer values.
    void SetSpawner(RingSpawner* spawner);
    RingSpawner* GetSpawner() const;
    void SetPole(Platform::SceneObject* pole);
    Platform::SceneObject* GetPole() const;

    const glm::vec3& GetOffset() const { return m_offset; }
    int GetRingsBeforeStoppingCamera() const { return m_ringsBeforeStoppingCamera; }

    // Applies the camera settings: offset, projection, pole height, lens for the screen, tilt.
    void SetUpCamera(const ZorblitGameSettings::CameraSettings& settings);
    // One frame of following.
    void Follow();

    void OnStart() override;
    void OnFrame() override;

private:
    Platform::Ref<RingSpawner> m_spawner;
    int m_poleId = -1;
    glm::vec3 m_offset{0.0f};
    int m_ringsBeforeStoppingCamera = RINGS_BEFORE_AB;
};
