#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <map>
#include <string>

namespace GrovikObjects
{

// The player's inventory on the backend ("base_inventory"): the server quantity of each item.
class Inventory : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "base_inventory";

    // Item code -> server quantity; a code that is absent counts as 0.
    std::map<std::string, int32_t> balances;
    Grovik::ServerString playerID;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
