/*
 * Turns pointer events and the button's interactable state into colour writes on sets of graphics.
 * Events arrive through handlers registered in OnStart and go on to each ExtraElementColor, where
 * SetColor decides whether the write happens. A set needs SetOwner first, or its weak owner is
 * empty, and OnEnable, or its enabled flag is false; until both have run, its colours are dropped.
 * OnFrame acts only when the interactable state has changed.
 */
#include "ui/ButtonColorExtraElement.h"

#include "platform/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"

#include <utility>

// ---- one set of graphics ----

void ButtonColorExtraElement::ExtraElementColor::SetColor(const glm::vec4& colour) const
{
    // The lock keeps the owner alive for the length of the call; a set whose owner is gone changes
    // nothing.
    std::shared_ptr<const Platform::Component> owner = m_owner.lock();
    if (!m_enabled || !owner || !owner->IsActiveAndEnabled())
    {
        return;
    }
    for (const Platform::Ref<Platform::Graphic>& target : m_targetGraphics)
    {
        if (Platform::Graphic* graphic = target.Get())
        {
            graphic->SetColor(colour);
        }
    }
}

void ButtonColorExtraElement::ExtraElementColor::SetOwner(const Platform::Component* owner)
{
    // Held weakly because the owner holds this set: a shared pointer would form a cycle and keep
    // the component alive.
    m_owner = owner != nullptr ? owner->weak_from_this() : std::weak_ptr<const Platform::Component>();
}

void ButtonColorExtraElement::ExtraElementColor::OnEnable()
{
    // The flag goes up before the colour, as SetColor returns early on a set that is not enabled.
    m_enabled = true;
    SetColor(m_normalColor);
}

void ButtonColorExtraElement::ExtraElementColor::OnDisable()
{
    // The reverse order of OnEnable: with the flag cleared first, the disabled colour would never
    // be written.
    SetColor(m_disabledColor);
    m_enabled = false;
}

// ---- the component ----

void ButtonColorExtraElement::SetExtraElementsToColor(std::vector<ExtraElementColor> elements)
{
    m_extraElementsToColor = std::move(elements);
    for (ExtraElementColor& element : m_extraElementsToColor)
    {
        element.SetOwner(this);
    }
}

void ButtonColorExtraElement::OnCreate()
{
    Grovik::RequestBaseBehaviour::OnCreate();
    for (ExtraElementColor& element : m_extraElementsToColor)
    {
        // Sets filled in through GetExtraElementsToColor have no owner yet; without this pass they
        // would stay uncoloured.
        element.SetOwner(this);
    }
}

void ButtonColorExtraElement::OnStart()
{
    Grovik::RequestBaseBehaviour::OnStart();
    Platform::EventTrigger* trigger = GetComponent<Platform::EventTrigger>();
    if (trigger == nullptr)
    {
        trigger = Object()->AddComponent<Platform::EventTrigger>();
    }
    m_eventTrigger = trigger;
    m_button = GetComponent<Platform::Button>();
    std::weak_ptr<Platform::Component> weak = weak_from_this();
    auto forward = [weak](void (ButtonColorExtraElement::*handler)(Platform::PointerEventData&)) {
        return [weak, handler](Platform::PointerEventData& data) {
            // The weak pointer means the trigger does not keep the component alive, and an event
            // after its destruction is ignored. The cast holds because the pointer came from this
            // same object.
            std::shared_ptr<Platform::Component> self = weak.lock();
            if (self && !self->IsDestroyed())
            {
                (static_cast<ButtonColorExtraElement*>(self.get())->*handler)(data);
            }
        };
    };
    trigger->AddTrigger(Platform::EventTrigger::EventType::PointerDown, forward(&ButtonColorExtraElement::OnPointerDown));
    trigger->AddTrigger(Platform::EventTrigger::EventType::PointerExit, forward(&ButtonColorExtraElement::OnPointerExit));
    trigger->AddTrigger(Platform::EventTrigger::EventType::PointerUp, forward(&ButtonColorExtraElement::OnPointerUp));
}

void ButtonColorExtraElement::OnPointerDown(Platform::PointerEventData& data)
{
    (void)data;
    for (const ExtraElementColor& element : m_extraElementsToColor)
    {
        element.OnPointerDown();
    }
}

void ButtonColorExtraElement::OnPointerUp(Platform::PointerEventData& data)
{
    (void)data;
    for (const ExtraElementColor& element : m_extraElementsToColor)
    {
        element.OnPointerUp();
    }
}

void ButtonColorExtraElement::OnPointerExit(Platform::PointerEventData& data)
{
    (void)data;
    for (const ExtraElementColor& element : m_extraElementsToColor)
    {
        element.OnPointerExit();
    }
}

void ButtonColorExtraElement::EnableElements()
{
    for (ExtraElementColor& element : m_extraElementsToColor)
    {
        element.OnEnable();
    }
}

void ButtonColorExtraElement::DisableElements()
{
    for (ExtraElementColor& element : m_extraElementsToColor)
    {
        element.OnDisable();
    }
}

void ButtonColorExtraElement::OnEnable()
{
    Grovik::RequestBaseBehaviour::OnEnable();
    EnableElements();
}

void ButtonColorExtraElement::OnDisable()
{
    DisableElements();
    Grovik::RequestBaseBehaviour::OnDisable();
}

bool ButtonColorExtraElement::ButtonInteractable() const
{
    const Platform::Button* button = m_button.Get();
    // No button counts as interactable, so the sets keep following the pointer.
    return button == nullptr || button->IsInteractable();
}

void ButtonColorExtraElement::OnFrame()
{
    Grovik::RequestBaseBehaviour::OnFrame();
    const bool interactable = ButtonInteractable();
    // The last state starts as true: a button interactable from the start causes no write here,
    // while one that is not gets the disabled colours on the first frame.
    if (interactable == m_lastInteractState)
    {
        return;
    }
    if (interactable)
    {
        EnableElements();
    }
    else
    {
        DisableElements();
    }
    m_lastInteractState = interactable;
}
