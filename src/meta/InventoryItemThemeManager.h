#pragma once

#include "core/MonoSingleton.h"
#include "core/events/HubEvent.h"
#include "meta/InventoryItemAccessor.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GrovikObjects
{
class InventoryItem;
}

// The equipped item of every cosmetic category and the descriptors of every cosmetic item.
//
// The descriptors come from the packaged template (SetItemsList before the manager's set-up);
// a manager created without the template holds none. The equipped items are one document under
// the save-data key "theme_save_data", compact JSON of the record fields:
//   {"m_currentTheme":[{"catagory":"balls","itemID":"Character"}]}
// ("catagory" is the field's own spelling). The list may be absent (a first start): absent and
// empty both mean nothing is equipped. A stored text that is not a readable object counts as no
// document: nothing is equipped, it is logged, and the next save replaces it.
//
// Ownership is not kept here (InventoryItemManager says what the player owns); equipping does
// not check it. Every change is saved at once. While the settings document says the XP system
// is off ("xpSystemSettings"."xpSystemOn" false), every equipped entry is cleared at the
// manager's creation and at every settings update.
//
// Descriptors returned by the look-ups live as long as the manager. Main thread only.
class InventoryItemThemeManager : public Core::MonoSingleton<InventoryItemThemeManager>
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/ThemeManager";
    static constexpr const char* THEME_SAVE_DATA = "theme_save_data";
    static constexpr const char* ITEM_EQUIPPED_EVENT = "item_equipped";
    static constexpr const char* PRODUCT_ID_PARAM = "product_id";

    using AccessorList = std::vector<std::shared_ptr<InventoryItemAccessor>>;

    // One equipped entry.
    struct ThemeObject
    {
        std::string catagory;
        std::string itemID;

        bool operator==(const ThemeObject& other) const = default;
    };

    struct ThemeSaveData
    {
        std::optional<std::vector<ThemeObject>> m_currentTheme;
    };

    // Designer data of the template: every cosmetic descriptor, client ids unique (a later
    // duplicate and an empty entry are logged and left out of the look-ups). The list order
    // decides which descriptor is a category's default.
    void SetItemsList(AccessorList items) { m_itemsList = std::move(items); }

    // Fills the look-up by client id from the list, in list order; a descriptor whose picture
    // is not among the packaged assets is logged.
    void CreateDictionary();
    // Reads "theme_save_data": empty text leaves the list absent; a readable object overwrites
    // the members it has (see DecodeSaveData); anything else is logged and leaves the list absent.
    void Load();
    // Writes the compact JSON of the equipped entries to "theme_save_data".
    void Save();
    // Makes the list absent and saves ({"m_currentTheme":[]}).
    void DeleteSaveData();
    // Clears every equipped entry when the current settings document turns the XP system off.
    void HandleRecievedGameSettings();

    // Equips the item in the category (empty: the item's own category code): every entry of
    // the category takes the item's client id, or a new entry is appended; then the analytics
    // event "item_equipped" with "product_id" = the client id in lower case, then Save. Raises no
    // UI event. False, logged, and nothing changes for a null item or one whose category code
    // is unknown.
    bool EquipItem(const std::shared_ptr<GrovikObjects::InventoryItem>& item, const std::string& category = {});

    // Whether any entry, whatever its category, holds the item's client id.
    bool IsItemEquipped(const std::shared_ptr<GrovikObjects::InventoryItem>& item) const;
    // Whether an entry of that category holds the item's client id.
    bool IsItemEquipped(const std::shared_ptr<GrovikObjects::InventoryItem>& item, const std::string& catagory) const;
    // Whether an entry exists for the item's category code.
    bool IsDataForCategory(const std::shared_ptr<GrovikObjects::InventoryItem>& item) const;
    bool IsDataForCategory(const std::string& catagoryName) const { return DoesCatagoryExist(catagoryName); }
    bool DoesCatagoryExist(const std::string& catagory) const;

    // The descriptor of the last entry of the category (null when that entry's id has no
    // descriptor), or else the category's default descriptor (may be null).
    const InventoryItemAccessor* GetCurrentlyEquippeditemFromCatagory(const std::string& categoryCode) const;
    const InventoryItemAccessor* GetItemInformation(const std::shared_ptr<GrovikObjects::InventoryItem>& item) const;
    const InventoryItemAccessor* GetItemInformation(const std::string& clientID) const;
    const AccessorList& GetAllAccessors() const { return m_itemsList; }
    std::vector<const InventoryItemAccessor*> GetAllAccessorsOfCategory(const std::string& category) const;
    // The first descriptor in list order of that category with the default flag.
    const InventoryItemAccessor* GetDefaultAccessorsOfCategory(const std::string& category) const;
    static ThemeObject CreateNewTheme(const std::string& catagoryName, const std::string& itemName);

    const ThemeSaveData& GetSaveData() const { return m_saveData; }

    // The stored text of the equipped entries (an absent list is written as an empty one).
    static std::string EncodeSaveData(const ThemeSaveData& data);
    // Reads a stored text into `data`: a member missing from the text leaves its value as it
    // was, members the record does not have are ignored, entries that are not objects of two
    // texts are left out. False (with `problem` saying why, `data` unchanged) when the text is
    // not a JSON object or "m_currentTheme" is neither a list nor null; true with `problem`
    // naming what was left out otherwise.
    static bool DecodeSaveData(std::string_view text, ThemeSaveData& data, std::string& problem);

protected:
    void Init() override;
    void OnDestroy() override;

private:
    // The category code of a catalogue item ("" when unknown).
    static std::string CategoryCodeOf(const GrovikObjects::InventoryItem& item);

    AccessorList m_itemsList;
    std::map<std::string, const InventoryItemAccessor*> m_itemsDict;
    ThemeSaveData m_saveData;
    Core::Events::SubscriptionId m_settingsSubscription = Core::Events::NO_SUBSCRIPTION;
};
