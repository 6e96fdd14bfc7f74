/*
 * Photographs the world by pointing a disabled camera at an off-screen texture and rendering it on
 * demand. SetupCapture creates the texture and rescales the camera, RetrieveTexture renders and
 * copies the pixels out, and ReleaseCapture undoes the changes. A non-null m_renderTexture marks a
 * prepared capture, so setup must succeed before each retrieval.
 */
#include "core/RenderCameraWorld.h"

#include "platform/Log.h"

#include <stdexcept>
#include <string>

namespace Core::Utils
{

void RenderCameraWorld::Init()
{
    if (Platform::Camera* camera = m_CameraRenderer.Get())
    {
        camera->SetEnabled(false);
    }
}

void RenderCameraWorld::SetCameraRenderer(Platform::Camera* camera)
{
    if (camera != m_CameraRenderer.Get())
    {
        // Must run while the old camera is still assigned, since that is the one whose size and
        // target are put back. Assigning the same camera again keeps a prepared capture.
        ReleaseCapture();
    }
    m_CameraRenderer = camera;
    if (camera != nullptr)
    {
        camera->SetEnabled(false);
    }
}

Platform::Routine RenderCameraWorld::SetupCapture(int width, int height)
{
    if (!PrepareCapture(width, height))
    {
        co_return;
    }
    co_await Platform::EndOfFrame{};
}

bool RenderCameraWorld::PrepareCapture(int width, int height)
{
    // Also restores the camera's size, so the size saved below is its own and not one already
    // scaled.
    ReleaseCapture();
    Platform::Camera* camera = m_CameraRenderer.Get();
    if (camera == nullptr)
    {
        Platform::Log::Error("RenderCameraWorld: no camera to capture with");
        return false;
    }
    try
    {
        // Created before the camera is touched: a rejected size leaves the camera as it was and
        // does not reach the division by height.
        m_renderTexture = std::make_shared<Platform::RenderTexture>(width, height, DEPTH_BITS);
    }
    catch (const std::invalid_argument& e)
    {
        Platform::Log::Error(std::string("RenderCameraWorld: cannot capture: ") + e.what());
        return false;
    }
    m_outputWidth = width;
    m_outputHeight = height;
    // Example: a camera 1920 pixels high and a capture 960 high give factor 2, so an orthographic
    // size of 5 becomes 2.5.
    float factor = static_cast<float>(camera->PixelHeight()) / static_cast<float>(height);
    m_cameraSize = camera->OrthographicSize();
    camera->SetTargetTexture(m_renderTexture);
    camera->SetOrthographicSize(camera->OrthographicSize() / factor);
    return true;
}

std::unique_ptr<Platform::Texture2D> RenderCameraWorld::RetrieveTexture()
{
    if (m_renderTexture == nullptr)
    {
        Platform::Log::Error("RenderCameraWorld: no capture prepared");
        return nullptr;
    }
    Platform::Camera* camera = m_CameraRenderer.Get();
    if (camera == nullptr)
    {
        Platform::Log::Error("RenderCameraWorld: the capture camera is gone");
        ReleaseCapture();
        return nullptr;
    }
    camera->SetTargetTexture(m_renderTexture);
    camera->Render();

    // The capture target is made active for the read-back, then the previous one is put back so
    // other drawing code keeps its target.
    Platform::RenderTexture* previous = Platform::RenderTexture::Active();
    Platform::RenderTexture::SetActive(m_renderTexture.get());
    auto texture = std::make_unique<Platform::Texture2D>(m_outputWidth, m_outputHeight);
    texture->ReadPixels(Platform::RectInt{0, 0, m_outputWidth, m_outputHeight}, 0, 0);
    texture->Apply();
    Platform::RenderTexture::SetActive(previous);

    ReleaseCapture();
    return texture;
}

void RenderCameraWorld::ReleaseCapture()
{
    Platform::Camera* camera = m_CameraRenderer.Get();
    if (camera != nullptr)
    {
        // A target that someone else has set on the camera meanwhile is left in place.
        if (m_renderTexture != nullptr && camera->TargetTexture() == m_renderTexture)
        {
            camera->SetTargetTexture(nullptr);
        }
        if (m_cameraSize)
        {
            camera->SetOrthographicSize(*m_cameraSize);
        }
        camera->SetEnabled(false);
    }
    if (m_renderTexture != nullptr)
    {
        m_renderTexture->Release();
        m_renderTexture.reset();
    }
    // Cleared so that a repeated release does not overwrite a size given to the camera later.
    m_cameraSize.reset();
    m_outputWidth = 0;
    m_outputHeight = 0;
}

void RenderCameraWorld::OnDestroy()
{
    ReleaseCapture();
    MonoSingleton<RenderCameraWorld>::OnDestroy();
}

} // namespace Core::Utils
