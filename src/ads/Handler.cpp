/*
 * Keeps the list of analytics providers and fans each call out to them, so that a failure in one
 * does not stop the others. Initialize must run first to register the standard providers, give
 * them the user id, start their session and apply the sampling lists. After that, events go
 * through OfferEvent, which checks the global switch and each provider's lists, and then through
 * ForEachProvider, which contains exceptions. The shared state is rebuilt when the engine
 * generation changes. The flag for recording GrovikProvider events is kept in the preferences and
 * survives a restart.
 */
#include "ads/Handler.h"

#include "ads/EmptyProvider.h"
#include "ads/FacebookProvider.h"
#include "ads/GrovikProvider.h"
#include "backend/GrovikEvents.h"
#include "game/GameSettingsManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <exception>
#include <utility>

namespace Core::Analytics
{

namespace
{

using GrovikObjects::GameSettings;

struct HandlerState
{
    std::vector<std::shared_ptr<Provider>> providers;
    bool enabled = true;
    uint64_t generation = 0;
};

// Also called when nothing is subscribed, as on the first Initialize. It must not use State(),
// because State() itself calls it.
void StopListening()
{
    Grovik::Utils::GrovikEvents::GameSettingsUpdated.Unsubscribe(&Handler::GameSettingsReceived);
}

// Go through this function rather than keeping the reference over a reset: the generation check
// runs only here.
HandlerState& State()
{
    static HandlerState state;
    const uint64_t current = Platform::Engine::Get().Generation();
    if (state.generation != current)
    {
        // A new engine generation (a test's reset): nothing of the previous one stays registered.
        state.generation = current;
        state.providers.clear();
        state.enabled = true;
        StopListening();
    }
    return state;
}

// Calls f on every provider; a provider that throws is skipped for this call only.
template <class F>
void ForEachProvider(const char* call, F&& f)
{
    // A copy: a provider may register another one from inside a call.
    std::vector<std::shared_ptr<Provider>> providers = State().providers;
    // The copied pointers also keep each provider alive if a call empties the registered list. A
    // provider added during the loop gets its first call next time.
    for (const auto& provider : providers)
    {
        try
        {
            f(*provider);
        }
        catch (const std::exception& error)
        {
            Platform::Log::Debug(std::string("Analytics provider ") + provider->GetName().value_or("(unnamed)") +
                                 " failed in " + call + ": " + error.what());
        }
        catch (...)
        {
            Platform::Log::Debug(std::string("Analytics provider ") + provider->GetName().value_or("(unnamed)") +
                                 " failed in " + call);
        }
    }
}

// Offers one call to every provider whose lists accept the event name; dropped while events are
// disabled, unless the call ignores that switch.
template <class F>
void OfferEvent(const char* call, const std::string& eventName, bool obeysSwitch, F&& f)
{
    if (obeysSwitch && !State().enabled)
    {
        return;
    }
    ForEachProvider(call, [&](Provider& provider) {
        // Asked inside the guarded call, so an exception from the list check is logged for this
        // provider and the next one still gets the event.
        if (provider.CanSendEvent(eventName))
        {
            f(provider);
        }
    });
}

// The texts of a server list; null entries name nothing and are left out.
std::vector<std::string> Texts(const GrovikObjects::ServerArray<Grovik::ServerString>& list)
{
    // A missing list and one with only null entries both give an empty result, which SetSampling
    // treats as nothing to apply.
    std::vector<std::string> texts;
    if (list)
    {
        texts.reserve(list->size());
        for (const Grovik::ServerString& entry : *list)
        {
            if (entry)
            {
                texts.push_back(*entry);
            }
        }
    }
    return texts;
}

bool StoredRecordFlag()
{
    if (!Platform::Preferences::IsSharedOpen())
    {
        return true;
    }
    // A key that was never stored reads as 1, so recording is on until it is switched off; any
    // value other than 0 counts as on.
    return Platform::Preferences::Shared().GetInt(Handler::PREF_RECORDANALYTICS, 1) != 0;
}

} // namespace

void Handler::Initialize(const std::optional<std::string>& userId)
{
    // Has to come before the list is cleared: the old GrovikProvider may still hold up to a batch
    // of records in memory, and its replacement starts empty. They go out under the user id set
    // before this call.
    ForEachProvider("FlushSession", [](Provider& provider) { provider.FlushSession(); });
    HandlerState& state = State();
    state.providers.clear();

    auto grovik = std::make_shared<GrovikProvider>();
    RegisterProvider(std::make_shared<FirehoseProvider>());
    RegisterProvider(grovik);
    RegisterProvider(std::make_shared<FacebookProvider>());

    // Follows registration, since it reaches only providers already in the list, and precedes
    // StartSession so that a flush there sees the id.
    SetUserId(userId);
    StartSession();
    SetSampling();

    // At most one subscription, however often the handler is initialised.
    StopListening();
    Grovik::Utils::GrovikEvents::GameSettingsUpdated.Subscribe(&Handler::GameSettingsReceived);

    try
    {
        // Called directly rather than through ForEachProvider, so it needs its own guard; a
        // failure leaves the providers registered and running.
        SetGrovikMandatoryEvents(*grovik, StoredRecordFlag());
    }
    catch (const std::exception& error)
    {
        Platform::Log::Warning(std::string("Analytics record flag not applied: ") + error.what());
    }
}

void Handler::RegisterProvider(std::shared_ptr<Provider> provider)
{
    if (provider)
    {
        // Duplicates are not checked: a provider registered twice gets each event twice. Null is
        // ignored, so the loops can dereference without a test.
        State().providers.push_back(std::move(provider));
    }
}

const std::vector<std::shared_ptr<Provider>>& Handler::GetProviders()
{
    return State().providers;
}

void Handler::SetUserId(const std::optional<std::string>& userId)
{
    ForEachProvider("SetUserId", [&userId](Provider& provider) { provider.SetUserId(userId); });
}

void Handler::StartSession()
{
    ForEachProvider("StartSession", [](Provider& provider) { provider.StartSession(); });
}

void Handler::FlushSession()
{
    ForEachProvider("FlushSession", [](Provider& provider) { provider.FlushSession(); });
}

void Handler::LogEvent(const std::string& eventName, const JsonTable* parameters)
{
    OfferEvent("LogEvent", eventName, true,
               [&](Provider& provider) { provider.LogEventInternal(eventName, parameters); });
}

void Handler::LogAdEvent(const std::string& eventName)
{
    OfferEvent("LogAdEvent", eventName, true, [&](Provider& provider) { provider.LogAdEventInternal(eventName); });
}

void Handler::LogErrorEvent(const std::string& eventName, const std::string& description)
{
    OfferEvent("LogErrorEvent", eventName, true,
               [&](Provider& provider) { provider.LogErrorEventInternal(eventName, description); });
}

void Handler::StartTimeEvent(const std::string& eventName, const JsonTable* parameters)
{
    OfferEvent("StartTimeEvent", eventName, true,
               [&](Provider& provider) { provider.StartTimedEventInternal(eventName, parameters); });
}

void Handler::StopTimedEvent(const std::string& eventName, const JsonTable* parameters)
{
    // A timed event already started is always stopped, even while events are disabled.
    (void)parameters;
    OfferEvent("StopTimedEvent", eventName, false,
               [&](Provider& provider) { provider.StopTimedEventInternal(eventName); });
}

void Handler::SetSampling()
{
    const std::vector<std::shared_ptr<Provider>> providers = State().providers;
    for (const auto& provider : providers)
    {
        // Cleared before the settings are looked at, so without settings the providers are left
        // with no lists instead of outdated ones.
        provider->ClearLists();
    }
    std::shared_ptr<GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    if (!settings || !settings->analitycsSamplingSettings || !settings->analitycsSamplingSettings->samplingLists)
    {
        return;
    }
    for (const auto& list : *settings->analitycsSamplingSettings->samplingLists)
    {
        if (!list)
        {
            continue;
        }
        std::vector<std::string> events = Texts(list->events);
        std::vector<std::string> named = Texts(list->providers);
        // A list without events or without provider names is skipped, so an empty white list does
        // not block a provider's events.
        if (events.empty() || named.empty())
        {
            continue;
        }
        for (const auto& provider : providers)
        {
            if (!DoesListContainsProvider(named, provider->GetName()))
            {
                continue;
            }
            // For example, a white list with the event "game_over" and the provider "Grovik" is
            // set on GrovikProvider alone; FirehoseProvider has no name and is never matched.
            if (list->isWhiteList)
            {
                provider->SetWhiteList(events);
            }
            else
            {
                provider->SetBlackList(events);
            }
        }
    }
}

void Handler::GameSettingsReceived()
{
    // Reacts to one update per Initialize: the sampling lists are renewed once and later updates
    // are ignored until the handler is initialised again.
    StopListening();
    SetSampling();
}

void Handler::SetGrovikMandatoryEvents(GrovikProvider& provider, bool recordEvents)
{
    provider.SetRecordAnalytics(recordEvents);
    // Stored so that the next Initialize finds the choice through StoredRecordFlag; with the
    // preferences closed it holds only for this provider object.
    if (Platform::Preferences::IsSharedOpen())
    {
        Platform::Preferences::Shared().SetInt(PREF_RECORDANALYTICS, recordEvents ? 1 : 0);
    }
    // While recording is on, the provider does not consult the mandatory list, so it is left as it
    // is.
    if (recordEvents)
    {
        return;
    }
    std::shared_ptr<GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    if (settings && settings->analitycsSamplingSettings)
    {
        const auto& mandatory = settings->analitycsSamplingSettings->grovikMandatoryEvents;
        // Settings without a mandatory list remove the old one, whereas missing settings leave it
        // in place.
        provider.SetMandatoryList(mandatory ? std::optional<std::vector<std::string>>(Texts(mandatory)) : std::nullopt);
    }
}

void Handler::SetPlayerRecordGrovikAnalytics(bool recordAnalytics)
{
    ForEachProvider("SetPlayerRecordGrovikAnalytics", [recordAnalytics](Provider& provider) {
        // Matches the exact type, which makes the static_cast valid; a class derived from
        // GrovikProvider would be passed over.
        if (typeid(provider) == typeid(GrovikProvider))
        {
            SetGrovikMandatoryEvents(static_cast<GrovikProvider&>(provider), recordAnalytics);
        }
    });
}

bool Handler::DoesListContainsProvider(const std::vector<std::string>& providers,
                                       const std::optional<std::string>& providerName)
{
    // A provider without a name cannot be addressed by a list.
    if (!providerName)
    {
        return false;
    }
    for (const std::string& name : providers)
    {
        if (name == *providerName)
        {
            return true;
        }
    }
    return false;
}

void Handler::EnableEvents(bool enabled)
{
    // Affects events only: user id, session start and flush still reach the providers. Initialize
    // does not turn the switch back on.
    State().enabled = enabled;
}

void Handler::ResetForTesting()
{
    HandlerState& state = State();
    // Dropped without a flush, so records still waiting in a provider are not sent or saved by
    // this call.
    state.providers.clear();
    state.enabled = true;
    StopListening();
}

} // namespace Core::Analytics
