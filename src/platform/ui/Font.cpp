/*
 * Loads TrueType fonts through stb_truetype and rasterises their glyphs into atlas pages. Default
 * and FromBytes prepare a Face and pass it to FromFace, which keeps it only if it parses; Metrics,
 * Kerning and GetGlyph then check for a face and otherwise answer from fixed proportions, or with
 * no kerning. GetGlyph caches one glyph for each code point and clamped size, asking Place for
 * room on the last page. A font's cache and pages only grow while it lives.
 */
#include "platform/ui/Font.h"

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/MappedFile.h"
#include "platform/Texture.h"

#include <algorithm>
#include <cmath>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace Platform
{

namespace
{

// Proportions of a font without a face, close to those of the default font.
constexpr float FALLBACK_ASCENT = 0.76f;
constexpr float FALLBACK_DESCENT = -0.24f;
constexpr float FALLBACK_LINE = 1.16f;
constexpr float FALLBACK_ADVANCE = 0.6f;
// Empty texels around each glyph, so that sampling never bleeds into a neighbour.
constexpr int GLYPH_PADDING = 1;

std::shared_ptr<Font>& DefaultSlot()
{
    static std::shared_ptr<Font> font;
    return font;
}

} // namespace

// stbtt_InitFont keeps the pointer it gets from Data() inside info, so the bytes must stay put as
// long as the face is used. Moving the unique_ptr leaves the Face itself where it is.
struct Font::Face
{
    // The file's bytes: read into `bytes`, or mapped (the packaged font is most of a megabyte,
    // and a session touches the tables of the few glyphs it draws).
    std::string bytes;
    std::shared_ptr<const MappedFile> mapped;
    stbtt_fontinfo info{};

    const unsigned char* Data() const
    {
        return mapped ? mapped->Bytes().data() : reinterpret_cast<const unsigned char*>(bytes.data());
    }
    bool Empty() const { return mapped ? mapped->Bytes().empty() : bytes.empty(); }
};

// Defaulted here because destroying m_face needs the complete Face type.
Font::~Font() = default;

std::shared_ptr<Font> Font::Default()
{
    std::shared_ptr<Font>& slot = DefaultSlot();
    if (!slot)
    {
        const std::optional<std::filesystem::path> file = Assets::Resolve(DEFAULT_FONT_PATH);
        std::string error;
        auto face = std::make_unique<Face>();
        face->mapped = file ? MappedFile::Open(*file, error) : nullptr;
        if (!face->mapped)
        {
            Log::Error(std::string("The UI font ") + DEFAULT_FONT_PATH + " is not in the packaged assets: texts draw nothing");
            // The font without a face fills the slot too, so the error is logged once and not at
            // each call, until ResetDefault.
            slot = FromBytes({}, DEFAULT_FONT_PATH);
        }
        else
        {
            slot = FromFace(std::move(face), DEFAULT_FONT_PATH);
        }
    }
    return slot;
}

void Font::ResetDefault()
{
    DefaultSlot().reset();
}

std::shared_ptr<Font> Font::FromBytes(std::string bytes, const std::string& name)
{
    auto face = std::make_unique<Face>();
    face->bytes = std::move(bytes);
    return FromFace(std::move(face), name);
}

std::shared_ptr<Font> Font::FromFace(std::unique_ptr<Face> face, const std::string& name)
{
    // The constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<Font> font(new Font());
    font->m_name = name;
    if (face->Empty())
    {
        return font;
    }
    const unsigned char* data = face->Data();
    // Index 0 takes the first font of a collection; a negative offset means the data is no font.
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || stbtt_InitFont(&face->info, data, offset) == 0)
    {
        Log::Error("The font " + name + " cannot be read: texts in it draw nothing");
        return font;
    }
    font->m_face = std::move(face);
    return font;
}

bool Font::HasFace() const
{
    return m_face != nullptr;
}

int Font::ClampPixelSize(int pixelSize)
{
    return std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
}

Font::LineMetrics Font::Metrics(int pixelSize) const
{
    const float size = static_cast<float>(ClampPixelSize(pixelSize));
    if (!m_face)
    {
        return {FALLBACK_ASCENT * size, FALLBACK_DESCENT * size, FALLBACK_LINE * size};
    }
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&m_face->info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForMappingEmToPixels(&m_face->info, size);
    // Descent is negative, so subtracting it adds to the height: at scale 0.02, ascent 800,
    // descent -200 and gap 100 give 16, -4 and 22 pixels.
    return {static_cast<float>(ascent) * scale, static_cast<float>(descent) * scale,
            static_cast<float>(ascent - descent + gap) * scale};
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) const
{
    if (!m_face)
    {
        return 0.0f;
    }
    const float scale = stbtt_ScaleForMappingEmToPixels(&m_face->info, static_cast<float>(ClampPixelSize(pixelSize)));
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&m_face->info, static_cast<int>(left), static_cast<int>(right))) * scale;
}

