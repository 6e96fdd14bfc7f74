#pragma once

#include "backend/RequestBaseBehaviour.h"
#include "platform/Component.h"

#include <glm/glm.hpp>

#include <vector>

namespace Platform
{
class Button;
class EventTrigger;
class Graphic;
class PointerEventData;
} // namespace Platform

// Tints extra graphics of a button with its state: the pressed colour from pointer down until
// pointer up or exit, the normal colour otherwise, and the disabled colour while the button is
// not interactable (pointer colours are ignored then, until it is interactable again).
//
// When started it hooks pointer down, exit and up to the event trigger on its object (adding one
// when there is none); each frame it follows the button's interactable state.
class ButtonColorExtraElement : public Grovik::RequestBaseBehaviour
{
public:
    // One set of graphics and its colours.
    class ExtraElementColor
    {
    public:
        std::vector<Platform::Ref<Platform::Graphic>> m_targetGraphics;
        float m_fadeDuration = 0.1f; // nothing reads it
        glm::vec4 m_normalColor{1.0f};
        glm::vec4 m_pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
        glm::vec4 m_disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

        // Every target graphic takes the colour at once; nothing while the set is not enabled or
        // its owner is not active and enabled.
        void SetColor(const glm::vec4& colour) const;
        void SetOwner(const Platform::Component* owner);
        void OnPointerDown() const { SetColor(m_pressedColor); }
        void OnPointerUp() const { SetColor(m_normalColor); }
        void OnPointerExit() const { SetColor(m_normalColor); }
        void OnEnable();
        void OnDisable();
        bool IsEnabled() const { return m_enabled; }

    private:
        bool m_enabled = false;
        std::weak_ptr<const Platform::Component> m_owner;
    };

    std::vector<ExtraElementColor>& GetExtraElementsToColor() { return m_extraElementsToColor; }
    void SetExtraElementsToColor(std::vector<ExtraElementColor> elements);

    void OnPointerDown(Platform::PointerEventData& data);
    void OnPointerUp(Platform::PointerEventData& data);
    void OnPointerExit(Platform::PointerEventData& data);

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    bool ButtonInteractable() const;
    void EnableElements();
    void DisableElements();

    std::vector<ExtraElementColor> m_extraElementsToColor;
    Platform::Ref<Platform::EventTrigger> m_eventTrigger;
    Platform::Ref<Platform::Button> m_button;
    bool m_lastInteractState = true;
};
