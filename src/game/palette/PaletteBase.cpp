/*
 * Binds the palette family and client id, which derived palettes add to.
 */
#include "game/palette/PaletteBase.h"

namespace GrovikObjects
{

void PaletteBase::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("palette_type", &PaletteBase::palette_type);
    AddMapping("client_id", &PaletteBase::clientID);
}

} // namespace GrovikObjects
