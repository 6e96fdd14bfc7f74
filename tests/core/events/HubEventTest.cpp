/*
 * Pins down how HubEvent keeps and calls its subscribers: order, duplicates, removal, changes made
 * during a send, destroyed owners, failing handlers and use from several threads. The rule behind
 * many of the tests is that a send works on the list it started with, yet skips a handler whose
 * owner was destroyed before its turn. Components are created through SceneObject so that the
 * engine knows their lifetime, and Frames(1) ends the frame in which their memory is still held.
 * One long random test compares the event with a plain vector, while the others check one rule
 * each with short logs.
 */
#include "support/KernelFixture.h"

#include "core/BaseBehaviour.h"
#include "core/events/HubEvent.h"

#include "platform/SceneObject.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Core::Events::HubEvent;
using Core::Events::SubscriptionId;

namespace
{

// A plain object, not a component, so it may subscribe while living on the stack, which HubEvent
// refuses for an unattached component. The two methods log differently, "a:x" and "a/other:x", so
// a test can tell which one was called.
class Listener
{
public:
    explicit Listener(std::string name, std::vector<std::string>* calls) : m_name(std::move(name)), m_calls(calls) {}
    void OnEvent(const std::string& text) { m_calls->push_back(m_name + ":" + text); }
    void OnOther(const std::string& text) { m_calls->push_back(m_name + "/other:" + text); }

private:
    std::string m_name;
    // Not owned; the vector must outlive the listener.
    std::vector<std::string>* m_calls;
};

// Counts its calls in a public field, which tests also read after Destroy as long as the frame has
// not ended.
class CountingComponent : public Core::BaseBehaviour
{
public:
    void OnPing() { ++pings; }
    int pings = 0;
};

// A plain function cannot capture a local vector, so the test points this at its own one before
// the first send and sets it back to null before that vector goes.
std::vector<int>* g_functionCalls = nullptr;
void FunctionHandler(int value)
{
    g_functionCalls->push_back(value);
}

class HubEventTest : public KernelFixture
{
};

// Covers an event that never had a subscriber as well as one whose only subscriber was removed
// again.
TEST_F(HubEventTest, SendWithoutSubscribersDoesNothing)
{
    HubEvent<int> event;
    EXPECT_FALSE(event.HasSubscribers());
    EXPECT_NO_THROW(event.Send(1));

    int calls = 0;
    SubscriptionId id = event.Subscribe([&](int) { ++calls; });
    EXPECT_TRUE(event.Unsubscribe(id));
    event.Send(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(event.SubscriberCount(), 0u);
}

TEST_F(HubEventTest, CallsSubscribersInSubscriptionOrderWithTheSameArguments)
{
    HubEvent<const std::string&, int> event;
    std::vector<std::string> calls;
    event.Subscribe([&](const std::string& s, int n) { calls.push_back("first " + s + std::to_string(n)); });
    event.Subscribe([&](const std::string& s, int n) { calls.push_back("second " + s + std::to_string(n)); });
    event.Subscribe([&](const std::string& s, int n) { calls.push_back("third " + s + std::to_string(n)); });

    event.Send("x", 7);

    EXPECT_EQ(calls, (std::vector<std::string>{"first x7", "second x7", "third x7"}));
}

// A subscription is not a set entry: the same object and method may stand in the list several
// times, and each removal takes one of them.
TEST_F(HubEventTest, EqualMethodPairsCountTwiceAndUnsubscribeRemovesTheMostRecent)
{
    HubEvent<const std::string&> event;
    std::vector<std::string> calls;
    Listener a("a", &calls);
    Listener b("b", &calls);
    event.Subscribe(&a, &Listener::OnEvent);
    event.Subscribe(&b, &Listener::OnEvent);
    event.Subscribe(&a, &Listener::OnEvent);
    event.Send("1");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "b:1", "a:1"}));

    // The latest (a, OnEvent) goes; the earlier one keeps its place before b.
    EXPECT_TRUE(event.Unsubscribe(&a, &Listener::OnEvent));
    calls.clear();
    event.Send("2");
    // The order tells which entry went: had the earlier one been removed, the log would read
    // "b:2", "a:2".
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2", "b:2"}));
}

