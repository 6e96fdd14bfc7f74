/*
 * Checks how an animator evaluates curves, switches states, fires events and writes poses, using
 * small controllers built in memory and run frame by frame. The playback tests rely on one rhythm:
 * Play is a request, the next evaluation takes it up at its start time, and later evaluations add
 * time. The frame that starts a state therefore adds nothing to it, and several expected values
 * come out one frame short of the time advanced. An evaluation comes from running frames or from
 * calling Update directly with a time step. The fixture gathers log lines from Warning upwards, so
 * a test compares the count before and after a call.
 */
#include "platform/Animator.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "support/KernelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// Expected times are built from this step, so it has to match the length of a frame run by Frames.
// The unscaled test shows the match: 30 frames bring a one-second clip to 0.5.
constexpr float DT = 1.0f / 60.0f;

// Takes the events of its object's animations and writes them down.
class EventLog : public Component, public AnimationEventReceiver
{
public:
    // Returning false tells the animator that this receiver did not take the event. The "Silent"
    // state depends on it: its method is "Unknown", so the event stays untaken and is logged.
    bool ReceiveAnimationEvent(const AnimationEvent& event) override
    {
        if (event.method != "Note")
        {
            return false;
        }
        // Stored before the hook runs, so an event whose hook asks for another play is still in
        // the list.
        notes.push_back(event.text);
        if (onNote)
        {
            onNote(event.text);
        }
        return true;
    }
    std::vector<std::string> notes;
    std::function<void(const std::string&)> onNote;
};

// Writes down the local x of its object in its late hook.
class LateReader : public Component
{
public:
    // Runs in the late hook, after the animator has written its curves, so it records the pose of
    // the current frame and not that of the frame before.
    void OnLateFrame() override { seen.push_back(Object()->GetTransform().LocalPosition().x); }
    std::vector<float> seen;
};

// Collects warnings and errors in m_log while a test runs. The listener captures the fixture
// itself, so it has to be removed in TearDown before the fixture is destroyed.
class AnimatorTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        m_listener = Log::AddListener([this](LogLevel level, const std::string& line) {
            // Relies on the log levels being ordered by severity: lines below Warning are dropped
            // and do not disturb the counts the tests compare.
            if (level >= LogLevel::Warning)
            {
                m_log.push_back(line);
            }
        });
    }
    void TearDown() override
    {
        Log::RemoveListener(m_listener);
        // The time scale is global state. A test that leaves it at 0 or 0.5 would otherwise slow
        // or stop the animations of the next test.
        Time::SetTimeScale(1.0f);
        KernelFixture::TearDown();
    }

    // "Rest" (default, a pose of x 0), "Move" (x from 0 to 10 over `length` seconds) and
    // "Spin" (a looping turn of 2 s).
    static std::shared_ptr<AnimatorController> Controller(float length = 1.0f, float speed = 1.0f)
    {
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("Rest", AnimationClip(0.0f).SetCurve(AnimatedProperty::PositionX, AnimationCurve::Constant(0.0f)));
        // The curve's last key sits at the clip's own length, so x is 10 times the normalised time
        // whatever the length. In a clip of 0.5 s a start of 0.25 is 0.125 s in and gives x 2.5.
        controller->AddState("Move",
                             AnimationClip(length).SetCurve(AnimatedProperty::PositionX, AnimationCurve::Between(0.0f, 10.0f, length)),
                             speed);
        // Turns 180 degrees per second, so a quarter of a pass is 0.5 s and 90 degrees.
        controller->AddState("Spin", AnimationClip(2.0f, true).SetCurve(AnimatedProperty::RotationZ,
                                                                        AnimationCurve::Between(0.0f, 360.0f, 2.0f)));
        return controller;
    }

    // Accepts a null controller too, which the bad request test uses. The object is active from
    // the start, so the default state is taken up by the first frame after this call.
    Animator* Make(std::shared_ptr<const AnimatorController> controller)
    {
        SceneObject* object = SceneObject::Create("Element");
        return object->AddComponent<Animator>(std::move(controller));
    }

    static float X(const Animator* animator) { return animator->Object()->GetTransform().LocalPosition().x; }

    int LogLines() const { return static_cast<int>(m_log.size()); }

    uint64_t m_listener = 0;
    std::vector<std::string> m_log;
};

} // namespace

