#pragma once

#include <string>

// The designer-made descriptor of one cosmetic catalogue item; read-only at run time.
class InventoryItemAccessor
{
public:
    virtual ~InventoryItemAccessor() = default;

    // The catalogue item's client id.
    std::string clientID;
    // Category code, e.g. "balls".
    std::string category;
    std::string localisationKey;
    std::string categoryLocalisationKey;
    std::string description;
    // Resource path of the picture shown in cells.
    std::string displayImage;
    // The category's default item.
    bool isDefault = false;
};
