/*
 * Keeps the worn ball skin in step with three things: the catalogue, the saved trial record and
 * the list of skins already played. Requests arrive as client ids, are resolved to catalogue
 * items, and are equipped through InventoryItemThemeManager; the ball announced or recorded
 * afterwards is read back through GetCurrentlyEquippedBall, which filters out descriptors that
 * cannot be shown. The trial lives only in two SaveDataManager strings, so it carries over between
 * runs, while the used list is held in memory and written back when it grows. The loaded list and
 * the start-up rule are both handled in Init.
 */
#include "meta/ZorblitThemeUtils.h"

#include "core/savedata/RecordDocument.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/BallThemeAccessor.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/QuestSystem.h"
#include "meta/TargetValueMetadata.h"
#include "meta/objects/InventoryItem.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "ui/UIEvents.h"

#include <algorithm>
#include <memory>
#include <utility>

using Core::Utils::SaveDataManager;

namespace
{

// Answers null both for an unknown id and for an absent manager, so callers handle the two alike.
// A non-null result also proves that the manager exists.
std::shared_ptr<GrovikObjects::InventoryItem> CatalogueItem(const std::string& clientID)
{
    InventoryItemManager* inventory = InventoryItemManager::Instance();
    return inventory != nullptr ? inventory->GetInventoryItemWithClientID(clientID) : nullptr;
}

} // namespace

void ZorblitThemeUtils::Init()
{
    LoadUsedThemes();
    SetDefaults();
}

// Used skins

std::string ZorblitThemeUtils::EncodeUsedThemes(const UsedThemes& themes)
{
    // The ids keep their order of first use. The member name written below must stay the one
    // DecodeUsedThemes reads, or saved lists would no longer be found.
    JsonList ids;
    ids.reserve(themes.m_usedThemesList.size());
    for (const std::string& id : themes.m_usedThemesList)
    {
        ids.emplace_back(id);
    }
    return Core::Utils::RecordDocument::WriteList("m_usedThemesList", std::move(ids));
}

bool ZorblitThemeUtils::DecodeUsedThemes(std::string_view text, UsedThemes& themes, std::string& problem)
{
    problem.clear();
    const std::optional<Core::Utils::RecordDocument::ListMember> read =
        Core::Utils::RecordDocument::ReadList(text, "m_usedThemesList", problem);
    // Two outcomes share this exit. No value means the text could not be read, and false is
    // returned; a value with a null list means there is nothing to copy, and true is returned. The
    // caller's list is untouched in both.
    if (!read || read->list == nullptr)
    {
        return read.has_value();
    }
    // Collected aside and moved in at the end, so the previous list is replaced in one step and
    // never half filled.
    std::vector<std::string> ids;
    size_t leftOut = 0;
    for (const JsonValue& element : *read->list)
    {
        if (const std::string* id = element.TryString())
        {
            ids.push_back(*id);
        }
        else
        {
            ++leftOut;
        }
    }
    if (leftOut > 0)
    {
        // Set although the result is still true: from two texts and one number, both texts are
        // kept and the problem reads "1 element that is not a text left out".
        problem = std::to_string(leftOut) + " element" + (leftOut == 1 ? " that is" : "s that are") +
                  " not a text left out";
    }
    themes.m_usedThemesList = std::move(ids);
    return true;
}

void ZorblitThemeUtils::LoadUsedThemes()
{
    Core::Utils::RecordDocument::Load(
        USED_THEMES, "Ball skins",
        [this](std::string_view text, std::string& problem) { return DecodeUsedThemes(text, m_usedThemes, problem); },
        [this] { m_usedThemes.m_usedThemesList.clear(); });
}

void ZorblitThemeUtils::SaveUsedThemes()
{
    SaveDataManager::SetString(USED_THEMES, EncodeUsedThemes(m_usedThemes));
}

// Start-up rule

