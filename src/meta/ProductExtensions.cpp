/*
 * Reads price and granted items out of a product document whose lists, entries and codes may each
 * be absent. The two price helpers share one lookup of the first cost, so value and currency come
 * from the same entry.
 */
#include "meta/ProductExtensions.h"

#include "core/utils/PrimitiveUtils.h"

namespace ProductExtensions
{

namespace
{

const GrovikObjects::Product::Cost* FirstCost(const GrovikObjects::Product& product)
{
    if (!product.costs || product.costs->empty())
    {
        return nullptr;
    }
    // The entry itself may be null, so callers test this result rather than the list.
    return product.costs->front().get();
}

} // namespace

int32_t GetCost(const GrovikObjects::Product& product)
{
    const GrovikObjects::Product::Cost* cost = FirstCost(product);
    // -1 keeps a missing price apart from 0, which ProductManager accepts as a free product.
    return cost != nullptr ? cost->value : -1;
}

std::string GetCostCurrency(const GrovikObjects::Product& product)
{
    const GrovikObjects::Product::Cost* cost = FirstCost(product);
    return cost != nullptr ? cost->relatedCode.value_or(std::string()) : std::string();
}

std::vector<std::string> GetInventoryItemCodes(const GrovikObjects::Product& product)
{
    std::vector<std::string> codes;
    if (!product.sideEffects)
    {
        return codes;
    }
    for (const auto& sideEffect : *product.sideEffects)
    {
        if (sideEffect)
        {
            // A side effect without a code still adds an empty string; only null entries are
            // skipped.
            codes.push_back(sideEffect->relatedCode.value_or(std::string()));
        }
    }
    return codes;
}

int32_t GetCurrencyQuantity(const GrovikObjects::Product& product, const std::string& currencyCode)
{
    // Summed in 64 bits so that the clamp sees the true total: two grants of 2000000000 give
    // 4000000000, answered as 2147483647.
    int64_t quantity = 0;
    if (product.sideEffects)
    {
        for (const auto& sideEffect : *product.sideEffects)
        {
            if (sideEffect && sideEffect->relatedCode == currencyCode)
            {
                quantity += sideEffect->quantity;
            }
        }
    }
    return PrimitiveUtils::ClampToInt32(quantity);
}

} // namespace ProductExtensions
