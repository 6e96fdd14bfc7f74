/*
 * Plays named states on a UI animator and counts frames until its callbacks run, to pin down when
 * a request completes and that it completes once. A shared controller supplies states of known
 * length, some of which move on by time or by trigger, and each element gets a fresh copy.
 * Elements are configured while inactive, then activated and left to settle, so tests start from
 * the same idle state. Table tests reset the engine for each row. Log lines and recorded sounds
 * are collected as further evidence, and both add up over a test unless cleared.
 */
#include "ui/UIAnimator.h"

#include "core/debugging/Debugger.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "services/AudioChannel.h"
#include "services/AudioClipGroup.h"
#include "services/AudioManager.h"
#include "services/ServiceTemplates.h"
#include "platform/AudioOutput.h"
#include "platform/RecordingAudioBackend.h"
#include "support/KernelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Platform::AnimatedProperty;
using Platform::AnimationClip;
using Platform::AnimationCurve;
using Platform::Animator;
using Platform::AnimatorController;

namespace
{

// The length of one frame, so half a second is 30 of them.
constexpr float DT = 1.0f / 60.0f;
// Cannot be mistaken for a frame count, as those start at 0.
constexpr int NEVER = -1;

// The states every case draws on.
std::shared_ptr<AnimatorController> Controller()
{
    // Built anew on each call, so elements do not share a controller.
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Idle", AnimationClip(0.0f));
    // Animates the scale and leaves the position alone, so position checks need Move or Lift
    // instead.
    controller->AddState("Show", AnimationClip(0.5f).SetCurve(AnimatedProperty::ScaleX, AnimationCurve::Between(0.0f, 1.0f, 0.5f)));
    controller->AddState("Zero", AnimationClip(0.0f));
    controller->AddState("Loop", AnimationClip(0.5f, true));
    controller->AddState("Leave", AnimationClip(1.0f));
    controller->AddState("After", AnimationClip(0.5f));
    controller->AddState("Move", AnimationClip(0.5f).SetPosition({{0.0f, {0.0f, 0.0f, 0.0f}}, {0.5f, {100.0f, 50.0f, 0.0f}}}));
    controller->AddState("Lift", AnimationClip(0.5f).SetCurve(AnimatedProperty::PositionY, AnimationCurve::Between(0.0f, 50.0f, 0.5f)));
    controller->AddState("Long", AnimationClip(4.0f));
    controller->AddState("Wait", AnimationClip(0.5f, true));
    controller->AddState("Out", AnimationClip(0.25f));
    // Events at the start, at 0.2 s and at half of a one-second clip. The last one ends the
    // request while the state itself still has half a second to run.
    controller->AddState("Noisy", AnimationClip(1.0f)
                                      .AddEvent(0.0f, UIAnimator::EVENT_PLAY_SOUND_EFFECT, "WHOOSH")
                                      .AddEvent(0.2f, UIAnimator::EVENT_PLAY_SOUND_EFFECT, "")
                                      .AddEvent(0.5f, UIAnimator::EVENT_ANIMATION_FINISHED));
    // Moves on by itself halfway through Leave, at 0.5 s of its 1 s.
    controller->AddTransition({"Leave", "After", 0.5f, ""});
    // Has no exit time, so Wait loops until the trigger "Continue" is set.
    controller->AddTransition({"Wait", "Out", std::nullopt, "Continue"});
    return controller;
}

class UIAnimatorTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        Platform::AudioOutput::SetBackend(nullptr);
        Core::Debugging::Debugger::ResetForTesting();
        Core::Debugging::Debugger::SetDevelopmentOutput(true);
        // Keeps lines of every level, so a test can count errors and also show that nothing at all
        // was logged.
        m_listener = Platform::Log::AddListener([this](Platform::LogLevel, const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override
    {
        // The listener writes into this object and must not outlive it.
        Platform::Log::RemoveListener(m_listener);
        Core::Debugging::Debugger::ResetForTesting();
        // Done after each test, whether or not it called MakeAudio, so the template does not leak
        // into the next one.
        Platform::Templates::Unregister(Core::Audio::AudioManager::PREFAB_NAME);
        KernelFixture::TearDown();
    }

    // An element with the state machine of Controller(), known to its UI animator; settled in
    // its default state "Idle".
    UIAnimator* Element(const std::function<void(UIAnimator&)>& configure = {})
    {
        Platform::SceneObject* object = Platform::SceneObject::Create("Element");
        // Inactive while it is put together, so that the UI animator starts with its states and
        // settings already in place.
        object->SetActive(false);
        UIAnimator* animator = UIAnimator::AddTo(*object, Controller());
        if (configure)
        {
            configure(*animator);
        }
        object->SetActive(true);
        // Lets the element start and its state machine settle, so these frames do not count
        // towards a later request.
        Frames(2);
        return animator;
    }

    // Frames until the callback ran (0: at once), or NEVER within `limit` frames.
    int FramesUntil(const int& calls, int limit = 90)
    {
        // Looks before it steps, so a callback that ran inside the request itself gives 0. The
        // counter is passed by reference to see the callback's changes, and it must be set back to
        // 0 before a second use, or the answer is 0 straight away.
        for (int frame = 0; frame <= limit; ++frame)
        {
            if (calls > 0)
            {
                return frame;
            }
            Frames(1);
        }
        return NEVER;
    }

    int LinesWith(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : m_log)
        {
            // Counts a line once, even if the text occurs in it twice.
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    static Core::Audio::AudioManager* MakeAudio()
    {
        // The template has to be registered before Instantiate, which builds the manager from it.
        Platform::Templates::Register(Core::Audio::AudioManager::PREFAB_NAME, [](Platform::SceneObject& root) {
            auto* manager = root.AddComponent<Core::Audio::AudioManager>();
            manager->SetAudioMixer(CreateGameAudioMixer());
            Core::Audio::AudioClipReference whoosh("WHOOSH");
            whoosh.audioClip = Core::Audio::AudioClip::Silent("WHOOSH", 0.5);
            manager->SetAudioClips(std::make_shared<Core::Audio::AudioClipGroup>(std::vector<Core::Audio::AudioClipReference>{whoosh}));
        });
        Core::Audio::AudioManager::Instantiate();
        return Core::Audio::AudioManager::Instance();
    }

    // One-shots of the clip that began to sound in the mixer so far.
    static int SoundsPlayed()
    {
        // A running total for the test: a sound adds one and nothing takes it back, so the checks
        // compare 1, then 2.
        return static_cast<int>(
            Platform::AudioOutput::Recording()->EventsOf(Platform::AudioEventType::OneShot, "WHOOSH").size());
    }

    uint64_t m_listener = 0;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(UIAnimatorTest, EveryPlayRequestCompletesOnceWhateverTheState)
{
    // A played state is seen active in the frame after the state machine takes it, and finished
    // from the frame after that; a state of 0.5 s reaches its end 30 frames in.
    struct Case
    {
        const char* name;
        std::function<void(UIAnimator&)> before;
        const char* state;
        int frames;     // until the callback, 0 at once
        bool logged;    // the error line
        const char* activeAfter;
    };
    // A half-second state takes 30 frames plus two for being taken and seen as finished, hence 32.
    // Leave ends at its own transition after the same time, though its clip is twice as long.
    // Requests that cannot play complete at once, so nobody waits for them forever; an inactive
    // element does so without an error line.
    const std::vector<Case> cases = {
        {"zero length", {}, "Zero", 3, false, "Zero"},
        {"time reaches 1", {}, "Show", 32, false, "Show"},
        {"looping: the first pass", {}, "Loop", 32, false, "Loop"},
        {"moved on by its own transition", {}, "Leave", 32, false, "After"},
        {"missing from the list", {}, "Nope", 0, true, "Idle"},
        {"missing from the state machine", [](UIAnimator& a) { a.AddState("Ghost"); }, "Ghost", 0, true, "Idle"},
        {"element inactive", [](UIAnimator& a) { a.Object()->SetActive(false); }, "Show", 0, false, "Idle"},
        {"no state machine", [](UIAnimator& a) { a.SetAnimator(nullptr); }, "Show", 0, true, "Idle"},
        {"state machine switched off", [](UIAnimator& a) { a.StopAnimator(); }, "Show", 0, true, "Idle"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty scene and an empty log; otherwise errors of earlier rows
        // would be counted again.
        Platform::Engine::Get().Reset();
        m_log.clear();
        UIAnimator* animator = Element();
        if (c.before)
        {
            // Applied after the element has settled, so a row that disables something acts on a
            // working animator.
            c.before(*animator);
        }
        int calls = 0;
        animator->PlayAnimation(c.state, [&calls] { ++calls; });
        const int frames = FramesUntil(calls);
        // The short counts involve no summed clip time and can be exact.
        if (c.frames <= 3)
        {
            EXPECT_EQ(frames, c.frames);
        }
        else
        {
            EXPECT_NEAR(frames, c.frames, 1); // the sum of 30 frame steps may fall a hair short of 1
        }
        // Longer than another full pass of the half-second states, so a repeated callback, for
        // instance from the loop, would be caught.
        Frames(40);
        EXPECT_EQ(calls, 1) << "once";
        EXPECT_EQ(LinesWith(std::string("The animation ") + c.state + " trying to be played in (Element) doesn't exist"),
                  c.logged ? 1 : 0);
        // The row that switches the element off has no playing state to compare.
        if (animator->Object()->ActiveSelf())
        {
            EXPECT_EQ(animator->GetCurrentAnim(), c.activeAfter);
        }
        EXPECT_FALSE(animator->HasPendingCallback());
    }
}

TEST_F(UIAnimatorTest, OnlyTheLastCallbackRunsAndACallbackMayPlayTheNextState)
{
    UIAnimator* animator = Element();
    std::vector<std::string> calls;
    animator->PlayAnimation("Show", [&] { calls.push_back("first"); });
    // Replaces the first request before a frame has run; the first callback is dropped and not
    // called early.
    animator->PlayAnimation("Show", [&] { calls.push_back("second"); });
    // Enough for Show to have become the current state, which the repeated request below depends
    // on.
    Frames(3);
    // Already current: the repeated request is neither kept nor called, the pending one stays.
    animator->PlayAnimation("Show", [&] { calls.push_back("repeated"); }, 0.0f, true);
    EXPECT_TRUE(animator->HasPendingCallback());
    Frames(40);
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));

    // Chained: the callback is cleared before it runs, so the next state keeps its own.
    calls.clear();
    animator->PlayAnimation("Zero", [&] {
        calls.push_back("zero");
        animator->PlayAnimation("Show", [&] { calls.push_back("show"); });
    });
    // A zero-length state calls back in the third frame, so Zero is done here and Show has just
    // been requested from inside its callback.
    Frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"zero"}));
    EXPECT_TRUE(animator->HasPendingCallback());
    Frames(40);
    EXPECT_EQ(calls, (std::vector<std::string>{"zero", "show"}));
    EXPECT_EQ(animator->GetCurrentAnim(), "Show");
}

