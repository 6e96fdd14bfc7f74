/*
 * Breaks a string into lines and places a box for each visible glyph. Build decodes the text to
 * code points, measures and wraps them in one pass, then uses the line widths and total height to
 * align the block and walk a pen along each line. Measuring and placing share one advance
 * function, so drawn glyphs keep to the widths the wrapping used. The work is done in pixels, and
 * only the results are scaled back to canvas units.
 */
#include "platform/ui/TextLayout.h"

#include "platform/Utf8.h"
#include "platform/ui/Font.h"

#include <algorithm>
#include <cmath>

namespace Platform
{

namespace
{

struct Line
{
    size_t begin = 0; // code point range
    size_t end = 0;
    float width = 0.0f; // pixels
};

bool IsSpace(char32_t code)
{
    return code == U' ' || code == U'\t';
}

} // namespace

int TextLayout::PixelSize(const Settings& settings)
{
    const float scale = std::isfinite(settings.pixelsPerUnit) && settings.pixelsPerUnit > 0.0f ? settings.pixelsPerUnit : 1.0f;
    const float pixels = static_cast<float>(std::max(settings.fontSize, 0)) * scale;
    // The cap comes before rounding, so a huge or infinite product still converts to an int. Size
    // 14 at scale 1.5 gives 21 pixels.
    return Font::ClampPixelSize(static_cast<int>(std::lround(std::min(pixels, 4096.0f))));
}

TextLayout TextLayout::Build(Font& font, const std::string& text, const UIRect& rect, const Settings& settings)
{
    TextLayout layout;
    const int pixelSize = PixelSize(settings);
    const float scale = std::isfinite(settings.pixelsPerUnit) && settings.pixelsPerUnit > 0.0f ? settings.pixelsPerUnit : 1.0f;
    // Layout runs in pixels, so pens land on whole pixels; results go back to canvas units.
    const float unit = 1.0f / scale;

    std::u32string codes;
    // A code point takes at least one byte, so the byte count is enough room.
    codes.reserve(text.size());
    for (const char* p = text.data(), *end = text.data() + text.size(); p < end;)
    {
        codes.push_back(Utf8::Decode(p, end));
    }

    // The step from one glyph to the next: its advance plus the kerning with its follower, if that
    // is not a line break.
    const auto advance = [&](size_t i) {
        float width = font.GetGlyph(codes[i], pixelSize).advance;
        if (i + 1 < codes.size() && codes[i + 1] != U'\n')
        {
            width += font.Kerning(codes[i], codes[i + 1], pixelSize);
        }
        return width;
    };

    const float maxWidth = rect.width * scale;
    // A rectangle without a positive width turns wrapping off instead of breaking after every
    // character.
    const bool wrap = settings.wrap && maxWidth > 0.0f;
    std::vector<Line> lines;
    Line line;
    size_t lastBreak = 0;      // the space after which the line may break
    bool haveBreak = false;
    float widthAtBreak = 0.0f; // the line's width up to that space
    for (size_t i = 0; i < codes.size(); ++i)
    {
        const char32_t code = codes[i];
        if (code == U'\n')
        {
            line.end = i;
            lines.push_back(line);
            line = Line{i + 1, i + 1, 0.0f};
            haveBreak = false;
            continue;
        }
        const float width = advance(i);
        // Spaces may hang past the edge without causing a break. The last test keeps at least one
        // character on a line, however narrow the rectangle.
        if (wrap && !IsSpace(code) && line.width + width > maxWidth && i > line.begin)
        {
            if (haveBreak)
            {
                // Break after the last space; the next line starts with the word in progress.
                lines.push_back(Line{line.begin, lastBreak, widthAtBreak});
                // The space itself belongs to neither line. With advances of 12 and a limit of 50,
                // "ab cd" overflows at d (60): the first line keeps "ab" at 24, and the second
                // starts at c with width 12 before d is added.
                line.begin = lastBreak + 1;
                line.width = 0.0f;
                for (size_t j = line.begin; j < i; ++j)
                {
                    line.width += advance(j);
                }
            }
            else
            {
                lines.push_back(Line{line.begin, i, line.width});
                line = Line{i, i, 0.0f};
            }
            haveBreak = false;
        }
        if (IsSpace(code))
        {
            lastBreak = i;
            haveBreak = true;
            widthAtBreak = line.width;
        }
        line.width += width;
        line.end = i + 1;
    }
    // The last line has no break to close it. Empty text, or text ending in a line break,
    // therefore still counts an empty line here.
    line.end = codes.size();
    lines.push_back(line);

    const Font::LineMetrics metrics = font.Metrics(pixelSize);
    const float lineHeight = metrics.lineHeight * std::max(0.0f, FiniteOr(settings.lineSpacing, 1.0f));
    // Spacing applies between lines only: three lines of height 20 at spacing 1.5 take 20 + 2 * 30
    // = 80.
    const float totalHeight = metrics.lineHeight + lineHeight * static_cast<float>(lines.size() - 1);
    float widest = 0.0f;
    for (const Line& l : lines)
    {
        widest = std::max(widest, l.width);
    }
    layout.lineCount = static_cast<int>(lines.size());
    layout.size = glm::vec2(widest, totalHeight) * unit;

    const glm::vec2 anchor = AnchorFraction(settings.alignment);
    const glm::vec2 origin = rect.Min() * scale;
    const glm::vec2 extent = rect.Size() * scale;
    // The first baseline: the block of lines sits at the alignment's height.
    const float blockTop = origin.y + extent.y - (extent.y - totalHeight) * (1.0f - anchor.y);
    float baseline = std::round(blockTop - metrics.ascent);
    for (const Line& l : lines)
    {
        float pen = std::round(origin.x + (extent.x - l.width) * anchor.x);
        size_t end = l.end;
        for (size_t i = l.begin; i < end; ++i)
        {
            const Font::Glyph& glyph = font.GetGlyph(codes[i], pixelSize);
            // A glyph without a page gets no box, but the pen still moves past it.
            if (glyph.page >= 0)
            {
                PlacedGlyph placed;
                const glm::vec2 at(std::round(pen), baseline);
                placed.min = (at + glyph.min) * unit;
                placed.max = (at + glyph.max) * unit;
                placed.uvMin = glyph.uvMin;
                placed.uvMax = glyph.uvMax;
                placed.page = glyph.page;
                layout.glyphs.push_back(placed);
            }
            pen += advance(i);
        }
        baseline -= std::round(lineHeight);
    }
    return layout;
}

} // namespace Platform
