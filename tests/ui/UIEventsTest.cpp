/*
 * Sends each UI event and checks what its subscribers hear, through a log of strings in one test
 * and a counting component in the other. The events are static state that outlives a test, so the
 * fixture empties them afterwards, and a new event used here must join that clean-up. The second
 * test runs as one story: its subscriptions pile up on XPRewardClosed, and its later counts depend
 * on each send before them.
 */
#include "ui/UIEvents.h"

#include "meta/InventoryItemAccessor.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "support/KernelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Events::HubEvent;
using Core::Events::SubscriptionId;

namespace
{

// A screen element that hears the reward screen closing.
class Listener : public Platform::Component
{
public:
    void OnClosed()
    {
        ++heard;
        if (onHeard)
        {
            onHeard();
        }
    }
    int heard = 0;
    // Empty unless a test sets it; OnClosed checks first because calling an empty std::function
    // throws.
    std::function<void()> onHeard;
};

class UIEventsTest : public KernelFixture
{
protected:
    void TearDown() override
    {
        // Subscribers here capture test locals by reference, so no subscription may outlive the
        // test body. The events that carry an argument have other types and cannot join this list
        // of HubEvent<> pointers.
        for (HubEvent<>* event : {&UIEvents::XPRewardClosed, &UIEvents::XPRewardOpened, &UIEvents::GDPRPopupDisplayed,
                                  &UIEvents::GDPRPopupClosed, &UIEvents::MissionWidgetCreated, &UIEvents::PopUpOpening})
        {
            event->Clear();
        }
        UIEvents::ItemEquipped.Clear();
        UIEvents::ItemUnEquipped.Clear();
        UIEvents::XPRewardEquip.Clear();
        KernelFixture::TearDown();
    }
};

} // namespace

TEST_F(UIEventsTest, EachSendReachesItsOwnEventWithItsArgument)
{
    std::vector<std::string> log;
    // The line is copied into the returned lambda because the parameter dies when note returns;
    // the log outlives the sends.
    auto note = [&log](const std::string& line) { return [&log, line] { log.push_back(line); }; };
    UIEvents::ItemEquipped.Subscribe([&log](const InventoryItemAccessor& item) { log.push_back("ItemEquipped " + item.clientID); });
    UIEvents::ItemUnEquipped.Subscribe([&log](const InventoryItemAccessor& item) { log.push_back("ItemUnEquipped " + item.clientID); });
    UIEvents::XPRewardEquip.Subscribe([&log](const std::string& category) { log.push_back("XPRewardEquip " + category); });
    UIEvents::XPRewardClosed.Subscribe(note("XPRewardClosed"));
    UIEvents::XPRewardOpened.Subscribe(note("XPRewardOpened"));
    UIEvents::GDPRPopupDisplayed.Subscribe(note("GDPRPopupDisplayed"));
    UIEvents::GDPRPopupClosed.Subscribe(note("GDPRPopupClosed"));
    UIEvents::MissionWidgetCreated.Subscribe(note("MissionWidgetCreated"));
    UIEvents::PopUpOpening.Subscribe(note("PopUpOpening"));

    InventoryItemAccessor ball;
    ball.clientID = "Character";
    UIEvents::SendItemEquipped(ball);
    UIEvents::SendItemUnEquipped(ball);
    UIEvents::SendXPRewardClosed();
    UIEvents::SendXPRewardEquip("balls");
    UIEvents::SendXPRewardOpened();
    UIEvents::SendGDPRPopupDisplayed();
    UIEvents::SendGDPRPopupClosed();
    UIEvents::SendMissionWidgetCreatedEvent();
    UIEvents::SendPopUpOpening();
    // Comparing the whole log also catches a send that reaches a second event or arrives twice.
    EXPECT_EQ(log, (std::vector<std::string>{"ItemEquipped Character", "ItemUnEquipped Character", "XPRewardClosed",
                                             "XPRewardEquip balls", "XPRewardOpened", "GDPRPopupDisplayed",
                                             "GDPRPopupClosed", "MissionWidgetCreated", "PopUpOpening"}));
}

TEST_F(UIEventsTest, SubscribersFollowTheHubRules)
{
    // Nobody listening: nothing happens.
    EXPECT_NO_THROW(UIEvents::SendXPRewardClosed());

    // Twice added, twice called; one removal takes one away.
    auto* bar = Platform::SceneObject::CreateWith<Listener>("XPBar");
    UIEvents::XPRewardClosed.Subscribe(bar, &Listener::OnClosed);
    UIEvents::XPRewardClosed.Subscribe(bar, &Listener::OnClosed);
    UIEvents::SendXPRewardClosed();
    EXPECT_EQ(bar->heard, 2);
    EXPECT_TRUE(UIEvents::XPRewardClosed.Unsubscribe(bar, &Listener::OnClosed));
    UIEvents::SendXPRewardClosed();
    EXPECT_EQ(bar->heard, 3);

    // A live subscriber that removes itself still hears that send, and not the next.
    std::vector<std::string> order;
    // Declared ahead of the lambda, which captures it by reference: the id is known only once
    // Subscribe returns, and is read during the send.
    SubscriptionId self = Core::Events::NO_SUBSCRIPTION;
    self = UIEvents::XPRewardClosed.Subscribe([&] {
        order.push_back("self");
        UIEvents::XPRewardClosed.Unsubscribe(self);
    });
    UIEvents::XPRewardClosed.Subscribe([&] { order.push_back("after"); });
    bar->onHeard = [&] { order.push_back("bar"); };
    UIEvents::SendXPRewardClosed();
    EXPECT_EQ(order, (std::vector<std::string>{"bar", "self", "after"})) << "in subscription order";
    order.clear();
    UIEvents::SendXPRewardClosed();
    EXPECT_EQ(order, (std::vector<std::string>{"bar", "after"}));

    // One destroyed by an earlier subscriber of the same send is skipped.
    auto* doomed = Platform::SceneObject::CreateWith<Listener>("Doomed");
    UIEvents::XPRewardClosed.Subscribe(doomed, &Listener::OnClosed);
    // The bar subscribed first, so doomed is destroyed before its own turn comes.
    bar->onHeard = [&] { Platform::Engine::Get().Destroy(doomed->Object()); };
    UIEvents::SendXPRewardClosed();
    EXPECT_EQ(doomed->heard, 0);
    // Without this the next send would destroy doomed again through a stale pointer.
    bar->onHeard = nullptr;
    Frames(1);
    UIEvents::SendXPRewardClosed();
    // 3 from the first part, then one for each of the four sends since.
    EXPECT_EQ(bar->heard, 7);
}
