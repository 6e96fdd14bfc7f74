/*
 * Binds the backend's document keys to the currency's fields, on top of the base document's own;
 * spellings can differ, as with "image_url" and imageUrl.
 */
#include "meta/objects/Currency.h"

namespace GrovikObjects
{

void Currency::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("purchase_rules", &Currency::purchaseRules);
    AddMapping("name", &Currency::name);
    AddMapping("plural", &Currency::plural);
    AddMapping("code", &Currency::code);
    AddMapping("gifted_at_registration", &Currency::giftedAtRegistration);
    AddMapping("image_url", &Currency::imageUrl);
}

} // namespace GrovikObjects
