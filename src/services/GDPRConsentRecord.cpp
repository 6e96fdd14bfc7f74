/*
 * Ties the keys of the consent record and its entries to their fields, adding the base document's
 * mappings before "consents".
 */
#include "services/GDPRConsentRecord.h"

namespace Core::GDPR
{

void GDPRConsentRecord::Element::AddMappings()
{
    AddMapping("consent_id", &Element::consent_id, true);
    AddMapping("status", &Element::status, true);
    AddMapping("device_time", &Element::device_time, true);
}

void GDPRConsentRecord::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("consents", &GDPRConsentRecord::consents);
}

} // namespace Core::GDPR