TEST(AnimationCurveTest, CurvesHoldTheirEndsAndEaseBetweenKeys)
{
    const AnimationCurve linear{{0.0f, 0.0f}, {1.0f, 10.0f}};
    const AnimationCurve stepped{{0.0f, 1.0f, CurveEase::Constant}, {0.5f, 2.0f}};
    const AnimationCurve easeIn{{0.0f, 0.0f, CurveEase::EaseIn}, {1.0f, 1.0f}};
    const AnimationCurve easeOut{{0.0f, 0.0f, CurveEase::EaseOut}, {1.0f, 1.0f}};
    const AnimationCurve smooth{{0.0f, 0.0f, CurveEase::EaseInOut}, {1.0f, 1.0f}};
    const AnimationCurve back{{0.0f, 0.0f, CurveEase::BackOut}, {1.0f, 1.0f}};
    struct Case
    {
        // Refers to the curves declared above without copying them, so they must live as long as
        // the table.
        const AnimationCurve& curve;
        float time;
        float value;
    };
    // Times outside the keys hold the nearest end, and NaN gives the first value. The eased rows
    // follow cubics: ease in at 0.5 is 0.5^3 = 0.125, ease out is 1 - 0.5^3 = 0.875, and the
    // smooth curve at 0.25 is 3 * 0.0625 - 2 * 0.015625 = 0.15625. The stepped curve keeps 1 until
    // exactly 0.5, where the second key already counts.
    const Case cases[] = {
        {linear, -1.0f, 0.0f},  {linear, 0.25f, 2.5f}, {linear, 2.0f, 10.0f}, {linear, NAN, 0.0f},
        {stepped, 0.49f, 1.0f}, {stepped, 0.5f, 2.0f}, {easeIn, 0.5f, 0.125f}, {easeOut, 0.5f, 0.875f},
        {smooth, 0.5f, 0.5f},   {smooth, 0.25f, 0.15625f}, {back, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.value, 1e-5f) << "at " << c.time;
    }
    // The overshoot goes past the target before settling on it.
    EXPECT_GT(back.Evaluate(0.6f), 1.0f);

    EXPECT_EQ(AnimationCurve().Evaluate(3.0f), 0.0f) << "an empty curve";
    // The NaN time and the infinite value are dropped, the rest is sorted by time, and equal times
    // collapse into the last one given. What remains is value 2 at time 0 and value 6 at time 1.
    AnimationCurve messy{{1.0f, 5.0f}, {NAN, 1.0f}, {0.0f, INFINITY}, {0.0f, 2.0f}, {1.0f, 6.0f}};
    ASSERT_EQ(messy.Keys().size(), 2u) << "keys out of order, not finite or at a taken time";
    EXPECT_EQ(messy.Keys()[0].time, 0.0f);
    EXPECT_EQ(messy.Keys()[1].value, 6.0f) << "the later key at a time replaces the earlier";
    EXPECT_EQ(messy.Duration(), 1.0f);
}

