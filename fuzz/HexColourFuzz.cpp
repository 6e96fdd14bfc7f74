// Colour text from the backend's palettes: whatever parses gives channels within [0, 1], and
// whatever the text, the colour handed to the renderer is finite and within [0, 1].
#include "game/palette/PaletteManager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

bool InUnitRange(const glm::vec4& colour)
{
    for (int c = 0; c < 4; ++c)
    {
        if (!std::isfinite(colour[c]) || colour[c] < 0.0f || colour[c] > 1.0f)
        {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    glm::vec4 parsed(0.0f);
    if (Grovik::PaletteColours::TryParseHtml(text, parsed) && !InUnitRange(parsed))
    {
        std::abort();
    }
    for (const bool darker : {false, true})
    {
        if (!InUnitRange(Grovik::PaletteColours::FromHex(text, darker, 0.85f)))
        {
            std::abort();
        }
    }
    return 0;
}
