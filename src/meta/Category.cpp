/*
 * Fills one row of the customise screen. Config sorts the items it is given, makes a cell under
 * the grid for each one that has a descriptor, then widens the grid to fit the cells and puts the
 * scroll view back at its start. The cells are held by weak references, so a later Refresh passes
 * over those that have been destroyed. SetParts has to come before Config, which does no more than
 * set the title when there is no grid.
 */
#include "meta/Category.h"

#include "meta/InventoryItemCell.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/XPManager.h"
#include "meta/objects/InventoryItem.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <algorithm>

void Category::SetParts(const Parts& parts)
{
    m_itemCellGO = parts.itemCellGO;
    m_grid = parts.grid;
    m_title = parts.title;
    m_scrollview = parts.scrollview;
}

// A strict ordering, as std::stable_sort needs: two unlocked or two locked items compare as equal,
// and so does everything when there is no XPManager. With A and C locked and B and D unlocked, A B
// C D becomes B D A C.
bool Category::SortItems(const Item& p1, const Item& p2)
{
    const Core::XP::XPManager* xp = Core::XP::XPManager::Instance();
    return xp != nullptr && xp->HasUnlockedThisItem(p1) && !xp->HasUnlockedThisItem(p2);
}

void Category::Config(ItemList items, const std::string& title, Platform::ScrollView* scroll)
{
    m_items = std::move(items);
    std::stable_sort(m_items.begin(), m_items.end(), &Category::SortItems);
    if (Platform::Text* text = m_title.Get())
    {
        text->SetText(title);
    }
    m_parentScroll = scroll;
    Platform::GridLayoutGroup* grid = m_grid.Get();
    if (grid == nullptr)
    {
        Platform::Log::Warning("Category: the row '" + title + "' has no grid; no cells");
        return;
    }
    const bool watchVideoToEquip = [] {
        const Core::XP::XPManager* xp = Core::XP::XPManager::Instance();
        const auto& settings = xp != nullptr ? xp->GetXPSettings() : nullptr;
        return settings && settings->watchVideoToEquip;
    }();
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    float width = 0.0f;
    // Items without a descriptor are skipped before a cell is made, so they add nothing to the
    // width.
    for (const Item& item : m_items)
    {
        if (item == nullptr || themes == nullptr || themes->GetItemInformation(item) == nullptr)
        {
            Platform::Log::Warning("Category: the item '" + (item != nullptr ? item->clientID.value_or("") : std::string()) +
                                   "' of the row '" + title + "' has no descriptor; no cell");
            continue;
        }
        Platform::SceneObject* object = Platform::Templates::Instantiate(m_itemCellGO, grid->Object());
        InventoryItemCell* cell = object != nullptr ? object->GetComponent<InventoryItemCell>() : nullptr;
        if (cell == nullptr)
        {
            Platform::Log::Error("Category: the cell template '" + m_itemCellGO + "' holds no cell");
            if (object != nullptr)
            {
                Platform::SceneObject::Destroy(object);
            }
            // Every cell comes from the same template, so the loop stops here instead of logging
            // the same error for each remaining item.
            break;
        }
        cell->Config(item, scroll, m_scrollview.Get(), watchVideoToEquip);
        m_cells.emplace_back(cell);
        // Each cell adds one spacing too many, which the resize below takes off once. Three cells
        // 200 wide with a spacing of 20 add up to 660 and give a row of 640; with no cells the sum
        // would be -20, and it is held at 0.
        width += grid->CellSize().x + grid->Spacing().x;
    }
    if (m_cells.empty())
    {
        Platform::Log::Warning("Category: the row '" + title + "' has no item to show");
    }
    // An empty row is no narrower than nothing.
    ResizeRectTransform(std::max(0.0f, width - grid->Spacing().x), grid->CellSize().y);
    ResetScrollView();
}

void Category::Refresh()
{
    for (const auto& held : m_cells)
    {
        if (InventoryItemCell* cell = held.Get())
        {
            cell->Refresh();
        }
    }
}

void Category::ResizeRectTransform(float x, float y)
{
    if (Platform::GridLayoutGroup* grid = m_grid.Get())
    {
        Platform::RectTransform::Ensure(*grid->Object()).SetSizeDelta({x, y});
    }
}

void Category::ResetScrollView()
{
    if (Platform::ScrollView* scroll = m_scrollview.Get())
    {
        scroll->SetHorizontalNormalizedPosition(0.0f);
    }
}
