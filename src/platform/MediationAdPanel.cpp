/*
 * Builds the simulated network's two ad views, a full-screen card and a banner strip, entirely in
 * code. Each Create opens a root canvas of its own, puts the component on that root, then hangs
 * boxes under it with the small helpers above. The caller's callbacks go straight into the
 * buttons, and the widgets needed later are kept in Ref members. Because the component sits on the
 * root object, Remove can destroy the whole view by destroying its own object.
 */
#include "platform/MediationAdPanel.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Platform
{

namespace
{

// Card geometry in canvas units (the reference screen is 750 x 1334).
constexpr float CARD_WIDTH = 620.0f;
constexpr float CARD_HEIGHT = 980.0f;
constexpr float HEADER_HEIGHT = 110.0f;
constexpr float HERO_HEIGHT = 440.0f;
constexpr float MARGIN = 30.0f;

// Both anchors are the same point, so the box keeps a fixed size instead of following its parent.
// Position is the offset of the pivot from that point with y upwards, which is why things hung
// from a top edge get a negative y.
RectTransform* Box(const std::string& name, SceneObject* parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 position,
                   glm::vec2 size)
{
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot(pivot);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

// The touch flag matters as much as the colour: a decorative fill passes false so that it doesn't
// catch taps meant for the button or strip it lies on.
Image* Fill(RectTransform* rect, const glm::vec4& colour, bool takesTouches)
{
    auto* image = rect->Object()->AddComponent<Image>(colour);
    image->SetRaycastTarget(takesTouches);
    return image;
}

// Labels never take touches, so a tap on a button's caption reaches the button below it. Wrapping
// is off: the text stays on one line even when it is wider than its box.
Text* Label(RectTransform* rect, const std::string& text, int size, const glm::vec4& colour,
            TextAnchor alignment = TextAnchor::MiddleCenter)
{
    auto* label = rect->Object()->AddComponent<Text>(text);
    label->SetFontSize(size);
    label->SetColor(colour);
    label->SetAlignment(alignment);
    label->SetWrap(false);
    label->SetRaycastTarget(false);
    return label;
}

// The image is the part of the button that touches hit, so it is filled as a touch target.
Button* MakeButton(RectTransform* rect, const glm::vec4& colour, std::function<void()> onClick)
{
    Image* image = Fill(rect, colour, true);
    auto* button = rect->Object()->AddComponent<Button>();
    button->SetTargetGraphic(image);
    // An empty std::function throws when called, so without a callback the button simply gets no
    // listener.
    if (onClick)
    {
        button->OnClick().AddListener(std::move(onClick));
    }
    return button;
}

// A root canvas of its own, over the game, scaled like the game's.
SceneObject* OwnCanvas(const char* name, int sortingOrder)
{
    SceneObject* root = SceneObject::Create(name);
    root->SetPersistent(true);
    root->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
    root->AddComponent<CanvasScaler>();
    return root;
}

// A picture in the game's manner: a pole with rings around it and a ball on top.
void Hero(SceneObject* card, const MediationAdStyle& style)
{
    // The picture starts below the header and one margin: -(110 + 30) = -140 from the card's top
    // edge.
    const float top = -(HEADER_HEIGHT + MARGIN);
    RectTransform* hero = Box("Picture", card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, top},
                              {CARD_WIDTH - 2.0f * MARGIN, HERO_HEIGHT});
    Fill(hero, style.hero, false);
    SceneObject* picture = hero->Object();
    // The pole is 380 units tall, measured from the bottom of the 440-unit picture.
    Fill(Box("Pole", picture, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {44.0f, HERO_HEIGHT - 60.0f}), style.badge,
         false);
    const float widths[] = {360.0f, 300.0f, 360.0f, 300.0f};
    // Ring bottoms lie at 40, 120, 200 and 280; each ring is 44 tall, which leaves gaps of 36. The
    // third one takes the second shape colour. The ball starts at 360, so it covers the top 20
    // units of the pole.
    for (int i = 0; i < 4; ++i)
    {
        const glm::vec4& colour = i == 2 ? style.heroShapeB : style.heroShapeA;
        Fill(Box("Ring", picture, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 40.0f + 80.0f * static_cast<float>(i)},
                 {widths[i], 44.0f}),
             colour, false);
    }
    Fill(Box("Ball", picture, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 360.0f}, {56.0f, 56.0f}), style.textOnColour, false);
}

} // namespace