TEST(AnimatorControllerTest, StatesAreKnownByAFixedHashOfTheirName)
{
    // The same on every run and machine: stored ids may rely on it.
    EXPECT_EQ(AnimatorController::StringToHash(""), -2128831035);
    EXPECT_EQ(AnimatorController::StringToHash("Intro"), -738655663);
    EXPECT_EQ(AnimatorController::StringToHash("Outro"), 861550152);

    AnimatorController controller;
    controller.AddState("Intro", AnimationClip(1.0f)).AddState("Outro", AnimationClip(1.0f));
    // The repeated name must not replace the first clip: the length checked below stays 1 and not
    // 5.
    controller.AddState("Intro", AnimationClip(5.0f));
    controller.AddState("Slow", AnimationClip(1.0f), -2.0f);
    // The first of these transitions leads to an unknown state and the second has neither an exit
    // time nor a trigger, so both are dropped. The third has both a known target and a condition
    // and is kept.
    controller.AddTransition({"Intro", "Nowhere", 1.0f, ""});
    controller.AddTransition({"Intro", "Outro", std::nullopt, ""});
    controller.AddTransition({"Intro", "Outro", 0.5f, "Go"});
    ASSERT_EQ(controller.States().size(), 3u) << "a second state of a name is left out";
    EXPECT_EQ(controller.State(AnimatorController::StringToHash("Intro"))->clip.Length(), 1.0f);
    EXPECT_EQ(controller.State(AnimatorController::StringToHash("Slow"))->speed, 0.0f) << "a speed below 0 counts as 0";
    EXPECT_EQ(controller.States()[0].transitions.size(), 1u) << "only the transition with a known state and a condition";
    EXPECT_EQ(controller.DefaultState(), 0) << "the first state";
    // The unknown name leaves the earlier choice in place, so the default stays at index 1,
    // "Outro".
    controller.SetDefaultState("Outro").SetDefaultState("Missing");
    EXPECT_EQ(controller.DefaultState(), 1);
    EXPECT_EQ(AnimationClip(-1.0f).Length(), 0.0f);
    EXPECT_EQ(AnimationClip(NAN).Length(), 0.0f);
}

TEST_F(AnimatorTest, APlayTakesEffectAtTheNextEvaluationWithoutAdvancingThatFrame)
{
    struct Case
    {
        float length;
        float stateSpeed;
        float animatorSpeed;
        float start;
        float perFrame; // normalised time per frame afterwards
    };
    // The step per frame is DT * stateSpeed * animatorSpeed / length. In the fourth row that is DT
    // * 1 * 0.5 / 2 = 0.25 * DT, and with an animator speed of 0 the time stays at its start.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 0.0f, DT},
        {0.5f, 1.0f, 1.0f, 0.25f, 2.0f * DT},
        {1.0f, 2.0f, 1.0f, 0.0f, 2.0f * DT},
        {2.0f, 1.0f, 0.5f, 0.5f, 0.25f * DT},
        {1.0f, 1.0f, 0.0f, 0.3f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A number that differs for each row and so names the failing one: the second row gives 50
        // + 10 + 1 = 61, the fourth 200 + 10 + 0.5 = 210.5.
        SCOPED_TRACE(c.length * 100 + c.stateSpeed * 10 + c.animatorSpeed);
        Engine::Get().Reset();
        Animator* animator = Make(Controller(c.length, c.stateSpeed));
        animator->SetSpeed(c.animatorSpeed);
        // Lets the default state begin first, so "Rest" is the current state when the play is
        // requested and the check right after can tell a delayed switch from an immediate one.
        Frames(1);
        animator->Play("Move", Animator::BASE_LAYER, c.start);
        EXPECT_TRUE(animator->CurrentState().IsName("Rest")) << "nothing changes before the evaluation";
        EXPECT_TRUE(animator->HasPendingPlay());

        Frames(1);
        AnimatorStateInfo info = animator->CurrentState();
        EXPECT_TRUE(info.IsName("Move"));
        EXPECT_FLOAT_EQ(info.normalizedTime, c.start) << "set, not advanced";
        EXPECT_FLOAT_EQ(info.length, c.length);
        EXPECT_NEAR(X(animator), 10.0f * c.start, 1e-4f) << "and its pose written";

        Frames(3);
        // Three further frames each add one step. The second row ends at 0.25 + 3 * 2 / 60 = 0.35.
        EXPECT_NEAR(animator->CurrentState().normalizedTime, c.start + 3.0f * c.perFrame, 1e-4f);
    }
}

