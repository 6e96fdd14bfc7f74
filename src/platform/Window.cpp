/*
 * Opens an SDL2 window with an OpenGL context and turns its events into game input. PumpEvents
 * takes events from SDL and passes them one by one to WindowEvents::Handle, which converts
 * positions to bottom-left pixels, tracks the held finger and keys, and queues the result through
 * the optional filter into Input. Size changes travel back through a flag that PumpEvents reads
 * after each event, so UpdateSizes can renew the scale. Open has to load SDL, set the hints, start
 * video and set the GL attributes in that order before it creates the window.
 */
#include "platform/Window.h"

#include "platform/App.h"
#include "platform/Input.h"
#include "platform/SdlLibrary.h"
#include "platform/ui/ScreenInfo.h"

#include <cstdlib>

namespace Platform
{

namespace
{

// Translates the few keys the game knows and leaves key untouched for others. Two codes may share
// one Key, such as Return and keypad Enter, and then also share one entry in m_keysHeld.
bool MapKey(SDL_Keycode code, Key& key)
{
    switch (code)
    {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        key = Key::Escape;
        return true;
    case SDLK_SPACE:
        key = Key::Space;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        key = Key::Return;
        return true;
    case SDLK_F1:
        key = Key::F1;
        return true;
    case SDLK_BACKSPACE:
        key = Key::Backspace;
        return true;
    default:
        return false;
    }
}

const SdlLibrary& Sdl()
{
    return SdlLibrary::Get();
}

// A variable that is set but empty counts as missing.
bool HasText(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

} // namespace

// Keeps all four sizes at 1 or more, because Handle divides by the window size. Without a drawable
// size the window size stands in, which makes the scale 1.
void WindowEvents::SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight)
{
    m_windowWidth = windowWidth > 0 ? windowWidth : 1;
    m_windowHeight = windowHeight > 0 ? windowHeight : 1;
    m_pixelWidth = pixelWidth > 0 ? pixelWidth : m_windowWidth;
    m_pixelHeight = pixelHeight > 0 ? pixelHeight : m_windowHeight;
}

bool WindowEvents::TakeResized()
{
    // Reading clears the flag, so one change is reported once.
    const bool resized = m_resized;
    m_resized = false;
    return resized;
}

void WindowEvents::Pointer(int phase, float x, float y)
{
    // Remembered so that Lift can release the finger where it was last seen.
    m_lastX = x;
    m_lastY = y;
    PointerEvent event;
    event.phase = static_cast<PointerPhase>(phase);
    event.pointerId = 0;
    event.x = x;
    event.y = y;
    QueuePointer(event);
}

void WindowEvents::QueuePointer(const PointerEvent& event)
{
    // Wheel turns come here directly instead of through Pointer, so they leave the last finger
    // position alone.
    if (m_filter == nullptr || !m_filter->FilterPointer(event))
    {
        Input::QueuePointer(event);
    }
}

void WindowEvents::QueueKey(Key key, bool down)
{
    if (m_filter != nullptr)
    {
        m_filter->SeeKey(key, down);
    }
    if (down)
    {
        Input::QueueKeyDown(key);
    }
    else
    {
        Input::QueueKeyUp(key);
    }
}

void WindowEvents::Lift()
{
    if (m_finger != Finger::None)
    {
        // Cleared first, so FingerHeld already answers false while the filter sees the Up event.
        m_finger = Finger::None;
        Pointer(static_cast<int>(PointerPhase::Up), m_lastX, m_lastY);
    }
    for (int i = 0; i < static_cast<int>(Key::Count); ++i)
    {
        if (m_keysHeld[i])
        {
            // With the mark cleared, a late SDL_KEYUP for this key finds it not held and queues no
            // second release.
            m_keysHeld[i] = false;
            QueueKey(static_cast<Key>(i), false);
        }
    }
}

void WindowEvents::Handle(const SDL_Event& event)
{
    // Window units to pixels, at the centre of the pixel, with the origin at the bottom-left.
    const auto mouseX = [&](int x) {
        // In a window 800 wide with 1600 pixels, x = 10 becomes 10.5 * 1600 / 800 = 21.
        return (static_cast<float>(x) + 0.5f) * static_cast<float>(m_pixelWidth) / static_cast<float>(m_windowWidth);
    };
    const auto mouseY = [&](int y) {
        // SDL counts y from the top, so it is flipped: in a window 600 high with 1200 pixels, y =
        // 0 becomes 599.5 * 2 = 1199 and y = 599 becomes 1.
        return (static_cast<float>(m_windowHeight - y) - 0.5f) * static_cast<float>(m_pixelHeight)
               / static_cast<float>(m_windowHeight);
    };
    // SDL gives touch positions as fractions of the window from 0 to 1, so the pixel size alone
    // scales them; y = 0.25 of 1200 pixels becomes 900 from the bottom.
    const auto touchX = [&](float x) { return x * static_cast<float>(m_pixelWidth); };
    const auto touchY = [&](float y) { return (1.0f - y) * static_cast<float>(m_pixelHeight); };
    const int down = static_cast<int>(PointerPhase::Down);
    const int up = static_cast<int>(PointerPhase::Up);
    const int move = static_cast<int>(PointerPhase::Move);

    switch (event.type)
    {
    case SDL_QUIT:
        App::RequestQuit();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The releases are queued before the application is paused.
            Lift();
            App::Pause();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            App::Resume();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            // Only noted here, since reading the new size needs the SDL window, which belongs to
            // Window.
            m_resized = true;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            App::RequestQuit();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Mouse events that SDL derives from touches are skipped, as the finger events below
        // already report the same touch. A press also counts only while neither mouse nor touch is
        // held.
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && m_finger == Finger::None)
        {
            m_finger = Finger::Mouse;
            m_mouseX = mouseX(event.button.x);
            m_mouseY = mouseY(event.button.y);
            Pointer(down, mouseX(event.button.x), mouseY(event.button.y));
        }
        break;
    case SDL_MOUSEBUTTONUP:
        // A release counts only if its press was taken above; after Lift, or during a touch, it is
        // ignored.
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && m_finger == Finger::Mouse)
        {
            m_finger = Finger::None;
            Pointer(up, mouseX(event.button.x), mouseY(event.button.y));
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID)
        {
            break;
        }
        // Kept up to date even without a button, because wheel events are placed at this position.
        m_mouseX = mouseX(event.motion.x);
        m_mouseY = mouseY(event.motion.y);
        if (m_finger == Finger::Mouse)
        {
            Pointer(move, m_mouseX, m_mouseY);
        }
        else if (m_finger == Finger::None)
        {
            // The mouse over the window without a button: the UI's enter and exit.
            Pointer(static_cast<int>(PointerPhase::Hover), m_mouseX, m_mouseY);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.which != SDL_TOUCH_MOUSEID && (event.wheel.x != 0 || event.wheel.y != 0))
        {
            // A flipped wheel reports its turns with the opposite sign; multiplying by -1 brings
            // them back to the usual direction.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            PointerEvent wheel;
            wheel.phase = PointerPhase::Scroll;
            wheel.x = m_mouseX;
            wheel.y = m_mouseY;
            wheel.scrollX = static_cast<float>(event.wheel.x) * flip;
            wheel.scrollY = static_cast<float>(event.wheel.y) * flip;
            QueuePointer(wheel);
        }
        break;
    case SDL_TEXTINPUT:
        if (Input::TextInputWanted())
        {
            Input::QueueText(event.text.text);
        }
        break;
    case SDL_FINGERDOWN:
        if (m_finger == Finger::None)
        {
            m_finger = Finger::Touch;
            // The id ties later motion and release to this finger, so a second finger can neither
            // move the pointer nor end the press.
            m_touchFinger = static_cast<long long>(event.tfinger.fingerId);
            Pointer(down, touchX(event.tfinger.x), touchY(event.tfinger.y));
        }
        break;
    case SDL_FINGERUP:
        if (m_finger == Finger::Touch && m_touchFinger == static_cast<long long>(event.tfinger.fingerId))
        {
            m_finger = Finger::None;
            Pointer(up, touchX(event.tfinger.x), touchY(event.tfinger.y));
        }
        break;
    case SDL_FINGERMOTION:
        if (m_finger == Finger::Touch && m_touchFinger == static_cast<long long>(event.tfinger.fingerId))
        {
            Pointer(move, touchX(event.tfinger.x), touchY(event.tfinger.y));
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        Key key = Key::Escape;
        if (event.key.repeat != 0 || !MapKey(event.key.keysym.sym, key))
        {
            break;
        }
        // The held mark makes presses and releases come in pairs: a second down without an up
        // between them is dropped, and so is an up without a down.
        bool& held = m_keysHeld[static_cast<int>(key)];
        if (event.type == SDL_KEYDOWN && !held)
        {
            held = true;
            QueueKey(key, true);
        }
        else if (event.type == SDL_KEYUP && held)
        {
            held = false;
            QueueKey(key, false);
        }
        break;
    }
    default:
        break;
    }
}