MediationAdPanel* MediationAdPanel::Create(const Def& def)
{
    const MediationAdStyle& style = def.style;
    SceneObject* root = OwnCanvas("MediationAd", SORTING_ORDER);
    auto* panel = root->AddComponent<MediationAdPanel>();

    // Opaque and a touch target: nothing of the game shows or takes a touch while the ad is up.
    RectTransform* backdrop = RectTransform::Create("Backdrop", root);
    backdrop->Stretch();
    Fill(backdrop, style.backdrop, true);

    RectTransform* cardRect = Box("Card", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {CARD_WIDTH, CARD_HEIGHT});
    Fill(cardRect, style.card, true);
    SceneObject* card = cardRect->Object();

    RectTransform* header = Box("Header", card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {CARD_WIDTH, HEADER_HEIGHT});
    Fill(header, style.header, false);
    RectTransform* badge = Box("Badge", header->Object(), {0.0f, 0.5f}, {0.0f, 0.5f}, {MARGIN, 0.0f}, {88.0f, 56.0f});
    Fill(badge, style.badge, false);
    Label(Box("Mark", badge->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {88.0f, 56.0f}), "AD", 36, style.text);
    Label(Box("Sponsored", header->Object(), {0.0f, 0.5f}, {0.0f, 0.5f}, {MARGIN + 110.0f, 0.0f}, {300.0f, 60.0f}),
          "Sponsored", 34, style.textOnColour, TextAnchor::MiddleLeft);
    RectTransform* close =
        Box("Close", header->Object(), {1.0f, 0.5f}, {1.0f, 0.5f}, {-10.0f, 0.0f}, {90.0f, 90.0f});
    // The close button is the header colour darkened by a fifth; the last factor of 1 leaves the
    // alpha as it was.
    panel->m_close = MakeButton(close, style.header * glm::vec4(0.8f, 0.8f, 0.8f, 1.0f), def.onClose);
    Label(Box("Cross", close->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 4.0f}, {90.0f, 90.0f}), "\u00d7", 64,
          style.textOnColour);

    Hero(card, style);

    // From here y is the top edge of the next text line, measured down from the card's top: -(110
    // + 30 + 440 + 30) = -610. The title fills 610 to 680, the placement 690 to 734 and the
    // count-down 750 to 798. The action button hangs from the bottom edge and covers 834 to 934,
    // so a taller line has only 36 units to grow into.
    float y = -(HEADER_HEIGHT + MARGIN + HERO_HEIGHT + 30.0f);
    Label(Box("Title", card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, y}, {CARD_WIDTH - 2.0f * MARGIN, 70.0f}),
          "Your ad here", 56, style.text);
    y -= 80.0f;
    Label(Box("Placement", card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, y}, {CARD_WIDTH - 2.0f * MARGIN, 44.0f}),
          def.kind + " \u00b7 " + (def.placement.empty() ? std::string("default placement") : def.placement), 28,
          style.mutedText);
    y -= 60.0f;
    // Starts empty and is filled through SetCountdown; the panel runs no timer itself.
    panel->m_countdown =
        Label(Box("Countdown", card, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, y}, {CARD_WIDTH - 2.0f * MARGIN, 48.0f}), "",
              34, style.accent);

    RectTransform* action = Box("Action", card, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 46.0f}, {420.0f, 100.0f});
    panel->m_action = MakeButton(action, style.accent, def.onClick);
    Label(Box("ActionLabel", action->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {420.0f, 100.0f}),
          "Learn more", 40, style.textOnColour);
    return panel;
}

void MediationAdPanel::SetCountdown(const std::string& text)
{
    // Without a label to write to, the call does nothing.
    if (Text* countdown = m_countdown.Get())
    {
        countdown->SetText(text);
    }
}

