/*
 * Gathers the ad notifications as static events that one part of the program sends and others
 * subscribe to, without either side knowing the other. Each Send function passes its argument
 * straight to one event, whose handlers run before the call returns. The events are independent of
 * each other.
 */
#pragma once

#include "core/events/HubEvent.h"

#include <string>

namespace Core::Events
{

// Ad availability and shown ads. The string of a shown ad is its location (placement) name.
class AdEvents
{
public:
    AdEvents() = delete;

    using AvailabilityEvent = HubEvent<bool>::Handler;
    using StringEvent = HubEvent<const std::string&>::Handler;
    using BasicEvent = HubEvent<>::Handler;

    static inline HubEvent<bool> RewardAdAvailability;
    static inline HubEvent<bool> InterstitialAdAvailability;
    static inline HubEvent<bool> AdsAvailability;
    // The location arrives by reference and handlers run during the send, so one that needs the
    // name later should keep its own copy.
    static inline HubEvent<const std::string&> RewardAdShown;
    static inline HubEvent<> PlayableAdShown;
    static inline HubEvent<const std::string&> InterstitialAdShown;
    static inline HubEvent<const std::string&> CrossPromotionAdShown;
    static inline HubEvent<> CrossPromotionAdStartedShow;
    // SendRewardAdShownEvent and the other specific senders do not raise this event; its
    // subscribers hear only SendAdShownEvent or a direct Send.
    static inline HubEvent<const std::string&> AdShown;
    static inline HubEvent<> AdStartedShow;

    static void SendRewardAdAvailabilityEvent(bool available) { RewardAdAvailability.Send(available); }
    static void SendInterstitialAdAvailabilityEvent(bool available) { InterstitialAdAvailability.Send(available); }
    static void SendAdsAvailableEvent(bool available) { AdsAvailability.Send(available); }
    static void SendRewardAdShownEvent(const std::string& location) { RewardAdShown.Send(location); }
    static void SendPlayableAdShownEvent() { PlayableAdShown.Send(); }
    static void SendInterstitialAdShownEvent(const std::string& location) { InterstitialAdShown.Send(location); }
    static void SendCrossPromotionAdShownEvent(const std::string& location) { CrossPromotionAdShown.Send(location); }
    static void SendCrossPromotionAdStartedShowEvent() { CrossPromotionAdStartedShow.Send(); }
    static void SendAdShownEvent(const std::string& location) { AdShown.Send(location); }
    static void SendAdStartedShowEvent() { AdStartedShow.Send(); }
};

} // namespace Core::Events
