#include "core/tween/TimeScaleIndependentAnimation.h"
#include "core/tween/TimeScaleIndependentUpdate.h"
#include "platform/Animator.h"

#include "support/KernelFixture.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"

#include <map>
#include <string>
#include <vector>

using Core::TimeScaleIndependentUpdate;
using Platform::Component;
using Platform::SceneObject;
using Platform::Time;

namespace
{

constexpr double STEP = 0.125;

// Reads a clock the test sets, so that it can go backwards as a device clock may.
class ManualClockUpdate : public TimeScaleIndependentUpdate
{
public:
    double now = 0.0;

protected:
    double RealtimeNow() const override { return now; }
};

// Stand-in for the animator: named states with a length and a loop flag; records every
// state start.
class FakeAnimator : public Component
{
public:
    struct StateInfo
    {
        float length = 0.0f;
        bool loop = false;
    };
    struct PlayCall
    {
        std::string state;
        int layer;
        float normalizedTime;
    };

    void Play(const std::string& state, int layer, float normalizedTime)
    {
        m_current = state;
        calls.push_back({state, layer, normalizedTime});
    }
    StateInfo CurrentState(int layer) const
    {
        (void)layer;
        auto it = states.find(m_current);
        return it != states.end() ? it->second : StateInfo{};
    }

    std::map<std::string, StateInfo> states;
    std::vector<PlayCall> calls;

private:
    std::string m_current;
};

using Animation = Core::TimeScaleIndependentAnimation<FakeAnimator>;

class TimeScaleIndependentTest : public KernelFixture
{
protected:
    void Step(int count = 1) { Frames(count, STEP); }
};

TEST_F(TimeScaleIndependentTest, DeltaIsRealTimeAndZeroWhileTheGameIsPausedIfAsked)
{
    auto* pausing = SceneObject::CreateWith<TimeScaleIndependentUpdate>("pausing");
    auto* running = SceneObject::CreateWith<TimeScaleIndependentUpdate>("running");
    running->SetPauseWhenGameIsPaused(false);
    EXPECT_TRUE(pausing->PauseWhenGameIsPaused());

    struct Case
    {
        float timeScale;
        float pausingDelta;
        float runningDelta;
    };
    for (Case c : {Case{1.0f, 0.125f, 0.125f}, Case{0.5f, 0.125f, 0.125f}, Case{0.0f, 0.0f, 0.125f}, Case{2.0f, 0.125f, 0.125f}})
    {
        Time::SetTimeScale(c.timeScale);
        Step();
        EXPECT_FLOAT_EQ(pausing->DeltaTime(), c.pausingDelta) << "scale " << c.timeScale;
        EXPECT_FLOAT_EQ(running->DeltaTime(), c.runningDelta) << "scale " << c.timeScale;
    }
}

TEST_F(TimeScaleIndependentTest, ClockGoingBackDiscardsTheDeltaWithOneWarning)
{
    auto* update = SceneObject::CreateWith<ManualClockUpdate>("clock");
    std::vector<std::string> warnings;
    uint64_t listener = Platform::Log::AddListener([&](Platform::LogLevel level, const std::string& line) {
        if (level == Platform::LogLevel::Warning)
        {
            warnings.push_back(line);
        }
    });
    update->now = 1.0;
    Step();
    EXPECT_FLOAT_EQ(update->DeltaTime(), 1.0f);
    update->now = 0.5;
    Step();
    EXPECT_EQ(update->DeltaTime(), 0.0f);
    update->now = 0.75;
    Step();
    EXPECT_FLOAT_EQ(update->DeltaTime(), 0.25f);
    Platform::Log::RemoveListener(listener);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Delta time less than zero, discarding (delta time was -0.5)"), std::string::npos);
}

TEST_F(TimeScaleIndependentTest, EnablingAgainStartsFromTheCurrentTime)
{
    auto* update = SceneObject::CreateWith<ManualClockUpdate>("clock");
    update->now = 0.1;
    Step();
    update->SetEnabled(false);
    update->now = 50.0;
    update->SetEnabled(true);
    update->now = 50.2;
    Step();
    EXPECT_FLOAT_EQ(update->DeltaTime(), 0.2f);
}

TEST_F(TimeScaleIndependentTest, WaitForSecondsCountsRealTime)
{
    struct Case
    {
        float timeScale;
        bool pauseWhenGameIsPaused;
        int framesToEnd; // of 1/8 s; 0: never ends
    };
    for (Case c : {Case{1.0f, true, 4}, Case{0.5f, true, 4}, Case{0.0f, false, 4}, Case{0.0f, true, 0}})
    {
        Time::SetTimeScale(c.timeScale);
        auto* update = SceneObject::CreateWith<TimeScaleIndependentUpdate>("update");
        update->SetPauseWhenGameIsPaused(c.pauseWhenGameIsPaused);
        auto id = update->StartRoutine(update->TimeScaleIndependentWaitForSeconds(0.5f));
        ASSERT_NE(id, 0u);
        int frames = 0;
        while (update->IsRoutineRunning(id) && frames < 40)
        {
            Step();
            ++frames;
        }
        const std::string row = "scale " + std::to_string(c.timeScale) + " pause " + std::to_string(c.pauseWhenGameIsPaused);
        if (c.framesToEnd == 0)
        {
            EXPECT_TRUE(update->IsRoutineRunning(id)) << row;
        }
        else
        {
            EXPECT_EQ(frames, c.framesToEnd) << row;
        }
        SceneObject::Destroy(update->Object());
    }
}

TEST_F(TimeScaleIndependentTest, WaitStartedElsewhereEndsWhenItsClockIsDestroyed)
{
    auto* update = SceneObject::CreateWith<TimeScaleIndependentUpdate>("update");
    auto* other = SceneObject::CreateWith<TimeScaleIndependentUpdate>("other");
    auto id = other->StartRoutine(update->TimeScaleIndependentWaitForSeconds(100.0f));
    Step(2);
    SceneObject::Destroy(update->Object());
    Step(3);
    EXPECT_FALSE(other->IsRoutineRunning(id));
}

class AnimationTest : public TimeScaleIndependentTest
{
protected:
    void SetUp() override
    {
        TimeScaleIndependentTest::SetUp();
        CreateSpinner();
    }

