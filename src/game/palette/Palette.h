#pragma once

#include "game/palette/PaletteBase.h"

namespace ZorblitServerObject
{

// One colour palette of the game ("object_type" "palette"); colours are six hex digits.
class Palette : public GrovikObjects::PaletteBase
{
public:
    Grovik::ServerString background;
    Grovik::ServerString pole;
    Grovik::ServerString smashable;
    Grovik::ServerString solid;

protected:
    void AddMappings() override;
};

} // namespace ZorblitServerObject
