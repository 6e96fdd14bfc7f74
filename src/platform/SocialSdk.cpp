#include "platform/SocialSdk.h"

#include "platform/Engine.h"

namespace Platform
{

namespace
{

struct SdkState
{
    bool initialized = false;
    int activations = 0;
    SocialSdk::HideCallback onHide;
    std::deque<SocialSdk::AppEvent> appEvents;
};

SdkState& State()
{
    static SdkState state;
    return state;
}

} // namespace

bool SocialSdk::IsInitialized()
{
    return State().initialized;
}

void SocialSdk::Init(InitCallback onInit, HideCallback onHide)
{
    State().initialized = true;
    if (onHide)
    {
        State().onHide = std::move(onHide);
    }
    if (onInit)
    {
        Engine::Guard(nullptr, "social SDK init callback", onInit);
    }
}

void SocialSdk::ActivateApp()
{
    if (State().initialized)
    {
        ++State().activations;
    }
}

int SocialSdk::ActivationCount()
{
    return State().activations;
}

void SocialSdk::SimulateHide(bool isGameShown)
{
    if (State().onHide)
    {
        auto handler = State().onHide;
        Engine::Guard(nullptr, "social SDK hide callback", [&] { handler(isGameShown); });
    }
}

void SocialSdk::LogAppEvent(const std::string& name, std::optional<double> valueToSum,
                            std::optional<AppEventParameters> parameters)
{
    auto& events = State().appEvents;
    events.push_back(AppEvent{name, valueToSum, std::move(parameters)});
    while (events.size() > MAX_LOGGED_APP_EVENTS)
    {
        events.pop_front();
    }
}

const std::deque<SocialSdk::AppEvent>& SocialSdk::AppEvents()
{
    return State().appEvents;
}

void SocialSdk::ResetForTesting()
{
    State() = SdkState{};
}

} // namespace Platform
