/*
 * Feeds hand-made SDL events to a WindowEvents object and checks what reaches Input and App. Feed
 * is the common path: it hands over each event in order, runs one frame so that they become
 * current, and returns that frame's pointer events. The object remembers the held finger, the last
 * position and the pressed keys between calls, so within a test each Feed builds on the ones
 * before it. Mouse and touch both end up as pointer 0, in pixels counted from the bottom left.
 */
#include "platform/Window.h"

#include "support/KernelFixture.h"

#include "platform/App.h"
#include "platform/Input.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

using namespace Platform;

namespace
{

// Window events made by hand: no display is needed to see what the window makes of them.
class WindowEventsTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        // A 640 x 480 window drawn at twice its size (a high-density screen).
        m_events.SetSizes(640, 480, 1280, 960);
    }

    // The device number in which tells a real mouse, 0 here, from the one SDL imitates for
    // touches, SDL_TOUCH_MOUSEID.
    static SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.which = which;
        event.button.x = x;
        event.button.y = y;
        return event;
    }
    static SDL_Event Motion(int x, int y, Uint32 which = 0)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.which = which;
        event.motion.x = x;
        event.motion.y = y;
        return event;
    }
    // SDL gives touch positions as fractions of the window from 0 to 1 with y running down, not as
    // window units like the mouse.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        return event;
    }
    // A repeat other than 0 marks a key-down that the system sends again while the key is held.
    static SDL_Event KeyEvent(Uint32 type, SDL_Keycode code, Uint8 repeat = 0)
    {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = code;
        event.key.repeat = repeat;
        return event;
    }
    static SDL_Event WindowEvent(Uint8 which)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = which;
        return event;
    }

    // Hands the events to the window's input, then runs a frame so they become this frame's input.
    std::vector<PointerEvent> Feed(const std::vector<SDL_Event>& events)
    {
        for (const SDL_Event& event : events)
        {
            m_events.Handle(event);
        }
        // Without this frame the handled events would not yet be visible through Input.
        Frames(1);
        return Input::PointerEvents();
    }

    static void ExpectPointer(const PointerEvent& event, PointerPhase phase, float x, float y)
    {
        EXPECT_EQ(event.phase, phase);
        EXPECT_EQ(event.pointerId, 0);
        EXPECT_FLOAT_EQ(event.x, x);
        EXPECT_FLOAT_EQ(event.y, y);
    }

    WindowEvents m_events;
};

} // namespace

TEST_F(WindowEventsTest, TheLeftButtonHeldIsTheFingerInPixelsFromTheBottomLeft)
{
    // A mouse position becomes the centre of its window unit at double size, with y flipped: x is
    // 10 * 2 + 1 = 21 and y is 960 - (20 * 2 + 1) = 919. The second press is dropped whole, so its
    // position does not appear as a move either.
    auto events = Feed({Button(SDL_MOUSEBUTTONDOWN, 10, 20), Motion(11, 22), Button(SDL_MOUSEBUTTONDOWN, 50, 50)});
    ASSERT_EQ(events.size(), 2u) << "a second press while held is not a new finger";
    ExpectPointer(events[0], PointerPhase::Down, 21.0f, 919.0f);
    ExpectPointer(events[1], PointerPhase::Move, 23.0f, 915.0f);
    EXPECT_TRUE(Input::PointerHeld(0));

    events = Feed({Button(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT), Button(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_RIGHT),
                   Button(SDL_MOUSEBUTTONUP, 639, 0)});
    ASSERT_EQ(events.size(), 1u) << "other buttons are not the finger";
    ExpectPointer(events[0], PointerPhase::Up, 1279.0f, 959.0f);
    EXPECT_FALSE(Input::PointerHeld(0));

    // With no button held, motion counts as a hover instead of a move.
    events = Feed({Motion(100, 100), Button(SDL_MOUSEBUTTONUP, 1, 1)});
    ASSERT_EQ(events.size(), 1u) << "releasing without a press is nothing";
    ExpectPointer(events[0], PointerPhase::Hover, 201.0f, 759.0f);
}

