#pragma once

#include "platform/ui/TextAnchor.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>

namespace Platform
{
class Button;
class RectTransform;
class SceneObject;
class Text;
} // namespace Platform

namespace Core::GDPR
{

class GDPRToggleBox;

// How the consent screens look and how their templates are put together, on the shapes all the
// game's screens are drawn with (UIShapes): a darker shade over the game than other popups
// have, the popups' rounded white card, dark DejaVu text, pill buttons in the palette's ring
// colour, and switches. Elements are placed from the top of their parent: x from its centre,
// top from its upper edge (downwards), in canvas units of the portrait reference canvas.
class ConsentLook
{
public:
    static constexpr glm::vec4 BACKDROP{0.04f, 0.05f, 0.09f, 0.72f};
    static constexpr glm::vec4 INK{0.13f, 0.15f, 0.22f, 1.0f};
    static constexpr glm::vec4 MUTED{0.42f, 0.45f, 0.53f, 1.0f};
    static constexpr glm::vec4 LINK{0.16f, 0.42f, 0.86f, 1.0f};
    static constexpr glm::vec4 QUIET_BUTTON{0.90f, 0.91f, 0.94f, 1.0f};
    static constexpr glm::vec4 SWITCH_OFF{0.78f, 0.80f, 0.85f, 1.0f};
    static constexpr glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
    // Used when no palette is loaded.
    static constexpr glm::vec4 DEFAULT_ACCENT{0.96f, 0.36f, 0.30f, 1.0f};
    static constexpr float CARD_WIDTH = 640.0f;
    static constexpr float BUTTON_HEIGHT = 88.0f;
    static constexpr float SMALL_BUTTON_HEIGHT = 72.0f;
    static constexpr float TEXT_WIDTH = 560.0f;
    static constexpr float WIDE_BUTTON = 460.0f;

    // The palette's colour of the breakable rings, the game's own accent.
    static glm::vec4 Accent();
    // The text of a key, or the key itself while no language has it.
    static std::string Lookup(const std::string& key);

    // A popup's root: it fills the canvas with the backdrop (which takes every touch meant for
    // what lies behind) and holds a card named "Panel" of that height, with the popup base's
    // intro and outro on both.
    static Platform::RectTransform* PopupRoot(Platform::SceneObject& root, float cardHeight);
    // Anchors the element at its parent's top centre, its own top edge x from the centre and
    // top below the parent's upper edge; answers it.
    static Platform::RectTransform* PinToTop(Platform::RectTransform& rect, float x, float top);
    // An empty element placed as above, w x h.
    static Platform::RectTransform* Place(const std::string& name, Platform::SceneObject* parent, float x, float top,
                                          float width, float height);
    // A wrapped label placed as above; it takes no touches.
    static Platform::Text* Label(const std::string& name, Platform::SceneObject* parent, const std::string& text,
                                 int fontSize, const glm::vec4& colour, float top, float width, float height,
                                 Platform::TextAnchor alignment = Platform::TextAnchor::UpperCenter);
    // A rounded button with a centred label (the label object is "Label"), placed as above.
    static Platform::Button* PillButton(const std::string& name, Platform::SceneObject* parent, const std::string& text,
                                        const glm::vec4& fill, const glm::vec4& textColour, float x, float top,
                                        float width, float height = BUTTON_HEIGHT);
    // The two kinds of button of a page, WIDE_BUTTON wide and centred: the one that goes on
    // (in the accent colour) and the quiet one beside it.
    static Platform::Button* PrimaryButton(const std::string& name, Platform::SceneObject* parent, const std::string& textKey,
                                           float top);
    static Platform::Button* SecondaryButton(const std::string& name, Platform::SceneObject* parent,
                                             const std::string& textKey, float top);
    // One page of a paged popup: a card-wide element with its body text at the top.
    static Platform::RectTransform* Page(const std::string& name, Platform::SceneObject* panel, const std::string& bodyKey,
                                         float top, float height, float bodyHeight);
    // A switch with its description on the left.
    static GDPRToggleBox* Toggle(const std::string& name, Platform::SceneObject* parent, float top, float width);
    // The label text element of a pill button.
    static Platform::Text* ButtonLabel(Platform::Button* button);
    // Runs handler when the button is clicked.
    static void OnClick(Platform::Button* button, std::function<void()> handler);
};

} // namespace Core::GDPR