void ZorblitThemeUtils::SetDefaults()
{
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    if (themes == nullptr)
    {
        return;
    }
    // An existing "balls" entry means some ball is already equipped, so the grant is skipped and
    // only an interrupted trial is looked for.
    if (!themes->DoesCatagoryExist(BALL_CATEGORY_ID))
    {
        const std::shared_ptr<GrovikObjects::InventoryItem> item = CatalogueItem(DEFAULT_BALL_THEME);
        if (!item)
        {
            Platform::Log::Warning(std::string("Ball skins: the catalogue has no item \"") + DEFAULT_BALL_THEME +
                                   "\" yet; the default ball is granted and equipped at a later start");
            return;
        }
        const std::string code = item->code.value_or(std::string());
        // The player may own it already (the equipped entries were cleared, or the save data
        // lost): a second grant would add one more to the inventory at every such start.
        if (!InventoryItemManager::Instance()->GetPlayerOwnsInventoryItem(item))
        {
            MutationHistoryManager* changes = MutationHistoryManager::Instance();
            if (changes != nullptr && changes->DoInventoryTransaction(code, 1))
            {
                Platform::Log::Info(std::string("Ball skins: granted the default ball ") + DEFAULT_BALL_THEME +
                                    " (item " + code + ")");
            }
            else
            {
                Platform::Log::Error(std::string("Ball skins: the grant of the default ball ") + DEFAULT_BALL_THEME +
                                     " could not be recorded");
            }
        }
        // The item is already resolved, so it goes straight to the theme manager rather than
        // through this class's EquipItem, which would look it up again.
        themes->EquipItem(item);
        if (const BallThemeAccessor* ball = GetCurrentlyEquippedBall())
        {
            UIEvents::SendItemEquipped(*ball);
        }
        return;
    }
    const std::string trial = SaveDataManager::GetString(FREE_TRIAL_SKIN, "");
    if (!trial.empty())
    {
        // Passing false skips both the catalogue check and the recording of the ball to return to.
        // The equipped ball may be the trial ball at this point, and recording it would lose the
        // player's own.
        EquipTryTrialSkin(trial, false);
    }
}

// Equip and ownership

bool ZorblitThemeUtils::IsItemEquipped(const InventoryItemAccessor& data) const
{
    const std::shared_ptr<GrovikObjects::InventoryItem> item = CatalogueItem(data.clientID);
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    return item && themes != nullptr && themes->IsItemEquipped(item);
}

bool ZorblitThemeUtils::IsItemUnlocked(const InventoryItemAccessor& item) const
{
    const std::shared_ptr<GrovikObjects::InventoryItem> catalogueItem = CatalogueItem(item.clientID);
    // The manager needs no null check here, because CatalogueItem finds an item only through it.
    return catalogueItem && InventoryItemManager::Instance()->GetPlayerOwnsInventoryItem(catalogueItem);
}

void ZorblitThemeUtils::EquipItem(const InventoryItemAccessor& item)
{
    EquipItem(item.clientID);
}

void ZorblitThemeUtils::EquipItem(const std::string& clientID)
{
    const std::shared_ptr<GrovikObjects::InventoryItem> item = CatalogueItem(clientID);
    if (!item)
    {
        Platform::Log::Warning("Ball skins: no catalogue item with client id '" + clientID + "' to equip");
        return;
    }
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    // A refusal by the theme manager ends here, so no equipped event is sent for it.
    if (themes == nullptr || !themes->EquipItem(item))
    {
        return;
    }
    if (const BallThemeAccessor* ball = GetCurrentlyEquippedBall())
    {
        UIEvents::SendItemEquipped(*ball);
    }
}

// Narrows a descriptor to a ball whose template can be built. A null descriptor is an ordinary
// "nothing equipped" and is not logged; a wrong type or an unregistered template is logged as an
// error.
const BallThemeAccessor* ZorblitThemeUtils::ShowableBall(const InventoryItemAccessor* descriptor) const
{
    if (descriptor == nullptr)
    {
        return nullptr;
    }
    const auto* ball = dynamic_cast<const BallThemeAccessor*>(descriptor);
    if (ball == nullptr)
    {
        Platform::Log::Error("Ball skins: the descriptor of '" + descriptor->clientID + "' in \"" + BALL_CATEGORY_ID +
                             "\" is no ball descriptor");
        return nullptr;
    }
    if (!Platform::Templates::Exists(ball->m_ball))
    {
        Platform::Log::Error("Ball skins: the ball template '" + ball->m_ball + "' of '" + ball->clientID +
                             "' is not packaged");
        return nullptr;
    }
    return ball;
}

