#pragma once

#include "platform/ui/UIBehaviour.h"

#include <algorithm>

namespace Platform
{

// Fades and locks a whole subtree: its alpha multiplies the alpha of every graphic below it
// (groups below multiply in turn); with BlocksRaycasts off no graphic below takes a hit (the
// pointer goes to whatever lies under); with Interactable off no button, toggle, scroll view or
// input field below reacts. A disabled group has no effect.
class CanvasGroup : public UIBehaviour
{
public:
    float Alpha() const { return m_alpha; }
    // Kept within [0, 1] (NaN counts as 0).
    void SetAlpha(float alpha) { m_alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f; }
    bool BlocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) { m_blocksRaycasts = blocks; }
    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool interactable) { m_interactable = interactable; }

    // Whether every enabled group at or above the object lets its controls react.
    static bool AllowsInteraction(const class SceneObject* object);

    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }

private:
    float m_alpha = 1.0f;
    bool m_blocksRaycasts = true;
    bool m_interactable = true;
};

// Clips what is drawn below it to its rectangle (as seen on screen, axis-aligned), and lets
// hits below it count only inside that rectangle. Scroll views clip their content with one.
class RectMask : public UIBehaviour
{
public:
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }
};

} // namespace Platform
