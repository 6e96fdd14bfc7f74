/*
 * Checks that the sending functions of the ad, currency, general, inventory, market, quest and XP
 * hubs raise the event meant for them, with the argument unchanged. The first three tests attach
 * recorders through Record, call each sender once and compare one shared log with the full
 * expected list. That single comparison catches a missing call, an extra call, a wrong event, a
 * wrong argument and a wrong order. The events are reached without an instance and outlive a test,
 * so a test takes its subscriptions off again before its local variables go.
 */
#include "core/events/AdEvents.h"
#include "core/events/CurrencyEvents.h"
#include "core/events/GeneralEvents.h"
#include "core/events/InventoryEvents.h"
#include "core/events/MarketEvents.h"
#include "core/events/QuestEvents.h"
#include "core/events/XPSystemEvents.h"

#include "meta/Quest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Core::Events;

namespace
{

// The Text overloads give an event argument its form in the log. The parameter type of the event
// picks the overload, so a bool is logged as "true" and not as "1".
std::string Text(bool value)
{
    // A const char* argument would also land here, because the language prefers pointer to bool
    // over building a std::string.
    return value ? "true" : "false";
}
std::string Text(int value)
{
    return std::to_string(value);
}
std::string Text(const std::string& value)
{
    return value;
}
// Only the id reaches the log, so a copied quest would look the same as the original;
// QuestEventsPassTheQuestItself compares addresses for that reason.
std::string Text(const Quests::Quest& quest)
{
    return quest.Id();
}

// Subscribes a recorder that writes "Name(arguments)" to the log; answers the id for removal.
template <class... Args>
SubscriptionId Record(HubEvent<Args...>& event, const std::string& name, std::vector<std::string>& log)
{
    // The log is captured by reference and must outlive the subscription. The name is captured by
    // value, since the caller's string is usually a temporary.
    return event.Subscribe([&log, name](Args... args) {
        std::string line = name + "(";
        // Empty for the first argument and "," from then on: arguments "a" and 1 give "Name(a,1)",
        // and an event without arguments gives "Name()".
        std::string separator;
        ((line += separator + Text(args), separator = ","), ...);
        log.push_back(line + ")");
    });
}

// Each Send operation reaches its own event, with its argument, and no other.
TEST(CoreHubsTest, GeneralEventsSendToTheirOwnEvents)
{
    std::vector<std::string> log;
    auto a = Record(GeneralEvents::SystemBackPressed, "SystemBackPressed", log);
    auto b = Record(GeneralEvents::FacebookAccountSwapped, "FacebookAccountSwapped", log);
    auto c = Record(GeneralEvents::SlowDeviceChecked, "SlowDeviceChecked", log);

    GeneralEvents::SendSystemBackPressedEvent();
    GeneralEvents::SendFacebookAccountSwappedEvent();
    GeneralEvents::SendSlowDeviceCheckedEvent();

    EXPECT_EQ(log, (std::vector<std::string>{"SystemBackPressed()", "FacebookAccountSwapped()", "SlowDeviceChecked()"}));
    // The recorder holds a reference to the local log, so a later send would write to a dead
    // vector if it stayed subscribed. The check above is an EXPECT, not an ASSERT, so these lines
    // run even after a mismatch.
    GeneralEvents::SystemBackPressed.Unsubscribe(a);
    GeneralEvents::FacebookAccountSwapped.Unsubscribe(b);
    GeneralEvents::SlowDeviceChecked.Unsubscribe(c);
}

TEST(CoreHubsTest, AdEventsSendToTheirOwnEvents)
{
    std::vector<std::string> log;
    // A braced list is evaluated from left to right, so ids[0] belongs to RewardAdAvailability and
    // ids[9] to AdStartedShow. The removals at the end rely on these positions; a new entry in the
    // middle shifts them.
    std::vector<SubscriptionId> ids = {
        Record(AdEvents::RewardAdAvailability, "RewardAdAvailability", log),
        Record(AdEvents::InterstitialAdAvailability, "InterstitialAdAvailability", log),
        Record(AdEvents::AdsAvailability, "AdsAvailability", log),
        Record(AdEvents::RewardAdShown, "RewardAdShown", log),
        Record(AdEvents::PlayableAdShown, "PlayableAdShown", log),
        Record(AdEvents::InterstitialAdShown, "InterstitialAdShown", log),
        Record(AdEvents::CrossPromotionAdShown, "CrossPromotionAdShown", log),
        Record(AdEvents::CrossPromotionAdStartedShow, "CrossPromotionAdStartedShow", log),
        Record(AdEvents::AdShown, "AdShown", log),
        Record(AdEvents::AdStartedShow, "AdStartedShow", log),
    };

    // The flags alternate and the texts below all differ, so an argument that reaches a
    // neighbouring event shows up in the log.
    AdEvents::SendRewardAdAvailabilityEvent(false);
    AdEvents::SendInterstitialAdAvailabilityEvent(true);
    AdEvents::SendAdsAvailableEvent(false);
    AdEvents::SendRewardAdShownEvent("shield_reward");
    AdEvents::SendPlayableAdShownEvent();
    AdEvents::SendInterstitialAdShownEvent("interstitial_gameover");
    AdEvents::SendCrossPromotionAdShownEvent("boot");
    AdEvents::SendCrossPromotionAdStartedShowEvent();
    AdEvents::SendAdShownEvent("one_last_chance");
    AdEvents::SendAdStartedShowEvent();

    // Ten sends must give exactly ten lines. This also shows that a specific event such as
    // RewardAdShown does not raise the general AdShown as well.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "RewardAdAvailability(false)", "InterstitialAdAvailability(true)", "AdsAvailability(false)",
                       "RewardAdShown(shield_reward)", "PlayableAdShown()",
                       "InterstitialAdShown(interstitial_gameover)", "CrossPromotionAdShown(boot)",
                       "CrossPromotionAdStartedShow()", "AdShown(one_last_chance)", "AdStartedShow()"}));
    AdEvents::RewardAdAvailability.Unsubscribe(ids[0]);
    AdEvents::InterstitialAdAvailability.Unsubscribe(ids[1]);
    AdEvents::AdsAvailability.Unsubscribe(ids[2]);
    AdEvents::RewardAdShown.Unsubscribe(ids[3]);
    AdEvents::PlayableAdShown.Unsubscribe(ids[4]);
    AdEvents::InterstitialAdShown.Unsubscribe(ids[5]);
    AdEvents::CrossPromotionAdShown.Unsubscribe(ids[6]);
    AdEvents::CrossPromotionAdStartedShow.Unsubscribe(ids[7]);
    AdEvents::AdShown.Unsubscribe(ids[8]);
    AdEvents::AdStartedShow.Unsubscribe(ids[9]);
}

