#pragma once

#include "app/AppOptions.h"
#include "app/FrameStats.h"

#include <atomic>
#include <memory>
#include <string>

namespace Platform
{
class GlRenderer;
class GuiOverlay;
class Texture2D;
class Window;
} // namespace Platform

// The runner's frame loop. With a display (and without --headless) it opens the window,
// draws through the OpenGL renderer and shows each frame at the display's refresh, at most 60
// frames per second; otherwise it runs headless, paced to the wall clock. Every frame is one
// Engine::Step of 1/60 s, so a run of N frames always simulates the same thing.
// While the window has lost focus the application is paused and no frame runs. With the
// window comes the sound device, when there is one; otherwise (and headless) sound is mixed
// into the recording backend.
// A developer build (ZORBLIT_DEBUG_MENU) draws the developer consoles over each frame in the
// window (the log console, opened by the small button in the top right corner); presses on
// them do not reach the game.
class FrameLoop
{
public:
    static constexpr double FRAME_TIME = 1.0 / 60.0;

    explicit FrameLoop(const AppOptions& options);
    ~FrameLoop();

    // Opens the window when one is wanted and can be had (else the run goes headless) and sets
    // the screen size. Answers false, with the reason, when the run cannot go as asked: a
    // screenshot needs the window.
    bool Start(std::string& error);
    // Runs frames until stop is set, the application asks to quit, or a --frames or --seconds
    // limit is reached; answers the number of frames run.
    long long Run(const std::atomic<bool>& stop);
    // Writes the last frame as PNG when a screenshot was asked for; false, with the reason,
    // when it could not be written.
    bool WriteScreenshot(std::string& error);
    // Puts the headless renderer and the recording sound back and closes the window and the
    // sound device.
    void Close();

    bool Windowed() const { return m_window != nullptr; }
    const FrameStats& Stats() const { return m_stats; }

private:
    void OpenSound();
    void OpenDeveloperGui();
    bool LimitReached(long long frame) const;
    void CaptureScreen();

    AppOptions m_options;
    std::unique_ptr<Platform::Window> m_window;
    std::unique_ptr<Platform::GuiOverlay> m_gui; // developer builds, with the window
    Platform::GlRenderer* m_renderer = nullptr; // owned by Renderer::Current while the window is open
    std::unique_ptr<Platform::Texture2D> m_lastFrame;
    FrameStats m_stats;
    bool m_sound = false;
};