TEST_F(HubEventTest, UnsubscribingWhatIsNotSubscribedChangesNothing)
{
    HubEvent<const std::string&> event;
    HubEvent<const std::string&> otherEvent;
    std::vector<std::string> calls;
    Listener a("a", &calls);
    Listener b("b", &calls);
    event.Subscribe(&a, &Listener::OnEvent);
    // An id is valid only for the event that issued it. The count of otherEvent at the end shows
    // that offering its id to the wrong event did not remove it there either.
    SubscriptionId foreign = otherEvent.Subscribe([](const std::string&) {});

    EXPECT_FALSE(event.Unsubscribe(&b, &Listener::OnEvent));   // other object
    EXPECT_FALSE(event.Unsubscribe(&a, &Listener::OnOther));   // other method
    EXPECT_FALSE(event.Unsubscribe(foreign));                  // id of another event
    EXPECT_FALSE(event.Unsubscribe(Core::Events::NO_SUBSCRIPTION));
    // UnsubscribeAll answers how many subscriptions it removed, so nothing found is 0 and not an
    // error.
    EXPECT_EQ(event.UnsubscribeAll(&b), 0u);

    event.Send("x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:x"}));
    EXPECT_EQ(otherEvent.SubscriberCount(), 1u);
}

TEST_F(HubEventTest, PlainFunctionsSubscribeAndUnsubscribeByEquality)
{
    HubEvent<int> event;
    std::vector<int> calls;
    g_functionCalls = &calls;
    event.Subscribe(&FunctionHandler);
    // Both spellings give the same function pointer, so this is a second subscription equal to the
    // first.
    event.Subscribe(FunctionHandler);
    event.Send(3);
    EXPECT_TRUE(event.Unsubscribe(&FunctionHandler));
    event.Send(4);
    EXPECT_TRUE(event.Unsubscribe(FunctionHandler));
    EXPECT_FALSE(event.Unsubscribe(FunctionHandler));
    event.Send(5);
    // Value 3 arrives twice, 4 once after the first removal, and 5 not at all after the second.
    EXPECT_EQ(calls, (std::vector<int>{3, 3, 4}));
    g_functionCalls = nullptr;
}

TEST_F(HubEventTest, HandlerThatUnsubscribesItselfFinishesTheSendAndIsGoneAfterwards)
{
    HubEvent<> event;
    std::vector<std::string> calls;
    // Declared before the handler because the handler captures it by reference; it holds the real
    // id by the time the first send reads it.
    SubscriptionId self = Core::Events::NO_SUBSCRIPTION;
    event.Subscribe([&] { calls.push_back("before"); });
    self = event.Subscribe([&] {
        calls.push_back("self");
        // The handler removes its own entry while it is still running, so the event must keep the
        // callable alive until it returns.
        event.Unsubscribe(self);
    });
    event.Subscribe([&] { calls.push_back("after"); });

    event.Send();
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "self", "after"}));
    calls.clear();
    event.Send();
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
}

TEST_F(HubEventTest, ChangesDuringASendApplyFromTheNextSend)
{
    HubEvent<> event;
    std::vector<std::string> calls;
    SubscriptionId later = Core::Events::NO_SUBSCRIPTION;
    bool subscribed = false;
    event.Subscribe([&] {
        calls.push_back("first");
        // Runs the changes in the first send only; otherwise each send would add one more "added"
        // handler.
        if (!subscribed)
        {
            subscribed = true;
            event.Subscribe([&] { calls.push_back("added"); });
            event.Unsubscribe(later);
        }
    });
    later = event.Subscribe([&] { calls.push_back("removed"); });

    // The send keeps the list it started with: the removed handler still runs, the added not.
    event.Send();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "removed"}));
    calls.clear();
    event.Send();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

