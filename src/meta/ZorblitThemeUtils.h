#pragma once

#include "core/MonoSingleton.h"

#include <string>
#include <string_view>
#include <vector>

class BallThemeAccessor;
class InventoryItemAccessor;

// The game's ball-skin service over InventoryItemThemeManager: the default ball granted and
// equipped at start-up, equip and ownership queries for the screens, the free trial of a ball
// for one won level, and the skins the player has started a run with.
//
// Start-up rule (at creation, once per run): while nothing is equipped in "balls", the catalogue
// item "Character" is granted (only when the player does not own it yet, so no start records a
// second grant), equipped, and announced with UIEvents ItemEquipped. Without a catalogue item
// "Character" nothing is granted or equipped (the category default shows) and the rule runs
// again at the next start. Otherwise, when the app was left during a trial, the trial ball is
// equipped again.
//
// Free trial, saved in "FREE_TRIAL_SKIN" (the ball on trial, empty when none) and
// "PREVIOUS_SKIN_BEFORE_TRIAL" (the ball to return to): a trial starts with EquipTryTrialSkin,
// the trial ball stays equipped (though not owned) across deaths, replays and restarts, and
// TryUnequipFreeTrialSkin, called when the player moves on from a completed level, equips the
// ball to return to. The ball to return to is recorded only when no trial runs, so a trial
// offered during a trial never makes the unowned trial ball the one to return to.
//
// Used skins ("USED_THEMES"): compact JSON {"m_usedThemesList":["Character"]}, client ids in the
// order first used; text that is not a readable object counts as an empty list and is
// replaced at the next save. Main thread only.
class ZorblitThemeUtils : public Core::MonoSingleton<ZorblitThemeUtils>
{
public:
    static constexpr const char* BALL_CATEGORY_ID = "balls";
    static constexpr const char* DEFAULT_BALL_THEME = "Character";
    static constexpr const char* USED_THEMES = "USED_THEMES";
    static constexpr const char* FREE_TRIAL_SKIN = "FREE_TRIAL_SKIN";
    static constexpr const char* PREVIOUS_SKIN_BEFORE_TRIAL = "PREVIOUS_SKIN_BEFORE_TRIAL";
    // Quest objectives.
    static constexpr const char* PLAY_WITH_X_SKINS = "PlayWithXSkins";
    static constexpr const char* UNLOCK_X_SKINS = "UnlockXSkins";

    struct UsedThemes
    {
        std::vector<std::string> m_usedThemesList;
    };

    void LoadUsedThemes();
    void SaveUsedThemes();
    // The start-up rule above.
    void SetDefaults();

    // Whether the descriptor's catalogue item is equipped (false without a catalogue item).
    bool IsItemEquipped(const InventoryItemAccessor& data) const;
    // Whether the player owns the descriptor's catalogue item (false without one). The default
    // flag plays no part.
    bool IsItemUnlocked(const InventoryItemAccessor& item) const;
    // Equips the catalogue item of that client id in its own category and raises UIEvents
    // ItemEquipped with the equipped ball. An id without a catalogue item is logged and changes
    // nothing.
    void EquipItem(const InventoryItemAccessor& item);
    void EquipItem(const std::string& clientID);

    // The ball equipped in "balls", or the category's default. A "balls" descriptor that is no
    // ball descriptor, or whose ball template is not registered, is logged and counts as none
    // (the default is answered, when it is a ball with a registered template); null when no
    // ball can be shown.
    const BallThemeAccessor* GetCurrentlyEquippedBall() const;

    // When the player starts a run: a ball not used before is recorded, reported to the quests
    // ("PlayWithXSkins" with 1) and saved; a ball already listed changes nothing.
    void GameStartedThemeCheck();
    // Reports the quest objective "UnlockXSkins" with 1.
    void UnlockTheme();

    // Starts (newTrial) or resumes the free trial of a ball: records it, records the ball to
    // return to when newTrial and no trial runs, equips it and saves the store at once. A new
    // trial of an id without a catalogue item is logged and starts nothing.
    void EquipTryTrialSkin(const std::string& clientID, bool newTrial);
    // Ends a running trial: the ball to return to ("Character" when never recorded) is equipped
    // and the trial record cleared. Nothing without a trial.
    void TryUnequipFreeTrialSkin();

    const UsedThemes& GetUsedThemes() const { return m_usedThemes; }

    // The stored text of the used skins.
    static std::string EncodeUsedThemes(const UsedThemes& themes);
    // Reads a stored text into `themes`: a missing "m_usedThemesList" leaves the list as it was;
    // elements that are not texts are left out. False (with `problem` saying why, `themes`
    // unchanged) when the text is not a JSON object or the member is neither a list nor null.
    static bool DecodeUsedThemes(std::string_view text, UsedThemes& themes, std::string& problem);

protected:
    void Init() override;

private:
    const BallThemeAccessor* ShowableBall(const InventoryItemAccessor* descriptor) const;

    UsedThemes m_usedThemes;
};
