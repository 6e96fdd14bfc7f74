#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Core::GDPR
{

// The backend's record of the player's privacy consents ("gdpr_consent_record"), a helper
// object of the player fetch. Its elements' keys are the only uploadable keys there are.
class GDPRConsentRecord : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "gdpr_consent_record";

    // One consent's answer.
    class Element : public Grovik::ServerObjectBase
    {
    public:
        Grovik::ServerString consent_id;
        // "consented", "refused" or "admin_revoked".
        Grovik::ServerString status;
        // When the device recorded the answer, epoch milliseconds.
        int64_t device_time = 0;

    protected:
        void AddMappings() override;
    };

    std::optional<std::vector<std::shared_ptr<Element>>> consents;

protected:
    void AddMappings() override;
};

} // namespace Core::GDPR
