#pragma once

#include "core/MonoSingleton.h"

#include "platform/Camera.h"
#include "platform/Routine.h"
#include "platform/Texture.h"

#include <memory>
#include <optional>

namespace Core::Utils
{

// Takes a picture of the world with a dedicated orthographic camera at a chosen pixel size.
// The camera is assigned when the scene is built and stays disabled except for the one render
// of each capture.
//
//   co_await world->SetupCapture(540, 960);        // target ready at the end of the frame
//   std::unique_ptr<Platform::Texture2D> picture = world->RetrieveTexture();
//
// While a capture is prepared the camera draws into an off-screen target and its orthographic
// size is scaled so the target shows the same world height per pixel as the screen; the
// retrieval renders once, reads the target back and restores the camera's own size.
class RenderCameraWorld : public MonoSingleton<RenderCameraWorld>
{
public:
    static constexpr int DEPTH_BITS = 24;

    // The scene's assignment of the dedicated camera; it is disabled from then on.
    void SetCameraRenderer(Platform::Camera* camera);
    Platform::Camera* CameraRenderer() const { return m_CameraRenderer.Get(); }

    // Prepares a capture of width x height pixels; ends at the end of the frame. A capture
    // still prepared is released first. A size out of range or a missing camera prepares
    // nothing (logged).
    Platform::Routine SetupCapture(int width, int height);
    bool IsCapturePrepared() const { return m_renderTexture != nullptr; }

    // Renders the prepared capture once and answers it as a new texture of the prepared size,
    // owned by the caller; the target is released and the camera restored. Null (logged) when
    // no capture is prepared or the camera is gone.
    std::unique_ptr<Platform::Texture2D> RetrieveTexture();

    void OnDestroy() override;

protected:
    void Init() override;

private:
    bool PrepareCapture(int width, int height);
    void ReleaseCapture();

    Platform::Ref<Platform::Camera> m_CameraRenderer;
    std::shared_ptr<Platform::RenderTexture> m_renderTexture;
    int m_outputWidth = 0;
    int m_outputHeight = 0;
    // The camera's orthographic size before the capture scaled it.
    std::optional<float> m_cameraSize;
};

} // namespace Core::Utils
