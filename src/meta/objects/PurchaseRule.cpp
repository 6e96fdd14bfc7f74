/*
 * Binds the rule's three keys alone, deliberately without the base class call that other documents
 * make.
 */
#include "meta/objects/PurchaseRule.h"

namespace GrovikObjects
{

void PurchaseRule::AddMappings()
{
    AddMapping("product_code", &PurchaseRule::productCode);
    AddMapping("multiplier", &PurchaseRule::multiplier);
    AddMapping("quantity", &PurchaseRule::quantity);
}

} // namespace GrovikObjects
