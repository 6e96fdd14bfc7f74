/*
 * Collects key, pointer and text input in queues and turns it into the input of one frame when
 * BeginFrame runs. The key, pointer and text queries read that frame's state, so what is queued in
 * mid-frame stays unseen until the next BeginFrame. That call handles keys and text first, then
 * goes through the pointer events in order and passes each to the listeners.
 */
#include "platform/Input.h"

#include "platform/Log.h"

#include <array>
#include <utility>

namespace Platform
{

namespace
{

struct InputState
{
    std::vector<std::pair<Key, bool>> queuedKeys;
    std::vector<PointerEvent> queuedPointers;
    // This one lasts across frames, while down and up are cleared at each BeginFrame and mark only
    // changes. Key::Count sizes the arrays, so it must stay the last entry.
    std::array<bool, static_cast<size_t>(Key::Count)> held{};
    std::array<bool, static_cast<size_t>(Key::Count)> down{};
    std::array<bool, static_cast<size_t>(Key::Count)> up{};
    std::vector<PointerEvent> framePointers;
    std::vector<int> heldPointers;
    std::vector<std::pair<uint64_t, std::function<void(const PointerEvent&)>>> listeners;
    uint64_t nextHandle = 1;
    std::string queuedText;
    std::string frameText;
    bool textWanted = false;
    int width = 720;
    int height = 1280;
};

// Built on first use, so a listener registered from another static initialiser finds it ready.
InputState& State()
{
    static InputState state;
    return state;
}

size_t Index(Key key)
{
    return static_cast<size_t>(key);
}

} // namespace

void Input::QueueKeyDown(Key key)
{
    State().queuedKeys.emplace_back(key, true);
}

void Input::QueueKeyUp(Key key)
{
    State().queuedKeys.emplace_back(key, false);
}

void Input::QueuePointer(const PointerEvent& event)
{
    State().queuedPointers.push_back(event);
}

bool Input::GetKeyDown(Key key)
{
    return State().down[Index(key)];
}

bool Input::GetKeyUp(Key key)
{
    return State().up[Index(key)];
}

bool Input::GetKey(Key key)
{
    return State().held[Index(key)];
}

const std::vector<PointerEvent>& Input::PointerEvents()
{
    return State().framePointers;
}

bool Input::PointerHeld(int pointerId)
{
    for (int id : State().heldPointers)
    {
        if (id == pointerId)
        {
            return true;
        }
    }
    return false;
}

uint64_t Input::AddPointerListener(std::function<void(const PointerEvent&)> listener)
{
    uint64_t handle = State().nextHandle++;
    State().listeners.emplace_back(handle, std::move(listener));
    return handle;
}

void Input::RemovePointerListener(uint64_t handle)
{
    auto& listeners = State().listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it)
    {
        if (it->first == handle)
        {
            listeners.erase(it);
            return;
        }
    }
}

void Input::QueueText(const std::string& text)
{
    State().queuedText += text;
}

const std::string& Input::TypedText()
{
    return State().frameText;
}

void Input::SetTextInputWanted(bool wanted)
{
    State().textWanted = wanted;
}

bool Input::TextInputWanted()
{
    return State().textWanted;
}

void Input::SetScreenSize(int width, int height)
{
    // A size with either side below 1 is ignored as a whole: 0 x 1280 leaves the old width and
    // height.
    if (width > 0 && height > 0)
    {
        State().width = width;
        State().height = height;
    }
}

int Input::ScreenWidth()
{
    return State().width;
}

int Input::ScreenHeight()
{
    return State().height;
}

void Input::BeginFrame()
{
    InputState& state = State();
    state.down.fill(false);
    state.up.fill(false);
    // The changes are replayed in order against held. A press and release queued for the same
    // frame set both down and up and leave held false; a repeated press of a held key does
    // nothing.
    for (auto& [key, pressed] : state.queuedKeys)
    {
        size_t i = Index(key);
        if (pressed && !state.held[i])
        {
            state.down[i] = true;
            state.held[i] = true;
        }
        else if (!pressed && state.held[i])
        {
            state.up[i] = true;
            state.held[i] = false;
        }
    }
    state.queuedKeys.clear();
    state.frameText.swap(state.queuedText);
    state.queuedText.clear();

    // After the swap, an event that a listener queues waits for the next frame and does not grow
    // the vector this loop goes over.
    state.framePointers.swap(state.queuedPointers);
    state.queuedPointers.clear();
    for (const PointerEvent& event : state.framePointers)
    {
        // Updated before the listeners run, so PointerHeld answers them as of this event, not as
        // of the frame's end. An Up removes one matching entry, and without a match it changes
        // nothing.
        auto& held = state.heldPointers;
        if (event.phase == PointerPhase::Down)
        {
            held.push_back(event.pointerId);
        }
        else if (event.phase == PointerPhase::Up)
        {
            for (auto it = held.begin(); it != held.end(); ++it)
            {
                if (*it == event.pointerId)
                {
                    held.erase(it);
                    break;
                }
            }
        }
        // A fresh copy for each event lets a listener add or remove listeners without upsetting
        // the loop; the change counts from the next event on.
        auto listeners = state.listeners;
        for (auto& entry : listeners)
        {
            try
            {
                entry.second(event);
            }
            catch (const std::exception& e)
            {
                Log::Error(std::string("Exception in pointer listener: ") + e.what());
            }
            catch (...)
            {
                Log::Error("Exception in pointer listener");
            }
        }
    }
}

// Listeners, the handle counter and the screen size are kept, so handles given out earlier stay
// valid.
void Input::Reset()
{
    InputState& state = State();
    state.queuedKeys.clear();
    state.queuedPointers.clear();
    state.held.fill(false);
    state.down.fill(false);
    state.up.fill(false);
    state.framePointers.clear();
    state.heldPointers.clear();
    state.queuedText.clear();
    state.frameText.clear();
    state.textWanted = false;
}

} // namespace Platform
