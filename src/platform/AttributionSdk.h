#pragma once

#include <memory>
#include <string>

namespace Platform
{

// The install-attribution service: an instance per app key, and a connect that reports the
// install and its session. This build's service is a stand-in that sends nothing: it checks
// the key (32 upper-case letters and digits) and counts the connects, so that callers can be
// seen connecting. The key is never written to the log.
class AttributionSdk
{
public:
    // The instance for that key (the same one for the same key); null for a malformed key.
    static AttributionSdk* GetInstance(const std::string& apiKey);
    static bool IsValidKey(const std::string& apiKey);

    // Reports the install; a repeated connect in one run is the service's concern.
    void Connect();
    int ConnectCount() const { return m_connects; }
    const std::string& ApiKey() const { return m_apiKey; }

    // Connects of every instance since the last reset.
    static int TotalConnects();
    // Forgets every instance.
    static void ResetForTesting();

    explicit AttributionSdk(std::string apiKey) : m_apiKey(std::move(apiKey)) {}

private:
    std::string m_apiKey;
    int m_connects = 0;
};

} // namespace Platform
