/*
 * Holds a string with its text settings and turns it into textured quads for the UI mesh. Setters
 * store a value and mark the graphic dirty; they leave the cached layout alone. Drawing and layout
 * queries both go through CachedLayout, which compares its inputs with those of the last build and
 * lays the text out again only when one differs.
 */
#include "platform/ui/Text.h"

#include "platform/SceneObject.h"
#include "platform/Utf8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace Platform
{

namespace
{

// Decides whether a cached layout can be reused, so a field added to the settings must be compared
// here too.
bool SameSettings(const TextLayout::Settings& a, const TextLayout::Settings& b)
{
    return a.fontSize == b.fontSize && a.pixelsPerUnit == b.pixelsPerUnit && a.alignment == b.alignment && a.wrap == b.wrap
           && a.lineSpacing == b.lineSpacing;
}

} // namespace

void Text::SetText(const std::string& text)
{
    m_text = text;
    SetVerticesDirty();
}

void Text::SetFontSize(int size)
{
    m_fontSize = std::max(0, size);
    SetVerticesDirty();
}

void Text::SetAlignment(TextAnchor alignment)
{
    m_alignment = alignment;
    SetVerticesDirty();
}

void Text::SetWrap(bool wrap)
{
    m_wrap = wrap;
    SetVerticesDirty();
}

void Text::SetLineSpacing(float spacing)
{
    // NaN and infinities become 1, negative values 0.
    m_lineSpacing = std::max(0.0f, FiniteOr(spacing, 1.0f));
    SetVerticesDirty();
}

const std::shared_ptr<Font>& Text::GetFont() const
{
    // The default is looked up on first use and then kept; setting a null font brings this lookup
    // back.
    if (!m_font)
    {
        m_font = Font::Default();
    }
    return m_font;
}

void Text::SetFont(std::shared_ptr<Font> font)
{
    m_font = std::move(font);
    SetMaterialDirty();
}

TextLayout::Settings Text::CurrentSettings(bool wrap) const
{
    TextLayout::Settings settings;
    settings.fontSize = m_fontSize;
    const Canvas* canvas = GetCanvas();
    settings.pixelsPerUnit = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    settings.alignment = m_alignment;
    settings.wrap = wrap;
    settings.lineSpacing = m_lineSpacing;
    return settings;
}

const TextLayout& Text::CachedLayout(const UIRect& rect, const TextLayout::Settings& settings) const
{
    Font& font = *GetFont();
    // The canvas scale is part of the settings, so a rescaled canvas also causes a rebuild. The
    // returned reference is to the single cached layout, which the next rebuild overwrites.
    if (!m_layoutValid || !(m_layoutRect == rect) || !SameSettings(m_layoutSettings, settings) || m_layoutText != m_text
        || m_layoutFont != &font)
    {
        m_layout = TextLayout::Build(font, m_text, rect, settings);
        m_layoutValid = true;
        m_layoutRect = rect;
        m_layoutSettings = settings;
        m_layoutText = m_text;
        m_layoutFont = &font;
    }
    return m_layout;
}

glm::vec2 Text::PreferredSize() const
{
    // Built apart from the cache, so measuring does not displace the drawn layout. With wrapping
    // off, the empty rectangle has no effect on the size.
    return TextLayout::Build(*GetFont(), m_text, UIRect{}, CurrentSettings(false)).size;
}

const TextLayout& Text::Layout() const
{
    const UIRect rect = Object() != nullptr ? GetRectTransform().Rect() : UIRect{};
    return CachedLayout(rect, CurrentSettings(m_wrap));
}

void Text::PopulateMesh(UIMesh& mesh, const UIRect& rect) const
{
    const TextLayout& layout = CachedLayout(rect, CurrentSettings(m_wrap));
    const glm::vec4 color = DrawnColor();
    const auto& pages = GetFont()->Pages();
    const std::string shown = Utf8::Sanitize(m_text);
    int currentPage = -2;
    UIMesh::Run* run = nullptr;
    for (const TextLayout::PlacedGlyph& glyph : layout.glyphs)
    {
        // A run has one texture, so each change of page starts another: glyphs on pages 0, 0, 1, 0
        // give three runs. Every run carries the whole text, not just its own glyphs.
        if (glyph.page != currentPage || run == nullptr)
        {
            currentPage = glyph.page;
            run = &mesh.Begin(UIDrawList::Kind::Text, glyph.page >= 0 && glyph.page < static_cast<int>(pages.size()) ? pages[glyph.page] : nullptr);
            run->text = shown;
        }
        UIMesh::AddQuad(run->vertices, glyph.min, glyph.max, glyph.uvMin, glyph.uvMax, color);
    }
    if (run == nullptr)
    {
        // Nothing to draw (an empty text, or no font): the item still says what the text is.
        mesh.Begin(UIDrawList::Kind::Text).text = shown;
    }
}

} // namespace Platform