TEST_F(AnimatorTest, TimeGrowsPastTheEndWhileTheLastPoseHoldsAndALoopComesRound)
{
    Animator* animator = Make(Controller(0.5f));
    animator->Play("Move");
    // One of the 60 frames takes up the play, which leaves 59 that add time: 59 / 60 s over a
    // length of 0.5 s is about 1.97. That is why the bound below is 1.9 and not 2.
    Engine::Get().Advance(1.0, DT);
    EXPECT_GT(animator->CurrentState().normalizedTime, 1.9f) << "twice the length";
    EXPECT_FALSE(animator->CurrentState().loop);
    EXPECT_FLOAT_EQ(X(animator), 10.0f) << "the end pose";

    animator->Play("Spin");
    // Spends the frame that starts "Spin", so the 2.5 s that follow count in full: 2.5 / 2 = 1.25
    // passes, and 0.25 * 360 = 90 degrees.
    Frames(1);
    Engine::Get().Advance(2.5, DT);
    const AnimatorStateInfo spin = animator->CurrentState();
    EXPECT_TRUE(spin.loop);
    EXPECT_NEAR(spin.normalizedTime, 1.25f, 1e-3f) << "one pass and a quarter";
    EXPECT_NEAR(animator->Object()->GetTransform().LocalEulerAngles().z, 90.0f, 0.5f) << "a quarter turn into its pass";
}

TEST_F(AnimatorTest, AStateOfLengthZeroReachesItsEndAtTheFirstAdvance)
{
    Animator* animator = Make(Controller());
    Frames(1);
    EXPECT_TRUE(animator->CurrentState().IsName("Rest"));
    EXPECT_EQ(animator->CurrentState().normalizedTime, 0.0f);
    EXPECT_EQ(animator->CurrentClipLength(), 0.0f);
    // A length of 0 cannot be divided by, so the first advance puts the normalised time straight
    // at 1. The frame before merely started the state and left it at 0.
    Frames(1);
    EXPECT_EQ(animator->CurrentState().normalizedTime, 1.0f);
    // With the clock stopped the play is still taken up and sets the time back to 0, but even a
    // state of length zero needs some time to pass before it reaches its end.
    Time::SetTimeScale(0.0f);
    animator->Play("Rest");
    Frames(3);
    EXPECT_EQ(animator->CurrentState().normalizedTime, 0.0f) << "no advance without time";
}

TEST_F(AnimatorTest, EventsRunWhenTheTimePassesThemOncePerPass)
{
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Idle", AnimationClip(0.0f));
    // The three events cover both ends and the middle: the one at 0 must not be missed because the
    // state starts on it, and the one at 1 must not repeat while time runs on past the end.
    controller->AddState("Once", AnimationClip(1.0f).AddEvent(0.0f, "Note", "start").AddEvent(0.5f, "Note", "half").AddEvent(1.0f, "Note", "end"));
    controller->AddState("Loop", AnimationClip(0.5f, true).AddEvent(0.5f, "Note", "tick"));
    controller->AddState("Silent", AnimationClip(1.0f).AddEvent(0.1f, "Unknown", "x"));
    Animator* animator = Make(controller);
    auto* log = animator->Object()->AddComponent<EventLog>();

    animator->Play("Once", 0, 0.0f);
    Frames(1);
    EXPECT_TRUE(log->notes.empty()) << "not before the state advances";
    Frames(1);
    EXPECT_EQ(log->notes, (std::vector<std::string>{"start"})) << "the start time runs with the first advance";
    // One step has been played already, so these 30 frames bring the state to about 0.517 s, past
    // the event at 0.5 s. The full second after that passes the end.
    Engine::Get().Advance(0.5, DT);
    EXPECT_EQ(log->notes, (std::vector<std::string>{"start", "half"}));
    Engine::Get().Advance(1.0, DT);
    EXPECT_EQ(log->notes, (std::vector<std::string>{"start", "half", "end"})) << "each once, the end too";

    log->notes.clear();
    animator->Play("Loop");
    // One frame goes to starting the state and about 2 s remain. At 0.5 s per pass that crosses
    // the event at the end of the clip four times.
    Engine::Get().Advance(2.02, DT);
    EXPECT_EQ(log->notes.size(), 4u) << "every pass of a looping state";

    log->notes.clear();
    animator->Play("Once", 0, 0.0f);
    // The play has to be taken up by a frame of its own, so that the large Update below advances
    // the state and does not just start it.
    Frames(1);
    // Five seconds at once: every event of the state in time order, in one evaluation.
    animator->Update(5.0f);
    EXPECT_EQ(log->notes, (std::vector<std::string>{"start", "half", "end"}));

    // A play asked by an event ends that evaluation's events.
    log->notes.clear();
    // Asks for another state from inside the event callback, while the animator is still going
    // through the events of a single evaluation.
    log->onNote = [&](const std::string& note) {
        if (note == "start")
        {
            animator->Play("Idle");
        }
    };
    animator->Play("Once");
    Frames(1);
    // Five seconds pass all three events, yet "half" and "end" must not be noted once "start" has
    // asked for "Idle". The switch itself waits for the next frame.
    animator->Update(5.0f);
    EXPECT_EQ(log->notes, (std::vector<std::string>{"start"}));
    // Removes the hook, which refers to this test's local pointer, before further states are
    // played.
    log->onNote = nullptr;
    Frames(1);
    EXPECT_TRUE(animator->CurrentState().IsName("Idle"));

    // An event nobody takes is logged once.
    const int before = LogLines();
    animator->Play("Silent");
    // Long enough for the event at 0.1 s to be passed in both plays, so the single log line shows
    // that the second untaken event is kept quiet.
    Engine::Get().Advance(1.2, DT);
    animator->Play("Silent");
    Engine::Get().Advance(1.2, DT);
    EXPECT_EQ(LogLines() - before, 1);
}

