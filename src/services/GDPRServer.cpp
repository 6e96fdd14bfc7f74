/*
 * Turns a consent answer into a one-entry record and hands it to the GDPR update request. Both
 * public methods take the same private path, so the backend can tell a privacy-policy acceptance
 * from a consent answer only by its consentId. The object keeps no state between calls, and
 * callers get no result back.
 */
#include "services/GDPRServer.h"

#include "backend/ResponseObjectHandler.h"
#include "backend/requests/GrovikRequests.h"
#include "core/debugging/Debugger.h"
#include "core/debugging/SharedSystems.h"
#include "services/GDPRConsentRecord.h"

#include <memory>

namespace Core::GDPR
{

using Debugging::Debugger;
using Debugging::SharedSystems;

void GDPRServer::UpdateGDPRAgreed(const std::string& consentId, bool agreed, int64_t time)
{
    SendUpdatedGDPRAgreed(consentId, agreed, time);
}

void GDPRServer::UpdatePrivacyPolicyAgreed(const std::string& consentId, bool agreed, int64_t time)
{
    SendUpdatedGDPRAgreed(consentId, agreed, time);
}

void GDPRServer::SendUpdatedGDPRAgreed(const std::string& consentId, bool agreed, int64_t time)
{
    Debugger::Log("gdpr (" + consentId + ") agreed: " + (agreed ? "True" : "False") + ", at time: " +
                      std::to_string(time),
                  Debugger::MESSAGE, SharedSystems::GDPR);
    auto entry = std::make_shared<GDPRConsentRecord::Element>();
    entry->consent_id = consentId;
    entry->status = std::string(agreed ? CONSENTED : REFUSED);
    // Passed on as the caller gave it; no clock is read and no unit is converted here.
    entry->device_time = time;
    // The options take a list, so the single entry is wrapped in one.
    Grovik::GrovikRequests::GDPR::GDPROptions options({entry});
    // No request group: the record outlives a popup that closes right after answering, and
    // its callbacks capture nothing of the owner.
    Grovik::GrovikRequests::GDPR::Update(
        options, [](const JsonTable&) {},
        [](const std::shared_ptr<Grovik::ResponseObjectHandler>&) {
            Debugger::Log("GDPRSuccess", Debugger::MESSAGE, SharedSystems::GDPR);
        },
        nullptr);
}

} // namespace Core::GDPR
