/*
 * Checks the static event hubs, the touch area that turns pointer input into hub events, and a few
 * constants. Tests subscribe handlers, send through the hub's own functions and compare the
 * recorded calls with an expected list, which fixes their order as well as their number. The hubs
 * are shared by the whole process and the handlers capture locals of a test body, so the
 * subscriptions have to be cleared after each test.
 */
#include "game/GameEvents.h"
#include "game/InputEvents.h"
#include "game/InputTouchArea.h"
#include "game/SplashToggleManager.h"
#include "game/Tags.h"

#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "support/KernelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class GameHubs : public KernelFixture
{
protected:
    void TearDown() override
    {
        // Clearing comes before the base tear-down, so an event raised while that runs cannot
        // reach a handler whose captured locals are already gone. A hub newly used by these tests
        // has to be added here.
        GameEvents::SmashEnded.Clear();
        GameEvents::RingSmashed.Clear();
        GameEvents::Restart.Clear();
        GameEvents::AddToScore.Clear();
        GameEvents::GameOver.Clear();
        InputEvents::Input.Clear();
        KernelFixture::TearDown();
    }
};

// Subscribes by object and member function. Listeners share one log, so it shows the order of
// calls across them.
struct Listener
{
    std::vector<std::string>* log;
    std::string name;
    void OnGameOver() { log->push_back(name); }
};

} // namespace

TEST_F(GameHubs, SendsReachSubscribersInOrderWithTheirArguments)
{
    std::vector<std::string> log;
    GameEvents::RingSmashed.Subscribe([&](Ring* ring, bool award) {
        log.push_back(std::string("first ") + (ring == nullptr ? "null " : "ring ") + (award ? "award" : "none"));
    });
    GameEvents::RingSmashed.Subscribe([&](Ring*, bool award) { log.push_back(std::string("second ") + (award ? "award" : "none")); });
    GameEvents::Restart.Subscribe([&](bool died) { log.push_back(died ? "died" : "won"); });
    GameEvents::AddToScore.Subscribe([&](int32_t amount) { log.push_back("add " + std::to_string(amount)); });

    // A null ring is passed on to the handlers as it is, so the test needs no real Ring.
    GameEvents::SendRingSmashedEvent(nullptr, true);
    GameEvents::SendRestartEvent(false);
    GameEvents::SendAddToScoreEvent(-3);
    EXPECT_EQ(log, (std::vector<std::string>{"first null award", "second award", "won", "add -3"}));
}

TEST_F(GameHubs, UnsubscribedHandlersAreNotCalledAndEmptySendsDoNothing)
{
    std::vector<std::string> log;
    Listener a{&log, "a"};
    Listener b{&log, "b"};
    GameEvents::SendGameOverEvent(); // nobody listens yet

    GameEvents::GameOver.Subscribe(&a, &Listener::OnGameOver);
    GameEvents::GameOver.Subscribe(&b, &Listener::OnGameOver);
    GameEvents::SendGameOverEvent();
    // Unsubscribe answers whether it found the pair of object and method: true for a, false for a
    // listener that was never added. The first send logs a and b, the second only b.
    EXPECT_TRUE(GameEvents::GameOver.Unsubscribe(&a, &Listener::OnGameOver));
    Listener never{&log, "never"};
    EXPECT_FALSE(GameEvents::GameOver.Unsubscribe(&never, &Listener::OnGameOver));
    GameEvents::SendGameOverEvent();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(GameHubs, ChangesDuringASendApplyFromTheNextSend)
{
    std::vector<std::string> log;
    Core::Events::SubscriptionId late = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId second = Core::Events::NO_SUBSCRIPTION;
    GameEvents::SmashEnded.Subscribe([&] {
        log.push_back("first");
        // The id doubles as a flag, so the changes are made during the first send only. The
        // handler reads second by reference, since that id is assigned after this handler is
        // subscribed.
        if (late == Core::Events::NO_SUBSCRIPTION)
        {
            late = GameEvents::SmashEnded.Subscribe([&] { log.push_back("late"); });
            GameEvents::SmashEnded.Unsubscribe(second);
        }
    });
    second = GameEvents::SmashEnded.Subscribe([&] { log.push_back("second"); });

    GameEvents::SendSmashEndedEvent();
    GameEvents::SendSmashEndedEvent();
    // In the first send the removed handler still runs and the new one waits; the second send
    // reaches "first" and "late".
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first", "late"}));
}

TEST_F(GameHubs, EveryFingerOnTheTouchAreaRaisesDownThenUp)
{
    std::vector<InputEvents::PressType> presses;
    InputEvents::Input.Subscribe([&](InputEvents::PressType press) { presses.push_back(press); });
    auto* object = Platform::SceneObject::Create("TouchArea");
    object->AddComponent<InputTouchArea>();
    // One frame passes before any pointer is queued, so the new component is running by then.
    Frames(1);

    using Platform::PointerPhase;
    Platform::Input::QueuePointer({PointerPhase::Down, 0, 10, 10});
    Frames(1);
    Platform::Input::QueuePointer({PointerPhase::Down, 1, 50, 50});
    // The move raises no event, so two fingers give four presses in total.
    Platform::Input::QueuePointer({PointerPhase::Move, 1, 60, 60});
    Frames(1);
    Platform::Input::QueuePointer({PointerPhase::Up, 1, 60, 60});
    Frames(1);
    Platform::Input::QueuePointer({PointerPhase::Up, 0, 10, 10});
    Frames(1);
    using P = InputEvents::PressType;
    EXPECT_EQ(presses, (std::vector<P>{P::DOWN, P::DOWN, P::UP, P::UP}));

    // A disabled area raises nothing.
    object->SetActive(false);
    Platform::Input::QueuePointer({PointerPhase::Down, 0, 10, 10});
    Frames(1);
    // The count is still the four from before, so the press on the inactive object was ignored.
    EXPECT_EQ(presses.size(), 4u);
}

TEST(GameConstants, TagsAndTheOneGameplayVariant)
{
    EXPECT_STREQ(Tags::TAG_RING_SMASH, "RingSmash");
    EXPECT_STREQ(Tags::TAG_RING_SOLID, "RingSolid");
    EXPECT_STREQ(Tags::TAG_RING_FINISH, "RingFinish");
    EXPECT_EQ(SplashToggleManager::GetView(), "B");
    // Asked twice to show that the answer stays the same between calls.
    EXPECT_EQ(SplashToggleManager::GetView(), "B");
    EXPECT_EQ(static_cast<int>(InputEvents::PressType::DOWN), 0);
    EXPECT_EQ(static_cast<int>(InputEvents::PressType::UP), 1);
}
