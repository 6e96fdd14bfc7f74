#pragma once

#include "platform/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"

// A scroll view inside another scrolling or dragging element (a horizontal list inside a
// vertical one, or the reverse): a drag that runs across the direction it can scroll goes to the
// handlers above it instead, for its whole length.
//
// A press is told to every potential-drag handler above, then to the view. At the start of a
// drag the drag belongs to the ancestors when the view cannot scroll horizontally and the
// movement is more horizontal than vertical, or it cannot scroll vertically and the movement is
// more vertical; a movement as horizontal as vertical stays with the view. The choice holds
// until the drag ends.
class ScrollViewTouchPropagator : public Platform::ScrollView
{
public:
    void OnInitializePotentialDrag(Platform::PointerEventData& data) override;
    void OnBeginDrag(Platform::PointerEventData& data) override;
    void OnDrag(Platform::PointerEventData& data) override;
    void OnEndDrag(Platform::PointerEventData& data) override;

    bool RoutesToParent() const { return m_routeToParent; }

    // Calls action with every live, enabled component implementing Handler on every ancestor of
    // the view, from its parent up to the root; it does not stop at the first.
    template <class Handler, class Action>
    void DoForParents(Action&& action);

    std::shared_ptr<Platform::Component> Clone() const override { return CloneOf(*this); }

private:
    bool m_routeToParent = false;
};

template <class Handler, class Action>
void ScrollViewTouchPropagator::DoForParents(Action&& action)
{
    for (Platform::SceneObject* ancestor = Object() != nullptr ? Object()->Parent() : nullptr; ancestor != nullptr;
         ancestor = ancestor->Parent())
    {
        // A copy: a handler may add or remove components.
        const std::vector<std::shared_ptr<Platform::Component>> components = ancestor->Components();
        for (const std::shared_ptr<Platform::Component>& component : components)
        {
            if (!component->IsActiveAndEnabled())
            {
                continue;
            }
            if (auto* handler = dynamic_cast<Handler*>(component.get()))
            {
                action(*handler);
            }
        }
    }
}