TEST(CoreHubsTest, EconomyQuestAndXPEventsSendToTheirOwnEvents)
{
    std::vector<std::string> log;
    auto currency = Record(CurrencyEvents::CurrencyUpdated, "CurrencyUpdated", log);
    auto inventory = Record(InventoryEvents::InventoryFetched, "InventoryFetched", log);
    auto products = Record(MarketEvents::ProductsFetched, "ProductsFetched", log);
    auto completed = Record(QuestEvents::QuestCompleted, "QuestCompleted", log);
    auto started = Record(QuestEvents::QuestStarted, "QuestStarted", log);
    auto activated = Record(QuestEvents::QuestSystemActivated, "QuestSystemActivated", log);
    auto xp = Record(XPSystemEvents::XPUpdated, "XPUpdated", log);
    auto levelUp = Record(XPSystemEvents::LevelUp, "LevelUp", log);
    auto doubleXp = Record(XPSystemEvents::DoubleXPLevelUp, "DoubleXPLevelUp", log);
    auto filled = Record(XPSystemEvents::XPBarFinishedFilling, "XPBarFinishedFilling", log);

    // Two quests with different ids, so that a mix-up between completed and started would show in
    // the argument too.
    Quests::Quest first("q1", "First");
    Quests::Quest second("q2", "Second");
    CurrencyEvents::SendEventCurrencyUpdate(250);
    InventoryEvents::SendInventoryFetchedEvent(true);
    MarketEvents::SendProductsFetchedEvent();
    QuestEvents::SendQuestCompletedEvent(first);
    QuestEvents::SendQuestStartedEvent(second);
    QuestEvents::SendQuestSystemActivatedEvent();
    // The sender and its event have different names here: SendXPEarnedEvent raises XPUpdated, just
    // as SendEventCurrencyUpdate raises CurrencyUpdated.
    XPSystemEvents::SendXPEarnedEvent(1200);
    XPSystemEvents::SendLevelUpEvent();
    XPSystemEvents::SendDoubleXPLevelUp(true);
    XPSystemEvents::SendXPBarFinishedFilling(false);

    EXPECT_EQ(log, (std::vector<std::string>{"CurrencyUpdated(250)", "InventoryFetched(true)", "ProductsFetched()",
                                             "QuestCompleted(q1)",
                                             "QuestStarted(q2)", "QuestSystemActivated()", "XPUpdated(1200)",
                                             "LevelUp()", "DoubleXPLevelUp(true)", "XPBarFinishedFilling(false)"}));
    CurrencyEvents::CurrencyUpdated.Unsubscribe(currency);
    InventoryEvents::InventoryFetched.Unsubscribe(inventory);
    MarketEvents::ProductsFetched.Unsubscribe(products);
    QuestEvents::QuestCompleted.Unsubscribe(completed);
    QuestEvents::QuestStarted.Unsubscribe(started);
    QuestEvents::QuestSystemActivated.Unsubscribe(activated);
    XPSystemEvents::XPUpdated.Unsubscribe(xp);
    XPSystemEvents::LevelUp.Unsubscribe(levelUp);
    XPSystemEvents::DoubleXPLevelUp.Unsubscribe(doubleXp);
    XPSystemEvents::XPBarFinishedFilling.Unsubscribe(filled);
}

// A quest listener gets the sender's own quest object, not a copy.
TEST(CoreHubsTest, QuestEventsPassTheQuestItself)
{
    Quests::Quest quest("daily", "Daily");
    Quests::Quest* seen = nullptr;
    // Keeps the address of what the handler received; the handler must take a reference, or it
    // would record the address of its own parameter.
    auto id = QuestEvents::QuestCompleted.Subscribe([&](Quests::Quest& q) { seen = &q; });
    QuestEvents::SendQuestCompletedEvent(quest);
    QuestEvents::QuestCompleted.Unsubscribe(id);
    EXPECT_EQ(seen, &quest);
}

} // namespace
