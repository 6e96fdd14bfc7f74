/*
 * Drives the engine in fixed steps, with an OpenGL window or without one, and can save the final
 * picture. Start settles the mode, and whether it leaves a window behind is what the later steps
 * branch on. Run then steps, measures, presents and paces each frame, and keeps the picture that
 * WriteScreenshot encodes afterwards. The screenshot has to be written before Close, which gives
 * up the renderer it needs.
 */
#include "app/FrameLoop.h"

#include "platform/App.h"
#include "platform/AudioDevice.h"
#include "platform/AudioOutput.h"
#include "platform/Engine.h"
#include "platform/GlRenderer.h"
#include "platform/GuiOverlay.h"
#include "platform/ImageEncoding.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/Window.h"

#if ZORBLIT_DEBUG_MENU
#include "core/debugging/IMGUIDebug.h"
#include "platform/SceneObject.h"
#include "platform/WindowGui.h"
#endif

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// The cast cuts off what the clock cannot hold: with nanosecond ticks, 1/60 s becomes 16,666,666
// ns.
Clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Frames over which a display that claims to wait for its refresh is checked to really wait.
constexpr int VSYNC_CHECK_FRAMES = 60;
// A mean frame period below this means swapping did not wait for the display.
constexpr double VSYNC_MIN_PERIOD = 0.012;
// Wake-up interval while the application is paused.
constexpr int PAUSED_WAIT_MS = 100;

} // namespace

FrameLoop::FrameLoop(const AppOptions& options) : m_options(options)
{
}

FrameLoop::~FrameLoop()
{
    Close();
}

bool FrameLoop::Start(std::string& error)
{
    if (!m_options.screenshot.empty())
    {
        const std::filesystem::path folder = m_options.screenshot.parent_path();
        std::error_code ec;
        // Tested before the window opens, so a mistyped folder ends the run at once and not after
        // the last frame. A bare file name has an empty parent and passes. With the error code, a
        // failed lookup counts as a missing folder and does not throw.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        {
            error = "--screenshot: folder " + folder.string() + " does not exist";
            return false;
        }
    }

    // Holds the latest reason for having no window. Each further attempt overwrites it, and the
    // messages at the end of Start report it.
    std::string why = "--headless given";
    if (!m_options.headless)
    {
        why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        if (Platform::Window::DisplayAvailable())
        {
            Platform::WindowOptions windowOptions;
            windowOptions.width = m_options.width;
            windowOptions.height = m_options.height;
            windowOptions.vsync = !m_options.fast;
            m_window = Platform::Window::Open(windowOptions, why);
            if (m_window)
            {
                try
                {
                    auto renderer = std::make_unique<Platform::GlRenderer>(&Platform::Window::GetProcAddress);
                    // The raw pointer is taken here because ownership moves to the current
                    // renderer below, while the loop still needs calls such as ReadScreen and
                    // Finish.
                    m_renderer = renderer.get();
                    Platform::Log::Info("Window of " + std::to_string(m_window->PixelWidth()) + " x "
                                        + std::to_string(m_window->PixelHeight()) + " pixels on "
                                        + m_window->DriverName() + ", vsync "
                                        + (m_window->VsyncEnabled() ? "on" : "off") + ", " + renderer->Description());
                    Platform::Renderer::SetCurrent(std::move(renderer));
                    // The screen is drawn every frame, cameras or not.
                    Platform::Renderer::AttachToLoop();
                }
                catch (const std::exception& e)
                {
                    // A renderer that cannot be set up does not end the run by itself: with the
                    // window dropped, Start goes on down the headless path with the exception's
                    // text as the reason.
                    why = e.what();
                    m_renderer = nullptr;
                    m_window.reset();
                }
            }
        }
    }
    if (m_window)
    {
        OpenSound();
        OpenDeveloperGui();
        return true;
    }
    if (!m_options.screenshot.empty())
    {
        error = "--screenshot needs the window, which could not be opened: " + why;
        return false;
    }
    if (m_options.sizeGiven)
    {
        Platform::Input::SetScreenSize(m_options.width, m_options.height);
    }
    // Only a window that was wanted, had a display and still failed is worth a warning. A missing
    // display or --headless is an ordinary way to run.
    if (!m_options.headless && Platform::Window::DisplayAvailable())
    {
        Platform::Log::Warning("Running headless: " + why);
    }
    else
    {
        Platform::Log::Info("Running headless: " + why);
    }
    return true;
}

void FrameLoop::OpenSound()
{
    std::string why;
    std::unique_ptr<Platform::AudioDevice> device = Platform::AudioDevice::Open(why);
    // Having no device is not an error: m_sound stays false, and Close then leaves the audio
    // backend alone.
    if (!device)
    {
        Platform::Log::Info("Sound is recorded, not heard: " + why);
        return;
    }
    Platform::Log::Info("Sound on the " + device->Description());
    Platform::AudioOutput::SetBackend(std::move(device));
    m_sound = true;
}

