#pragma once

#include "platform/ui/TextAnchor.h"
#include "platform/ui/UIGeometry.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace Platform
{

class Font;

// Lines and glyph boxes of a text inside a rectangle. Text that is not valid UTF-8 shows a
// replacement character for each broken sequence; "\n" starts a line; with Wrap, lines break
// between words (a word wider than the rectangle breaks between characters) to fit the width.
class TextLayout
{
public:
    struct Settings
    {
        int fontSize = 14;         // in canvas units
        float pixelsPerUnit = 1.0f; // the canvas scale: glyphs are rasterised at fontSize times it
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool wrap = true;
        float lineSpacing = 1.0f;
    };

    struct PlacedGlyph
    {
        glm::vec2 min{0.0f}; // in the rectangle's space, canvas units
        glm::vec2 max{0.0f};
        glm::vec2 uvMin{0.0f};
        glm::vec2 uvMax{0.0f};
        int page = 0;
    };

    std::vector<PlacedGlyph> glyphs;
    // The size the text takes (the widest line, all lines' height), canvas units.
    glm::vec2 size{0.0f};
    int lineCount = 0;

    // The pixel size glyphs are drawn at for those settings.
    static int PixelSize(const Settings& settings);
    static TextLayout Build(Font& font, const std::string& text, const UIRect& rect, const Settings& settings);
};

} // namespace Platform