// The wheel turns where the mouse was last seen; typed text reaches the input only while it
// wants text.
TEST_F(WindowEventsTest, WheelTurnsAndTypedTextReachTheInput)
{
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    auto events = Feed({Motion(100, 100), wheel});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].phase, PointerPhase::Scroll);
    // The wheel event carries no position here; 201 comes from the motion before it, 100 * 2 + 1.
    EXPECT_FLOAT_EQ(events[1].x, 201.0f);
    EXPECT_FLOAT_EQ(events[1].scrollY, 2.0f);
    // A flipped wheel reports its turn with the sign reversed, so the 2 must come out as -2.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    events = Feed({wheel});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].scrollY, -2.0f);

    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // Five bytes of UTF-8 for four letters, the last one taking two. The copy is bounded by SDL's
    // fixed text array and ends with a zero.
    std::snprintf(typed.text.text, sizeof(typed.text.text), "%s", "caf\xc3\xa9");
    Feed({typed});
    EXPECT_EQ(Input::TypedText(), "") << "no field takes text";
    Input::SetTextInputWanted(true);
    // The earlier text was dropped, not stored: once text is wanted, the word appears once and not
    // twice. Backspace arrives as a key beside the text, not as a character in it.
    Feed({typed, KeyEvent(SDL_KEYDOWN, SDLK_BACKSPACE)});
    EXPECT_EQ(Input::TypedText(), "caf\xc3\xa9");
    EXPECT_TRUE(Input::GetKeyDown(Key::Backspace));
}

TEST_F(WindowEventsTest, TheFirstTouchIsTheFingerAndTheMouseItImitatesIsIgnored)
{
    // Six events give two: finger 7 goes down and moves. The imitated mouse press, everything from
    // finger 8 and the real mouse press are ignored while finger 7 is held. Touches scale without
    // the mouse's half-unit shift: 0.25 * 1280 = 320 and (1 - 0.75) * 960 = 240.
    auto events = Feed({Finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f), Button(SDL_MOUSEBUTTONDOWN, 160, 360, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
                        Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f),
                        Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f), Button(SDL_MOUSEBUTTONDOWN, 1, 1)});
    ASSERT_EQ(events.size(), 2u);
    ExpectPointer(events[0], PointerPhase::Down, 320.0f, 240.0f);
    ExpectPointer(events[1], PointerPhase::Move, 640.0f, 480.0f);

    events = Feed({Finger(SDL_FINGERUP, 8, 0.8f, 0.8f), Finger(SDL_FINGERUP, 7, 0.0f, 0.0f)});
    ASSERT_EQ(events.size(), 1u) << "only the finger that went down first lifts the finger";
    ExpectPointer(events[0], PointerPhase::Up, 0.0f, 960.0f);
}

TEST_F(WindowEventsTest, EscapeIsTheBackKeyWithoutRepeats)
{
    Feed({KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE), KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, 1), KeyEvent(SDL_KEYDOWN, SDLK_a)});
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    EXPECT_TRUE(Input::GetKey(Key::Escape));
    // One frame later the key is still held, but a repeat must not count as a new press.
    Feed({KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, 1)});
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape)) << "holding the key is one press";
    Feed({KeyEvent(SDL_KEYUP, SDLK_ESCAPE)});
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
    EXPECT_FALSE(Input::GetKey(Key::Escape));
    Feed({KeyEvent(SDL_KEYDOWN, SDLK_RETURN)});
    EXPECT_TRUE(Input::GetKeyDown(Key::Return));
}