    void CreateSpinner()
    {
        SceneObject* object = SceneObject::Create("spinner");
        animator = object->AddComponent<FakeAnimator>();
        animator->states["Spin"] = {0.5f, false};
        animator->states["Pulse"] = {0.25f, true};
        animation = object->AddComponent<Animation>();
    }

    FakeAnimator* animator = nullptr;
    Animation* animation = nullptr;
};

TEST_F(AnimationTest, PlaysOnceInRealTimeWhileGameTimeIsSlowed)
{
    Time::SetTimeScale(0.5f);
    int completions = 0;
    animation->Play("Spin", [&] { ++completions; });
    ASSERT_EQ(animator->calls.size(), 1u);
    EXPECT_EQ(animator->calls[0].state, "Spin");
    EXPECT_EQ(animator->calls[0].layer, 0);
    EXPECT_EQ(animator->calls[0].normalizedTime, 0.0f);
    EXPECT_FALSE(animation->IsPlaying()); // the state is read at the end of the frame

    Step();
    EXPECT_TRUE(animation->IsPlaying());
    std::vector<float> times;
    for (int i = 0; i < 6; ++i)
    {
        Step();
        times.push_back(animator->calls.back().normalizedTime);
    }
    // 1/8 s of real time per frame over a 0.5 s state; the fourth frame ends it.
    EXPECT_EQ(times, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.75f, 0.75f, 0.75f}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationTest, GamePausedHoldsThePositionUnlessTheComponentKeepsRunning)
{
    for (bool pause : {true, false})
    {
        CreateSpinner();
        animation->SetPauseWhenGameIsPaused(pause);
        animation->Play("Spin");
        Step(2);
        ASSERT_FLOAT_EQ(animator->calls.back().normalizedTime, 0.25f);
        Time::SetTimeScale(0.0f);
        Step(2);
        EXPECT_FLOAT_EQ(animator->calls.back().normalizedTime, pause ? 0.25f : 0.75f) << "pause " << pause;
        Time::SetTimeScale(1.0f);
    }
}

TEST_F(AnimationTest, LoopingStateCallsBackAtTheEndOfEveryPass)
{
    int completions = 0;
    animation->Play("Pulse", [&] { ++completions; });
    // The first pass: one frame to read the state, two frames of 1/8 s to play 0.25 s. Each
    // following pass starts in the frame the previous one ended.
    Step(3);
    EXPECT_EQ(completions, 1);
    Step(2);
    EXPECT_EQ(completions, 2);
    Step(2);
    EXPECT_EQ(completions, 3);
    size_t restarts = 0;
    for (const auto& call : animator->calls)
    {
        restarts += (call.state == "Pulse" && call.normalizedTime == 0.0f) ? 1 : 0;
    }
    EXPECT_EQ(restarts, 4u);
}

TEST_F(AnimationTest, PlayingAnotherStateReplacesThePendingOne)
{
    int spins = 0;
    int pulses = 0;
    animation->Play("Spin", [&] { ++spins; });
    animation->Play("Pulse", [&] { ++pulses; });
    Step(3);
    EXPECT_EQ(pulses, 1);
    EXPECT_EQ(spins, 0);
}

TEST_F(AnimationTest, MissingAnimatorIsReportedAndNothingPlays)
{
    auto* lonely = SceneObject::CreateWith<Animation>("lonely");
    std::vector<std::string> errors;
    uint64_t listener = Platform::Log::AddListener([&](Platform::LogLevel level, const std::string& line) {
        if (level == Platform::LogLevel::Error)
        {
            errors.push_back(line);
        }
    });
    bool called = false;
    lonely->Play("Spin", [&] { called = true; });
    Step(10);
    Platform::Log::RemoveListener(listener);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("lonely"), std::string::npos);
    EXPECT_NE(errors[0].find("Spin"), std::string::npos);
    EXPECT_FALSE(lonely->IsPlaying());
    EXPECT_FALSE(called);
}

} // namespace