bool Window::DisplayAvailable()
{
    // Looks only at the environment and connects to nothing, so Open can still fail after a true
    // answer.
    return HasText("DISPLAY") || HasText("WAYLAND_DISPLAY");
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error)
{
    if (options.width < 1 || options.height < 1)
    {
        error = "window size " + std::to_string(options.width) + " x " + std::to_string(options.height) + " is empty";
        return nullptr;
    }
    if (SdlLibrary::Load(error) == nullptr)
    {
        return nullptr;
    }
    // The runner handles its own signals; touches come as touches, not as a mouse.
    Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Hints come before the video system starts, so that they are in place when it reads them.
    Sdl().SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    Sdl().SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Only a display the player can see: the one named by the environment (SDL_VIDEODRIVER,
    // when set, still wins), never an off-screen stand-in.
    Sdl().SetHintWithPriority(SDL_HINT_VIDEODRIVER, HasText("WAYLAND_DISPLAY") ? "wayland,x11" : "x11", SDL_HINT_DEFAULT);
    // SDL must be told that the program has its own main function before it is initialised.
    Sdl().SetMainReady();
    // The video system starts once and stays up until the process ends: stopping it unloads the
    // display's extension libraries, whose records of the open display would be lost with them.
    static bool videoStarted = false;
    // The flag is set only on success, so a failed start is tried again by the next Open.
    if (!videoStarted)
    {
        if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            error = std::string("no video: ") + Sdl().GetError();
            return nullptr;
        }
        videoStarted = true;
    }
    // SDL applies these attributes to windows and contexts created afterwards, so they must be set
    // before CreateWindow.
    Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    Sdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    Sdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    Sdl().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Sdl().GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    Sdl().GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    Sdl().GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Sdl().GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    // The constructor is private, which rules out std::make_unique. From here on an early return
    // lets the destructor release whatever was already created.
    std::unique_ptr<Window> window(new Window());
    window->m_window = Sdl().CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window->m_window == nullptr)
    {
        error = std::string("cannot open a window: ") + Sdl().GetError();
        return nullptr;
    }
    window->m_context = Sdl().GL_CreateContext(window->m_window);
    if (window->m_context == nullptr)
    {
        error = std::string("no OpenGL 3.3 core context: ") + Sdl().GetError();
        return nullptr; // the destructor closes the window
    }
    if (Sdl().GL_MakeCurrent(window->m_window, static_cast<SDL_GLContext>(window->m_context)) != 0)
    {
        error = std::string("cannot use the OpenGL context: ") + Sdl().GetError();
        return nullptr;
    }
    // True only when vsync was asked for and the driver accepted it; a refusal is no error, and
    // the window opens without it.
    window->m_vsync = options.vsync && Sdl().GL_SetSwapInterval(1) == 0;
    if (!options.vsync)
    {
        Sdl().GL_SetSwapInterval(0);
    }
    // Handle needs real sizes before the first event arrives, as its own start at 1 x 1.
    window->UpdateSizes();
    return window;
}

