#pragma once

#include "platform/TextSink.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextAnchor.h"
#include "platform/ui/TextLayout.h"

#include <memory>
#include <string>

namespace Platform
{

class Font;

// A graphic showing a string in its colour, laid out inside its rectangle: font size in canvas
// units, alignment, line breaks at "\n" and (with Wrap) at the rectangle's width. Text outside
// the rectangle still draws. Invalid UTF-8 shows replacement characters. Whether it is seen
// follows its object's active flag and its own enabled flag, like every graphic. It is the text
// sink that components filling texts (localised lookups, debug overlays) find on their object.
class Text : public Graphic, public TextSink
{
public:
    Text() = default;
    explicit Text(std::string text) : m_text(std::move(text)) {}

    const std::string& GetText() const override { return m_text; }
    void SetText(const std::string& text) override;

    int FontSize() const { return m_fontSize; }
    // At least 0; pixel sizes are capped by the font.
    void SetFontSize(int size);
    TextAnchor Alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor alignment);
    bool Wrap() const { return m_wrap; }
    void SetWrap(bool wrap);
    float LineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float spacing);

    // The default font unless set; null is taken as the default.
    const std::shared_ptr<Font>& GetFont() const;
    void SetFont(std::shared_ptr<Font> font);

    // The size the text takes without wrapping, in canvas units (at the canvas's current scale).
    glm::vec2 PreferredSize() const;
    // The layout as drawn in the current rectangle.
    const TextLayout& Layout() const;

    void PopulateMesh(UIMesh& mesh, const UIRect& rect) const override;
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }

private:
    TextLayout::Settings CurrentSettings(bool wrap) const;
    const TextLayout& CachedLayout(const UIRect& rect, const TextLayout::Settings& settings) const;

    std::string m_text;
    int m_fontSize = 14;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    bool m_wrap = true;
    float m_lineSpacing = 1.0f;
    mutable std::shared_ptr<Font> m_font;

    // The last layout and what it was made for.
    mutable TextLayout m_layout;
    mutable bool m_layoutValid = false;
    mutable UIRect m_layoutRect;
    mutable TextLayout::Settings m_layoutSettings;
    mutable std::string m_layoutText;
    mutable const Font* m_layoutFont = nullptr;
};

} // namespace Platform
