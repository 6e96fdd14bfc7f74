/*
 * Remembers which item is equipped in which category and finds the descriptor that belongs to a
 * client id. Init builds the descriptor look-up, loads the stored choices and applies the game
 * settings already at hand. From then on EquipItem changes the list in memory and saves it, the
 * queries read that same list, and a settings update with the XP system off empties it.
 */
#include "meta/InventoryItemThemeManager.h"

#include "ads/Dispatcher.h"
#include "backend/GrovikEvents.h"
#include "core/savedata/RecordDocument.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameSettingsManager.h"
#include "meta/InventoryItemManager.h"
#include "meta/objects/InventoryItem.h"
#include "platform/Assets.h"
#include "platform/Log.h"

#include <algorithm>
#include <utility>

namespace
{

std::string ClientIdOf(const GrovikObjects::InventoryItem& item)
{
    return item.clientID.value_or(std::string());
}

// Client ids are ASCII; other bytes are kept as they are.
std::string LowerCase(std::string text)
{
    // The range test does not depend on the locale. For 'B', 66 - 65 + 97 gives 98, which is 'b';
    // digits and underscores pass unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

} // namespace

void InventoryItemThemeManager::Init()
{
    m_settingsSubscription = Grovik::Utils::GrovikEvents::GameSettingsUpdated.Subscribe(
        this, &InventoryItemThemeManager::HandleRecievedGameSettings);
    CreateDictionary();
    m_saveData = ThemeSaveData{};
    Load();
    // Called directly as well, because an update raised before the subscription was not delivered
    // here.
    HandleRecievedGameSettings();
}

void InventoryItemThemeManager::OnDestroy()
{
    // Ends the subscription before the base class tears the manager down, so a later settings
    // update cannot call into a destroyed object.
    Grovik::Utils::GrovikEvents::GameSettingsUpdated.Unsubscribe(m_settingsSubscription);
    m_settingsSubscription = Core::Events::NO_SUBSCRIPTION;
    MonoSingleton<InventoryItemThemeManager>::OnDestroy();
}

void InventoryItemThemeManager::CreateDictionary()
{
    // The map holds plain pointers to descriptors that the shared pointers in m_itemsList own;
    // after a change to that list it must be built again.
    m_itemsDict.clear();
    for (const std::shared_ptr<InventoryItemAccessor>& item : m_itemsList)
    {
        if (!item)
        {
            Platform::Log::Warning("Item themes: an empty descriptor in the list is left out");
            continue;
        }
        if (!m_itemsDict.emplace(item->clientID, item.get()).second)
        {
            Platform::Log::Error("Item themes: a second descriptor of client id '" + item->clientID +
                                 "'; the first one is kept");
        }
        if (!Platform::Assets::Exists(item->displayImage))
        {
            // The screens that show it fall back on the category's default picture.
            Platform::Log::Warning("Item themes: the picture '" + item->displayImage + "' of '" + item->clientID +
                                   "' is not packaged");
        }
    }
}

// Stored documents

std::string InventoryItemThemeManager::EncodeSaveData(const ThemeSaveData& data)
{
    JsonList entries;
    if (data.m_currentTheme)
    {
        entries.reserve(data.m_currentTheme->size());
        for (const ThemeObject& entry : *data.m_currentTheme)
        {
            // These key spellings belong to the stored format and DecodeSaveData reads the same
            // ones; changed on one side, saved entries would come back with empty fields.
            entries.emplace_back(JsonTable{{"catagory", JsonValue(entry.catagory)}, {"itemID", JsonValue(entry.itemID)}});
        }
    }
    return Core::Utils::RecordDocument::WriteList("m_currentTheme", std::move(entries));
}

// False means the text could not be read. True leaves data unchanged when the document has no
// list, and may still come with a problem text when some entries were skipped.
bool InventoryItemThemeManager::DecodeSaveData(std::string_view text, ThemeSaveData& data, std::string& problem)
{
    problem.clear();
    const std::optional<Core::Utils::RecordDocument::ListMember> read =
        Core::Utils::RecordDocument::ReadList(text, "m_currentTheme", problem);
    if (!read || read->list == nullptr)
    {
        return read.has_value();
    }
    std::vector<ThemeObject> entries;
    size_t leftOut = 0;
    for (const JsonValue& element : *read->list)
    {
        const JsonTable* entry = element.TryTable();
        const JsonValue& catagory = entry != nullptr ? entry->Get("catagory") : JsonValue::NullValue();
        const JsonValue& itemID = entry != nullptr ? entry->Get("itemID") : JsonValue::NullValue();
        // A field missing from an entry keeps the record's empty text.
        if (entry == nullptr || !(catagory.IsString() || catagory.IsNull()) || !(itemID.IsString() || itemID.IsNull()))
        {
            // One bad entry costs just itself: of three entries, one with a number as itemID, two
            // are kept and the problem reads "1 unreadable entry was left out".
            ++leftOut;
            continue;
        }
        entries.push_back(ThemeObject{catagory.AsString(), itemID.AsString()});
    }
    if (leftOut > 0)
    {
        problem = std::to_string(leftOut) + " unreadable entr" + (leftOut == 1 ? "y was" : "ies were") + " left out";
    }
    data.m_currentTheme = std::move(entries);
    return true;
}

void InventoryItemThemeManager::Load()
{
    const bool stored = Core::Utils::RecordDocument::Load(
        THEME_SAVE_DATA, "Item themes",
        [this](std::string_view text, std::string& problem) { return DecodeSaveData(text, m_saveData, problem); },
        [this] { m_saveData.m_currentTheme.reset(); });
    // With no stored document the list is made absent, so entries held before the call do not
    // linger.
    if (!stored)
    {
        m_saveData.m_currentTheme.reset();
    }
}

void InventoryItemThemeManager::Save()
{
    Core::Utils::SaveDataManager::SetString(THEME_SAVE_DATA, EncodeSaveData(m_saveData));
}

void InventoryItemThemeManager::DeleteSaveData()
{
    // Cleared before saving, because Save writes whatever m_saveData holds; the stored text is
    // overwritten with an empty list, not removed.
    m_saveData.m_currentTheme.reset();
    Save();
}

void InventoryItemThemeManager::HandleRecievedGameSettings()
{
    // The settings manager comes from its own start-up step, before this manager's; without it
    // there is no document to read (and this manager must not pick its class).
    GameSettingsManager* manager = GameSettingsManager::IsInitialised() ? GameSettingsManager::Instance() : nullptr;
    const std::shared_ptr<GrovikObjects::GameSettings> settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    // Missing settings, or settings without an XP section, leave the equipped items alone.
    // Clearing is permanent: turning the system on again later does not restore the earlier
    // choices.
    if (settings && settings->xpSystemSettings && !settings->xpSystemSettings->xpSystemOn)
    {
        Platform::Log::Info("Item themes: the XP system is off; every equipped item is cleared");
        DeleteSaveData();
    }
}

// Equipping

std::string InventoryItemThemeManager::CategoryCodeOf(const GrovikObjects::InventoryItem& item)
{
    // Relies on the catalogue: until its first answer, or for a category it does not list, the
    // result is empty, and EquipItem then refuses an item for which the caller named no category.
    InventoryItemManager* inventory = InventoryItemManager::Instance();
    return inventory != nullptr ? inventory->GetCategoryCode(item.categoryID.value_or(std::string())) : std::string();
}

bool InventoryItemThemeManager::EquipItem(const std::shared_ptr<GrovikObjects::InventoryItem>& item,
                                          const std::string& category)
{
    if (!item)
    {
        Platform::Log::Warning("Item themes: no catalogue item to equip");
        return false;
    }
    const std::string itemName = ClientIdOf(*item);
    const std::string code = category.empty() ? CategoryCodeOf(*item) : category;
    if (code.empty())
    {
        // An entry under no category would never be looked up: the equip would seem to work.
        Platform::Log::Warning("Item themes: the category of item '" + itemName + "' is unknown; it is not equipped");
        return false;
    }
    if (!m_saveData.m_currentTheme)
    {
        m_saveData.m_currentTheme = std::vector<ThemeObject>{CreateNewTheme(code, itemName)};
    }
    else
    {
        bool found = false;
        // The loop does not stop at the first match, as a stored document may hold several entries
        // of one category; stopping would leave an old item equipped beside the new one. With one
        // entry for hats, a second hat replaces the first, whereas an item of a category not yet
        // listed is appended.
        for (ThemeObject& entry : *m_saveData.m_currentTheme)
        {
            if (entry.catagory == code)
            {
                entry.itemID = itemName;
                found = true;
            }
        }
        if (!found)
        {
            m_saveData.m_currentTheme->push_back(CreateNewTheme(code, itemName));
        }
    }
    // The event carries the id in lower case; the stored entry keeps the catalogue's spelling,
    // which the exact comparisons in the queries need. It is sent also when the same item is
    // equipped again.
    Core::Analytics::Dispatcher::SendEvent(ITEM_EQUIPPED_EVENT, PRODUCT_ID_PARAM, JsonValue(LowerCase(itemName)));
    Save();
    return true;
}

InventoryItemThemeManager::ThemeObject InventoryItemThemeManager::CreateNewTheme(const std::string& catagoryName,
                                                                                 const std::string& itemName)
{
    return ThemeObject{catagoryName, itemName};
}

// Queries

bool InventoryItemThemeManager::IsItemEquipped(const std::shared_ptr<GrovikObjects::InventoryItem>& item) const
{
    if (!item || !m_saveData.m_currentTheme)
    {
        return false;
    }
    const std::string id = ClientIdOf(*item);
    // Matches the id under whatever category; the overload below also requires the category in the
    // same entry.
    return std::any_of(m_saveData.m_currentTheme->begin(), m_saveData.m_currentTheme->end(),
                       [&](const ThemeObject& entry) { return entry.itemID == id; });
}

bool InventoryItemThemeManager::IsItemEquipped(const std::shared_ptr<GrovikObjects::InventoryItem>& item,
                                               const std::string& catagory) const
{
    if (!item || !m_saveData.m_currentTheme)
    {
        return false;
    }
    const std::string id = ClientIdOf(*item);
    return std::any_of(m_saveData.m_currentTheme->begin(), m_saveData.m_currentTheme->end(),
                       [&](const ThemeObject& entry) { return entry.catagory == catagory && entry.itemID == id; });
}

bool InventoryItemThemeManager::IsDataForCategory(const std::shared_ptr<GrovikObjects::InventoryItem>& item) const
{
    // Tells whether something is equipped in the item's category, not whether it is this item.
    return item && DoesCatagoryExist(CategoryCodeOf(*item));
}

bool InventoryItemThemeManager::DoesCatagoryExist(const std::string& catagory) const
{
    if (!m_saveData.m_currentTheme)
    {
        return false;
    }
    return std::any_of(m_saveData.m_currentTheme->begin(), m_saveData.m_currentTheme->end(),
                       [&](const ThemeObject& entry) { return entry.catagory == catagory; });
}

const InventoryItemAccessor* InventoryItemThemeManager::GetCurrentlyEquippeditemFromCatagory(
    const std::string& categoryCode) const
{
    const InventoryItemAccessor* found = nullptr;
    if (m_saveData.m_currentTheme)
    {
        // The last entry of the category decides, also when its id has no descriptor.
        for (const ThemeObject& entry : *m_saveData.m_currentTheme)
        {
            if (entry.catagory == categoryCode)
            {
                found = GetItemInformation(entry.itemID);
            }
        }
    }
    // With hats entries A and then B, where B has no descriptor, the second look-up sets found
    // back to null, so the default is returned and not A. The result is null when the category has
    // no default either.
    return found != nullptr ? found : GetDefaultAccessorsOfCategory(categoryCode);
}

const InventoryItemAccessor* InventoryItemThemeManager::GetItemInformation(
    const std::shared_ptr<GrovikObjects::InventoryItem>& item) const
{
    return item ? GetItemInformation(ClientIdOf(*item)) : nullptr;
}

const InventoryItemAccessor* InventoryItemThemeManager::GetItemInformation(const std::string& clientID) const
{
    // An exact, case-sensitive match. The descriptor returned stays owned by m_itemsList, so
    // callers must not delete it or keep it longer than that list.
    auto found = m_itemsDict.find(clientID);
    return found != m_itemsDict.end() ? found->second : nullptr;
}

std::vector<const InventoryItemAccessor*> InventoryItemThemeManager::GetAllAccessorsOfCategory(
    const std::string& category) const
{
    std::vector<const InventoryItemAccessor*> list;
    // Taken from the list, so the result follows its order and includes descriptors the map left
    // out as duplicates.
    for (const std::shared_ptr<InventoryItemAccessor>& item : m_itemsList)
    {
        if (item && item->category == category)
        {
            list.push_back(item.get());
        }
    }
    return list;
}

const InventoryItemAccessor* InventoryItemThemeManager::GetDefaultAccessorsOfCategory(const std::string& category) const
{
    // The first default in list order wins; a second one in the same category is not reached.
    for (const std::shared_ptr<InventoryItemAccessor>& item : m_itemsList)
    {
        if (item && item->category == category && item->isDefault)
        {
            return item.get();
        }
    }
    return nullptr;
}