void FrameLoop::OpenDeveloperGui()
{
#if ZORBLIT_DEBUG_MENU
    std::string why;
    std::unique_ptr<Platform::WindowGui> gui = Platform::WindowGui::Create(Platform::DefaultWindowGuiDef(), why);
    if (!gui)
    {
        Platform::Log::Warning("The developer consoles are not drawn: " + why);
        return;
    }
    m_gui = std::make_unique<Platform::GuiOverlay>(std::move(gui));
    m_window->SetInputFilter(m_gui.get());
    Platform::GuiOverlay* overlay = m_gui.get();
    // The window's filter and this callback both hold the overlay by plain pointer, so both must
    // be taken back before m_gui is freed, as Close does.
    m_renderer->SetOverlay([overlay](int width, int height) {
        overlay->RunPass(Platform::Time::UnscaledDeltaTime(), width, height);
    });
    // The log console lives for the whole run; its button opens and closes it.
    Platform::SceneObject::CreateWith<Core::Debugging::IMGUIDebug>("IMGUIDebug")->Object()->SetPersistent(true);
    Platform::Log::Info("Developer consoles drawn in the window");
#endif
}

bool FrameLoop::LimitReached(long long frame) const
{
    // The argument is the number of finished steps, so a limit of 3 is reached once the third step
    // is done, and a limit of 0 before the first.
    if (m_options.frames && frame >= *m_options.frames)
    {
        return true;
    }
    // The small tolerance lets a time that rounding left just short of the limit count as reached,
    // which would otherwise cost one extra frame.
    return m_options.seconds && Platform::Time::UnscaledTimeSinceStart() + 1e-9 >= *m_options.seconds;
}

void FrameLoop::CaptureScreen()
{
    if (m_renderer != nullptr)
    {
        m_lastFrame = m_renderer->ReadScreen();
    }
}

long long FrameLoop::Run(const std::atomic<bool>& stop)
{
    Platform::Engine& engine = Platform::Engine::Get();
    const Clock::time_point start = Clock::now();
    Clock::time_point due = start;
    long long frame = 0;

    // With a display of at most 60 Hz that waits for its refresh, showing a frame paces the
    // loop; otherwise (faster displays, no vsync, or a vsync that does not wait) it sleeps.
    bool displayPaces = false;
    if (m_window && m_window->VsyncEnabled())
    {
        const int refresh = m_window->RefreshRate();
        // Each shown frame advances the game by 1/60 s, so pacing by a 144 Hz display would run it
        // 2.4 times too fast. Such displays use the clock instead.
        displayPaces = refresh <= 61;
    }
    Clock::time_point checkStart = start;
    int checkFrames = 0;
    bool pausedLogged = false;

    for (;;)
    {
        const Clock::time_point frameStart = Clock::now();
        if (m_window)
        {
            m_window->PumpEvents();
        }
        // Tested after the events and before the step, so a quit that arrives with this frame's
        // events takes effect without simulating another frame.
        if (stop || Platform::App::QuitRequested() || LimitReached(frame))
        {
            break;
        }
        if (m_window && Platform::App::IsPaused())
        {
            if (!pausedLogged)
            {
                Platform::Log::Info("The window lost focus: the game is paused until it comes back");
                pausedLogged = true;
            }
            // Keep the window showing the scene while nothing moves.
            Platform::Renderer::Current().RenderFrame();
            m_window->Present();
            m_window->PumpEvents(PAUSED_WAIT_MS);
            // The pause must not count as lateness or stretch the measured refresh period, so both
            // the deadline and the vsync check start again. The frame count and the statistics are
            // left untouched as well.
            due = Clock::now();
            checkStart = due;
            checkFrames = 0;
            continue;
        }
        pausedLogged = false;

        // The step is the same however long the last frame really took: a slow machine plays
        // slower, but simulates the same sequence.
        engine.Step(FRAME_TIME);
        ++frame;
        if (m_window)
        {
            // The count already includes this step, so this is the test the top of the loop makes
            // next, and it picks out the last frame. With a limit of 10 the tenth frame is read
            // and the loop then ends. Reading comes before Present, because OpenGL does not
            // promise the back buffer's contents after a swap.
            if (!m_options.screenshot.empty() && LimitReached(frame))
            {
                CaptureScreen();
            }
            if (m_options.stats)
            {
                // OpenGL may still have commands queued when the step returns. Waiting for them
                // makes the measured time include the drawing.
                m_renderer->Finish();
            }
        }
        if (m_options.stats)
        {
            // Taken before Present and before any sleep, so the figures show the work of a frame
            // and not the wait for the display or the clock.
            m_stats.Add(std::chrono::duration<double>(Clock::now() - frameStart).count());
        }
        if (m_window)
        {
            m_window->Present();
        }
        if (m_options.fast)
        {
            continue;
        }

        // The deadline is counted from the start of the run, so sleep errors do not add up: frame
        // 120 is due 2 s after the start. A run that fell behind does not sleep until it has
        // caught up.
        if (!m_window)
        {
            // Pace frames to the wall clock like a real app, so network replies arrive in step with play.
            std::this_thread::sleep_until(start + Seconds(static_cast<double>(frame) * FRAME_TIME));
            continue;
        }
        if (displayPaces)
        {
            // The equality makes this check happen once per stretch of play, and a pause begins a
            // new stretch.
            if (++checkFrames == VSYNC_CHECK_FRAMES)
            {
                const double period = std::chrono::duration<double>(Clock::now() - checkStart).count() / checkFrames;
                // For example, 60 frames in 0.5 s give a period of about 0.0083 s, so the clock
                // takes over. A display that waits at 60 Hz gives about 0.0167 s and goes on
                // pacing.
                if (period < VSYNC_MIN_PERIOD)
                {
                    Platform::Log::Info("The display does not wait for its refresh: frames are paced by the clock");
                    displayPaces = false;
                    // The deadline was not moved on while the display set the pace, so it has to
                    // be brought up to the present before the clock uses it.
                    due = Clock::now();
                }
            }
            if (displayPaces)
            {
                continue;
            }
        }
        // A frame late by more than one frame time is not made up for: the pace starts again.
        due += Seconds(FRAME_TIME);
        const Clock::time_point now = Clock::now();
        // With a deadline of 1.000 s, arriving at 1.010 s means no sleep, and the next deadline of
        // about 1.017 s absorbs the delay. Arriving at 1.020 s is past that, so the deadline
        // becomes 1.020 s and no burst of quick frames follows.
        if (now > due + Seconds(FRAME_TIME))
        {
            due = now;
        }
        else
        {
            std::this_thread::sleep_until(due);
        }
    }
    return frame;
}

