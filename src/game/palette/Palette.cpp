/*
 * Binds the four colour texts of a palette by key, after those PaletteBase binds.
 */
#include "game/palette/Palette.h"

namespace ZorblitServerObject
{

void Palette::AddMappings()
{
    PaletteBase::AddMappings();
    AddMapping("background", &Palette::background);
    AddMapping("pole", &Palette::pole);
    AddMapping("smashable", &Palette::smashable);
    AddMapping("solid", &Palette::solid);
}

} // namespace ZorblitServerObject
