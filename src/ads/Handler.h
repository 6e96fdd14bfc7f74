#pragma once

#include "ads/Provider.h"
#include "core/JsonValue.h"

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace Core::Analytics
{

class GrovikProvider;

// The static registry of analytics providers: every event, session call and user id goes to
// each registered provider in registration order; a provider that throws is skipped for that
// call and the others still get it. Before the first Initialize nothing is registered and
// every event is dropped.
//
// Initialize registers, in this order, the empty provider (FirehoseProvider), the backend
// provider (GrovikProvider, "Grovik") and the social-network provider (FacebookProvider,
// "Facebook"), whose names the server's sampling lists use.
//
// Sampling: the settings block "analyticsSampling" holds "samplingLists", each {"isWhiteList",
// "providers", "events"}; every provider a list names (exactly, letter case included) gets the
// list's events as its white or black list, a later list replacing an earlier one of the same
// kind. Lists are applied at Initialize and once more at the first settings update after it;
// later updates change nothing until the next Initialize.
//
// Recording: the backend provider records every event while the int "prefs_recordAnalytics"
// (the platform preferences, absent = 1) is not 0; otherwise only the events of the settings'
// "grovikMandatoryEvents". Each player record that the account code applies sets the flag and
// stores it.
//
// The registry belongs to the engine's generation: after an engine reset it starts empty.
class Handler
{
public:
    static constexpr const char* PREF_RECORDANALYTICS = "prefs_recordAnalytics";

    // (Re)starts analytics for a user id (none when the backend player id is empty): flushes
    // the providers registered so far, replaces them with new built-in ones, hands them the
    // user id, starts their session, applies sampling, listens for the next settings update
    // (once, whatever the number of calls) and applies the stored record flag.
    static void Initialize(const std::optional<std::string>& userId);

    static void RegisterProvider(std::shared_ptr<Provider> provider);
    static const std::vector<std::shared_ptr<Provider>>& GetProviders();
    // The first registered provider of exactly type T, or null.
    template <class T>
    static T* FindProvider();

    static void SetUserId(const std::optional<std::string>& userId);
    static void StartSession();
    static void FlushSession();

    // Offer the call to every provider whose lists accept the event name; parameters may be
    // null. Nothing happens while events are disabled (StopTimedEvent excepted).
    static void LogEvent(const std::string& eventName, const JsonTable* parameters);
    static void LogAdEvent(const std::string& eventName);
    static void LogErrorEvent(const std::string& eventName, const std::string& description);
    static void StartTimeEvent(const std::string& eventName, const JsonTable* parameters);
    static void StopTimedEvent(const std::string& eventName, const JsonTable* parameters);

    // Clears every provider's lists, then applies the sampling lists of the settings in hand.
    static void SetSampling();
    // The settings-updated handler: applies sampling and stops listening.
    static void GameSettingsReceived();

    // Sets the provider's record-everything flag and stores it; with false, the provider's
    // mandatory list becomes the settings' one when the settings carry a sampling block.
    static void SetGrovikMandatoryEvents(GrovikProvider& provider, bool recordEvents);
    // For every registered backend provider.
    static void SetPlayerRecordGrovikAnalytics(bool recordAnalytics);
    static bool DoesListContainsProvider(const std::vector<std::string>& providers,
                                         const std::optional<std::string>& providerName);

    static void EnableEvents(bool enabled);

    // Drops every provider, stops listening and re-enables events (tests).
    static void ResetForTesting();
};

template <class T>
T* Handler::FindProvider()
{
    for (const auto& provider : GetProviders())
    {
        if (!provider)
        {
            continue;
        }
        Provider& registered = *provider;
        if (typeid(registered) == typeid(T))
        {
            return static_cast<T*>(&registered);
        }
    }
    return nullptr;
}

} // namespace Core::Analytics