bool FrameLoop::WriteScreenshot(std::string& error)
{
    if (m_options.screenshot.empty())
    {
        return true;
    }
    if (m_renderer == nullptr)
    {
        error = "no window to take the screenshot from";
        return false;
    }
    if (!m_lastFrame)
    {
        // The run ended early (a quit or a signal): draw the scene as it stands once more.
        Platform::Renderer::Current().RenderFrame();
        CaptureScreen();
    }
    if (!m_lastFrame)
    {
        error = "the screen has no pixels to save";
        return false;
    }
    const std::vector<uint8_t> png = Platform::ImageEncoding::EncodePng(*m_lastFrame);
    if (png.empty())
    {
        error = "the screenshot could not be encoded";
        return false;
    }
    // Written beside the target first, so a failed write leaves no half picture behind.
    const std::filesystem::path target = m_options.screenshot;
    // The suffix is appended to the full name, so shot.png is first written as shot.png.partial.
    // Being in the same folder, it can be renamed into place, replacing an older picture.
    std::filesystem::path partial = target;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Closing flushes the last buffered bytes, which can fail too, so the stream is tested
        // only afterwards. The same test catches a file that could not be opened.
        out.close();
        if (!out)
        {
            // A failed clean-up is ignored so that the caller gets the write error, which is the
            // one that matters.
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            error = "cannot write " + target.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, target, ec);
    if (ec)
    {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        error = "cannot write " + target.string() + ": " + ec.message();
        return false;
    }
    Platform::Log::Info("Screenshot of " + std::to_string(m_lastFrame->Width()) + " x " + std::to_string(m_lastFrame->Height())
                        + " pixels written to " + target.string());
    return true;
}

// Undoes only what Start set up, and clears each flag and pointer as it goes. A second call, such
// as the destructor's after an explicit one, therefore does nothing.
void FrameLoop::Close()
{
    if (m_sound)
    {
        Platform::AudioOutput::SetBackend(nullptr);
        m_sound = false;
    }
    if (m_window)
    {
        // The GUI and the renderer's buffers go while their context is still there.
        if (m_gui)
        {
            m_window->SetInputFilter(nullptr);
            m_renderer->SetOverlay({});
            m_gui.reset();
        }
        Platform::Renderer::SetCurrent(nullptr);
        // The renderer was owned by the slot just emptied, so this pointer must not outlive it. A
        // later WriteScreenshot that needs a picture then reports an error.
        m_renderer = nullptr;
        m_window.reset();
    }
}
