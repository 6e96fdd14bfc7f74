#pragma once

#include "core/MonoSingleton.h"

#include <string>

namespace Core::Analytics
{

// Connects the install-attribution service with the app's key, so that installs and sessions
// are attributed to acquisition campaigns. It connects only once the consent question has been
// answered, at start-up and again at every return from a pause.
class TenjinSetup : public MonoSingleton<TenjinSetup>
{
public:
    // Connects when the consent question has been answered; otherwise does nothing.
    void InitialiseTenjin();

    int GetConnectCount() const { return m_connectCount; }
    const std::string& GetConnectedKey() const { return m_connectedKey; }

    void OnAppPause(bool paused) override;

protected:
    void Init() override;

private:
    void Connect();

    int m_connectCount = 0;
    std::string m_connectedKey;
};

} // namespace Core::Analytics