TEST_F(AnimatorTest, TransitionsSwitchAtOnceAtTheirExitTimeOrOnTheirTrigger)
{
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Intro", AnimationClip(0.5f).SetCurve(AnimatedProperty::PositionX, AnimationCurve::Constant(1.0f)));
    controller->AddState("Wait", AnimationClip(1.0f, true).SetCurve(AnimatedProperty::PositionX, AnimationCurve::Constant(2.0f)));
    controller->AddState("Outro", AnimationClip(0.5f).SetCurve(AnimatedProperty::PositionX, AnimationCurve::Constant(3.0f)));
    controller->AddState("Late", AnimationClip(1.0f));
    // Exit times are in normalised time, not seconds. 1.0 is the end of "Intro" after 0.5 s, and
    // the 2.0 given for "Outro" below means two lengths of 0.5 s, so 1 s after it starts.
    controller->AddTransition({"Intro", "Wait", 1.0f, ""});
    controller->AddTransition({"Wait", "Outro", std::nullopt, "Continue"});
    controller->AddTransition({"Outro", "Late", 2.0f, "Continue"});
    Animator* animator = Make(controller);
    Frames(1);
    EXPECT_EQ(X(animator), 1.0f);

    // The evaluation that reaches the exit time writes the next state's pose.
    Engine::Get().Advance(0.4, DT);
    EXPECT_TRUE(animator->CurrentState().IsName("Intro"));
    float reached = 0.0f;
    // Steps frame by frame to catch the last time seen in "Intro". About six frames are left at
    // this point; the limit of 20 ends the loop if the transition never comes.
    for (int i = 0; i < 20 && animator->CurrentState().IsName("Intro"); ++i)
    {
        reached = animator->CurrentState().normalizedTime;
        Frames(1);
    }
    // Each frame adds 2 * DT to a clip of half a second, so the last time seen in "Intro" must lie
    // within one step of the exit time. A larger gap would mean the switch came early.
    EXPECT_GT(reached + 2.0f * DT, 1.0f) << "not before the exit time";
    EXPECT_TRUE(animator->CurrentState().IsName("Wait"));
    EXPECT_EQ(animator->CurrentState().normalizedTime, 0.0f) << "from its start";
    EXPECT_EQ(X(animator), 2.0f);

    Engine::Get().Advance(3.0, DT);
    EXPECT_TRUE(animator->CurrentState().IsName("Wait")) << "it loops until the trigger";
    // Setting a trigger twice does not queue two uses. The transition to "Outro" clears it, and
    // the next one needs it set again.
    animator->SetTrigger("Continue");
    animator->SetTrigger("Continue");
    EXPECT_TRUE(animator->IsTriggerSet("Continue"));
    Frames(1);
    EXPECT_TRUE(animator->CurrentState().IsName("Outro"));
    EXPECT_EQ(X(animator), 3.0f);
    EXPECT_FALSE(animator->IsTriggerSet("Continue")) << "used up, however often it was set";

    // A trigger with an exit time waits for both.
    animator->SetTrigger("Continue");
    // 0.9 s is a normalised time of 1.8, short of the exit time of 2.0, so the trigger stays
    // waiting. The next 0.2 s bring it to 2.2 and the state changes.
    Engine::Get().Advance(0.9, DT);
    EXPECT_TRUE(animator->CurrentState().IsName("Outro"));
    Engine::Get().Advance(0.2, DT);
    EXPECT_TRUE(animator->CurrentState().IsName("Late"));
    animator->SetTrigger("Other");
    animator->ResetTrigger("Other");
    EXPECT_FALSE(animator->IsTriggerSet("Other"));
}

