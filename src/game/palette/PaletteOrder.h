#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <optional>
#include <vector>

namespace GrovikObjects
{

// The play order of the palettes ("object_type" "palette_order").
class PaletteOrder : public Grovik::ServerObjectDocument
{
public:
    std::optional<std::vector<Grovik::ServerString>> orderedPaletteIDs;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
