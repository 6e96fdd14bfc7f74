/*
 * Runs a click on the two controls, which ignore it unless they are active, enabled and
 * interactable. A toggle stores its value and updates the check graphic before it tells listeners,
 * so a listener finds both already changed.
 */
#include "platform/ui/Button.h"

#include "platform/SceneObject.h"

namespace Platform
{

void Button::Press()
{
    if (IsActiveAndEnabled() && IsInteractable())
    {
        m_onClick.Invoke();
    }
}

void Button::OnPointerClick(PointerEventData& data)
{
    (void)data;
    Press();
}

void Toggle::SetIsOn(bool on, bool notify)
{
    // Compared before the write: setting the same value again refreshes the graphic but runs no
    // listener.
    const bool changed = on != m_isOn;
    m_isOn = on;
    ShowCheck();
    if (changed && notify)
    {
        m_onValueChanged.Invoke(on);
    }
}

void Toggle::SetCheckGraphic(Graphic* graphic)
{
    m_check = graphic;
    ShowCheck();
}

void Toggle::OnPointerClick(PointerEventData& data)
{
    (void)data;
    if (IsActiveAndEnabled() && IsInteractable())
    {
        SetIsOn(!m_isOn);
    }
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    ShowCheck();
}

void Toggle::RemapReferences(const CloneMap& map)
{
    Selectable::RemapReferences(map);
    map.Remap(m_check);
}

void Toggle::ShowCheck()
{
    if (Graphic* check = m_check.Get())
    {
        check->SetEnabled(m_isOn);
    }
}

} // namespace Platform
