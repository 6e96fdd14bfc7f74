/*
 * Checks how recolour subscriptions share the restart and game-over events. A Painter holds one
 * RecolourSubscription and appends its name to the fixture's log when its recolour runs, so the
 * log shows who was reached and in what order. Make puts painters into the scene, and Restart
 * clears the log, sends one restart event and returns the names logged. The tests stop, start,
 * destroy or throw from inside a recolour, then compare that send's log with the next one's.
 */
#include "support/KernelFixture.h"

#include "game/GameEvents.h"
#include "game/palette/RecolourSubscription.h"

#include "platform/Component.h"
#include "platform/SceneObject.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// A colouring component: logs its name on every recolour, then runs `then`.
class Painter : public Platform::Component
{
public:
    Painter(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    void Listen()
    {
        m_recolour.Start(this, [this] {
            m_log.push_back(m_name);
            // Calling an empty std::function throws, so painters without a hook skip this.
            if (then)
            {
                then();
            }
        });
    }
    void StopListening() { m_recolour.Stop(); }
    bool Listening() const { return m_recolour.IsStarted(); }

    std::function<void()> then;

private:
    std::string m_name;
    // A reference to the fixture's log, so the painters of a test write into one sequence that
    // shows their order.
    std::vector<std::string>& m_log;
    RecolourSubscription m_recolour;
};

class RecolourSubscriptionTest : public KernelFixture
{
public:
    // The name is passed twice: first for the scene object, then for the Painter's constructor.
    // With listen false the painter exists but has no started subscription.
    Painter* Make(const std::string& name, bool listen = true)
    {
        auto* painter = Platform::SceneObject::CreateWith<Painter>(name, name, log);
        if (listen)
        {
            painter->Listen();
        }
        return painter;
    }

    // Clearing first means the result holds the names of this one send, without those from earlier
    // events.
    std::vector<std::string> Restart()
    {
        log.clear();
        GameEvents::SendRestartEvent(false);
        return log;
    }

