#pragma once

#include "core/BaseBehaviour.h"
#include "platform/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace GrovikObjects
{
class InventoryItem;
}
namespace Platform
{
class GridLayoutGroup;
class ScrollView;
class Text;
}
class InventoryItemCell;

// One row of the XP system's customise screen: a category's title and, in a horizontal scroll
// view, one cell per item that has a descriptor. Items the player has unlocked (owned, or the
// category's default) come first; within each group the catalogue's order stays, so the row
// looks the same every time.
class Category : public Core::BaseBehaviour
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Widgets/CustomiseCategory";

    using Item = std::shared_ptr<GrovikObjects::InventoryItem>;
    using ItemList = std::vector<Item>;

    // The template's parts: the cell template's path, the cells' grid, the title and the row's
    // scroll view.
    struct Parts
    {
        std::string itemCellGO;
        Platform::GridLayoutGroup* grid = nullptr;
        Platform::Text* title = nullptr;
        Platform::ScrollView* scrollview = nullptr;
    };
    void SetParts(const Parts& parts);

    // Builds the row (see above); scroll is the screen's vertical list, which the cells' drags
    // move too. A row without a cell is logged.
    void Config(ItemList items, const std::string& title, Platform::ScrollView* scroll);
    void Refresh();
    // Whether p1 goes before p2: unlocked before locked.
    static bool SortItems(const Item& p1, const Item& p2);
    void ResizeRectTransform(float x, float y);
    void ResetScrollView();

    const std::vector<Platform::Ref<InventoryItemCell>>& GetCells() const { return m_cells; }
    const ItemList& GetItems() const { return m_items; }
    Platform::GridLayoutGroup* GetGrid() const { return m_grid.Get(); }

    std::shared_ptr<Platform::Component> Clone() const override { return nullptr; }

private:
    std::string m_itemCellGO;
    Platform::Ref<Platform::GridLayoutGroup> m_grid;
    Platform::Ref<Platform::Text> m_title;
    Platform::Ref<Platform::ScrollView> m_scrollview;
    std::vector<Platform::Ref<InventoryItemCell>> m_cells;
    ItemList m_items;
    Platform::Ref<Platform::ScrollView> m_parentScroll;
};
