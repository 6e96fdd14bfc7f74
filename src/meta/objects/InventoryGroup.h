#pragma once

#include "backend/objects/ServerObjectDocument.h"

namespace GrovikObjects
{

// A group of catalogue items ("inventory_group"); items name it by its object id.
class InventoryGroup : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "inventory_group";

    Grovik::ServerString name;
    Grovik::ServerString description;
    Grovik::ServerString code;
    Grovik::ServerString imageURL;
    // No key fills it.
    bool consumable = false;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