// The platform's state machine serves the animation: with the game stopped it plays on in real
// time and writes its pose, unless the component pauses with the game.
static_assert(Core::StateAnimator<Platform::Animator>);

TEST_F(TimeScaleIndependentTest, TheStateMachinePlaysOnWhileTheGameIsStopped)
{
    auto controller = std::make_shared<Platform::AnimatorController>();
    controller->AddState("Idle", Platform::AnimationClip(0.0f));
    controller->AddState("Spin", Platform::AnimationClip(0.5f).SetCurve(Platform::AnimatedProperty::PositionX,
                                                                       Platform::AnimationCurve::Between(0.0f, 8.0f, 0.5f)));
    for (bool pause : {true, false})
    {
        SCOPED_TRACE(pause);
        Platform::Engine::Get().Reset();
        SceneObject* object = SceneObject::Create("spinner");
        auto* animator = object->AddComponent<Platform::Animator>(controller);
        auto* animation = object->AddComponent<Core::TimeScaleIndependentAnimation<Platform::Animator>>();
        animation->SetPauseWhenGameIsPaused(pause);
        Step();
        Time::SetTimeScale(0.0f);
        int completions = 0;
        animation->Play("Spin", [&] { ++completions; });
        Step(3);
        EXPECT_TRUE(animator->CurrentState().IsName("Spin"));
        EXPECT_FLOAT_EQ(object->GetTransform().LocalPosition().x, pause ? 0.0f : 4.0f) << "two frames of 1/8 s played";
        Step(3);
        EXPECT_EQ(completions, pause ? 0 : 1);
        Time::SetTimeScale(1.0f);
    }
}
