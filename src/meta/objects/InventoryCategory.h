#pragma once

#include "backend/objects/ServerObjectDocument.h"

namespace GrovikObjects
{

// A category of catalogue items ("inventory_item_category"); callers name it by its code, e.g. "balls".
class InventoryCategory : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "inventory_item_category";

    Grovik::ServerString name;
    Grovik::ServerString code;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