    std::vector<std::string> log;
};

using Names = std::vector<std::string>;

TEST_F(RecolourSubscriptionTest, EverySubscriptionSharesOneHubSubscriptionPerEventWhileAnyIsStarted)
{
    // Later counts are compared with these, so subscribers that were there before the painters do
    // not matter.
    const size_t restartBefore = GameEvents::Restart.SubscriberCount();
    const size_t gameOverBefore = GameEvents::GameOver.SubscriberCount();
    std::vector<Painter*> painters;
    for (int i = 0; i < 50; ++i)
    {
        painters.push_back(Make("p" + std::to_string(i)));
    }
    // Fifty started subscriptions raise each event's count by one, not by fifty.
    EXPECT_EQ(GameEvents::Restart.SubscriberCount(), restartBefore + 1);
    EXPECT_EQ(GameEvents::GameOver.SubscriberCount(), gameOverBefore + 1);
    EXPECT_EQ(RecolourSubscription::StartedCount(), 50u);

    log.clear();
    GameEvents::SendGameOverEvent();
    EXPECT_EQ(log.size(), 50u);
    EXPECT_EQ(log.front(), "p0");
    EXPECT_EQ(log.back(), "p49");

    for (Painter* painter : painters)
    {
        painter->StopListening();
    }
    // Stopping the last one must also give back the shared event subscriptions, which the next two
    // checks confirm.
    EXPECT_EQ(RecolourSubscription::StartedCount(), 0u);
    EXPECT_EQ(GameEvents::Restart.SubscriberCount(), restartBefore);
    EXPECT_EQ(GameEvents::GameOver.SubscriberCount(), gameOverBefore);
    EXPECT_TRUE(Restart().empty());
}

// What one recolour does to the others during a send: the send reaches those started before it
// began, in start order, and none stopped or destroyed before its turn.
TEST_F(RecolourSubscriptionTest, ASendUsesTheSubscriptionsAsTheyStoodWhenItBegan)
{
    struct Case
    {
        const char* what;
        // Installs the hooks before the first send. That send is compared with `first`, and the
        // one after it with `second`, where lasting effects show.
        std::function<void(RecolourSubscriptionTest&, Painter& a, Painter& b, Painter& c)> arrange;
        Names first;
        Names second;
    };
    // In the nested case, a logs and sends again; the inner send logs a, b, c, and the outer one
    // then goes on with b and c, giving a, a, b, c, b, c.
    const std::vector<Case> cases = {
        {"nothing changes", [](auto&, Painter&, Painter&, Painter&) {}, {"a", "b", "c"}, {"a", "b", "c"}},
        {"a stops c", [](auto&, Painter& a, Painter&, Painter& c) { a.then = [&c] { c.StopListening(); }; },
         {"a", "b"}, {"a", "b"}},
        {"c stops a, whose turn has passed", [](auto&, Painter& a, Painter&, Painter& c)
         { c.then = [&a] { a.StopListening(); }; }, {"a", "b", "c"}, {"b", "c"}},
        {"a destroys b's object", [](auto&, Painter& a, Painter& b, Painter&)
         { a.then = [&b] { Platform::SceneObject::Destroy(b.Object()); }; }, {"a", "c"}, {"a", "c"}},
        {"a starts a new one", [](RecolourSubscriptionTest& test, Painter& a, Painter&, Painter&)
         { a.then = [&test, &a] { a.then = nullptr; test.Make("d"); }; }, {"a", "b", "c"}, {"a", "b", "c", "d"}},
        {"b starts again, at the end", [](auto&, Painter&, Painter& b, Painter&)
         { b.then = [&b] { b.then = nullptr; b.Listen(); }; }, {"a", "b", "c"}, {"a", "c", "b"}},
        {"a sends again from inside the send", [](auto&, Painter& a, Painter&, Painter&)
         { a.then = [&a] { a.then = nullptr; GameEvents::SendGameOverEvent(); }; },
         {"a", "a", "b", "c", "b", "c"}, {"a", "b", "c"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the previous case's painters, which would otherwise still log.
        Platform::Engine::Get().Reset();
        Painter& a = *Make("a");
        Painter& b = *Make("b");
        Painter& cc = *Make("c");
        c.arrange(*this, a, b, cc);
        EXPECT_EQ(Restart(), c.first);
        EXPECT_EQ(Restart(), c.second);
    }
}

TEST_F(RecolourSubscriptionTest, ManyStopsKeepTheRestInOrderAlsoWhenTheyComeDuringASend)
{
    std::vector<Painter*> painters;
    for (int i = 0; i < 40; ++i)
    {
        painters.push_back(Make(std::to_string(i)));
    }
    auto expect = [](auto keep) {
        Names names;
        for (int i = 0; i < 40; ++i)
        {
            if (keep(i))
            {
                names.push_back(std::to_string(i));
            }
        }
        return names;
    };
    // The first recolour stops all but every third: the holes outnumber the rest while the
    // send still walks the list.
    painters[0]->then = [&painters] {
        painters[0]->then = nullptr;
        for (size_t i = 1; i < painters.size(); ++i)
        {
            if (i % 3 != 0)
            {
                painters[i]->StopListening();
            }
        }
    };
    // Multiples of three from 0 to 39 are 14 names, so 26 of the 40 subscriptions stop during the
    // first send.
    const Names thirds = expect([](int i) { return i % 3 == 0; });
    EXPECT_EQ(Restart(), thirds);
    EXPECT_EQ(Restart(), thirds);
    // Stopped after the list was compacted: each one still finds its own place.
    for (size_t i = 3; i < painters.size(); i += 6)
    {
        // Stops 3, 9, 15 and so on up to 39. That takes seven of the fourteen away and leaves 0,
        // 6, 12, 18, 24, 30 and 36.
        painters[i]->StopListening();
    }
    EXPECT_EQ(Restart(), expect([](int i) { return i % 6 == 0; }));
    EXPECT_EQ(RecolourSubscription::StartedCount(), 7u);
}

TEST_F(RecolourSubscriptionTest, AThrowingRecolourEndsTheSendAndLeavesTheListWorking)
{
    Painter& a = *Make("a");
    Make("b");
    a.then = [&a] {
        a.then = nullptr;
        throw std::runtime_error("paint failed");
    };
    log.clear();
    // The exception reaches the sender, and b, whose turn came after a, is not called.
    EXPECT_THROW(GameEvents::SendRestartEvent(false), std::runtime_error);
    EXPECT_EQ(log, Names{"a"});
    a.StopListening();
    EXPECT_EQ(Restart(), Names{"b"});
}

TEST_F(RecolourSubscriptionTest, AnOwnerFreedWithoutStoppingLeavesTheList)
{
    Make("a");
    Painter& b = *Make("b");
    Platform::SceneObject::Destroy(b.Object());
    // The destroyed object's painter is already passed over here, before a frame has released its
    // memory.
    EXPECT_EQ(Restart(), Names{"a"});
    Frames(1); // b's memory goes, and its subscription with it
    EXPECT_EQ(RecolourSubscription::StartedCount(), 1u);
    EXPECT_EQ(Restart(), Names{"a"});
    Platform::Engine::Get().Reset();
    EXPECT_EQ(RecolourSubscription::StartedCount(), 0u);
}

} // namespace
