#pragma once

#include "services/GDPRServer.h"
#include "core/PopupBase.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

class GDPRData;

namespace Platform
{
class Button;
class RectTransform;
class SceneObject;
class Text;
} // namespace Platform

namespace Core::GDPR
{


// The classic consent popup: the asset's title and body texts with their links, a tick box
// that enables the OK button, and (when the settings allow an answer without consent) a footer
// and a no-thanks button. Agreeing stores and records the answer and turns the popup into its
// revoke view, whose close button closes it; no thanks stores a refusal and closes at once.
// The back key does nothing.
class PopUpGDPR : public PopupBase
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Popups/PopUpGDPR";
    // The tick box's label; the close button of the revoke view.
    static constexpr const char* TICK_TEXT_KEY = "GDPR.TickLabel";
    static constexpr const char* NO_THANKS_TEXT_KEY = "GDPR.NoThanks";
    static constexpr const char* CONTINUE_TEXT_KEY = "GDPR.Continue";

    static void RegisterTemplate();

    // Shows the asset (kept: it outlives the popup) and reports the popup.
    void Configure(const GDPRData* data);
    void OnLinkPressed(const std::string& link);
    void OnTickPressed();
    // Stores the answer under the asset's version; see above.
    void OnAgreePressed(bool agreed);
    // Raises GDPRPopupClosed, calls the result callback with 0 and closes.
    void ClosePopup();
    void OnBackPressed() override {}

    void OnCreate() override;
    void OnDestroy() override;

    ~PopUpGDPR() override;

    // The parts a player sees and presses.
    Platform::Text* Title() const;
    Platform::Button* OkButton() const;
    bool IsTicked() const;
    bool IsShowingRevoke() const;
    // The body and link texts shown, in order.
    std::vector<Platform::Text*> BodyTexts() const;
    std::vector<Platform::Text*> LinkTexts() const;

private:
    static void Build(Platform::SceneObject& root);

    std::unique_ptr<GDPRServer> m_server;
    const GDPRData* m_data = nullptr;
    glm::vec4 m_okLabelColour{1.0f};
    // Every link element and every copied body element.
    std::vector<Platform::Ref<Platform::RectTransform>> m_addedTexts;
    std::vector<Platform::Ref<Platform::Text>> m_links;
    std::vector<Platform::Ref<Platform::Text>> m_bodies;

    Platform::Ref<Platform::Text> m_title;
    Platform::Ref<Platform::RectTransform> m_textGroup;
    Platform::Ref<Platform::Text> m_body;
    Platform::Ref<Platform::Text> m_link;
    Platform::Ref<Platform::Text> m_footer;
    Platform::Ref<Platform::RectTransform> m_acceptGroup;
    Platform::Ref<Platform::RectTransform> m_tick;
    Platform::Ref<Platform::Button> m_tickButton;
    Platform::Ref<Platform::Button> m_okButton;
    Platform::Ref<Platform::Button> m_noThanksButton;
    Platform::Ref<Platform::RectTransform> m_revokeGroup;
    Platform::Ref<Platform::Button> m_closeButton;
};

} // namespace Core::GDPR
