#pragma once

#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/UIBehaviour.h"

#include <glm/glm.hpp>

namespace Platform
{

// The shared part of controls a player presses (buttons, toggles): an interactable flag,
// combined each frame with the canvas groups above it, and a target graphic tinted by the
// control's state (normal, pressed, disabled). The tint multiplies the graphic's own colour, so
// animations of that colour go on underneath.
class Selectable : public UIBehaviour, public PointerDownHandler, public PointerUpHandler, public PointerExitHandler
{
public:
    struct Tints
    {
        glm::vec4 normal{1.0f};
        glm::vec4 pressed{0.78f, 0.78f, 0.78f, 1.0f};
        glm::vec4 disabled{0.78f, 0.78f, 0.78f, 0.5f};
    };

    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool interactable);
    // Interactable, and no enabled canvas group above forbids it.
    bool IsInteractable() const;
    bool IsPressed() const { return m_pressed; }

    // The graphic the state tints: the one on the same object unless set.
    Graphic* TargetGraphic() const;
    void SetTargetGraphic(Graphic* graphic) { m_target = graphic; }
    const Tints& GetTints() const { return m_tints; }
    void SetTints(const Tints& tints) { m_tints = tints; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;

    void OnEnable() override;
    void OnDisable() override;
    // The interactable state is read again every frame (groups above may change it).
    void OnLateFrame() override;
    void RemapReferences(const CloneMap& map) override { map.Remap(m_target); }

protected:
    void ApplyTint();

private:
    bool m_interactable = true;
    bool m_pressed = false;
    Ref<Graphic> m_target;
    Tints m_tints;
};

} // namespace Platform