TEST_F(AnimatorTest, UnscaledTimeKeepsPlayingWhileTheGameIsStopped)
{
    Animator* scaled = Make(Controller());
    Animator* unscaled = Make(Controller());
    unscaled->SetUpdateMode(Animator::UpdateMode::UnscaledTime);
    scaled->Play("Move");
    unscaled->Play("Move");
    Frames(1);
    Time::SetTimeScale(0.0f);
    // Thirty frames of real time are 0.5 s for the unscaled animator and nothing for the scaled
    // one.
    Frames(30);
    EXPECT_EQ(scaled->CurrentState().normalizedTime, 0.0f);
    EXPECT_NEAR(unscaled->CurrentState().normalizedTime, 0.5f, 1e-4f);
    Time::SetTimeScale(0.5f);
    // At half speed these 30 frames add 0.25 to the scaled animator, while the unscaled one gains
    // the full 0.5 and reaches 1.
    Frames(30);
    EXPECT_NEAR(scaled->CurrentState().normalizedTime, 0.25f, 1e-4f);
    EXPECT_NEAR(unscaled->CurrentState().normalizedTime, 1.0f, 1e-4f);
}

TEST_F(AnimatorTest, BadRequestsAreLoggedOnceAndChangeNothingOrCountAsZero)
{
    Animator* animator = Make(Controller());
    Frames(1);
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* state;
        float time;
        float speed;
    };
    // A bad state, hash or layer leaves "Rest" as it was, at time 1. A bad start time still
    // switches to "Move", but from 0, and a bad speed becomes 0 without touching the state.
    const std::vector<Case> cases = {
        {"unknown state", [&] { animator->Play("Nope"); }, "Rest", 1.0f, 1.0f},
        {"unknown hash", [&] { animator->Play(12345, 0, 0.0f); }, "Rest", 1.0f, 1.0f},
        {"other layer", [&] { animator->Play("Move", 3, 0.0f); }, "Rest", 1.0f, 1.0f},
        {"NaN time", [&] { animator->Play("Move", 0, NAN); }, "Move", 0.0f, 1.0f},
        {"negative time", [&] { animator->Play("Move", 0, -2.0f); }, "Move", 0.0f, 1.0f},
        {"infinite time", [&] { animator->Play("Move", 0, INFINITY); }, "Move", 0.0f, 1.0f},
        {"negative speed", [&] { animator->SetSpeed(-1.0f); }, "Rest", 1.0f, 0.0f},
        {"NaN speed", [&] { animator->SetSpeed(NAN); }, "Rest", 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes what the row before left behind. The last rows set the speed to 0, and "Rest"
        // needs time to pass to get to its end.
        animator->SetSpeed(1.0f);
        animator->Play("Rest");
        // The first frame restarts "Rest" at 0 and the second takes this state of length zero to
        // 1, so a 1 after the call means that nothing was restarted.
        Frames(2);
        const int before = LogLines();
        c.call();
        EXPECT_EQ(LogLines() - before, 1);
        // Takes up a pending play without adding time, so a start time that was changed to 0 can
        // be compared exactly.
        animator->Update(0.0f);
        EXPECT_TRUE(animator->CurrentState().IsName(c.state));
        EXPECT_EQ(animator->CurrentState().normalizedTime, c.time);
        EXPECT_EQ(animator->Speed(), c.speed);
    }
    EXPECT_EQ(animator->CurrentState(2).shortNameHash, 0) << "no other layer";
    EXPECT_FALSE(animator->HasState(1, Animator::StringToHash("Move")));
    EXPECT_TRUE(animator->HasState(Animator::ANY_LAYER, Animator::StringToHash("Move")));

    Animator* bare = Make(nullptr);
    const int before = LogLines();
    bare->Play("Move");
    Frames(1);
    EXPECT_EQ(LogLines() - before, 1) << "nothing to play without a controller";
    EXPECT_EQ(bare->CurrentState().shortNameHash, 0);
}