TEST_F(UIAnimatorTest, TheStateChangedCallbackFollowsPlayedStatesAndTheMachinesOwn)
{
    UIAnimator* animator = Element();
    std::vector<std::string> changes;
    // The flag is true when a state starts and false when it ends, written as + and -.
    animator->SetupStateChangedCallback(
        [&](const std::string& name, bool started) { changes.push_back(name + (started ? "+" : "-")); });
    int finished = 0;
    animator->PlayAnimation("Leave", [&] { ++finished; });
    // Leave gives way after 0.5 s and After lasts another 0.5 s, so 1.2 s covers both with some
    // frames to spare.
    Platform::Engine::Get().Advance(1.2, DT);
    EXPECT_EQ(finished, 1);
    // After was not requested, yet it reports its start and end; the request's own callback still
    // ran once, for Leave.
    EXPECT_EQ(changes, (std::vector<std::string>{"Leave+", "Leave-", "After+", "After-"}));
}

TEST_F(UIAnimatorTest, PositionModesApplyToWhatTheAnimationWrote)
{
    // Different from 0 on each axis, so an axis that was lost or overwritten can be told apart.
    const glm::vec3 start(10.0f, 20.0f, 5.0f);
    struct Case
    {
        const char* name;
        const char* state;
        bool relative;
        bool overrideFirst;
        glm::vec3 firstFrame; // the frame after the state machine takes the state
        glm::vec3 end;
    };
    // Relative adds the start to what the clip writes: 100 + 10, 50 + 20, 0 + 5. Overriding the
    // first position holds the start for one frame and then follows the clip as it is. Lift writes
    // the height alone, so x and z stay at 10 and 5, and nothing may be added to them.
    const Case cases[] = {
        {"none", "Move", false, false, {0.0f, 0.0f, 0.0f}, {100.0f, 50.0f, 0.0f}},
        {"relative", "Move", true, false, {10.0f, 20.0f, 5.0f}, {110.0f, 70.0f, 5.0f}},
        {"override first", "Move", false, true, {10.0f, 20.0f, 5.0f}, {100.0f, 50.0f, 0.0f}},
        {"both: relative wins", "Move", true, true, {10.0f, 20.0f, 5.0f}, {110.0f, 70.0f, 5.0f}},
        {"relative, one part animated", "Lift", true, false, {10.0f, 20.0f, 5.0f}, {10.0f, 70.0f, 5.0f}},
        {"override first, one part animated", "Lift", false, true, {10.0f, 20.0f, 5.0f}, {10.0f, 50.0f, 5.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Platform::Engine::Get().Reset();
        UIAnimator* animator = Element([&](UIAnimator& a) {
            UIAnimator::UIAnimState state;
            state.animationName = c.state;
            state.isPositionRelative = c.relative;
            state.overrideFirstPosition = c.overrideFirst;
            a.SetAnimationList({state});
        });
        Platform::Transform& transform = animator->Object()->GetTransform();
        // Set before the request, because the start position is taken at the moment of the call
        // and not when the state begins.
        transform.SetLocalPosition(start);
        int calls = 0;
        animator->PlayAnimation(c.state, [&calls] { ++calls; });
        EXPECT_EQ(animator->GetStartPosition(), start);
        Frames(1);
        const glm::vec3 first = transform.LocalPosition();
        EXPECT_NEAR(first.x, c.firstFrame.x, 1e-3f);
        EXPECT_NEAR(first.y, c.firstFrame.y, 1e-3f);
        EXPECT_NEAR(first.z, c.firstFrame.z, 1e-3f);
        // About half of the clip, where the element must have left its first position whichever
        // mode is used.
        Frames(15);
        const glm::vec3 middle = transform.LocalPosition();
        EXPECT_GT(glm::length(middle - first), 1.0f) << "on its way";
        // Long past the end: the end pose holds, nothing piles up frame after frame.
        Frames(60);
        EXPECT_EQ(calls, 1);
        const glm::vec3 end = transform.LocalPosition();
        EXPECT_NEAR(end.x, c.end.x, 1e-3f);
        EXPECT_NEAR(end.y, c.end.y, 1e-3f);
        EXPECT_NEAR(end.z, c.end.z, 1e-3f);
    }
}

TEST_F(UIAnimatorTest, TheFirstFrameFixAdvancesTheStateMachineOnceWhenTheElementStarts)
{
    for (bool hack : {false, true})
    {
        SCOPED_TRACE(hack);
        Platform::Engine::Get().Reset();
        auto controller = std::make_shared<AnimatorController>();
        // One second long, so normalized time and seconds are the same number below.
        controller->AddState("Open", AnimationClip(1.0f));
        Platform::SceneObject* object = Platform::SceneObject::Create("Element");
        object->SetActive(false);
        // Set while the element is inactive, since the fix acts when the element starts.
        UIAnimator::AddTo(*object, controller)->SetUseFirstFrameHack(hack);
        object->SetActive(true);
        Frames(1);
        // Started in the first frame: with the fix, 0.02 s in before the frame's own advance.
        const float expected = hack ? UIAnimator::FIRST_FRAME_HACK_TIME + DT : 0.0f;
        EXPECT_NEAR(object->GetComponent<Animator>()->CurrentState().normalizedTime, expected, 1e-5f);
        Frames(1);
        // The second frame adds one plain step in both cases, which shows that the extra time is
        // not added again.
        EXPECT_NEAR(object->GetComponent<Animator>()->CurrentState().normalizedTime, expected + DT, 1e-5f) << "once";
    }
}

TEST_F(UIAnimatorTest, ADisabledElementWaitsAndResumesWhereItWas)
{
    struct Case
    {
        const char* name;
        bool continueOnEnable;
        bool turnOnAnimator;
        bool finishesEarly; // the state machine's default state takes over
    };
    // By default a disabled element picks up where it stopped. Without resuming, the state machine
    // returns to Idle, which ends Show early. With the state machine left off, the element is
    // enabled but nothing moves.
    const Case cases[] = {
        {"default settings", true, true, false},
        {"no resume", false, true, true},
        {"state machine left off", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Platform::Engine::Get().Reset();
        UIAnimator* animator = Element();
        animator->SetContinueAnimationOnEnable(c.continueOnEnable);
        animator->SetTurnOnAnimatorOnEnable(c.turnOnAnimator);
        Animator* machine = animator->GetAnimator();
        int calls = 0;
        animator->PlayAnimation("Show", [&calls] { ++calls; });
        // Part of the way into the 30-frame clip, so that both a restart and a jump to the end
        // would be noticed.
        Frames(12);
        const float before = machine->CurrentState().normalizedTime;
        animator->SetEnabled(false);
        EXPECT_FALSE(machine->Enabled());
        // Far more than Show still needs; if time went on while disabled, the callback would run
        // here.
        Frames(60);
        EXPECT_EQ(calls, 0) << "a disabled element waits";
        EXPECT_FLOAT_EQ(machine->CurrentState().normalizedTime, before);

        animator->SetEnabled(true);
        EXPECT_EQ(machine->Enabled(), c.turnOnAnimator);
        Frames(2);
        if (c.finishesEarly)
        {
            EXPECT_EQ(calls, 1) << "the state machine went back to its default state";
            // The request is over in this case, so the checks on resuming do not apply.
            continue;
        }
        EXPECT_EQ(calls, 0);
        if (c.turnOnAnimator)
        {
            // Three frames of slack: 3 / 60 s out of 0.5 s is 0.1 of the clip.
            EXPECT_NEAR(machine->CurrentState().normalizedTime, before, 3.0f * DT / 0.5f) << "resumed, not restarted";
            Frames(30);
            EXPECT_EQ(calls, 1);
        }
        else
        {
            Frames(60);
            EXPECT_EQ(calls, 0) << "left frozen as the designer set it";
        }
    }

    // A request the state machine has not taken yet survives the element going inactive.
    Platform::Engine::Get().Reset();
    UIAnimator* animator = Element();
    int calls = 0;
    animator->PlayAnimation("Show", [&calls] { ++calls; });
    animator->Object()->SetActive(false);
    // Switched off and on again without a frame between, so the state machine had no chance to
    // take the request first.
    animator->Object()->SetActive(true);
    Frames(40);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(animator->GetCurrentAnim(), "Show");
}

TEST_F(UIAnimatorTest, SpeedTriggersAndFinishingNow)
{
    UIAnimator* animator = Element();
    Animator* machine = animator->GetAnimator();

    int calls = 0;
    animator->SetAnimatorSpeed(2.0f);
    animator->PlayAnimation("Show", [&calls] { ++calls; });
    // At double speed the clip needs 15 frames, plus the same two as in the table of requests: 17.
    EXPECT_NEAR(FramesUntil(calls), 17, 1) << "twice as fast";
    animator->SetAnimatorSpeed(-1.0f);
    EXPECT_EQ(machine->Speed(), 0.0f) << "a speed below 0 is taken as 0";
    // Back to normal, as the states below would not advance at a speed of 0.
    animator->SetAnimatorSpeed(1.0f);

    // The flow goes on when the trigger is set.
    calls = 0;
    animator->PlayAnimation("Wait", [&calls] { ++calls; });
    // Well short of Wait's half second; a full pass of a looping state would complete the request
    // by itself and hide what the trigger does.
    Frames(10);
    EXPECT_EQ(animator->GetCurrentAnim(), "Wait");
    animator->ContinueAnimFlow("Continue");
    Frames(2);
    EXPECT_EQ(calls, 1) << "Wait ends as the machine moves on";
    EXPECT_EQ(animator->GetCurrentAnim(), "Out");

    // Finishing now goes to the last hundredth of the state, whatever its length in seconds.
    calls = 0;
    animator->PlayAnimation("Long", [&calls] { ++calls; });
    Frames(10);
    // The jump is checked one frame later, when the state machine stands at the new time, before
    // the rest of the clip plays out.
    animator->FinishCurrentAnimationNow();
    Frames(1);
    EXPECT_FLOAT_EQ(machine->CurrentState().normalizedTime, UIAnimator::FINISH_ANIM_STATE_TIME);
    // One hundredth of 4 s is 0.04 s, or about two and a half frames; the limit of 4 leaves room
    // for noticing the end.
    EXPECT_LE(FramesUntil(calls), 4) << "the last 0.04 s of the clip";

    // Stopped: the element freezes.
    animator->PlayAnimation("Show", {});
    Frames(10);
    animator->StopAnimator();
    const float frozen = machine->CurrentState().normalizedTime;
    Frames(10);
    // Compared exactly, since a stopped state machine must not advance even by a rounding error.
    EXPECT_EQ(machine->CurrentState().normalizedTime, frozen);
}

TEST_F(UIAnimatorTest, ScreenTransitionStatesAreFoundByTheOtherScreen)
{
    UIAnimator* animator = Element([](UIAnimator& a) {
        UIAnimator::UIAnimState intro;
        intro.animationName = "Show";
        intro.screenTransitionType = UIAnimator::ScreenTransitionType::INTRO;
        intro.toScreenID = ScreenID::START_SCREEN;
        UIAnimator::UIAnimState outro;
        outro.animationName = "Leave";
        outro.screenTransitionType = UIAnimator::ScreenTransitionType::OUTRO;
        outro.toScreenID = ScreenID::GAMEPLAY_SCREEN;
        // Keeps the default transition type, so it can be played by name but is not found as a
        // transition to a screen.
        UIAnimator::UIAnimState plain;
        plain.animationName = "Zero";
        a.SetAnimationList({intro, outro, plain});
    });
    using Type = UIAnimator::ScreenTransitionType;
    ASSERT_NE(animator->GetAnimStateFromScreenID(ScreenID::START_SCREEN, Type::INTRO), nullptr);
    EXPECT_EQ(animator->GetAnimStateFromScreenID(ScreenID::START_SCREEN, Type::INTRO)->animationName, "Show");
    EXPECT_EQ(animator->GetAnimStateFromScreenID(ScreenID::GAMEPLAY_SCREEN, Type::OUTRO)->animationName, "Leave");
    // The start screen has an intro here and no outro, and the outro of another screen must not be
    // returned for it.
    EXPECT_EQ(animator->GetAnimStateFromScreenID(ScreenID::START_SCREEN, Type::OUTRO), nullptr) << "no stand-in";
    EXPECT_TRUE(animator->IsAScreenTransition("Leave"));
    EXPECT_FALSE(animator->IsAScreenTransition("Zero"));
    EXPECT_FALSE(animator->IsAScreenTransition("Nope"));

    int outro = 0;
    animator->TransitionToScreen(ScreenID::GAMEPLAY_SCREEN, Type::OUTRO, [&outro] { ++outro; });
    // Leave gives way after about 32 frames, so 40 are enough for the callback.
    Frames(40);
    EXPECT_EQ(outro, 1);
    int missing = 0;
    // Remembered beforehand, as earlier steps may have logged lines of their own.
    const size_t lines = m_log.size();
    animator->TransitionToScreen(ScreenID::SHOP_SCREEN, Type::INTRO, [&missing] { ++missing; });
    EXPECT_EQ(missing, 1) << "no state for the pair: done at once";
    EXPECT_EQ(m_log.size(), lines) << "and nothing logged";

    animator->ChangeAnimaState(2, "Show");
    EXPECT_EQ(animator->GetAnimationList()[2].animationName, "Show");
    // After the change the hash is -1, so no value belonging to the old name Zero is left behind.
    EXPECT_EQ(animator->GetAnimationList()[2].animationNameHash, -1);
    // The list has three entries, so index 7 is out of range; this gives one log line.
    animator->ChangeAnimaState(7, "Show");
    EXPECT_EQ(LinesWith("No animation state at index 7"), 1);
}

TEST_F(UIAnimatorTest, SoundsPlayWhenAStateStartsAndFromTheClipsEvents)
{
    Core::Audio::AudioManager* audio = MakeAudio();
    ASSERT_NE(audio, nullptr);
    UIAnimator* animator = Element([](UIAnimator& a) {
        UIAnimator::UIAnimState show;
        show.animationName = "Show";
        // This sound belongs to the state in the list; the one of Noisy comes from an event inside
        // its clip. Both ways are counted together below.
        show.soundEffect = "WHOOSH";
        UIAnimator::UIAnimState noisy;
        noisy.animationName = "Noisy";
        a.SetAnimationList({show, noisy});
    });
    animator->PlayAnimation("Show", {});
    Frames(1);
    EXPECT_EQ(SoundsPlayed(), 1) << "as the state starts";

    // The clip's events: a sound at its start (an empty name plays none), the callback at half.
    int calls = 0;
    animator->PlayAnimation("Noisy", [&calls] { ++calls; });
    Frames(2);
    // One from Show and one from the event at the start of Noisy.
    EXPECT_EQ(SoundsPlayed(), 2);
    // Together with the two frames above this stays just under the event at 0.5 s; the next 0.1 s
    // crosses it.
    Platform::Engine::Get().Advance(0.45, DT);
    EXPECT_EQ(calls, 0);
    Platform::Engine::Get().Advance(0.1, DT);
    EXPECT_EQ(calls, 1) << "called by the clip";
    // The nameless event at 0.2 s has passed by now and has added nothing.
    EXPECT_EQ(SoundsPlayed(), 2);
    EXPECT_FALSE(animator->ActiveAnimHasFinished()) << "the state itself is not over";
    // Brings the total to more than 1 s, past the end of Noisy, where a request that was still
    // pending would complete.
    Platform::Engine::Get().Advance(0.6, DT);
    EXPECT_EQ(calls, 1) << "and not called again at the end";
    EXPECT_TRUE(animator->ActiveAnimHasFinished());
}