Window::~Window()
{
    // The context goes before the window it was made for. Either may be null when Open stopped
    // halfway.
    if (m_context != nullptr)
    {
        Sdl().GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    }
    if (m_window != nullptr)
    {
        Sdl().DestroyWindow(m_window);
    }
}

void Window::UpdateSizes()
{
    int windowWidth = 0;
    int windowHeight = 0;
    Sdl().GetWindowSize(m_window, &windowWidth, &windowHeight);
    Sdl().GL_GetDrawableSize(m_window, &m_pixelWidth, &m_pixelHeight);
    // SetSizes raises empty sizes to usable ones, while m_pixelWidth and m_pixelHeight keep what
    // SDL reported, zero included.
    m_events.SetSizes(windowWidth, windowHeight, m_pixelWidth, m_pixelHeight);
    // A minimised window reports no pixels: the UI then waits for a real size.
    ScreenInfo::SetPixelSize(m_pixelWidth, m_pixelHeight);
    float dpi = 0.0f;
    const int display = Sdl().GetWindowDisplayIndex(m_window);
    // The first value is the diagonal density. When the display is unknown or gives none,
    // ScreenInfo is not told anything.
    if (display >= 0 && Sdl().GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0)
    {
        ScreenInfo::SetDpi(dpi);
    }
}

void Window::PumpEvents(int timeoutMilliseconds)
{
    // Typed text only while an input field takes it (the system may show a keyboard for it).
    const bool wanted = Input::TextInputWanted();
    // SDL is called only when the wanted state differs from the current one, not on every pump.
    if (wanted != (Sdl().IsTextInputActive() == SDL_TRUE))
    {
        if (wanted)
        {
            Sdl().StartTextInput();
        }
        else
        {
            Sdl().StopTextInput();
        }
    }
    SDL_Event event;
    // Only the first event may be waited for; the rest are polled, so the loop ends once the queue
    // is empty.
    bool have = timeoutMilliseconds > 0 ? Sdl().WaitEventTimeout(&event, timeoutMilliseconds) != 0 : Sdl().PollEvent(&event) != 0;
    while (have)
    {
        m_events.Handle(event);
        // Done between events, so a mouse event queued behind a resize is already scaled with the
        // new size.
        if (m_events.TakeResized())
        {
            UpdateSizes();
        }
        have = Sdl().PollEvent(&event) != 0;
    }
}

void Window::Present()
{
    Sdl().GL_SwapWindow(m_window);
}

void Window::SetSize(int width, int height)
{
    // Empty sizes are ignored. The stored pixel size changes only when PumpEvents meets the
    // resulting size event.
    if (width > 0 && height > 0)
    {
        Sdl().SetWindowSize(m_window, width, height);
    }
}

int Window::RefreshRate() const
{
    SDL_DisplayMode mode;
    const int display = Sdl().GetWindowDisplayIndex(m_window);
    if (display < 0 || Sdl().GetCurrentDisplayMode(display, &mode) != 0)
    {
        return 0;
    }
    return mode.refresh_rate;
}

std::string Window::DriverName() const
{
    // SDL returns null while no video driver is running.
    const char* name = Sdl().GetCurrentVideoDriver();
    return name != nullptr ? name : "";
}

void* Window::GetProcAddress(const char* name)
{
    return Sdl().GL_GetProcAddress(name);
}

} // namespace Platform
