#include "platform/ui/UIFixture.h"

#include "platform/Log.h"
#include "platform/Texture.h"
#include "platform/ui/Text.h"

#include <cmath>

using namespace Platform;

namespace
{

class TextTest : public UIFixture
{
protected:
    Text* Label(const std::string& text, float w = 400, float h = 200)
    {
        Canvas* canvas = MakeCanvas();
        auto* label = With<Text>(Element("Label", canvas->Object(), 100, 100, w, h), text);
        label->SetFontSize(40);
        return label;
    }
};

} // namespace

// The packaged font lays glyphs out on whole pixels from the alignment's corner, one quad a
// visible glyph, textured from an antialiased atlas page.
TEST_F(TextTest, GlyphsComeFromThePackagedFontAndFollowTheAlignment)
{
    ASSERT_TRUE(Font::Default()->HasFace()) << "the build copies DejaVu Sans into the assets";
    Text* label = Label("Ab c");
    UIDrawList list = Draw();
    ASSERT_EQ(list.Items().size(), 1u);
    const UIDrawList::Item& item = list.Items()[0];
    EXPECT_EQ(item.kind, UIDrawList::Kind::Text);
    EXPECT_EQ(item.text, "Ab c");
    EXPECT_EQ(item.vertexCount, 3u * 6u) << "the space draws nothing";
    ASSERT_NE(item.texture, nullptr);
    // Coverage in between 0 and 255 is what makes the edges smooth.
    int partial = 0;
    for (size_t i = 3; i < item.texture->Pixels().size(); i += 4)
    {
        partial += item.texture->Pixels()[i] > 0 && item.texture->Pixels()[i] < 255;
    }
    EXPECT_GT(partial, 20);

    const TextLayout& upperLeft = label->Layout();
    ASSERT_EQ(upperLeft.glyphs.size(), 3u);
    EXPECT_EQ(upperLeft.lineCount, 1);
    // DejaVu Sans: an em of 40 px has a line of 46.6 px; "Ab c" is about 86 px wide.
    EXPECT_NEAR(upperLeft.size.y, 46.6f, 0.5f);
    EXPECT_NEAR(upperLeft.size.x, 86.0f, 4.0f);
    // The rectangle runs from (0, 0) to (400, 200) in its own space.
    EXPECT_NEAR(upperLeft.glyphs[0].min.x, 0.0f, 1.5f) << "at the left edge";
    EXPECT_LT(upperLeft.glyphs[0].max.y, 200.0f);
    EXPECT_GT(upperLeft.glyphs[0].max.y, 200.0f - 40.0f);
    for (const auto& glyph : upperLeft.glyphs)
    {
        EXPECT_EQ(glyph.min.x, std::round(glyph.min.x)) << "pens land on whole pixels";
    }
    label->SetAlignment(TextAnchor::LowerRight);
    const TextLayout& lowerRight = label->Layout();
    EXPECT_NEAR(lowerRight.glyphs.back().max.x, 400.0f, 4.0f);
    EXPECT_GT(lowerRight.glyphs[0].min.y, -1.0f);
    EXPECT_LT(lowerRight.glyphs[0].min.y, 15.0f) << "the baseline above the descent";
}

// Lines break at "\n" and, with wrapping, between words to fit the width.
TEST_F(TextTest, LinesBreakAtNewlinesAndBetweenWords)
{
    Text* label = Label("one two");
    const float width = label->PreferredSize().x + 1.0f;
    label->GetRectTransform().SetSizeDelta({width, 400});
    label->SetText("one two three four");
    EXPECT_EQ(label->Layout().lineCount, 3) << "one two / three / four";
    EXPECT_LE(label->Layout().size.x, width);
    label->SetWrap(false);
    EXPECT_EQ(label->Layout().lineCount, 1);
    EXPECT_GT(label->Layout().size.x, width);
    label->SetText("a\nb\n\nc");
    EXPECT_EQ(label->Layout().lineCount, 4);
    EXPECT_NEAR(label->PreferredSize().y, label->Layout().size.y, 1e-3f);
    label->SetWrap(true);
    label->SetText("abcdefghijklmnopqrstuvwxyz");
    EXPECT_GE(label->Layout().lineCount, 2) << "a word wider than the line breaks between characters";
}

// Bytes that are not UTF-8 show replacement characters; a missing font draws nothing but
// still measures, once logged.
TEST_F(TextTest, InvalidTextAndAMissingFontNeverBreakTheLayout)
{
    Text* label = Label(std::string("ok\xff\xc3(") + "\xe2\x82");
    UIDrawList list = Draw();
    ASSERT_EQ(list.Items().size(), 1u);
    EXPECT_EQ(list.Items()[0].text, "ok\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD");
    EXPECT_EQ(label->Layout().glyphs.size(), 6u) << "two letters, three replacement marks, the bracket";

    Engine::Get().Reset();
    Assets::SetRoot("/nonexistent/zorblit-test-assets");
    Font::ResetDefault();
    int errors = 0;
    const uint64_t listener = Log::AddListener([&](LogLevel level, const std::string&) { errors += level == LogLevel::Error; });
    Text* missing = Label("Score 12");
    Text* second = Label("Best 40");
    list = Draw();
    Log::RemoveListener(listener);
    EXPECT_EQ(errors, 1) << "logged once";
    ASSERT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(list.Items()[0].vertexCount, 0u);
    EXPECT_EQ(list.Items()[0].text, "Score 12");
    EXPECT_GT(missing->PreferredSize().x, 100.0f) << "sizes are still computed";
    EXPECT_GT(second->PreferredSize().y, 40.0f);
}
