#pragma once

#include "backend/BaseServer.h"

#include <cstdint>
#include <string>

namespace Core::GDPR
{

// Records consent answers on the backend, one consent entry per call: PUT "gdpr" action
// "consent" with "consent_list" holding {"consent_id", "status": "consented" | "refused",
// "device_time"}. The request goes out before a player exists and while requests are frozen,
// waits on disk until delivered and belongs to no request group, so the record survives its
// owner; its outcome is only logged.
class GDPRServer : public Grovik::BaseServer
{
public:
    static constexpr const char* CONSENTED = "consented";
    static constexpr const char* REFUSED = "refused";

    // owner: the popup that records (or none, the consent manager).
    explicit GDPRServer(Grovik::RequestBaseBehaviour* owner = nullptr) : BaseServer(owner) {}

    // The answer to a consent question (or the device's tracking permission).
    void UpdateGDPRAgreed(const std::string& consentId, bool agreed, int64_t time);
    // The acceptance of a privacy-policy version.
    void UpdatePrivacyPolicyAgreed(const std::string& consentId, bool agreed, int64_t time);

private:
    void SendUpdatedGDPRAgreed(const std::string& consentId, bool agreed, int64_t time);
};

} // namespace Core::GDPR
