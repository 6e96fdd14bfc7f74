#include "ads/TenjinSetup.h"

#include "core/BuildConfig.h"
#include "platform/AttributionSdk.h"
#include "services/GDPRManager.h"
#include "ui/UIEvents.h"

namespace Core::Analytics
{

bool TenjinSetup::ConsentAllowsConnect()
{
    GDPR::GDPRManager* gdpr = GDPR::GDPRManager::Instance();
    // An answered question is not enough: a refusal inside the EU must not report the install
    // to a third party.
    return gdpr != nullptr && gdpr->HasAnsweredGDPR() && (!gdpr->IsEUCountry() || gdpr->HasGivenConsent());
}

void TenjinSetup::Init()
{
    m_popupClosed = UIEvents::GDPRPopupClosed.Subscribe(this, [this] { InitialiseTenjin(); });
    InitialiseTenjin();
}

void TenjinSetup::OnDestroy()
{
    UIEvents::GDPRPopupClosed.Unsubscribe(m_popupClosed);
    MonoSingleton<TenjinSetup>::OnDestroy();
}

void TenjinSetup::InitialiseTenjin()
{
    if (ConsentAllowsConnect())
    {
        Connect();
    }
}

void TenjinSetup::OnAppPause(bool paused)
{
    MonoSingleton<TenjinSetup>::OnAppPause(paused);
    // The engine also reports the running state when the singleton starts: only a return
    // from a pause connects again.
    if (paused)
    {
        m_wasPaused = true;
        return;
    }
    if (m_wasPaused)
    {
        m_wasPaused = false;
        InitialiseTenjin();
    }
}

void TenjinSetup::Connect()
{
    Platform::AttributionSdk* sdk = Platform::AttributionSdk::GetInstance(BuildConfig::ATTRIBUTION_API_KEY);
    if (sdk == nullptr)
    {
        return;
    }
    sdk->Connect();
    m_connectedKey = BuildConfig::ATTRIBUTION_API_KEY;
    ++m_connectCount;
}

} // namespace Core::Analytics
