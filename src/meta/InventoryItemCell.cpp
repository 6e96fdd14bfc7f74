/*
 * Passes the pointer events a cell receives on to two scroll views, so that content under the cell
 * still scrolls. Config stores both views and leaves the item itself to the base class; each
 * handler then goes through ForBoth.
 */
#include "meta/InventoryItemCell.h"

#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"

void InventoryItemCell::Config(Item item, Platform::ScrollView* grandparent, Platform::ScrollView* parent, bool watchVideoToEquip)
{
    m_grandparentScroll = grandparent;
    m_parentScroll = parent;
    InventoryItemCellBase::Config(std::move(item), watchVideoToEquip);
}

// Reads both references anew for each event, so a view destroyed in mid-drag is skipped while the
// other still gets the rest. A cell set up only through the base Config has neither view and
// forwards nothing.
template <class F>
void InventoryItemCell::ForBoth(F&& pass)
{
    // The row first, then the list; either may have gone.
    for (Platform::ScrollView* scroll : {m_parentScroll.Get(), m_grandparentScroll.Get()})
    {
        if (scroll != nullptr)
        {
            pass(*scroll);
        }
    }
}

void InventoryItemCell::OnInitializePotentialDrag(Platform::PointerEventData& data)
{
    ForBoth([&](Platform::ScrollView& scroll) { scroll.OnInitializePotentialDrag(data); });
}

void InventoryItemCell::OnBeginDrag(Platform::PointerEventData& data)
{
    ForBoth([&](Platform::ScrollView& scroll) { scroll.OnBeginDrag(data); });
}

void InventoryItemCell::OnDrag(Platform::PointerEventData& data)
{
    ForBoth([&](Platform::ScrollView& scroll) { scroll.OnDrag(data); });
}

void InventoryItemCell::OnEndDrag(Platform::PointerEventData& data)
{
    ForBoth([&](Platform::ScrollView& scroll) { scroll.OnEndDrag(data); });
}

void InventoryItemCell::OnScroll(Platform::PointerEventData& data)
{
    ForBoth([&](Platform::ScrollView& scroll) { scroll.OnScroll(data); });
}
