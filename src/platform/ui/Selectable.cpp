/*
 * Keeps a pressed flag from pointer events and turns it, with the interactable state, into a tint
 * on the target graphic. Pointer handlers apply the tint at once. The late frame works it out
 * again, which is also how new tints, a new target or a change in a canvas group reach the
 * graphic.
 */
#include "platform/ui/Selectable.h"

#include "platform/SceneObject.h"
#include "platform/ui/CanvasGroup.h"

namespace Platform
{

void Selectable::SetInteractable(bool interactable)
{
    m_interactable = interactable;
    if (!interactable)
    {
        // Cleared so the control does not come back pressed when it is made interactable again.
        m_pressed = false;
    }
    ApplyTint();
}

bool Selectable::IsInteractable() const
{
    return m_interactable && CanvasGroup::AllowsInteraction(Object());
}

Graphic* Selectable::TargetGraphic() const
{
    if (Graphic* target = m_target.Get())
    {
        return target;
    }
    return Object() != nullptr ? Object()->GetComponent<Graphic>() : nullptr;
}

void Selectable::OnPointerDown(PointerEventData& data)
{
    (void)data;
    m_pressed = IsInteractable();
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData& data)
{
    (void)data;
    m_pressed = false;
    ApplyTint();
}

void Selectable::OnPointerExit(PointerEventData& data)
{
    (void)data;
    m_pressed = false;
    ApplyTint();
}

void Selectable::OnEnable()
{
    ApplyTint();
}

void Selectable::OnDisable()
{
    m_pressed = false;
    if (Graphic* target = TargetGraphic())
    {
        // White is neutral, because the tint multiplies the graphic's own colour.
        target->SetTint(glm::vec4(1.0f));
    }
}

void Selectable::OnLateFrame()
{
    ApplyTint();
}

void Selectable::ApplyTint()
{
    Graphic* target = TargetGraphic();
    if (target == nullptr)
    {
        return;
    }
    // Disabled is tested first and so wins over a press still held.
    const glm::vec4& tint = !IsInteractable() ? m_tints.disabled : m_pressed ? m_tints.pressed : m_tints.normal;
    if (target->Tint() != tint)
    {
        target->SetTint(tint);
    }
}

} // namespace Platform
