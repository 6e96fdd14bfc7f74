#pragma once

#include "meta/InventoryItemCellBase.h"
#include "platform/ui/PointerEventData.h"

namespace Platform
{
class ScrollView;
}

// The item cell of a customise row: a drag or a wheel turn that starts on it moves its row and
// the screen's list, each along the axes it scrolls, so a press on a cell never stops the
// player from scrolling.
class InventoryItemCell : public InventoryItemCellBase,
                          public Platform::InitializePotentialDragHandler,
                          public Platform::BeginDragHandler,
                          public Platform::DragHandler,
                          public Platform::EndDragHandler,
                          public Platform::ScrollHandler
{
public:
    // grandparent: the screen's vertical list; parent: the row's own scroll view.
    void Config(Item item, Platform::ScrollView* grandparent, Platform::ScrollView* parent, bool watchVideoToEquip);
    using InventoryItemCellBase::Config;

    void OnInitializePotentialDrag(Platform::PointerEventData& data) override;
    void OnBeginDrag(Platform::PointerEventData& data) override;
    void OnDrag(Platform::PointerEventData& data) override;
    void OnEndDrag(Platform::PointerEventData& data) override;
    void OnScroll(Platform::PointerEventData& data) override;

    Platform::ScrollView* GetParentScroll() const { return m_parentScroll.Get(); }
    Platform::ScrollView* GetGrandparentScroll() const { return m_grandparentScroll.Get(); }

private:
    template <class F>
    void ForBoth(F&& pass);

    Platform::Ref<Platform::ScrollView> m_parentScroll;
    Platform::Ref<Platform::ScrollView> m_grandparentScroll;
};
