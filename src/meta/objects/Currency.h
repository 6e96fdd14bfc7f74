#pragma once

#include "backend/objects/ServerObjectDocument.h"
#include "meta/objects/PurchaseRule.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace GrovikObjects
{

// One currency the backend defines ("currency"); its code keys bank balances and costs.
class Currency : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "currency";

    std::optional<std::vector<std::shared_ptr<PurchaseRule>>> purchaseRules;
    Grovik::ServerString name;
    Grovik::ServerString plural;
    Grovik::ServerString code;
    // The amount a new player is given.
    int32_t giftedAtRegistration = 0;
    Grovik::ServerString imageUrl;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
