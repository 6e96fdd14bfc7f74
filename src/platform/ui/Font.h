#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{

class Texture2D;

// A TrueType font whose glyphs are rasterised (antialiased) on first use at each pixel size into
// atlas pages: white texels whose alpha is the glyph's coverage. Rasterising in software means
// text measures the same headless and in the window.
//
// A font without a face (the file was missing or unreadable) still answers metrics, from fixed
// proportions of the size, so layouts keep their sizes; its glyphs draw nothing.
class Font
{
public:
    // The UI's font: DejaVu Sans, packaged by the build.
    static constexpr const char* DEFAULT_FONT_PATH = "Fonts/DejaVuSans.ttf";
    static constexpr int PAGE_SIZE = 1024;
    // Pixel sizes are kept within these, so a huge size cannot take all memory.
    static constexpr int MIN_PIXEL_SIZE = 1;
    static constexpr int MAX_PIXEL_SIZE = 256;

    struct Glyph
    {
        // The glyph's box relative to the pen on the baseline, y up, and the pen's advance, in pixels.
        glm::vec2 min{0.0f};
        glm::vec2 max{0.0f};
        float advance = 0.0f;
        glm::vec2 uvMin{0.0f};
        glm::vec2 uvMax{0.0f};
        int page = -1; // -1: nothing to draw (a space, or no face)
    };

    struct LineMetrics
    {
        float ascent = 0.0f;  // above the baseline, pixels
        float descent = 0.0f; // below it, pixels (negative)
        float lineHeight = 0.0f;
    };

    // The packaged default font, loaded once; without the file (logged once) a font without a face.
    static std::shared_ptr<Font> Default();
    // Drops the loaded default font (tests that move the assets' root).
    static void ResetDefault();
    // A font from a font file's bytes; a font without a face when they are no font (name goes in
    // the log line).
    static std::shared_ptr<Font> FromBytes(std::string bytes, const std::string& name);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool HasFace() const;
    const std::string& Name() const { return m_name; }

    static int ClampPixelSize(int pixelSize);
    LineMetrics Metrics(int pixelSize) const;
    const Glyph& GetGlyph(char32_t code, int pixelSize);
    float Kerning(char32_t left, char32_t right, int pixelSize) const;

    const std::vector<std::shared_ptr<Texture2D>>& Pages() const { return m_pages; }

private:
    struct Face;
    static std::shared_ptr<Font> FromFace(std::unique_ptr<Face> face, const std::string& name);
    Font() = default;
    bool Place(int width, int height, int& x, int& y);

    std::string m_name;
    std::unique_ptr<Face> m_face;
    std::map<std::pair<char32_t, int>, Glyph> m_glyphs;
    std::vector<std::shared_ptr<Texture2D>> m_pages;
    // The shelf being filled on the last page.
    int m_shelfX = 0;
    int m_shelfY = 0;
    int m_shelfHeight = 0;
};

} // namespace Platform
