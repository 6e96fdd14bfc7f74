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
    State().onHide = std::move(onHide);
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

void SocialSdk::ResetForTesting()
{
    State() = SdkState{};
}

} // namespace Platform
