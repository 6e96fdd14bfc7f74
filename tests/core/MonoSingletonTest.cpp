/*
 * Checks the life of singletons that are components on scene objects: made on first request or by
 * being placed, kept across scene changes, refused while quitting and set up afresh after
 * destruction. The test types count their Init calls in static fields, which is how a test tells a
 * reused instance from a new one. The last tests turn to re-enabling, named delayed calls and
 * coroutines, where frames are stepped by hand to let time pass.
 */
#include "support/KernelFixture.h"

#include "core/MonoSingleton.h"
#include "core/utils/CoroutineHelper.h"

#include "platform/App.h"

using namespace Platform;

namespace
{

class Counter : public Core::MonoSingleton<Counter>
{
public:
    // Static, so the count runs on across instances; a plain field would start again with each new
    // one.
    static inline int inits = 0;

protected:
    void Init() override { ++inits; }
};

class FrameworkThing : public Core::MonoSingleton<FrameworkThing>
{
protected:
    void Init() override { ++inits; }

public:
    static inline int inits = 0;
};

// Derives from the singleton, not from the template, so it shares the instance slot and Init count
// of FrameworkThing.
class GameThing : public FrameworkThing
{
};

class ReEnabler : public Core::BaseBehaviour
{
public:
    void OnReEnable() override { ++reEnables; }
    int reEnables = 0;
};

class MonoSingletonTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        // Statics outlive a test; without this the expected counts would depend on which tests ran
        // before.
        Counter::inits = 0;
        FrameworkThing::inits = 0;
    }
};

TEST_F(MonoSingletonTest, InstanceIsCreatedOnceNamedAfterItsTypeAndPersistent)
{
    Counter* first = Counter::Instance();
    Counter* second = Counter::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Counter::inits, 1);
    EXPECT_EQ(first->Object()->Name(), "(anonymous namespace).Counter");
    Engine::Get().ChangeScene();
    EXPECT_EQ(Counter::Instance(), first);
}

TEST_F(MonoSingletonTest, DuplicateRemovesItselfAndKeepsTheFirst)
{
    Counter* first = Counter::Instance();
    SceneObject* other = SceneObject::Create("other");
    other->AddComponent<Counter>();
    // The duplicate is already gone when AddComponent returns, with no frame in between.
    EXPECT_EQ(other->GetComponent<Counter>(), nullptr);
    EXPECT_FALSE(other->IsDestroyed()); // the object carrying the duplicate stays
    EXPECT_EQ(Counter::Instance(), first);
    EXPECT_EQ(Counter::inits, 1);
}

TEST_F(MonoSingletonTest, SceneObjectRegistersThroughCreationHook)
{
    // Placing the component is enough to run Init and claim the slot; the later Instance call
    // finds it and makes nothing.
    Counter* placed = SceneObject::CreateWith<Counter>("placed");
    EXPECT_EQ(Counter::inits, 1);
    EXPECT_EQ(Counter::Instance(), placed);
    EXPECT_TRUE(placed->Object()->IsPersistent());
}

TEST_F(MonoSingletonTest, NothingIsCreatedWhileQuitting)
{
    App::Quit();
    EXPECT_EQ(Counter::Instance(), nullptr);
    // No empty carrier object may be left behind either.
    EXPECT_EQ(Engine::Get().ObjectCount(), 0u);

    Engine::Get().Reset();
    Counter* live = Counter::Instance();
    Engine::Get().RaiseQuit();
    EXPECT_EQ(Counter::Instance(), live); // the old instance, nothing new
}

TEST_F(MonoSingletonTest, AnInstanceMadeAfterTheOldOneWasDestroyedIsSetUpAgain)
{
    // Asked again at once, after a frame, and through the creation hook of a placed object:
    // each new instance runs Init exactly once, as the first did.
    Counter* first = Counter::Instance();
    SceneObject::Destroy(first->Object());
    // No frame has passed since the destruction, yet the old instance must not be handed out
    // again.
    Counter* again = Counter::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsDestroyed());
    EXPECT_EQ(Counter::inits, 2);
    EXPECT_EQ(Counter::Instance(), again);
    EXPECT_EQ(Counter::inits, 2);

    SceneObject::Destroy(again->Object());
    Frames(1);
    // Asking this creates nothing: the count goes from 2 to 3 only with the placed object below.
    EXPECT_FALSE(Counter::IsInitialised());
    Counter* placed = SceneObject::CreateWith<Counter>("placed");
    EXPECT_EQ(Counter::inits, 3);
    EXPECT_EQ(Counter::Instance(), placed);
    EXPECT_TRUE(placed->Object()->IsPersistent());

    // During the quit nothing new is made, whatever happened before.
    Engine::Get().RaiseQuit();
    SceneObject::Destroy(placed->Object());
    // With the old instance destroyed there is nothing left to return, and the quit prevents a
    // replacement.
    EXPECT_EQ(Counter::Instance(), nullptr);
    EXPECT_EQ(Counter::inits, 3);
}

TEST_F(MonoSingletonTest, TypedInstanceDependsOnWhoAsksFirst)
{
    // Whoever asks first fixes the type: the slot is filled with a GameThing, which the base's
    // Instance then returns too.
    GameThing* typed = FrameworkThing::GetTypedInstance<GameThing>();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(FrameworkThing::Instance(), typed);
    EXPECT_TRUE(typed->Object()->IsPersistent());
    EXPECT_EQ(FrameworkThing::inits, 1);

    Engine::Get().Reset();
    FrameworkThing::inits = 0;
    FrameworkThing::Instance();
    // Here a plain FrameworkThing already holds the slot. It is no GameThing, so the typed request
    // gives null instead of a second instance.
    EXPECT_EQ(FrameworkThing::GetTypedInstance<GameThing>(), nullptr);
}

TEST_F(MonoSingletonTest, ReEnableOnlyAfterADisable)
{
    auto* component = SceneObject::CreateWith<ReEnabler>("re");
    // Being enabled on creation does not count as a re-enable.
    EXPECT_EQ(component->reEnables, 0);
    component->SetEnabled(false);
    component->SetEnabled(true);
    EXPECT_EQ(component->reEnables, 1);
    // Switching the whole object off and on counts like switching the component itself.
    component->Object()->SetActive(false);
    component->Object()->SetActive(true);
    EXPECT_EQ(component->reEnables, 2);
}

TEST_F(MonoSingletonTest, CancelInvokeCancelsEveryPendingCallOfThatName)
{
    auto* component = SceneObject::CreateWith<ReEnabler>("re");
    int calls = 0;
    component->Invoke("Step", [&] { ++calls; }, 0.1f);
    component->Invoke("Step", [&] { ++calls; }, 0.2f);
    component->CancelInvoke("Step");
    // Must run past both delays, or a count of zero would prove nothing.
    Frames(30);
    EXPECT_EQ(calls, 0);
}

TEST_F(MonoSingletonTest, CoroutineHelperRunsStaticRoutines)
{
    int ticks = 0;
    // The counter comes in as a parameter, not a capture: parameters are copied into the
    // coroutine's own frame, while captures stay in the lambda object. The int it points to must
    // outlive the routine.
    auto routine = [](int* ticks) -> Routine {
        co_await WaitForSeconds{0.1f};
        ++*ticks;
    };
    Core::Utils::CoroutineHelper::Instance()->Run(routine(&ticks));
    Frames(10);
    EXPECT_EQ(ticks, 1);
}

} // namespace
