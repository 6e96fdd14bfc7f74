#pragma once

#include "platform/Component.h"
#include "platform/MediationSdk.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>

namespace Platform
{

class Button;
class Text;

// The colours the simulated network draws its ads in.
struct MediationAdStyle
{
    glm::vec4 backdrop{0.08f, 0.08f, 0.1f, 1.0f};  // behind the card, over the whole screen
    glm::vec4 card{0.97f, 0.97f, 0.98f, 1.0f};     // the card and the banner strip
    glm::vec4 header{0.25f, 0.25f, 0.3f, 1.0f};    // the card's top band, the banner's edge
    glm::vec4 accent{0.2f, 0.4f, 0.8f, 1.0f};      // the action button, the count-down
    glm::vec4 badge{1.0f, 0.85f, 0.3f, 1.0f};      // the "AD" mark
    glm::vec4 hero{0.8f, 0.85f, 0.9f, 1.0f};       // the picture area
    glm::vec4 heroShapeA{0.3f, 0.3f, 0.6f, 1.0f};  // the picture's shapes
    glm::vec4 heroShapeB{0.15f, 0.15f, 0.2f, 1.0f};
    glm::vec4 text{0.1f, 0.1f, 0.15f, 1.0f};       // text on the card
    glm::vec4 mutedText{0.4f, 0.4f, 0.45f, 1.0f};
    glm::vec4 textOnColour{1.0f, 1.0f, 1.0f, 1.0f}; // text on the header and the button
};

// A full-screen ad as the simulated network shows it: an opaque backdrop that takes every touch,
// and a card with the "AD" mark, a close button, a picture, the kind of ad and its placement,
// the seconds left and an action button. The card fits a portrait screen of the game's
// reference size and stays centred on wider ones. It lives on its own root canvas, drawn over
// everything else (SORTING_ORDER).
class MediationAdPanel : public Component
{
public:
    static constexpr int SORTING_ORDER = 32000;

    struct Def
    {
        // "Interstitial", "Rewarded video".
        std::string kind;
        std::string placement;
        MediationAdStyle style;
        // The action button (a click on the ad) and the close button.
        std::function<void()> onClick;
        std::function<void()> onClose;
    };

    // A new panel on its own root canvas (a persistent object).
    static MediationAdPanel* Create(const Def& def);

    // The count-down line ("Closes in 3 s").
    void SetCountdown(const std::string& text);
    const std::string& Countdown() const;
    Button* CloseButton() const { return m_close.Get(); }
    Button* ActionButton() const { return m_action.Get(); }
    // Removes the panel with its canvas.
    void Remove();

private:
    Ref<Text> m_countdown;
    Ref<Button> m_close;
    Ref<Button> m_action;
};

// A banner as the simulated network shows it: a strip across the bottom (or top) of the screen
// with the "AD" mark, a line of text and an action button; a tap anywhere on it is a click. It
// lives on its own root canvas, over the game and under a full-screen ad (SORTING_ORDER).
class MediationBannerStrip : public Component
{
public:
    static constexpr int SORTING_ORDER = 31000;

    struct Def
    {
        MediationBannerSize size = MediationBannerSize::Banner;
        MediationBannerPosition position = MediationBannerPosition::Bottom;
        MediationAdStyle style;
        std::function<void()> onClick;
    };

    // Height of the strip in canvas units (the reference screen is 750 x 1334).
    static float Height(MediationBannerSize size);

    static MediationBannerStrip* Create(const Def& def);

    MediationBannerPosition Position() const { return m_position; }
    Button* ClickArea() const { return m_click.Get(); }
    void Remove();

private:
    MediationBannerPosition m_position = MediationBannerPosition::Bottom;
    Ref<Button> m_click;
};

} // namespace Platform