// Destruction differs from unsubscribing: an unsubscribed handler still runs in the current send,
// but one whose owner is gone must not, because it may use that owner.
TEST_F(HubEventTest, OwnerDestroyedEarlierInTheSameSendIsSkipped)
{
    HubEvent<> event;
    auto* victim = Platform::SceneObject::CreateWith<CountingComponent>("victim");
    auto* methodOwner = Platform::SceneObject::CreateWith<CountingComponent>("methodOwner");
    std::vector<std::string> calls;

    bool destroyed = false;
    event.Subscribe([&] {
        calls.push_back("destroyer");
        // The destroyer is called again by the second send, when the pointers are no longer valid,
        // so it must act only once.
        if (!destroyed)
        {
            destroyed = true;
            // Takes both routes: the whole scene object of the victim here, and just the component
            // in the next line.
            Platform::Engine::Get().Destroy(victim->Object());
            Platform::Engine::Get().Destroy(methodOwner);
        }
    });
    event.Subscribe(victim, [&] { calls.push_back("owned"); });
    event.Subscribe(methodOwner, &CountingComponent::OnPing);
    event.Subscribe([&] { calls.push_back("free"); });

    event.Send();
    EXPECT_EQ(calls, (std::vector<std::string>{"destroyer", "free"}));
    // Reading the destroyed components is allowed only here, before Frames(1) releases their
    // memory.
    EXPECT_EQ(methodOwner->pings, 0);
    EXPECT_EQ(victim->pings, 0);

    // Memory of the destroyed components goes at the end of the frame; the subscriptions stay
    // skipped, and the next subscription drops them from the list.
    Frames(1);
    calls.clear();
    event.Send();
    EXPECT_EQ(calls, (std::vector<std::string>{"destroyer", "free"}));
    event.Subscribe([] {});
    // The destroyer, the free handler and the new empty one; the two entries without an owner are
    // no longer counted.
    EXPECT_EQ(event.SubscriberCount(), 3u);
}

