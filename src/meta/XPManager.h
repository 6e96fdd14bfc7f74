#pragma once

#include "core/MonoSingleton.h"
#include "core/events/HubEvent.h"
#include "game/settings/GameSettings.h"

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
class Random;
}

namespace Core::XP
{

// The player's XP level (a new player is at level 1) and the XP collected toward the next one,
// kept in the save data ("BUCKET_XP": "experience", "level") and saved at every change; the
// level-up; the choice of the level-up gift; the catalogue views of the customise screen.
//
// Levels. The XP needed to go from level L to L + 1 is "xpToComplete" of the level entry for
// L + 1 (GetSettingsForLevel). A lookup walks the "xpLevelSettings" list in its order and keeps
// the last entry whose "levelNumber" is at most the level asked for, else the list's last entry.
// Without a list (the default) or with an empty one there is no entry: no threshold, no level-up
// (LevelCheck false), no reward, every item counts as unlocked, GetNextLevelXPForLevel answers 0
// and SetXPToLevelCap does nothing.
//
// XP enters through GiveXP only, and only while CanGiveXP holds; an amount of 0 or less is
// ignored (it would lower the XP). Sums saturate at the int range rather than wrap.
//
// Draws come from the shared generator unless one is set (SetRandom): an integer in [0, n) for
// the category, a float in [0, total weight] for the item.
//
// Settings: the "xpSystemSettings" block of the settings document, cached at creation and at
// every GrovikEvents GameSettingsUpdated; before a document arrives, the block's defaults.
class XPManager : public Core::MonoSingleton<XPManager>
{
public:
    using Item = std::shared_ptr<GrovikObjects::InventoryItem>;
    using ItemList = std::vector<Item>;
    using LevelSettings = std::shared_ptr<GrovikObjects::GameSettings::XPLevelSettings>;
    using Settings = std::shared_ptr<GrovikObjects::GameSettings::XPSystemSettings>;
    using GroupExclusion = std::function<bool(const std::string& groupObjectID)>;

    void Load();
    void Save();
    void HandleRecievedGameSettings();

    int GetXP() const { return m_xp; }
    int GetLevel() const { return m_level; }
    const Settings& GetXPSettings() const { return m_XPSettings; }

    void GiveXP(int xpToGive);
    bool CanGiveXP();
    bool HasUserHitLevelCap() { return !CanGiveXP(); }
    bool WillLevelUp(int xpToGive) const;
    int GetXPRequiredToLevelUp() const;
    int GetNextLevelXPForLevel() const;
    LevelSettings GetSettingsForLevel(int level) const;
    LevelSettings GetSettingsForCurrentLevel() const { return GetSettingsForLevel(m_level); }
    LevelSettings GetSettingsForLastLevel() const;
    bool LevelCheck(int xpValue) const;
    bool CheckLevelUp(int xpValue);
    void CheckLevelUpSinceReturning();
    void LeftOverXP(int xpToGive);
    void SetXPToLevelCap();
    void ResetXPAndLevelData();
    int GiveXPThisSession(int xp);
    int GetXPAwardedThisSession() const { return m_xpAwardedThisSession; }
    void ClearXPThisSession() { m_xpAwardedThisSession = 0; }

    // The gift of a level-up (null: no reward).
    Item CalculateItemToUnlock(const std::string& clientIDToNotAward, bool wasReroll);
    // Empty when no category can be chosen.
    std::string GetCategoryForUnlock(const std::string& clientIDNotToUnlock);
    int GetPercentForCategory(const std::string& category) const;
    Item GetItemToUnlockFromList(const ItemList& items);
    int NumberOfItemsLeftToUnlock() const;
    bool HasUnlockedAllItems() const;
    bool HasUnlockedThisItem(const Item& item) const;
    bool HasUnlockedThisItem(const std::string& clientID) const;

    ItemList GetAllInventoryItemsOfCategory(const std::string& category, const GroupExclusion& excluded) const;
    ItemList GetAllInventoryItemsForReward(const std::string& category) const;
    ItemList GetAllInventoryItemsForCustomisation(const std::string& category) const;
    bool IsGroupIDExcludedFromRewards(const std::string& groupID) const;
    bool IsGroupIDExcludedFromCustomisation(const std::string& groupID) const;

    std::string GetGiveAwayID() const;
    std::string GetRateUsGiveAwayItem() const;
    ItemList GetGiveAwayItems(const std::string& category) const;
    ItemList GetUnownedGiveAwayItems(const std::string& category) const;
    ItemList GetAvailableAndUnlockedItemsForCustomisation(const std::string& category) const;
    bool DoesUserHaveRateUsGiveAway() const;
    Item GetRateUsGiveAway() const;
    int GetNumOfItemsInRarityLeftToUnlock(const std::vector<std::string>& rarities) const;
    Item GetItemBasedOnRarity(const std::vector<std::string>& rarities);

    // The generator of every XP draw (the gift, the double-XP roll); null: the shared one.
    void SetRandom(Platform::Random* random) { m_random = random; }
    Platform::Random& GetRandom() const;

    void OnStart() override;
    void OnDestroy() override;

protected:
    void Init() override;

private:
    bool IsDefaultItem(const std::string& clientID) const;
    ItemList ItemsLeftInRarities(const std::vector<std::string>& rarities) const;
    void SetXP(int64_t xp);

    int m_xp = 0;
    int m_xpAwardedThisSession = 0;
    int m_level = 1;
    Settings m_XPSettings;
    Platform::Random* m_random = nullptr;
    Core::Events::SubscriptionId m_settingsSubscription = Core::Events::NO_SUBSCRIPTION;
};

} // namespace Core::XP
