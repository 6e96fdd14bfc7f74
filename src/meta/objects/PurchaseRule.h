#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>

namespace GrovikObjects
{

// How a product sells a currency or an item ("purchase_rule"). It travels nested in the
// "purchase_rules" arrays and carries only its own keys: the document keys of its base are not
// mapped, so an "object_id" sent with it is dropped.
class PurchaseRule : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "purchase_rule";

    Grovik::ServerString productCode;
    int32_t multiplier = 0;
    int32_t quantity = 0;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