// Fills shelves left to right and stacks them by growing y on the last page; earlier pages are
// never revisited. A box larger than a whole page is refused first, as no new page could hold it.
bool Font::Place(int width, int height, int& x, int& y)
{
    if (width > PAGE_SIZE || height > PAGE_SIZE)
    {
        return false;
    }
    // Wrapping comes before the height check, since it raises m_shelfY and can push the glyph off
    // the page. At m_shelfX 1000, a width of 30 makes 1030 > 1024 and starts a new shelf.
    if (!m_pages.empty() && m_shelfX + width > PAGE_SIZE)
    {
        m_shelfY += m_shelfHeight;
        m_shelfX = 0;
        m_shelfHeight = 0;
    }
    if (m_pages.empty() || m_shelfY + height > PAGE_SIZE)
    {
        m_pages.push_back(std::make_shared<Texture2D>(PAGE_SIZE, PAGE_SIZE));
        m_shelfX = 0;
        m_shelfY = 0;
        m_shelfHeight = 0;
    }
    x = m_shelfX;
    y = m_shelfY;
    m_shelfX += width;
    m_shelfHeight = std::max(m_shelfHeight, height);
    return true;
}

const Font::Glyph& Font::GetGlyph(char32_t code, int pixelSize)
{
    // Keyed by the clamped size, so requests for 300 and 256 share one entry. std::map keeps
    // returned references valid as more glyphs are added.
    const int size = ClampPixelSize(pixelSize);
    const auto key = std::make_pair(code, size);
    auto found = m_glyphs.find(key);
    if (found != m_glyphs.end())
    {
        return found->second;
    }
    Glyph glyph;
    if (!m_face)
    {
        glyph.advance = FALLBACK_ADVANCE * static_cast<float>(size);
        return m_glyphs.emplace(key, glyph).first->second;
    }
    const stbtt_fontinfo& info = m_face->info;
    // Code points the font lacks show its missing-glyph box.
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(code));
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(size));
    int advance = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    glyph.advance = static_cast<float>(advance) * scale;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int width = x1 - x0;
    const int height = y1 - y0;
    int atX = 0;
    int atY = 0;
    // Spaces have an empty box, and a box larger than a page finds no room: both keep page -1 but
    // still have their advance. A 10 by 12 glyph reserves 12 by 14 texels.
    if (width > 0 && height > 0 && Place(width + 2 * GLYPH_PADDING, height + 2 * GLYPH_PADDING, atX, atY))
    {
        std::vector<unsigned char> coverage(static_cast<size_t>(width) * static_cast<size_t>(height));
        stbtt_MakeGlyphBitmap(&info, coverage.data(), width, height, width, scale, scale, index);
        // Place hands out room on the last page only, so back() is the page its position refers
        // to.
        Texture2D& page = *m_pages.back();
        // The bitmap's rows run top down, the page's bottom up.
        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                const uint8_t alpha = coverage[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
                page.SetPixel(atX + GLYPH_PADDING + column, atY + GLYPH_PADDING + (height - 1 - row), Color32{255, 255, 255, alpha});
            }
        }
        page.Apply();
        const float pageSize = static_cast<float>(PAGE_SIZE);
        // stb's y points down, so the ends swap: y0 = -15 and y1 = 3 become min.y = -3 and max.y =
        // 15.
        glyph.min = glm::vec2(static_cast<float>(x0), static_cast<float>(-y1));
        glyph.max = glm::vec2(static_cast<float>(x1), static_cast<float>(-y0));
        // The padding is left out of the texture box: at atX 0, a width of 10 spans 1/1024 to
        // 11/1024.
        glyph.uvMin = glm::vec2(static_cast<float>(atX + GLYPH_PADDING), static_cast<float>(atY + GLYPH_PADDING)) / pageSize;
        glyph.uvMax = glm::vec2(static_cast<float>(atX + GLYPH_PADDING + width), static_cast<float>(atY + GLYPH_PADDING + height)) / pageSize;
        glyph.page = static_cast<int>(m_pages.size()) - 1;
    }
    return m_glyphs.emplace(key, glyph).first->second;
}

} // namespace Platform
