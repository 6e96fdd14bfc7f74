/*
 * Binds the optional list of palette ids after the base's fields.
 */
#include "game/palette/PaletteOrder.h"

namespace GrovikObjects
{

void PaletteOrder::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("ordered_palette_ids", &PaletteOrder::orderedPaletteIDs);
}

} // namespace GrovikObjects