TEST_F(AnimatorTest, EnablingPlaysTheDefaultStateAndShowsItsFirstPoseAtOnce)
{
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Intro", AnimationClip(1.0f).SetCurve(AnimatedProperty::Alpha, AnimationCurve::Between(0.0f, 1.0f, 1.0f)));
    controller->AddState("Other", AnimationClip(1.0f));
    SceneObject* object = SceneObject::Create("Popup");
    // The components are added while the object is inactive, so that SetActive below is the moment
    // when the animator becomes enabled with the group already in place.
    object->SetActive(false);
    auto* group = object->AddComponent<CanvasGroup>();
    auto* animator = object->AddComponent<Animator>(controller);
    object->SetActive(true);
    EXPECT_EQ(group->Alpha(), 0.0f) << "the first pose before any frame";
    EXPECT_EQ(animator->CurrentState().shortNameHash, 0) << "the state itself starts at the next evaluation";
    // The first of the 30 frames starts the state and 29 add time, so alpha ends at 29 / 60, which
    // is 0.5 - DT.
    Engine::Get().Advance(0.5, DT);
    EXPECT_NEAR(group->Alpha(), 0.5f - DT, 1e-4f);

    // Switched off, it keeps its state and pose; switched on, it starts over.
    animator->SetEnabled(false);
    Frames(10);
    EXPECT_NEAR(group->Alpha(), 0.5f - DT, 1e-4f);
    EXPECT_TRUE(animator->CurrentState().IsName("Intro"));
    EXPECT_EQ(Animator::LiveCount(), 0u);
    animator->SetEnabled(true);
    EXPECT_EQ(group->Alpha(), 0.0f);
    Frames(1);
    EXPECT_EQ(animator->CurrentState().normalizedTime, 0.0f);

    // A play waiting when it is enabled goes first.
    animator->SetEnabled(false);
    animator->Play("Other");
    animator->SetEnabled(true);
    Frames(1);
    EXPECT_TRUE(animator->CurrentState().IsName("Other"));

    // A clone plays the same states.
    SceneObject* copy = SceneObject::Instantiate(*object);
    Frames(1);
    ASSERT_NE(copy->GetComponent<Animator>(), nullptr);
    EXPECT_TRUE(copy->GetComponent<Animator>()->CurrentState().IsName("Intro"));
}

