#pragma once

#include "game/palette/ColourLocation.h"
#include "game/palette/Palette.h"
#include "game/palette/PaletteManager.h"

#include <glm/vec4.hpp>

#include <memory>
#include <string>

namespace Platform
{
class MeshRenderer;
}

// The game's palette manager: palettes of the class ZorblitServerObject::Palette, the colour of
// each place in the scene and the built-in colours used while a palette is missing.
class ZorblitPaletteManager : public Grovik::PaletteManager<ZorblitServerObject::Palette>
{
public:
    using ColourLocation = ::ColourLocation;

    static constexpr const char* BACK_UP_BACKGROUND = "2ffff6";
    static constexpr const char* BACK_UP_POLE = "ffed00";
    static constexpr const char* BACK_UP_SMASHABLE = "5f28ea";
    static constexpr const char* BACK_UP_SOLID = "ff5b00";

    // The palette singleton, created as this class on first use (null when the framework's class
    // was created first, or while the application quits).
    static ZorblitPaletteManager* Instance() { return GetTypedInstance<ZorblitPaletteManager>(); }

    // The hex text of a location: the palette's colour, or the back-up colour without a palette;
    // empty text for an unknown location. The TOP locations set makeDarker (callers pass false).
    static std::string GetColourForLocation(const ZorblitServerObject::Palette* palette, ColourLocation location,
                                            bool& makeDarker);

    // The palette of the level manager's current level, or null.
    std::shared_ptr<ZorblitServerObject::Palette> GetPaletteForCurrentLevel() const;
    // The colour of a location for the current level (back-up colours without a palette).
    glm::vec4 GetColourForCurrentLevel(ColourLocation location) const;

    // The colour of a location for the current level, through the running manager; its back-up
    // colour while no palette is loaded or no manager runs (none is created here). Always true.
    static bool TryGetCurrentColour(ColourLocation location, glm::vec4& colour);
    // Sets a renderer's colour property to the current colour of a location (see
    // TryGetCurrentColour); answers whether it did.
    static bool TryColourRenderer(Platform::MeshRenderer& renderer, ColourLocation location,
                                  const std::string& shaderProp);
};