// A long random run of subscribes, unsubscribes, owner destructions and sends, some of the
// changes made by a handler in the middle of a send, checked against a plain list: the lists
// grow into new blocks and are compacted many times over.
TEST_F(HubEventTest, SendTimeListsHoldThroughGrowthAndCompaction)
{
    HubEvent<> event;
    std::vector<std::string> calls;
    struct Entry
    {
        SubscriptionId id;
        std::string label;
        CountingComponent* owner; // null: not owned
    };
    // The expected list in subscription order. Entry 0 is always the driver, which is neither
    // removed nor owned.
    std::vector<Entry> model;
    std::vector<CountingComponent*> owners;
    std::vector<SubscriptionId> removed;
    // A fixed seed makes each run take the same steps, so a failing round can be repeated.
    std::mt19937 random(20240611u);
    int next = 0;

    // The count must not be zero, as it is the divisor; callers check for an empty list first.
    auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
    auto subscribe = [&] {
        Entry entry{Core::Events::NO_SUBSCRIPTION, "s" + std::to_string(next++), nullptr};
        // About one in three new subscriptions gets an owner, provided there is one.
        if (!owners.empty() && random() % 3 == 0)
        {
            entry.owner = owners[pick(owners.size())];
        }
        const std::string label = entry.label;
        auto handler = [&calls, label] { calls.push_back(label); };
        entry.id = entry.owner != nullptr ? event.Subscribe(entry.owner, handler) : event.Subscribe(handler);
        model.push_back(entry);
    };
    auto unsubscribe = [&] {
        // With only the driver left there is nothing to remove, and pick would be called with 0.
        if (model.size() <= 1)
        {
            return;
        }
        const size_t at = 1 + pick(model.size() - 1); // the driver at 0 stays
        EXPECT_TRUE(event.Unsubscribe(model[at].id)) << model[at].label;
        // Kept so that the end of the test can offer each id a second time.
        removed.push_back(model[at].id);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    };
    auto destroyOwner = [&] {
        if (owners.empty())
        {
            return;
        }
        const size_t at = pick(owners.size());
        CountingComponent* owner = owners[at];
        Platform::Engine::Get().Destroy(owner);
        owners.erase(owners.begin() + static_cast<std::ptrdiff_t>(at));
        // The event drops these by itself through the lost owner, so the model has to follow.
        // Their ids do not go into removed, because nobody unsubscribed them.
        std::erase_if(model, [owner](const Entry& entry) { return entry.owner == owner; });
    };
    auto labels = [](const std::vector<Entry>& entries) {
        std::vector<std::string> out;
        for (const Entry& entry : entries)
        {
            out.push_back(entry.label);
        }
        return out;
    };

    // The driver: first in the list, it makes a batch of changes inside a send when armed.
    std::function<void()> batch;
    model.push_back(Entry{event.Subscribe([&] {
                              calls.push_back("driver");
                              if (batch)
                              {
                                  // Moved to a local first: the closure then stays alive while it
                                  // runs, and clearing batch ensures that the next send does not
                                  // repeat it.
                                  auto once = std::move(batch);
                                  batch = nullptr;
                                  once();
                              }
                          }),
                          "driver", nullptr});

    for (int round = 0; round < 400; ++round)
    {
        if (owners.size() < 4)
        {
            owners.push_back(Platform::SceneObject::CreateWith<CountingComponent>("owner"));
        }
        // Growing for 50 rounds, then shrinking for 50.
        const unsigned subscribeShare = (round / 50) % 2 == 0 ? 4 : 1;
        for (int i = static_cast<int>(random() % 12); i > 0; --i)
        {
            random() % 5 < subscribeShare ? subscribe() : unsubscribe();
        }
        if (random() % 4 == 0)
        {
            destroyOwner();
        }
        // Copied before the send, because the driver may change the model while the send is
        // running.
        const std::vector<Entry> before = model;
        const bool inSend = random() % 2 == 0;
        if (inSend)
        {
            batch = [&] {
                for (int i = static_cast<int>(random() % 40); i > 0; --i)
                {
                    // Values 0 to 3 subscribe, 4 to 6 unsubscribe and 7 destroys an owner, so a
                    // batch of up to 39 changes mixes all three.
                    const unsigned what = random() % 8;
                    what < 4 ? subscribe() : what < 7 ? unsubscribe() : destroyOwner();
                }
            };
        }
        calls.clear();
        event.Send();
        // A send calls its starting list, less what lost its owner before its turn.
        std::vector<Entry> expected;
        for (const Entry& entry : before)
        {
            // Entries unsubscribed in the batch stay expected, since the send keeps its starting
            // list. Those whose owner is gone do not: the driver runs first, so the owner was lost
            // before their turn.
            if (entry.owner == nullptr || std::find(owners.begin(), owners.end(), entry.owner) != owners.end())
            {
                expected.push_back(entry);
            }
        }
        // An ASSERT, because once the event and the model disagree, later rounds would only repeat
        // the failure.
        ASSERT_EQ(calls, labels(expected)) << "round " << round << (inSend ? " (changed during the send)" : "");
        ASSERT_EQ(event.SubscriberCount(), model.size()) << "round " << round;
        // Releasing only every 50 rounds leaves many destroyed owners with their memory still held
        // in between, so both states are met.
        if (round % 50 == 0)
        {
            Frames(1); // the destroyed owners' memory goes
        }
    }
    calls.clear();
    event.Send();
    EXPECT_EQ(calls, labels(model));
    for (SubscriptionId id : removed)
    {
        // An id must keep identifying its own subscription after entries have moved; if it named a
        // position, it could now remove a stranger.
        EXPECT_FALSE(event.Unsubscribe(id)); // once is enough, wherever the list has moved since
    }
    event.Clear();
}

