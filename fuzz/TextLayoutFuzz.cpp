// Texts from outside (backend names, localised strings, typed text) laid out in the UI font:
// whatever the bytes, the layout ends, every glyph box is finite and the lines are counted.
#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace
{

std::shared_ptr<Platform::Font> LoadFont()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Platform::Font::FromBytes(std::move(bytes), "DejaVuSans.ttf");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the font file is read and parsed on the first input only and every later input
    // reuses it.
    static std::shared_ptr<Platform::Font> font = LoadFont();
    // Three bytes choose the settings and the rest is the text, so an input of exactly three bytes
    // lays out an empty text, which must still count one line.
    if (size < 3)
    {
        return 0;
    }
    Platform::TextLayout::Settings settings;
    settings.fontSize = data[0] % 96;
    settings.alignment = static_cast<Platform::TextAnchor>(data[1] % 9);
    settings.wrap = (data[2] & 1) != 0;
    // The low bit went to wrapping, the other seven give a scale from 0.25 to about 4.22: byte 65
    // turns wrap on and gives 0.25 + 32/32 = 1.25.
    settings.pixelsPerUnit = 0.25f + static_cast<float>(data[2] >> 1) / 32.0f;
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    // Shares its byte with the alignment: 10 means anchor 1 and width 30, while 0 gives a rect
    // with no width.
    const Platform::UIRect rect{0.0f, 0.0f, static_cast<float>(data[1]) * 3.0f, 200.0f};
    const Platform::TextLayout layout = Platform::TextLayout::Build(*font, text, rect, settings);
    for (const auto& glyph : layout.glyphs)
    {
        if (!std::isfinite(glyph.min.x) || !std::isfinite(glyph.min.y) || !std::isfinite(glyph.max.x) || !std::isfinite(glyph.max.y))
        {
            std::abort();
        }
    }
    if (layout.lineCount < 1 || !std::isfinite(layout.size.x) || !std::isfinite(layout.size.y))
    {
        std::abort();
    }
    return 0;
}
