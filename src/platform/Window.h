#pragma once

#include "platform/Input.h"

#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace Platform
{

// Sees the window's input before the game does: a GUI drawn over the game (the developer
// consoles) takes the presses that land on its controls.
class WindowInputFilter
{
public:
    virtual ~WindowInputFilter() = default;
    // Every pointer event the window makes, before Input gets it; true keeps it from Input.
    virtual bool FilterPointer(const PointerEvent& event) = 0;
    // Every key going down or up; the key goes on to Input whatever the filter does.
    virtual void SeeKey(Key key, bool down) = 0;
};

struct WindowOptions
{
    int width = 1280;
    int height = 720;
    std::string title = "Zorblit";
    // Show each frame at the display's refresh (when the driver allows it).
    bool vsync = true;
};

// Turns window events into the loop's input and the application's notifications:
//   - the left mouse button, or the first finger on a touch screen, held is the finger:
//     pointer 0 goes Down, Moves and goes Up, in screen pixels with the origin at the bottom-left
//     (other buttons and further fingers are ignored while it is held);
//   - the mouse moving without a held button Hovers, and a wheel turn Scrolls where the mouse is;
//   - typed text goes to Input while it wants text (an input field is being typed into), and
//     Backspace is passed on;
//   - Escape is the back key; Space, Return and F1 are passed on too (key repeats are not);
//   - losing focus pauses the application, and lifts a held finger and held keys, since their
//     release would not reach the window; regaining focus resumes it;
//   - closing the window asks the application to quit (App::RequestQuit), as a player closing it;
//   - with a filter set, pointer events and keys pass it first (WindowInputFilter).
// The screen size is the drawable's size in pixels; window coordinates scale to it. The
// display's dots per inch go to ScreenInfo when the system knows them.
class WindowEvents
{
public:
    void SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
    void Handle(const SDL_Event& event);
    // Null: none. The filter must outlive its use here.
    void SetFilter(WindowInputFilter* filter) { m_filter = filter; }

    bool FingerHeld() const { return m_finger != Finger::None; }
    // Set when the window's size changed since the last call; the caller then reads the new size.
    bool TakeResized();

private:
    enum class Finger
    {
        None,
        Mouse,
        Touch,
    };

    void Pointer(int phase, float x, float y);
    void QueuePointer(const PointerEvent& event);
    void QueueKey(Key key, bool down);
    void Lift();

    WindowInputFilter* m_filter = nullptr;

    Finger m_finger = Finger::None;
    long long m_touchFinger = 0;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    // Where the mouse was last seen, for wheel turns.
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    int m_windowWidth = 1;
    int m_windowHeight = 1;
    int m_pixelWidth = 1;
    int m_pixelHeight = 1;
    bool m_resized = false;
    bool m_keysHeld[static_cast<int>(Key::Count)] = {};
};

// A desktop window with an OpenGL 3.3 core context, on SDL2. One window at a time; its context
// is current on the thread that opened it. The video system under it starts with the first
// window and stays up until the process ends.
class Window
{
public:
    // Whether a display may be there to open a window on (DISPLAY or WAYLAND_DISPLAY set).
    static bool DisplayAvailable();
    // Opens the window; null, with the reason in error, when no window or context can be had.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hands every pending event to the input (see WindowEvents) and follows size changes into
    // Input::SetScreenSize. With a timeout, waits up to that long for the first event.
    void PumpEvents(int timeoutMilliseconds = 0);
    // Shows the frame drawn since the last call.
    void Present();
    // Asks for a new size of the drawing area in window units (the window system decides).
    void SetSize(int width, int height);
    // Pointer events and keys pass this filter before they reach Input; null: none.
    void SetInputFilter(WindowInputFilter* filter) { m_events.SetFilter(filter); }

    int PixelWidth() const { return m_pixelWidth; }
    int PixelHeight() const { return m_pixelHeight; }
    bool VsyncEnabled() const { return m_vsync; }
    // The window system in use ("x11", "wayland").
    std::string DriverName() const;
    // The display's refresh rate in hertz; 0 when the display does not say.
    int RefreshRate() const;

    // The context's functions by name (for GlRenderer).
    static void* GetProcAddress(const char* name);

private:
    Window() = default;
    void UpdateSizes();

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    WindowEvents m_events;
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;
    bool m_vsync = false;
};

} // namespace Platform