// Whether a send would call anyone, through removals still in the list, owners destroyed with
// their memory held or released, and an owner destroyed by its own handler.
TEST_F(HubEventTest, LiveSubscribersAreThoseASendWouldCall)
{
    HubEvent<> event;
    auto* first = Platform::SceneObject::CreateWith<CountingComponent>("first");
    auto* second = Platform::SceneObject::CreateWith<CountingComponent>("second");
    auto* third = Platform::SceneObject::CreateWith<CountingComponent>("third");
    SubscriptionId free = Core::Events::NO_SUBSCRIPTION;
    std::vector<bool> heardLive;
    // The steps build on each other and share one event, so their order matters; live and count
    // are the state expected after the change.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool live;
        size_t count;
    };
    const std::vector<Step> steps = {
        {"no subscription", [] {}, false, 0},
        {"a method of first", [&] { event.Subscribe(first, &CountingComponent::OnPing); }, true, 1},
        {"a handler owned by second", [&] { event.Subscribe(second, [&] { second->OnPing(); }); }, true, 2},
        {"a free handler", [&] { free = event.Subscribe([] {}); }, true, 3},
        {"the free handler removed, its slot kept", [&] { event.Unsubscribe(free); }, true, 2},
        {"first destroyed, its memory held", [&] { Platform::SceneObject::Destroy(first->Object()); }, true, 1},
        {"second destroyed: only gone owners are left", [&] { Platform::Engine::Get().Destroy(second); }, false, 0},
        {"their memory released", [&] { Frames(1); }, false, 0},
        {"a handler of third that destroys third and asks",
         [&] {
             event.Subscribe(third, [&] {
                 Platform::Engine::Get().Destroy(third);
                 // Asked while the handler of third is still running: its entry is the only one
                 // left and its owner has just been destroyed, so the answer must already be
                 // false.
                 heardLive.push_back(event.HasLiveSubscribers());
             });
         },
         true, 1},
        {"sent once", [&] { event.Send(); }, false, 0},
        {"a free handler after the gone ones", [&] { event.Subscribe([] {}); }, true, 1},
    };
    for (const Step& step : steps)
    {
        step.change();
        // Both questions must agree at each step; neither may count an entry that is removed or
        // has lost its owner.
        EXPECT_EQ(event.HasLiveSubscribers(), step.live) << step.what;
        EXPECT_EQ(event.HasSubscribers(), step.live) << step.what;
        EXPECT_EQ(event.SubscriberCount(), step.count) << step.what;
    }
    // Exactly one answer also shows that the handler ran once, in the "sent once" step.
    EXPECT_EQ(heardLive, (std::vector<bool>{false})) << "asked from the handler";
}

TEST_F(HubEventTest, UnsubscribingEverythingLeavesNoSubscriberAndTheEventWorksAgain)
{
    HubEvent<int> event;
    int total = 0;
    std::vector<SubscriptionId> ids;
    for (int i = 0; i < 1000; ++i)
    {
        ids.push_back(event.Subscribe([&total](int value) { total += value; }));
    }
    // From the front, as a level's segments go.
    for (SubscriptionId id : ids)
    {
        ASSERT_TRUE(event.Unsubscribe(id));
    }
    EXPECT_FALSE(event.HasSubscribers());
    event.Send(1);
    EXPECT_EQ(total, 0);
    event.Subscribe([&total](int value) { total += value; });
    event.Send(5);
    // Only the new handler adds its 5; a single leftover from the thousand would make it 10.
    EXPECT_EQ(total, 5);
}

TEST_F(HubEventTest, UnsubscribeAllRemovesWhatAnObjectOwnsOrIsBoundTo)
{
    HubEvent<> event;
    auto* component = Platform::SceneObject::CreateWith<CountingComponent>("owner");
    int others = 0;
    event.Subscribe(component, &CountingComponent::OnPing);
    // Here the component is the owner of a free-standing handler, while the line above binds one
    // of its methods. UnsubscribeAll has to find both kinds, hence the 2 below.
    event.Subscribe(component, [&] { component->OnPing(); });
    event.Subscribe([&] { ++others; });

    // Through a base-class pointer the component is still the same object.
    const Platform::Component* asBase = component;
    EXPECT_EQ(event.UnsubscribeAll(asBase), 2u);
    event.Send();
    EXPECT_EQ(component->pings, 0);
    EXPECT_EQ(others, 1);
}

TEST_F(HubEventTest, SubscriptionsThatCannotBeCalledAreRefused)
{
    HubEvent<> event;
    CountingComponent unattached; // not owned by the engine: its lifetime cannot be followed
    EXPECT_THROW(event.Subscribe(&unattached, &CountingComponent::OnPing), std::invalid_argument);
    EXPECT_THROW(event.Subscribe(&unattached, [] {}), std::invalid_argument);
    // A default-constructed handler is empty, so calling it in a send could only fail; it is
    // refused at subscription instead.
    EXPECT_THROW(event.Subscribe(HubEvent<>::Handler()), std::invalid_argument);
    // A refused subscription must leave no entry behind.
    EXPECT_FALSE(event.HasSubscribers());
}

