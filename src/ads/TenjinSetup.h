#pragma once

#include "core/MonoSingleton.h"
#include "core/events/HubEvent.h"

#include <string>

namespace Core::Analytics
{

// Connects the install-attribution service with the app's key (the build's setting, never
// logged), so that installs and sessions are attributed to acquisition campaigns.
//
// It reports the install only once the player may be tracked for it: the consent question has
// been answered and consent was given, or none is needed (outside the EU). It tries at its
// set-up, when the start-up step asks, at every return from a pause and once after each consent
// popup closes.
class TenjinSetup : public MonoSingleton<TenjinSetup>
{
public:
    // Connects when the consent state allows it (see above); otherwise does nothing.
    void InitialiseTenjin();
    // Whether the consent state allows the connection now.
    static bool ConsentAllowsConnect();

    int GetConnectCount() const { return m_connectCount; }
    const std::string& GetConnectedKey() const { return m_connectedKey; }

    void OnAppPause(bool paused) override;
    void OnDestroy() override;

protected:
    void Init() override;

private:
    void Connect();

    int m_connectCount = 0;
    bool m_wasPaused = false;
    std::string m_connectedKey;
    Events::SubscriptionId m_popupClosed = Events::NO_SUBSCRIPTION;
};

} // namespace Core::Analytics
