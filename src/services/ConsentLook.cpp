/*
 * Builds the pieces of the consent screens from UIShapes primitives, with the palette and the
 * localised texts filled in. Positioned elements are created at the origin and then moved by
 * PinToTop, directly or through Place, so one function holds the layout rule. The page, toggle and
 * two button kinds are thin layers over Place, Label and PillButton. Nothing is kept between
 * calls: colours and texts are read while an element is built, and a later palette or language
 * change does not reach it from here.
 */
#include "services/ConsentLook.h"

#include "core/PopupBase.h"
#include "game/palette/ColourLocation.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "platform/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/GDPRToggleBox.h"
#include "services/TextManager.h"
#include "ui/UIShapes.h"

namespace Core::GDPR
{

glm::vec4 ConsentLook::Accent()
{
    glm::vec4 colour = DEFAULT_ACCENT;
    if (!ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::SMASHABLE_TOP, colour))
    {
        // Set again so the result does not depend on what a failed lookup leaves in colour.
        colour = DEFAULT_ACCENT;
    }
    // The accent fills buttons, so it is made opaque whatever alpha the palette entry carries.
    colour.a = 1.0f;
    return colour;
}

std::string ConsentLook::Lookup(const std::string& key)
{
    if (key.empty())
    {
        return {};
    }
    // A key without a text is recognised by comparing with the fallback text, so a real
    // translation equal to that text would show its key too.
    const std::string text = Localisation::TextManager::Get(key);
    return text == Localisation::TextManager::FALLBACK_TEXT ? key : text;
}

Platform::RectTransform* ConsentLook::PopupRoot(Platform::SceneObject& root, float cardHeight)
{
    Platform::SceneObject* card = UIShapes::PopupCard(root, {CARD_WIDTH, cardHeight}, {}, BACKDROP);
    // The name has to match the card made above, since the animator is told its target by name.
    PopupBase::AddAnimator(root, "Panel");
    return card->GetComponent<Platform::RectTransform>();
}

Platform::RectTransform* ConsentLook::PinToTop(Platform::RectTransform& rect, float x, float top)
{
    // Both anchors sit on one point, so the element keeps its own size when the parent is resized.
    // With the y axis pointing up, a distance downwards becomes negative: top 40 gives y = -40.
    rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect.SetPivot({0.5f, 1.0f});
    rect.SetAnchoredPosition({x, -top});
    return &rect;
}

Platform::RectTransform* ConsentLook::Place(const std::string& name, Platform::SceneObject* parent, float x, float top,
                                            float width, float height)
{
    return PinToTop(*UIShapes::Box(name, parent, {0.0f, 0.0f}, {width, height}), x, top);
}

Platform::Text* ConsentLook::Label(const std::string& name, Platform::SceneObject* parent, const std::string& text,
                                   int fontSize, const glm::vec4& colour, float top, float width, float height,
                                   Platform::TextAnchor alignment)
{
    Platform::Text* label = UIShapes::Label(name, parent, {0.0f, 0.0f}, {width, height}, text, fontSize, colour);
    PinToTop(label->GetRectTransform(), 0.0f, top);
    label->SetAlignment(alignment);
    label->SetWrap(true);
    return label;
}

Platform::Button* ConsentLook::PillButton(const std::string& name, Platform::SceneObject* parent, const std::string& text,
                                          const glm::vec4& fill, const glm::vec4& textColour, float x, float top,
                                          float width, float height)
{
    // The font size follows the height and is cut to a whole number: 88 gives 33, 72 gives 27.
    Platform::Button* button = UIShapes::TextButton(name, parent, {0.0f, 0.0f}, {width, height}, fill, text,
                                                    static_cast<int>(height * 0.38f), textColour);
    PinToTop(*button->Object()->GetComponent<Platform::RectTransform>(), x, top);
    return button;
}

Platform::Button* ConsentLook::PrimaryButton(const std::string& name, Platform::SceneObject* parent,
                                             const std::string& textKey, float top)
{
    return PillButton(name, parent, Lookup(textKey), Accent(), WHITE, 0.0f, top, WIDE_BUTTON);
}

Platform::Button* ConsentLook::SecondaryButton(const std::string& name, Platform::SceneObject* parent,
                                               const std::string& textKey, float top)
{
    return PillButton(name, parent, Lookup(textKey), QUIET_BUTTON, INK, 0.0f, top, WIDE_BUTTON, SMALL_BUTTON_HEIGHT);
}

Platform::RectTransform* ConsentLook::Page(const std::string& name, Platform::SceneObject* panel, const std::string& bodyKey,
                                           float top, float height, float bodyHeight)
{
    Platform::RectTransform* page = Place(name, panel, 0.0f, top, CARD_WIDTH, height);
    // Text 560 wide on a page 640 wide leaves 40 units free on each side.
    Label("Body", page->Object(), Lookup(bodyKey), 26, INK, 0.0f, TEXT_WIDTH, bodyHeight);
    return page;
}

GDPRToggleBox* ConsentLook::Toggle(const std::string& name, Platform::SceneObject* parent, float top, float width)
{
    Platform::RectTransform* rect = Place(name, parent, 0.0f, top, width, GDPRToggleBox::HEIGHT);
    return GDPRToggleBox::Build(*rect->Object());
}

Platform::Text* ConsentLook::ButtonLabel(Platform::Button* button)
{
    if (button == nullptr)
    {
        return nullptr;
    }
    // Relies on the child name "Label"; a button built without such a child answers null.
    Platform::SceneObject* label = button->Object()->FindChild("Label");
    return label != nullptr ? label->GetComponent<Platform::Text>() : nullptr;
}

void ConsentLook::OnClick(Platform::Button* button, std::function<void()> handler)
{
    if (button != nullptr)
    {
        button->OnClick().AddListener(std::move(handler));
    }
}

} // namespace Core::GDPR
