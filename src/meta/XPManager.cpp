/*
 * Keeps the player's XP and level, decides when a level is complete and picks the item to award.
 * Init takes the running game settings, then loads both numbers from the save buckets; later
 * changes are written back through Save. Callers drive the steps: GiveXP adds, CheckLevelUp
 * compares and advances, CalculateItemToUnlock draws a category and then an item. Nothing here
 * hands the item over. Ownership comes from the item catalogue and default flags from the theme
 * manager, so both singletons must exist before item queries run.
 */
#include "meta/XPManager.h"

#include "backend/GrovikEvents.h"
#include "core/events/XPSystemEvents.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameSettingsManager.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/objects/InventoryGroup.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/ItemRarity.h"

#include "platform/Random.h"

#include <algorithm>
#include <climits>

namespace Core::XP
{

namespace
{

using Core::Utils::BucketXP;
using Core::Utils::SaveDataManager;

// Sums are formed in 64 bits and pass through here, so a total beyond the int range stops at the
// limit: INT_MAX plus 100 stays INT_MAX.
int Saturated(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// The fallback is static because a reference is returned; otherwise the reference points into the
// item and lasts no longer than it does.
const std::string& ClientIDOf(const XPManager::Item& item)
{
    static const std::string none;
    return item && item->clientID ? *item->clientID : none;
}

bool Listed(const GrovikObjects::ServerArray<GrovikObjects::ServerString>& list, const std::string& id)
{
    if (!list)
    {
        return false;
    }
    return std::any_of(list->begin(), list->end(), [&](const GrovikObjects::ServerString& entry) { return entry && *entry == id; });
}

InventoryItemManager* Catalogue()
{
    return InventoryItemManager::Instance();
}

} // namespace

void XPManager::Init()
{
    // Saving straight after loading writes the defaults, 0 XP and level 1, for a player who has no
    // saved values yet.
    HandleRecievedGameSettings();
    Load();
    Save();
}

void XPManager::OnStart()
{
    MonoSingleton<XPManager>::OnStart();
    m_settingsSubscription = Grovik::Utils::GrovikEvents::GameSettingsUpdated.Subscribe(this, [this] { HandleRecievedGameSettings(); });
}

void XPManager::OnDestroy()
{
    Grovik::Utils::GrovikEvents::GameSettingsUpdated.Unsubscribe(m_settingsSubscription);
    MonoSingleton<XPManager>::OnDestroy();
}

// Stores a default-constructed section when the running settings have none, so m_XPSettings is not
// null afterwards. The lists inside may still be null and are tested where they are used.
void XPManager::HandleRecievedGameSettings()
{
    const std::shared_ptr<GrovikObjects::GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    m_XPSettings = settings && settings->xpSystemSettings ? settings->xpSystemSettings
                                                          : std::make_shared<GrovikObjects::GameSettings::XPSystemSettings>();
}

void XPManager::Load()
{
    m_xp = SaveDataManager::GetInt(BucketXP::EXPERIENCE, 0);
    m_level = SaveDataManager::GetInt(BucketXP::LEVEL, 1);
}

void XPManager::Save()
{
    SaveDataManager::SetInt(BucketXP::EXPERIENCE, m_xp);
    SaveDataManager::SetInt(BucketXP::LEVEL, m_level);
}

void XPManager::SetXP(int64_t xp)
{
    m_xp = Saturated(xp);
    Save();
}

Platform::Random& XPManager::GetRandom() const
{
    return m_random != nullptr ? *m_random : Platform::Random::Shared();
}

void XPManager::GiveXP(int xpToGive)
{
    // Nothing to add: a caller's "missing" amount can be 0 or negative, and must not lower XP.
    if (xpToGive <= 0 || !CanGiveXP())
    {
        return;
    }
    m_xp = Saturated(int64_t{m_xp} + xpToGive);
    // The event carries the new total, not the amount given: 40 XP plus 25 sends 65. The level
    // stays put even when the total passes the threshold; that waits for CheckLevelUp.
    Core::Events::XPSystemEvents::SendXPEarnedEvent(m_xp);
    Save();
}

bool XPManager::CanGiveXP()
{
    // HasUnlockedAllItems also answers true when there are no level settings, so without them and
    // without giveXpForever no XP is given.
    return (m_XPSettings && m_XPSettings->giveXpForever) || !HasUnlockedAllItems();
}

bool XPManager::WillLevelUp(int xpToGive) const
{
    // The threshold for leaving a level is the xpToComplete of the entry looked up for the level
    // after it. With 80 XP and a threshold of 100, a gift of 20 answers true and 19 false.
    const LevelSettings next = GetSettingsForLevel(m_level + 1);
    return next != nullptr && int64_t{m_xp} + xpToGive >= next->xpToComplete;
}

int XPManager::GetXPRequiredToLevelUp() const
{
    // Goes negative once the XP passes the threshold: 100 needed and 130 held gives -30. A 0 can
    // also mean that there are no level settings.
    const LevelSettings next = GetSettingsForLevel(m_level + 1);
    return next != nullptr ? Saturated(int64_t{next->xpToComplete} - m_xp) : 0;
}

int XPManager::GetNextLevelXPForLevel() const
{
    const LevelSettings next = GetSettingsForLevel(m_level + 1);
    return next != nullptr ? next->xpToComplete : 0;
}

XPManager::LevelSettings XPManager::GetSettingsForLevel(int level) const
{
    if (!m_XPSettings || !m_XPSettings->xpLevelSettings)
    {
        return nullptr;
    }
    // The last match in list order wins, so the list has to be sorted by rising levelNumber.
    // Levels between or beyond entries reuse the one below: with entries for 1, 5 and 10, level 7
    // gets 5 and level 40 gets 10. When no entry qualifies, the list's last one is used.
    LevelSettings chosen;
    for (const LevelSettings& entry : *m_XPSettings->xpLevelSettings)
    {
        if (entry && entry->levelNumber <= level)
        {
            chosen = entry;
        }
    }
    return chosen != nullptr ? chosen : GetSettingsForLastLevel();
}

XPManager::LevelSettings XPManager::GetSettingsForLastLevel() const
{
    if (!m_XPSettings || !m_XPSettings->xpLevelSettings || m_XPSettings->xpLevelSettings->empty())
    {
        return nullptr;
    }
    return m_XPSettings->xpLevelSettings->back();
}

bool XPManager::LevelCheck(int xpValue) const
{
    const LevelSettings next = GetSettingsForLevel(m_level + 1);
    // A threshold of 0 or less would level up with no XP at all, at every check.
    return next != nullptr && next->xpToComplete > 0 && xpValue >= next->xpToComplete;
}

bool XPManager::CheckLevelUp(int xpValue)
{
    if (!LevelCheck(xpValue))
    {
        return false;
    }
    // The excess is dropped, so a caller that wants to keep it works it out before this call and
    // adds it afterwards with LeftOverXP: 130 XP against 100 leaves 30. Both values are set and
    // saved before the event goes out, so its listeners read the new level.
    m_xp = 0;
    m_level = Saturated(int64_t{m_level} + 1);
    Save();
    Core::Events::XPSystemEvents::SendLevelUpEvent();
    return true;
}

void XPManager::CheckLevelUpSinceReturning()
{
    if (CanGiveXP())
    {
        CheckLevelUp(m_xp);
    }
}

void XPManager::LeftOverXP(int xpToGive)
{
    SetXP(int64_t{m_xp} + xpToGive);
}

void XPManager::SetXPToLevelCap()
{
    const LevelSettings current = GetSettingsForLevel(m_level);
    if (current != nullptr)
    {
        SetXP(current->xpToComplete);
    }
}

void XPManager::ResetXPAndLevelData()
{
    // Back to where a new player starts.
    m_level = 1;
    m_xp = 0;
    Save();
}

int XPManager::GiveXPThisSession(int xp)
{
    m_xpAwardedThisSession = Saturated(int64_t{m_xpAwardedThisSession} + xp);
    return m_xpAwardedThisSession;
}

XPManager::Item XPManager::CalculateItemToUnlock(const std::string& clientIDToNotAward, bool wasReroll)
{
    // The level's override wins over the draw while it is not unlocked yet. A reroll skips it,
    // since it would bring back the same item, and goes to the draw with clientIDToNotAward left
    // out.
    if (!wasReroll && m_XPSettings && m_XPSettings->xpLevelSettings)
    {
        const LevelSettings current = GetSettingsForCurrentLevel();
        if (current != nullptr && current->unlockClientIDOverride && !current->unlockClientIDOverride->empty())
        {
            Item overrideItem = Catalogue()->GetInventoryItemWithClientID(*current->unlockClientIDOverride);
            if (!HasUnlockedThisItem(overrideItem))
            {
                return overrideItem;
            }
        }
    }
    const std::string category = GetCategoryForUnlock(clientIDToNotAward);
    if (category.empty())
    {
        return nullptr;
    }
    ItemList items = GetAllInventoryItemsForReward(category);
    // Walks backwards because an erase shifts only the items after i, which have been visited
    // already. clientID refers into items[i], so it is read before the erase.
    for (size_t i = items.size(); i-- > 0;)
    {
        const std::string& clientID = ClientIDOf(items[i]);
        if (clientID == clientIDToNotAward || IsDefaultItem(clientID))
        {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return GetItemToUnlockFromList(items);
}

std::string XPManager::GetCategoryForUnlock(const std::string& clientIDNotToUnlock)
{
    const LevelSettings current = GetSettingsForCurrentLevel();
    if (current == nullptr || !current->categoryChance)
    {
        return {};
    }
    // A category takes part when it holds at least one reward item that is neither unlocked nor
    // the excluded one, so the draw is not spent on a finished category. Repeated names are
    // dropped because GetPercentForCategory reads the first match, and a second copy would count
    // that percentage twice.
    std::vector<std::string> eligible;
    for (const auto& chance : *current->categoryChance)
    {
        if (!chance || !chance->category || std::find(eligible.begin(), eligible.end(), *chance->category) != eligible.end())
        {
            continue;
        }
        for (const Item& item : GetAllInventoryItemsForReward(*chance->category))
        {
            if (!HasUnlockedThisItem(item) && ClientIDOf(item) != clientIDNotToUnlock)
            {
                eligible.push_back(*chance->category);
                break;
            }
        }
    }
    if (eligible.empty())
    {
        return {};
    }
    int64_t sum = 0;
    for (const std::string& category : eligible)
    {
        sum += GetPercentForCategory(category);
    }
    // The percentages need not add up to 100, since the draw covers the sum of the eligible ones.
    // With 70 and 20, a draw of 69 picks the first category (70 >= 70) and 70 picks the second (90
    // >= 71). The + 1 below keeps a leading category with 0 percent from winning on a draw of 0.
    const int64_t r = sum > 0 ? GetRandom().Range(0, Saturated(sum)) : 0;
    int64_t total = 0;
    for (const std::string& category : eligible)
    {
        total += GetPercentForCategory(category);
        if (total >= r + 1)
        {
            return category;
        }
    }
    return {};
}

int XPManager::GetPercentForCategory(const std::string& category) const
{
    const LevelSettings current = GetSettingsForCurrentLevel();
    if (current == nullptr || !current->categoryChance)
    {
        return 0;
    }
    for (const auto& chance : *current->categoryChance)
    {
        if (chance && chance->category && *chance->category == category)
        {
            return chance->percentage;
        }
    }
    return 0;
}

XPManager::Item XPManager::GetItemToUnlockFromList(const ItemList& items)
{
    std::vector<std::pair<std::string, float>> candidates;
    float sum = 0.0f;
    for (const Item& item : items)
    {
        if (HasUnlockedThisItem(item))
        {
            continue;
        }
        const auto rarity = Catalogue()->GetInventoryItemRarietyWithClientID(ClientIDOf(item));
        if (rarity == nullptr)
        {
            return nullptr;
        }
        candidates.emplace_back(ClientIDOf(item), rarity->weight);
        sum += rarity->weight;
    }
    const float r = GetRandom().Range(0.0f, sum);
    if (candidates.empty())
    {
        return nullptr;
    }
    float total = 0.0f;
    // Weights are relative: with 1 and 3, a draw of 0.5 takes the first item and 2.5 the second.
    // The loop adds the same floats in the same order as sum did, so the last total equals sum and
    // a draw at the very top still finds an item.
    for (const auto& [clientID, weight] : candidates)
    {
        total += weight;
        if (r <= total)
        {
            return Catalogue()->GetInventoryItemWithClientID(clientID);
        }
    }
    return nullptr;
}

// Looks at one level's categories, the same entry the category draw uses, while
// HasUnlockedAllItems goes through all the levels. Reaching 0 here therefore does not by itself
// stop XP.
int XPManager::NumberOfItemsLeftToUnlock() const
{
    const LevelSettings current = GetSettingsForCurrentLevel();
    if (current == nullptr || !current->categoryChance)
    {
        return 0;
    }
    int count = 0;
    for (const auto& chance : *current->categoryChance)
    {
        if (!chance || !chance->category)
        {
            continue;
        }
        for (const Item& item : GetAllInventoryItemsForReward(*chance->category))
        {
            if (Catalogue()->GetPlayerInventoryQuantityOfInventoryItem(item) <= 0 && !IsDefaultItem(ClientIDOf(item)))
            {
                ++count;
            }
        }
    }
    return count;
}

bool XPManager::HasUnlockedAllItems() const
{
    if (!m_XPSettings || !m_XPSettings->xpLevelSettings)
    {
        return true;
    }
    for (const LevelSettings& entry : *m_XPSettings->xpLevelSettings)
    {
        if (!entry || !entry->categoryChance)
        {
            continue;
        }
        for (const auto& chance : *entry->categoryChance)
        {
            if (!chance || !chance->category)
            {
                continue;
            }
            for (const Item& item : GetAllInventoryItemsForReward(*chance->category))
            {
                if (!HasUnlockedThisItem(item))
                {
                    return false;
                }
            }
        }
    }
    return true;
}

bool XPManager::IsDefaultItem(const std::string& clientID) const
{
    const InventoryItemAccessor* info = InventoryItemThemeManager::Instance()->GetItemInformation(clientID);
    return info != nullptr && info->isDefault;
}

bool XPManager::HasUnlockedThisItem(const Item& item) const
{
    if (item == nullptr)
    {
        return false;
    }
    // An item the theme manager does not know counts as locked even if the player owns it, and one
    // such reward item keeps HasUnlockedAllItems false. Default items count as unlocked without
    // being owned, which keeps them out of the draws.
    const InventoryItemAccessor* info = InventoryItemThemeManager::Instance()->GetItemInformation(ClientIDOf(item));
    if (info == nullptr)
    {
        return false;
    }
    return info->isDefault || Catalogue()->GetPlayerOwnsInventoryItem(item);
}

bool XPManager::HasUnlockedThisItem(const std::string& clientID) const
{
    return !clientID.empty() && HasUnlockedThisItem(Catalogue()->GetInventoryItemWithClientID(clientID));
}

XPManager::ItemList XPManager::GetAllInventoryItemsOfCategory(const std::string& category, const GroupExclusion& excluded) const
{
    ItemList kept;
    for (const Item& item : Catalogue()->GetInventoryItemsByCategory(category))
    {
        // Exclusion lists hold the group's objectID while the item stores a groupId, hence the
        // lookup. Items with no group, or whose group is not found, are kept.
        const auto group = item && item->groupId ? Catalogue()->GetInventoryItemGroupWithGroupID(*item->groupId) : nullptr;
        if (group == nullptr || !excluded(group->objectID.value_or(std::string())))
        {
            kept.push_back(item);
        }
    }
    return kept;
}

XPManager::ItemList XPManager::GetAllInventoryItemsForReward(const std::string& category) const
{
    return GetAllInventoryItemsOfCategory(category, [this](const std::string& id) { return IsGroupIDExcludedFromRewards(id); });
}

XPManager::ItemList XPManager::GetAllInventoryItemsForCustomisation(const std::string& category) const
{
    return GetAllInventoryItemsOfCategory(category,
                                          [this](const std::string& id) { return IsGroupIDExcludedFromCustomisation(id); });
}

bool XPManager::IsGroupIDExcludedFromRewards(const std::string& groupID) const
{
    return m_XPSettings && Listed(m_XPSettings->groupIDsToExcludeFromRewardSequence, groupID);
}

bool XPManager::IsGroupIDExcludedFromCustomisation(const std::string& groupID) const
{
    return m_XPSettings && Listed(m_XPSettings->groupIDsToExcludeFromCustomisationScreen, groupID);
}

std::string XPManager::GetGiveAwayID() const
{
    return m_XPSettings && m_XPSettings->xpGiveAways ? m_XPSettings->xpGiveAways->giveAwayID.value_or(std::string()) : std::string();
}

std::string XPManager::GetRateUsGiveAwayItem() const
{
    return m_XPSettings && m_XPSettings->xpGiveAways ? m_XPSettings->xpGiveAways->rateUs.value_or(std::string()) : std::string();
}

XPManager::ItemList XPManager::GetGiveAwayItems(const std::string& category) const
{
    ItemList items;
    const std::string giveAway = GetGiveAwayID();
    for (const Item& item : Catalogue()->GetInventoryItemsByCategory(category))
    {
        const auto group = item && item->groupId ? Catalogue()->GetInventoryItemGroupWithGroupID(*item->groupId) : nullptr;
        if (group != nullptr && group->objectID.value_or(std::string()) == giveAway)
        {
            items.push_back(item);
        }
    }
    return items;
}

XPManager::ItemList XPManager::GetUnownedGiveAwayItems(const std::string& category) const
{
    ItemList items = GetGiveAwayItems(category);
    std::erase_if(items, [this](const Item& item) { return HasUnlockedThisItem(item); });
    return items;
}

XPManager::ItemList XPManager::GetAvailableAndUnlockedItemsForCustomisation(const std::string& category) const
{
    ItemList items = GetAllInventoryItemsForCustomisation(category);
    // Give-away items whose group is excluded from customisation come back once unlocked: with
    // three such items and one unlocked, that one is appended and the other two stay off. The find
    // keeps out an item the first list already holds.
    for (const Item& item : GetGiveAwayItems(category))
    {
        if (HasUnlockedThisItem(item) && std::find(items.begin(), items.end(), item) == items.end())
        {
            items.push_back(item);
        }
    }
    return items;
}

bool XPManager::DoesUserHaveRateUsGiveAway() const
{
    return HasUnlockedThisItem(GetRateUsGiveAwayItem());
}

XPManager::Item XPManager::GetRateUsGiveAway() const
{
    return Catalogue()->GetInventoryItemWithClientID(GetRateUsGiveAwayItem());
}

XPManager::ItemList XPManager::ItemsLeftInRarities(const std::vector<std::string>& rarities) const
{
    ItemList items;
    // The rate-us item is left out, so a pick by rarity cannot draw it and the count does not
    // include it. A rarity named twice lists its items twice, which doubles their count and their
    // share of the draw.
    const std::string rateUs = GetRateUsGiveAwayItem();
    for (const std::string& rarity : rarities)
    {
        for (const Item& item : Catalogue()->GetInventoryItemsByRarity(rarity))
        {
            if (!HasUnlockedThisItem(item) && ClientIDOf(item) != rateUs)
            {
                items.push_back(item);
            }
        }
    }
    return items;
}

int XPManager::GetNumOfItemsInRarityLeftToUnlock(const std::vector<std::string>& rarities) const
{
    return static_cast<int>(ItemsLeftInRarities(rarities).size());
}

XPManager::Item XPManager::GetItemBasedOnRarity(const std::vector<std::string>& rarities)
{
    // The rarities only decide which items take part; among those, each item is still drawn by its
    // rarity's weight.
    return GetItemToUnlockFromList(ItemsLeftInRarities(rarities));
}

} // namespace Core::XP
