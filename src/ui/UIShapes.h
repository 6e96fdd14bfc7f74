#pragma once

#include "core/PopupBase.h"

#include "platform/Component.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>

namespace Platform
{
class Image;
class RectTransform;
class SceneObject;
class Text;
struct Sprite;
} // namespace Platform

// The shapes and parts the game's screens and popups are drawn with: white, anti-aliased
// rounded rectangles and circles made in memory (tinted by the image's colour), and the boxes,
// labels and buttons templates build from them. Positions and sizes are canvas units of the
// portrait reference resolution; a box is anchored at its parent's centre unless moved.
class UIShapes
{
public:
    // The game's interface colours beside the palettes.
    static constexpr glm::vec4 INK{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr glm::vec4 DARK_INK{0.13f, 0.13f, 0.2f, 1.0f};
    static constexpr glm::vec4 SHADE{0.05f, 0.05f, 0.12f, 0.6f};
    static constexpr glm::vec4 CARD{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr glm::vec4 POSITIVE{0.16f, 0.78f, 0.44f, 1.0f};
    static constexpr glm::vec4 NEGATIVE{0.93f, 0.33f, 0.35f, 1.0f};
    static constexpr glm::vec4 ACCENT{1.0f, 0.76f, 0.16f, 1.0f};
    static constexpr glm::vec4 BUBBLE{0.15f, 0.15f, 0.25f, 0.55f};
    // The corner radius of a popup's card.
    static constexpr float CARD_CORNER = 36.0f;

    // A white rectangle of that size (whole units, at least 1) with corners of that radius
    // (clamped to half the shorter side); the same size and radius answer the same sprite.
    static std::shared_ptr<Platform::Sprite> RoundedRect(glm::vec2 size, float radius);
    // A white disc of that diameter.
    static std::shared_ptr<Platform::Sprite> Circle(float diameter);

    // A child of that size at that offset from the parent's centre.
    static Platform::RectTransform* Box(const std::string& name, Platform::SceneObject* parent, glm::vec2 position,
                                        glm::vec2 size);
    // A rounded panel in that colour; it takes no touches.
    static Platform::Image* Panel(const std::string& name, Platform::SceneObject* parent, glm::vec2 position,
                                  glm::vec2 size, glm::vec4 colour, float radius);
    // A centred, unwrapped DejaVu label; it takes no touches.
    static Platform::Text* Label(const std::string& name, Platform::SceneObject* parent, glm::vec2 position,
                                 glm::vec2 size, const std::string& text, int fontSize, glm::vec4 colour = INK);
    // A label showing the text of that key in the current language, again whenever it changes.
    static Platform::Text* KeyLabel(const std::string& name, Platform::SceneObject* parent, glm::vec2 position, glm::vec2 size,
                                    int fontSize, const std::string& key);
    // A full-screen view's header along the top edge of root, `height` units tall: a dark band
    // with the back button at its left and the title of that key; answers the back button.
    static Platform::Button* ScreenHeader(Platform::SceneObject& root, float height, const std::string& titleKey);
    // A popup's frame on its root: a shade (in that colour) over the whole screen that takes the
    // touches around the popup, and a rounded white card "Panel" of that size with a title at
    // its top (none for empty text); answers the card. PopupBase::AddAnimator(root, "Panel")
    // animates it.
    static Platform::SceneObject* PopupCard(Platform::SceneObject& root, glm::vec2 size, const std::string& title,
                                            glm::vec4 shade = SHADE);
    // Plays a button's one-shot clip on the sound-effects channel at full volume.
    static void PlayButtonSound(const std::string& clip);

    // Calls the target's method at every click of the button while the target lives.
    template <class T>
    static void Bind(Platform::Button& button, T* target, void (T::*method)())
    {
        Platform::Ref<T> self(target);
        button.OnClick().AddListener([self, method] {
            if (T* pressed = self.Get())
            {
                (pressed->*method)();
            }
        });
    }

    // Shows the popup T from its packaged template T::PREFAB_NAME, registering the template
    // first (T::RegisterTemplate) where none stands; null, logged, when it cannot be shown.
    template <class T>
    static T* ShowPackagedPopup()
    {
        if (!Platform::Templates::Exists(T::PREFAB_NAME))
        {
            T::RegisterTemplate();
        }
        T* popup = PopupBase::ShowPopup<T>(T::PREFAB_NAME);
        if (popup == nullptr)
        {
            Platform::Log::Error(std::string("The popup ") + T::PREFAB_NAME + " could not be shown");
        }
        return popup;
    }

    // A rounded button in that colour with a label (none for empty text); answers the button.
    static Platform::Button* TextButton(const std::string& name, Platform::SceneObject* parent, glm::vec2 position,
                                        glm::vec2 size, glm::vec4 colour, const std::string& text, int fontSize,
                                        glm::vec4 textColour = INK);
};
