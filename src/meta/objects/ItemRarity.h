#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>

namespace GrovikObjects
{

// A rarity of catalogue items ("item_rarity"), with the weight the reward draw gives it.
class ItemRarity : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "item_rarity";

    Grovik::ServerString name;
    Grovik::ServerString description;
    Grovik::ServerString code;
    float weight = 0.0f;
    int32_t payback = 0;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