TEST_F(HubEventTest, FailingHandlerStopsTheSendAndReachesTheSender)
{
    HubEvent<int> event;
    std::vector<int> calls;
    event.Subscribe([&](int v) { calls.push_back(v); });
    // Throws for 1 only, so the same list can be sent once with a failure and once without.
    event.Subscribe([&](int v) {
        if (v == 1)
        {
            throw std::runtime_error("handler failed");
        }
        calls.push_back(v * 10);
    });
    event.Subscribe([&](int v) { calls.push_back(v * 100); });

    EXPECT_THROW(event.Send(1), std::runtime_error);
    // The first handler had already run and its effect stays; the third was never reached.
    EXPECT_EQ(calls, (std::vector<int>{1}));

    // The list is untouched: the next send reaches everyone.
    calls.clear();
    event.Send(2);
    EXPECT_EQ(calls, (std::vector<int>{2, 20, 200}));
}

// A send from a component's hook: the engine catches the failure at the hook, and the rest of
// the frame goes on.
HubEvent<>& FrameEvent()
{
    static HubEvent<> event;
    return event;
}

// Counts before and after the send, so a difference between the two fields shows that an exception
// left the hook in between.
class FrameSender : public Core::BaseBehaviour
{
public:
    void OnFrame() override
    {
        ++frames;
        FrameEvent().Send();
        ++completed;
    }
    int frames = 0;
    int completed = 0;
};

TEST_F(HubEventTest, FailureInsideAHookIsCaughtByTheEngine)
{
    FrameEvent().Clear();
    auto* sender = Platform::SceneObject::CreateWith<FrameSender>("sender");
    // A second sender shows that a failure in one hook does not keep the other from running. Both
    // raise the same event, so the failing listener is called twice.
    auto* after = Platform::SceneObject::CreateWith<FrameSender>("after");
    int failures = 0;
    FrameEvent().Subscribe([&] {
        ++failures;
        throw std::runtime_error("listener failed");
    });

    EXPECT_NO_THROW(Frames(1));
    EXPECT_EQ(sender->frames, 1);
    EXPECT_EQ(sender->completed, 0);
    EXPECT_EQ(after->frames, 1);
    EXPECT_EQ(failures, 2);
    // The listener refers to the local failures counter, so it must not stay in the shared event.
    FrameEvent().Clear();
}

TEST_F(HubEventTest, ConcurrentSubscribeAndUnsubscribeLoseNothing)
{
    HubEvent<> event;
    std::atomic<int> calls{0};
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 500;
    // Sized before the threads start, so each thread touches only its own inner vector and the
    // test needs no lock for the ids.
    std::vector<std::vector<SubscriptionId>> ids(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < PER_THREAD; ++i)
            {
                ids[static_cast<size_t>(t)].push_back(event.Subscribe([&] { ++calls; }));
            }
        });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    // Four threads with 500 each make 2000; a lost update in the list would give fewer.
    EXPECT_EQ(event.SubscriberCount(), static_cast<size_t>(THREADS * PER_THREAD));
    event.Send();
    EXPECT_EQ(calls.load(), THREADS * PER_THREAD);

    // Half removed from several threads while the main thread keeps sending.
    threads.clear();
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([&, t] {
            // Every second id goes, 250 per thread, so 1000 of the 2000 subscriptions remain.
            for (int i = 0; i < PER_THREAD; i += 2)
            {
                EXPECT_TRUE(event.Unsubscribe(ids[static_cast<size_t>(t)][static_cast<size_t>(i)]));
            }
        });
    }
    // The number of calls made here depends on timing and is not checked; only the results of the
    // removals and the final count are.
    for (int i = 0; i < 20; ++i)
    {
        event.Send();
    }
    // The count is final only once all removing threads have ended.
    for (auto& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(event.SubscriberCount(), static_cast<size_t>(THREADS * PER_THREAD / 2));
}

} // namespace
