#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform
{

enum class Key
{
    Escape, // the system back key
    Space,
    Return,
    F1,
    Backspace, // deletes backwards while an input field takes typed text
    Count,
};

enum class PointerPhase
{
    Down,
    Up,
    Move,   // a held pointer moved
    Hover,  // a mouse moved without a held button
    Scroll, // a wheel turned (scrollX, scrollY), at the pointer's place
};

struct PointerEvent
{
    PointerPhase phase = PointerPhase::Down;
    int pointerId = 0;
    float x = 0.0f; // screen pixels, origin bottom-left
    float y = 0.0f;
    // Wheel turns of a Scroll event, in notches: y away from the player positive, x right.
    float scrollX = 0.0f;
    float scrollY = 0.0f;
};

// Keys and pointers. The window (or a test, or the headless runner) queues what happened;
// the loop makes it this frame's input at the start of each frame.
class Input
{
public:
    static void QueueKeyDown(Key key);
    static void QueueKeyUp(Key key);
    static void QueuePointer(const PointerEvent& event);

    // True in the frame in which the key went down (one press, one frame).
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    static bool GetKey(Key key);

    // Pointer events of this frame, in arrival order.
    static const std::vector<PointerEvent>& PointerEvents();
    static bool PointerHeld(int pointerId = 0);

    // Listeners see each pointer event as the frame begins (the touch areas of the UI).
    static uint64_t AddPointerListener(std::function<void(const PointerEvent&)> listener);
    static void RemovePointerListener(uint64_t handle);

    // Text typed this frame (UTF-8), for the input field being typed into; the window queues it
    // only while text input is wanted.
    static void QueueText(const std::string& text);
    static const std::string& TypedText();
    static void SetTextInputWanted(bool wanted);
    static bool TextInputWanted();

    static void SetScreenSize(int width, int height);
    static int ScreenWidth();
    static int ScreenHeight();

private:
    friend class Engine;
    static void BeginFrame();
    static void Reset();
};

} // namespace Platform