TEST_F(AnimatorTest, CurvesWriteEveryKindOfPropertyOnTheirObjects)
{
    auto controller = std::make_shared<AnimatorController>();
    AnimationClip clip(1.0f);
    clip.SetPosition({{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {10.0f, 20.0f, 30.0f}}})
        .SetCurve(AnimatedProperty::ScaleY, AnimationCurve::Between(1.0f, 3.0f, 1.0f))
        .SetRotation({{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {0.0f, 0.0f, 90.0f}}})
        .SetColor({{0.0f, {1.0f, 0.0f, 0.0f, 1.0f}}, {1.0f, {0.0f, 0.0f, 1.0f, 1.0f}}}, "Panel")
        .SetAlpha(AnimationCurve::Between(1.0f, 0.0f, 1.0f), "Panel")
        .SetAlpha(AnimationCurve::Between(1.0f, 0.0f, 1.0f), "Panel/Faded")
        .SetCurve(AnimatedProperty::ColorG, AnimationCurve::Constant(0.5f), "Panel/Faded")
        .SetActive({{0.0f, false}, {0.5f, true}}, "Badge")
        .SetCurve(AnimatedProperty::PositionX, AnimationCurve::Constant(1.0f), "Missing/Child");
    controller->AddState("Idle", AnimationClip(0.0f));
    controller->AddState("All", std::move(clip));
    Animator* animator = Make(controller);
    SceneObject* root = animator->Object();
    // X and z get values that no curve writes. If writing the y scale reset the whole vector, the
    // comparison with (2, 2, 5) would fail.
    root->GetTransform().SetLocalScale({2.0f, 1.0f, 5.0f});
    SceneObject* panel = SceneObject::Create("Panel", root);
    auto* panelImage = panel->AddComponent<Image>(glm::vec4(1.0f));
    SceneObject* faded = SceneObject::Create("Faded", panel);
    // Red, green and blue differ from the curve's 0.5, so the check can tell that green alone is
    // written and that alpha stays 1 because the group on the same object takes it.
    auto* fadedImage = faded->AddComponent<Image>(glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
    auto* group = faded->AddComponent<CanvasGroup>();
    SceneObject* badge = SceneObject::Create("Badge", root);

    animator->Play("All", 0, 0.5f);
    Frames(1);
    const Transform& pose = root->GetTransform();
    EXPECT_NEAR(pose.LocalPosition().y, 10.0f, 1e-4f);
    EXPECT_EQ(pose.LocalScale(), glm::vec3(2.0f, 2.0f, 5.0f)) << "the parts without a curve keep their values";
    EXPECT_NEAR(pose.LocalEulerAngles().z, 45.0f, 1e-3f);
    EXPECT_NEAR(panelImage->Color().r, 0.5f, 1e-4f);
    EXPECT_NEAR(panelImage->Color().b, 0.5f, 1e-4f);
    EXPECT_NEAR(panelImage->Color().a, 0.5f, 1e-4f) << "no group: the graphic's alpha";
    EXPECT_NEAR(group->Alpha(), 0.5f, 1e-4f) << "a group takes the alpha";
    EXPECT_EQ(fadedImage->Color(), glm::vec4(0.2f, 0.5f, 0.2f, 1.0f)) << "its graphic keeps its own";
    EXPECT_TRUE(badge->ActiveSelf()) << "on from half the time";
    EXPECT_EQ(animator->PositionWrittenThisFrame(), 7);

    // A quarter into the clip is before the badge's key at 0.5, so the badge goes off again. Y
    // moves to 0.25 * 20 = 5, the value the idle state then leaves alone.
    animator->Play("All", 0, 0.25f);
    Frames(1);
    EXPECT_FALSE(badge->ActiveSelf());
    animator->Play("Idle");
    Frames(1);
    EXPECT_EQ(animator->PositionWrittenThisFrame(), 0) << "the idle state writes no position";
    EXPECT_NEAR(pose.LocalPosition().y, 5.0f, 1e-4f) << "and leaves it where it was";
    // "All" was evaluated in two separate plays, so one matching line shows that the missing path
    // is remembered across plays.
    const long missing = std::count_if(m_log.begin(), m_log.end(),
                                       [](const std::string& line) { return line.find("Missing/Child") != std::string::npos; });
    EXPECT_EQ(missing, 1) << "a path that names no object is logged once";
}

TEST_F(AnimatorTest, CurvesAreWrittenAfterTheRoutinesAndBeforeTheLateHooks)
{
    Animator* animator = Make(Controller(1.0f));
    auto* reader = animator->Object()->AddComponent<LateReader>();
    Frames(1);
    // Played from a routine of this frame: the late hook of the same frame sees its pose.
    auto play = [](Animator* target) -> Routine {
        co_await NextFrame{};
        target->Play("Move", 0, 0.5f);
    };
    reader->StartRoutine(play(animator));
    // Drops what was recorded so far, so index 0 is the frame in which the routine asks for the
    // play and index 1 the frame after it.
    reader->seen.clear();
    Frames(1);
    ASSERT_EQ(reader->seen.size(), 1u);
    EXPECT_FLOAT_EQ(reader->seen[0], 5.0f);
    // What code writes between frames gives way to the next evaluation.
    animator->Object()->GetTransform().SetLocalPosition({-1.0f, 0.0f, 0.0f});
    Frames(1);
    // The x of -1 set from outside is overwritten: the state moves one frame on from half way, so
    // x is 5 + 10 / 60, about 5.17.
    EXPECT_NEAR(reader->seen[1], 5.0f + 10.0f * DT, 1e-4f);
}
