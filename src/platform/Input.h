#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace Platform
{

enum class Key
{
    Escape, // the system back key
    Space,
    Return,
    F1,
    Count,
};

enum class PointerPhase
{
    Down,
    Up,
    Move,
};

struct PointerEvent
{
    PointerPhase phase = PointerPhase::Down;
    int pointerId = 0;
    float x = 0.0f; // screen pixels, origin bottom-left
    float y = 0.0f;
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

    static void SetScreenSize(int width, int height);
    static int ScreenWidth();
    static int ScreenHeight();

private:
    friend class Engine;
    static void BeginFrame();
    static void Reset();
};

} // namespace Platform