TEST_F(WindowEventsTest, LosingFocusPausesAndLiftsTheFingerRegainingItResumes)
{
    // Leaves both a finger and a key held, so the loss of focus has something of each kind to
    // release.
    Feed({Button(SDL_MOUSEBUTTONDOWN, 10, 470), KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE)});
    ASSERT_TRUE(Input::PointerHeld(0));

    auto events = Feed({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_TRUE(App::IsPaused());
    ASSERT_EQ(events.size(), 1u) << "the release would never reach the window";
    // The lift is made up by the window code at the last known position: 10 * 2 + 1 = 21 and 960 -
    // (470 * 2 + 1) = 19.
    ExpectPointer(events[0], PointerPhase::Up, 21.0f, 19.0f);
    EXPECT_FALSE(Input::PointerHeld(0));
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));

    // The button's release arrives after the focus came back: nothing more happens.
    events = Feed({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), Button(SDL_MOUSEBUTTONUP, 10, 470)});
    EXPECT_FALSE(App::IsPaused());
    // The finger was already lifted when focus went, so the late release finds nothing held and is
    // dropped.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(App::QuitRequested());
}

TEST_F(WindowEventsTest, ClosingTheWindowAsksToQuitAndResizingIsReported)
{
    // TakeResized clears the flag as it answers, so one size change is reported once.
    EXPECT_FALSE(m_events.TakeResized());
    Feed({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)});
    EXPECT_TRUE(m_events.TakeResized());
    EXPECT_FALSE(m_events.TakeResized());

    Feed({WindowEvent(SDL_WINDOWEVENT_CLOSE)});
    EXPECT_TRUE(App::QuitRequested());
    EXPECT_FALSE(App::IsQuitting()) << "the runner quits (pause, quit hooks) once its loop stops";
    // Clears the request left by the close event, so the last check shows that SDL_QUIT asks to
    // quit by itself.
    App::ResetForTesting();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Feed({quit});
    EXPECT_TRUE(App::QuitRequested());
}

// A GUI over the game sees each pointer event and key first; what it keeps never reaches the
// input, keys always do.
TEST_F(WindowEventsTest, AFilterSeesTheInputFirstAndKeepsWhatItTakes)
{
    // Keeps every pointer event in the left tenth of the 1280 pixels.
    struct LeftStrip : WindowInputFilter
    {
        bool FilterPointer(const PointerEvent& event) override
        {
            // Noted before the decision, so the list holds the events that pass as well as those
            // that are kept.
            seen.push_back(event.phase);
            return event.x < 128.0f;
        }
        // Returns nothing, so a filter can watch keys but has no way to hold them back.
        void SeeKey(Key key, bool down) override { keys.emplace_back(key, down); }
        std::vector<PointerPhase> seen;
        std::vector<std::pair<Key, bool>> keys;
    } filter;
    m_events.SetFilter(&filter);

    EXPECT_TRUE(Feed({Button(SDL_MOUSEBUTTONDOWN, 10, 10), Button(SDL_MOUSEBUTTONUP, 10, 10)}).empty());
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    // The hover lands at 20 * 2 + 1 = 41, inside the strip, and the wheel takes over that
    // position, so both are kept.
    EXPECT_TRUE(Feed({Motion(20, 20), wheel}).empty()) << "the hover and the wheel there are kept too";
    auto events = Feed({Button(SDL_MOUSEBUTTONDOWN, 300, 10), KeyEvent(SDL_KEYDOWN, SDLK_SPACE)});
    ASSERT_EQ(events.size(), 1u);
    // At 300 * 2 + 1 = 601 the press lies outside the strip of 128 and goes on to the input.
    ExpectPointer(events[0], PointerPhase::Down, 601.0f, 939.0f);
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));

    // Losing focus lifts the finger and the key through the filter as well.
    events = Feed({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, PointerPhase::Up);
    EXPECT_TRUE(Input::GetKeyUp(Key::Space));
    // All six pointer events are listed in order: the first four were kept, the last two went
    // through.
    EXPECT_EQ(filter.seen, (std::vector<PointerPhase>{PointerPhase::Down, PointerPhase::Up, PointerPhase::Hover,
                                                      PointerPhase::Scroll, PointerPhase::Down, PointerPhase::Up}));
    EXPECT_EQ(filter.keys, (std::vector<std::pair<Key, bool>>{{Key::Space, true}, {Key::Space, false}}));
    // The filter is a local that ends with this test while m_events belongs to the fixture and
    // lives longer, so the pointer must be cleared first.
    m_events.SetFilter(nullptr);
}
