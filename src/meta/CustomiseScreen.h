#pragma once

#include "meta/XPBarScreen.h"

#include <functional>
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
}
class Category;
class InventoryItemAccessor;

// The XP system's customise screen: one row (Category) per entry of the settings' "customiseSettings"
// ("xpSystemSettings"), in that order, each titled with the text of the entry's key and holding
// the items of its category that the customise views take (XPManager), stacked in one vertical
// list that opens at its top. The screen's XP bar stays hidden. Opening it stores
// "has_seen_ftue".
//
// While it lives, every UIEvents ItemEquipped refreshes every row, plays the equip sound and
// counts as a change of the player's items. Back (the system key or the back button) runs once:
// the back sound, "costmetics_changed" with "location" "menu" when the items changed, the exit
// animation, then the pop and the close action, if one was given.
//
// The list's content is the rows' height (the row grid's cell height and spacing each, less one
// spacing) plus the template's offset. An entry without a category code is logged and gives no
// row; a category without items gives a row without cells (logged by the row).
class CustomiseScreen : public XPBarScreen
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Screens/XPCustomiseScreen";
    static constexpr const char* ANIM_CUSTOMISESCREENENTRY = "CustomiseScreenEntry";
    static constexpr const char* ANIM_CUSTOMISESCREENEXIT = "CustomiseScreenExit";
    static constexpr const char* AUDIO_BACK = "AUDIO_XP_AUDIO_BACK";
    static constexpr const char* AUDIO_ITEM_EQUIPPED = "AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED";
    static constexpr const char* COSMETICS_CHANGED_EVENT = "costmetics_changed";

    using ItemList = std::vector<std::shared_ptr<GrovikObjects::InventoryItem>>;

    // The template's parts.
    struct Parts
    {
        // Path of the row template (a Category).
        std::string catagoryGO;
        // The vertical grid of the rows, the list's content.
        Platform::GridLayoutGroup* horzontalScrollTransform = nullptr;
        Platform::ScrollView* scrollview = nullptr;
        float scrollviewOffset = 0.0f;
    };
    void SetParts(const Parts& parts);
    const Parts& GetParts() const { return m_parts; }

    // Registers the screen's template at PREFAB_NAME, its row's and its cell's, and the
    // first-time overlay of the customise button (again: registering twice replaces them).
    static void RegisterTemplates();
    static constexpr const char* CELL_PREFAB = "Prefabs/Widgets/InventoryItemCell";
    static constexpr const char* FTUE_PREFAB = "Prefabs/Widgets/CustomiseFTUE";

    void Config(std::function<void()> closeCallback) { m_closeCallback = std::move(closeCallback); }
    void ItemEquipped(const InventoryItemAccessor& item);
    void OnBackButtonPressed();
    void OnExitAnimFinished();
    void SpawnCatagory(const ItemList& items, const std::string& title);
    void ResizeRectTransform(float x, float y);
    void ResetScrollView();
    void RefreshCategoryList();

    const std::vector<Platform::Ref<Category>>& GetCategories() const { return m_catagoryCells; }
    bool HasUserChangedItems() const { return m_hasUserChangedItems; }
    bool HasHandledBackPressed() const { return m_handledBackPressed; }

    void OnStart() override;
    void OnDestroy() override;
    std::shared_ptr<Platform::Component> Clone() const override { return nullptr; }

private:
    void BuildRows();

    Parts m_parts;
    std::vector<Platform::Ref<Category>> m_catagoryCells;
    std::function<void()> m_closeCallback;
    bool m_hasUserChangedItems = false;
    bool m_handledBackPressed = false;
};
