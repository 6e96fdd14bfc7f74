/*
 * Turns a place in the scene into a colour vector for the level being played. A lookup goes from
 * the level number to a palette, from palette and location to hex text plus a darken flag, and
 * from those two to the vector through GetColorFromHex. When no manager runs, the static entry
 * points take the last two steps with a null palette, so both paths share the same back-up
 * colours.
 */
#include "game/palette/ZorblitPaletteManager.h"

#include "game/LevelManager.h"

#include "platform/MeshRenderer.h"

namespace
{

using ZorblitServerObject::Palette;

// The palette's text of a colour (empty when the palette lacks it), or the back-up colour
// without a palette.
std::string TextOf(const Palette* palette, Grovik::ServerString Palette::*colour, const char* backUp)
{
    // The member pointer is applied only after the null test, so the back-up text is read just
    // when there is no object to read from.
    return palette != nullptr ? (palette->*colour).value_or(std::string()) : std::string(backUp);
}

} // namespace

std::string ZorblitPaletteManager::GetColourForLocation(const Palette* palette, ColourLocation location,
                                                        bool& makeDarker)
{
    switch (location)
    {
    case ColourLocation::BACKGROUND:
        return TextOf(palette, &Palette::background, BACK_UP_BACKGROUND);
    case ColourLocation::POLE_SIDE:
        return TextOf(palette, &Palette::pole, BACK_UP_POLE);
    case ColourLocation::POLE_TOP:
        // Side and top read the same pole text, so this flag is the only difference between them:
        // without a palette both give "ffed00", and the top is then asked for as darker. The
        // switch sets the flag but never clears it, so a variable reused from an earlier call
        // would carry the darkening over to a side.
        makeDarker = true;
        return TextOf(palette, &Palette::pole, BACK_UP_POLE);
    case ColourLocation::SMASHABLE_SIDE:
        return TextOf(palette, &Palette::smashable, BACK_UP_SMASHABLE);
    case ColourLocation::SMASHABLE_TOP:
        makeDarker = true;
        return TextOf(palette, &Palette::smashable, BACK_UP_SMASHABLE);
    case ColourLocation::SOLID_SIDE:
        return TextOf(palette, &Palette::solid, BACK_UP_SOLID);
    case ColourLocation::SOLID_TOP:
        makeDarker = true;
        return TextOf(palette, &Palette::solid, BACK_UP_SOLID);
    }
    // A location the game does not know.
    return std::string();
}

std::shared_ptr<ZorblitServerObject::Palette> ZorblitPaletteManager::GetPaletteForCurrentLevel() const
{
    LevelManager* levels = LevelManager::Instance();
    // Without a level manager the palette of level 0 is asked for.
    return GetPalette(levels != nullptr ? levels->GetLevel() : 0);
}

glm::vec4 ZorblitPaletteManager::GetColourForCurrentLevel(ColourLocation location) const
{
    // The shared pointer is kept in a local so that the palette stays alive while the lookup below
    // works on the raw pointer.
    std::shared_ptr<ZorblitServerObject::Palette> palette = GetPaletteForCurrentLevel();
    bool makeDarker = false;
    std::string text = GetColourForLocation(palette.get(), location, makeDarker);
    return GetColorFromHex(text, makeDarker);
}

bool ZorblitPaletteManager::TryGetCurrentColour(ColourLocation location, glm::vec4& colour)
{
    // Colouring never creates the manager (that is the start-up's step); without one, as while
    // no palettes are loaded, every location shows its back-up colour.
    ZorblitPaletteManager* manager = IsInitialised() ? Instance() : nullptr;
    if (manager != nullptr)
    {
        colour = manager->GetColourForCurrentLevel(location);
        return true;
    }
    bool makeDarker = false;
    const std::string text = GetColourForLocation(nullptr, location, makeDarker);
    colour = GetColorFromHex(text, makeDarker);
    return true;
}

bool ZorblitPaletteManager::TryColourRenderer(Platform::MeshRenderer& renderer, ColourLocation location,
                                              const std::string& shaderProp)
{
    glm::vec4 colour;
    if (!TryGetCurrentColour(location, colour))
    {
        return false;
    }
    renderer.GetMaterial().SetColor(shaderProp, colour);
    return true;
}
