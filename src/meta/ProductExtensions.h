#pragma once

#include "meta/objects/Product.h"

#include <cstdint>
#include <string>
#include <vector>

// Read-only helpers on a product document.
namespace ProductExtensions
{

// The value of the first cost; -1 when the product has none.
int32_t GetCost(const GrovikObjects::Product& product);
// The currency code of the first cost; "" when the product has none.
std::string GetCostCurrency(const GrovikObjects::Product& product);
// The related code of every side effect, in order, whatever its related object type.
std::vector<std::string> GetInventoryItemCodes(const GrovikObjects::Product& product);
// The summed quantity of the side effects granting that code (limited to 32 bits); 0 for none.
int32_t GetCurrencyQuantity(const GrovikObjects::Product& product, const std::string& currencyCode);

} // namespace ProductExtensions
