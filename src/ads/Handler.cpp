#include "ads/Handler.h"

#include <utility>

namespace Core::Analytics
{

namespace
{

struct HandlerState
{
    std::vector<std::shared_ptr<Provider>> providers;
    bool enabled = true;
};

HandlerState& State()
{
    static HandlerState state;
    return state;
}

// Calls f on every provider; a provider that throws is skipped for this call only.
template <class F>
void ForEachProvider(F&& f)
{
    // A copy: a provider may register another one from inside a call.
    std::vector<std::shared_ptr<Provider>> providers = State().providers;
    for (const auto& provider : providers)
    {
        try
        {
            f(*provider);
        }
        catch (...)
        {
        }
    }
}

} // namespace

void Handler::Initialize(const std::optional<std::string>& userId)
{
    ForEachProvider([](Provider& provider) { provider.FlushSession(); });
    State().providers.clear();
    // The built-in providers (backend, social network) register here once they exist.
    SetUserId(userId);
    StartSession();
}

void Handler::RegisterProvider(std::shared_ptr<Provider> provider)
{
    if (provider)
    {
        State().providers.push_back(std::move(provider));
    }
}

const std::vector<std::shared_ptr<Provider>>& Handler::GetProviders()
{
    return State().providers;
}

void Handler::SetUserId(const std::optional<std::string>& userId)
{
    ForEachProvider([&userId](Provider& provider) { provider.SetUserId(userId); });
}

void Handler::StartSession()
{
    ForEachProvider([](Provider& provider) { provider.StartSession(); });
}

void Handler::FlushSession()
{
    ForEachProvider([](Provider& provider) { provider.FlushSession(); });
}

void Handler::LogEvent(const std::string& eventName, const JsonTable* parameters)
{
    if (!State().enabled)
    {
        return;
    }
    ForEachProvider(
        [&](Provider& provider)
        {
            if (provider.CanSendEvent(eventName))
            {
                provider.LogEventInternal(eventName, parameters);
            }
        });
}

void Handler::SetPlayerRecordGrovikAnalytics(bool recordAnalytics)
{
    // Only the backend provider records per player; until it is registered there is nobody
    // to tell.
    (void)recordAnalytics;
}

void Handler::EnableEvents(bool enabled)
{
    State().enabled = enabled;
}

void Handler::ResetForTesting()
{
    State().providers.clear();
    State().enabled = true;
}

} // namespace Core::Analytics