const BallThemeAccessor* ZorblitThemeUtils::GetCurrentlyEquippedBall() const
{
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    if (themes == nullptr)
    {
        return nullptr;
    }
    const InventoryItemAccessor* equipped = themes->GetCurrentlyEquippeditemFromCatagory(BALL_CATEGORY_ID);
    if (const BallThemeAccessor* ball = ShowableBall(equipped))
    {
        return ball;
    }
    const InventoryItemAccessor* fallback = themes->GetDefaultAccessorsOfCategory(BALL_CATEGORY_ID);
    // When the equipped descriptor is itself the default, it has just been rejected; comparing the
    // pointers avoids checking and logging it a second time.
    return fallback != equipped ? ShowableBall(fallback) : nullptr;
}

// Quests

void ZorblitThemeUtils::GameStartedThemeCheck()
{
    // This is the ball that can be shown, so when the equipped one is unusable the category
    // default is what gets recorded as used.
    const BallThemeAccessor* ball = GetCurrentlyEquippedBall();
    if (ball == nullptr)
    {
        return;
    }
    // A reference to the member, not a copy: the id added below is what SaveUsedThemes then
    // encodes. With "Character" listed, a first run with another ball makes two entries and sends
    // one quest event; the next run with it sends none.
    std::vector<std::string>& used = m_usedThemes.m_usedThemesList;
    if (std::find(used.begin(), used.end(), ball->clientID) != used.end())
    {
        return;
    }
    used.push_back(ball->clientID);
    Quests::QuestSystem::Instance()->SendQuestObjectiveEvent(PLAY_WITH_X_SKINS, Quests::TargetValueMetadata(1));
    SaveUsedThemes();
}

void ZorblitThemeUtils::UnlockTheme()
{
    Quests::QuestSystem::Instance()->SendQuestObjectiveEvent(UNLOCK_X_SKINS, Quests::TargetValueMetadata(1));
}

// Free trial

void ZorblitThemeUtils::EquipTryTrialSkin(const std::string& clientID, bool newTrial)
{
    if (newTrial && !CatalogueItem(clientID))
    {
        // Recorded, it would pass for a trial while the ball worn stays, and come back at every
        // start until a level is completed.
        Platform::Log::Warning("Ball skins: no catalogue item with client id '" + clientID + "' to try; no trial starts");
        return;
    }
    // Must be read before the next line overwrites the record. Read afterwards, any non-empty id
    // would look like a running trial and the ball to return to would not be recorded.
    const bool trialRunning = !SaveDataManager::GetString(FREE_TRIAL_SKIN, "").empty();
    SaveDataManager::SetString(FREE_TRIAL_SKIN, clientID);
    // During a trial the equipped ball is the unowned trial ball: the ball to return to stays
    // the one recorded when the first trial started.
    if (newTrial && !trialRunning)
    {
        // Has to come before EquipItem below, while the player's own ball is still worn. For
        // example, wearing "Character", a trial of B records "Character"; a trial of C during it
        // changes the trial record to C and leaves "Character" as the ball to return to.
        if (const BallThemeAccessor* current = GetCurrentlyEquippedBall())
        {
            SaveDataManager::SetString(PREVIOUS_SKIN_BEFORE_TRIAL, current->clientID);
        }
    }
    EquipItem(clientID);
    // Saved last, so that the trial record and the ball to return to are both set by then.
    if (SaveDataManager* store = SaveDataManager::Instance())
    {
        store->Save(false);
    }
}

void ZorblitThemeUtils::TryUnequipFreeTrialSkin()
{
    if (SaveDataManager::GetString(FREE_TRIAL_SKIN, "").empty())
    {
        return;
    }
    // The default applies when no ball to return to has been stored. The equip raises the usual
    // equipped event, so listeners learn that the trial ball is gone.
    EquipItem(SaveDataManager::GetString(PREVIOUS_SKIN_BEFORE_TRIAL, DEFAULT_BALL_THEME));
    // An empty string is the "no trial" mark that SetDefaults, EquipTryTrialSkin and the test
    // above look for.
    SaveDataManager::SetString(FREE_TRIAL_SKIN, "");
}
