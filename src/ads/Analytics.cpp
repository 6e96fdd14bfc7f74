/*
 * Sets the frame rate target and starts the SDK, whose callback makes the first activation report.
 */
#include "ads/Analytics.h"

#include "platform/SocialSdk.h"
#include "platform/Time.h"

namespace Core::Analytics
{

void Analytics::Init()
{
    Platform::Time::SetTargetFrameRate(60);
    Platform::SocialSdk::Init([] {
        if (Platform::SocialSdk::IsInitialized())
        {
            Platform::SocialSdk::ActivateApp();
        }
    });
}

void Analytics::OnAppPause(bool paused)
{
    MonoSingleton<Analytics>::OnAppPause(paused);
    // A resume before the SDK is initialised reports nothing here.
    if (!paused && Platform::SocialSdk::IsInitialized())
    {
        Platform::SocialSdk::ActivateApp();
    }
}

} // namespace Core::Analytics