const std::string& MediationAdPanel::Countdown() const
{
    // Static because the function returns a reference, which must outlive the call even when there
    // is no label.
    static const std::string NONE;
    Text* countdown = m_countdown.Get();
    return countdown != nullptr ? countdown->GetText() : NONE;
}

void MediationAdPanel::Remove()
{
    if (Object() != nullptr)
    {
        // The object is the root canvas, so the card, its buttons and their callbacks go with it.
        // Don't use the panel after this.
        Engine::Get().Destroy(Object());
    }
}

float MediationBannerStrip::Height(MediationBannerSize size)
{
    switch (size)
    {
    case MediationBannerSize::Large:
        return 180.0f;
    case MediationBannerSize::Rectangle:
        return 500.0f;
    // Banner shares the return below the switch, which also answers for a value outside the enum.
    case MediationBannerSize::Banner:
        break;
    }
    return 100.0f;
}

MediationBannerStrip* MediationBannerStrip::Create(const Def& def)
{
    const MediationAdStyle& style = def.style;
    SceneObject* root = OwnCanvas("MediationBanner", SORTING_ORDER);
    auto* strip = root->AddComponent<MediationBannerStrip>();
    strip->m_position = def.position;

    const bool top = def.position == MediationBannerPosition::Top;
    const float height = Height(def.size);
    RectTransform* area = RectTransform::Create("Strip", root);
    if (def.size == MediationBannerSize::Rectangle)
    {
        // The rectangle has a fixed width of 600 around the middle of the screen edge. The other
        // sizes anchor to both sides, so their width delta of 0 means the full canvas width.
        area->SetAnchors({0.5f, top ? 1.0f : 0.0f}, {0.5f, top ? 1.0f : 0.0f});
        area->SetSizeDelta({600.0f, height});
    }
    else
    {
        area->SetAnchors({0.0f, top ? 1.0f : 0.0f}, {1.0f, top ? 1.0f : 0.0f});
        area->SetSizeDelta({0.0f, height});
    }
    // The pivot is on the same side as the anchors, so an offset of zero puts the strip flush
    // against the screen edge.
    area->SetPivot({0.5f, top ? 1.0f : 0.0f});
    area->SetAnchoredPosition({0.0f, 0.0f});
    // The whole strip is the banner's click.
    strip->m_click = MakeButton(area, style.card, def.onClick);
    SceneObject* content = area->Object();

    // A thin edge in the header colour where the strip meets the game.
    RectTransform* edge = RectTransform::Create("Edge", content);
    // The anchors are on the opposite side from the strip's own: the edge of a top banner runs
    // along its bottom.
    edge->SetAnchors({0.0f, top ? 0.0f : 1.0f}, {1.0f, top ? 0.0f : 1.0f});
    edge->SetPivot({0.5f, top ? 0.0f : 1.0f});
    edge->SetSizeDelta({0.0f, 6.0f});
    edge->SetAnchoredPosition({0.0f, 0.0f});
    Fill(edge, style.header, false);

    // Badge, text and button as one row in the middle, 640 units wide.
    RectTransform* badge = Box("Badge", content, {0.5f, 0.5f}, {0.5f, 0.5f}, {-270.0f, 0.0f}, {80.0f, 50.0f});
    Fill(badge, style.badge, false);
    Label(Box("Mark", badge->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {80.0f, 50.0f}), "AD", 32, style.text);
    Label(Box("Line", content, {0.5f, 0.5f}, {0.5f, 0.5f}, {-20.0f, 0.0f}, {340.0f, 60.0f}), "Your banner here", 34,
          style.text);
    RectTransform* action = Box("Action", content, {0.5f, 0.5f}, {0.5f, 0.5f}, {240.0f, 0.0f}, {160.0f, 66.0f});
    // Only a picture of a button: it takes no touches, so a tap here falls through to the strip
    // and counts as the one click.
    Fill(action, style.accent, false);
    Label(Box("ActionLabel", action->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {160.0f, 66.0f}), "Open", 32,
          style.textOnColour);
    return strip;
}

void MediationBannerStrip::Remove()
{
    if (Object() != nullptr)
    {
        Engine::Get().Destroy(Object());
    }
}

} // namespace Platform
