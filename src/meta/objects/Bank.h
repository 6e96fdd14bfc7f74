#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <map>
#include <string>

namespace GrovikObjects
{

// The player's bank on the backend ("bank"): the server balance of each currency. Read-only on
// the device; balances change only through the change log's upload.
class Bank : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "bank";

    // Currency code -> server balance.
    std::map<std::string, int32_t> balances;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
