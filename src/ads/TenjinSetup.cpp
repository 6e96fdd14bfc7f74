#include "ads/TenjinSetup.h"

#include "core/BuildConfig.h"
#include "services/GDPRManager.h"

namespace Core::Analytics
{

namespace
{

bool ConsentAnswered()
{
    GDPR::GDPRManager* gdpr = GDPR::GDPRManager::Instance();
    return gdpr != nullptr && gdpr->HasAnsweredGDPR();
}

} // namespace

void TenjinSetup::Init()
{
    InitialiseTenjin();
}

void TenjinSetup::InitialiseTenjin()
{
    if (ConsentAnswered())
    {
        Connect();
    }
}

void TenjinSetup::OnAppPause(bool paused)
{
    MonoSingleton<TenjinSetup>::OnAppPause(paused);
    if (!paused)
    {
        InitialiseTenjin();
    }
}

void TenjinSetup::Connect()
{
    // The attribution service's instance for the key, then its connect call; the service
    // does its work on its own.
    m_connectedKey = BuildConfig::ATTRIBUTION_API_KEY;
    ++m_connectCount;
}

} // namespace Core::Analytics
