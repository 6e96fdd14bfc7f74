/*
 * Draws how the selected skin is unlocked and carries out what a finished video earns. Config
 * stores the skin and runs ConfigState, which picks the video or mission side and then fills its
 * texts from saved counts or quest state. A button press goes through the network and ad checks to
 * the ad manager, whose result comes back to WatchVideoForThemeCallback and from there to
 * TryRewardTheme or FreeTrial. The chosen unlock type is shared by the drawing and the reward, so
 * it has to match the stored skin.
 */
#include "meta/UnlockRequirement.h"

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameEvents.h"
#include "game/ZorblitBootstrap.h"
#include "meta/InventoryItemAccessor.h"
#include "meta/InventoryItemManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "meta/SubQuest.h"
#include "meta/ZorblitThemeUtils.h"
#include "meta/objects/InventoryItem.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/ui/Text.h"
#include "services/AudioClips.h"
#include "services/AudioManager.h"
#include "services/TextManager.h"
#include "ui/PopupNoConnection.h"
#include "ui/UIEvents.h"
#include "ui/ZorblitScreenManager.h"

using Core::Ads::AdsManager;
using Core::Utils::SaveDataManager;

namespace
{

// The helpers here skip a null part, so callers can drive a template that lacks some of them.
void Show(Platform::SceneObject* object, bool shown)
{
    if (object != nullptr)
    {
        object->SetActive(shown);
    }
}

// Toggles the scene object that holds the text, so whatever else sits on that object goes with it.
void Show(Platform::Text* text, bool shown)
{
    if (text != nullptr)
    {
        text->Object()->SetActive(shown);
    }
}

void Write(Platform::Text* text, const std::string& value)
{
    if (text != nullptr)
    {
        text->SetText(value);
    }
}

} // namespace

// Neither number is clamped: 5 done of 3 reads "5/3".
std::string UnlockRequirement::Fraction(int32_t done, int32_t total)
{
    return std::to_string(done) + "/" + std::to_string(total);
}

// A skin with no saved count reads as 0.
int32_t UnlockRequirement::WatchedVideos(const std::string& clientID)
{
    return SaveDataManager::GetInt(Core::Utils::BucketProducts::VIDEO_REWARD_KEY, clientID, 0);
}

// Both members are stored before ConfigState runs, because it reads the skin. The callback is not
// run here; it waits for a counted video.
void UnlockRequirement::Config(std::shared_ptr<CellData> data, StateChangedCallback stateChangedCallback)
{
    m_cellData = std::move(data);
    m_stateChangedCallback = std::move(stateChangedCallback);
    ConfigState();
}

void UnlockRequirement::ConfigState()
{
    // Null data and a requirement of 0 or less both fall to MISSION, so one of the two groups is
    // shown even when there is no skin to describe.
    m_unlockType = m_cellData != nullptr && m_cellData->RewardVideoRequirement() > 0 ? UnlockType::VIDEO : UnlockType::MISSION;
    Show(m_parts.missionUnlock, m_unlockType == UnlockType::MISSION);
    Show(m_parts.videoUnlock, m_unlockType == UnlockType::VIDEO);
    SetRequirement();
}

void UnlockRequirement::SetRequirement()
{
    // Without a skin the texts, tick and buttons keep their last state; only the two groups were
    // switched by ConfigState.
    if (m_cellData == nullptr || m_cellData->itemAccessor == nullptr)
    {
        return;
    }
    if (m_unlockType == UnlockType::VIDEO)
    {
        SetVideoRequirement(m_cellData->RewardVideoRequirement());
    }
    else
    {
        SetMissionRequirement();
    }
}

void UnlockRequirement::SetVideoRequirement(int32_t requirement)
{
    Write(m_parts.videoRequirement,
          ZorblitBootstrap::SubstituteQuestPlaceholder(Core::Localisation::TextManager::Get(VIDEO_REQUIREMENT_TEXT), requirement));
    const int32_t watched = WatchedVideos(m_cellData->itemAccessor->clientID);
    // With 1 video of 3 the panel shows "1/3" and the button. At 3 of 3, or above, the tick
    // replaces both.
    const bool waiting = watched < requirement;
    Show(m_parts.videosTotal, waiting);
    if (waiting)
    {
        Write(m_parts.videosTotal, Fraction(watched, requirement));
    }
    Show(m_parts.completeTick, !waiting);
    Show(m_parts.videoButton, waiting);
}

void UnlockRequirement::SetMissionRequirement()
{
    const auto item = InventoryItemManager::Instance()->GetInventoryItemWithClientID(m_cellData->itemAccessor->clientID);
    Quests::QuestSystem* quests = Quests::QuestSystem::Instance();
    // The path runs from client id to catalogue item, to its resource code, to the quest that
    // rewards that code. A break at any step gives a null quest, handled as a skin without a
    // mission.
    Quests::Quest* quest = item != nullptr && item->code && quests != nullptr
                               ? quests->GetQuestByRewardResourceCode(*item->code, true)
                               : nullptr;
    if (quest == nullptr)
    {
        Show(m_parts.missionUnlock, true);
        Show(m_parts.videoUnlock, false);
        Write(m_parts.missionRequirement, Core::Localisation::TextManager::Get(DEFAULT_REQUIREMENT_TEXT));
        Show(m_parts.completeTick, true);
        Show(m_parts.missionProgress, false);
        Show(m_parts.freeTrial, false);
        return;
    }
    const Quests::SubQuest* subQuest = quest->GetSubQuest(0);
    const auto* objective = subQuest != nullptr ? subQuest->GetFirstObjectiveOfType<Quests::ObjectiveTargetValue>() : nullptr;
    // Returning here leaves the progress, tick and free-trial button as they were, since the lines
    // that set them come later.
    if (objective == nullptr || m_parts.missionRequirement == nullptr)
    {
        Platform::Log::Warning("UnlockRequirement: the mission '" + quest->Id() + "' has no target to show");
        return;
    }
    Write(m_parts.missionRequirement, ZorblitBootstrap::SubstituteQuestPlaceholder(quest->Name(), objective->TargetValue()));
    Show(m_parts.missionProgress, objective->IsAccumulative());
    if (objective->IsAccumulative())
    {
        Write(m_parts.missionProgress, Fraction(objective->AccumulateValue(), objective->TargetValue()));
    }
    // Has to come after the accumulative test above, which would otherwise show the progress text
    // again beside the tick of a completed mission.
    if (quest->IsComplete())
    {
        Show(m_parts.missionProgress, false);
    }
    Show(m_parts.completeTick, quest->IsComplete());
    Show(m_parts.freeTrial, !quest->IsComplete());
}

// Plays the click before the checks, so a press that ends in the popup is heard too, then uses the
// type chosen by ConfigState.
void UnlockRequirement::WatchVideoButtonPressed()
{
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->PlayOneShot(Core::Audio::AudioClips::BUTTON_POSITIVE(), 2, 1.0f);
    }
    WatchVideoButtonPressed(m_unlockType);
}

void UnlockRequirement::WatchVideoButtonPressed(UnlockType type)
{
    if (Platform::App::Reachability() == Platform::NetworkReachability::NotReachable)
    {
        ShowNoConnectionPopup({});
        return;
    }
    // The type picks the ad placement only. What a finished video gives is decided later from
    // m_unlockType.
    const char* placement = type == UnlockType::VIDEO ? REWARD_FOR_UNLOCK : REWARD_FOR_FREE_TRIAL;
    AdsManager* ads = AdsManager::Instance();
    if (ads == nullptr || !ads->CanShowUserRequestedAd(placement))
    {
        ShowNoConnectionPopup(PopupNoConnection::NO_AD_TO_SHOW_KEY);
        return;
    }
    // The ad outlives this call, so the lambda holds a Ref and asks it for the panel on return
    // instead of keeping a bare pointer.
    Platform::Ref<UnlockRequirement> self(this);
    ads->ShowUserRequestedAd(
        [self](AdsManager::VideoResult result)
        {
            if (UnlockRequirement* panel = self.Get())
            {
                panel->WatchVideoForThemeCallback(result);
            }
        },
        placement);
}

void UnlockRequirement::WatchVideoForThemeCallback(AdsManager::VideoResult result)
{
    if (result != AdsManager::VideoResult::Finished)
    {
        return;
    }
    if (m_unlockType == UnlockType::VIDEO)
    {
        TryRewardTheme();
    }
    else
    {
        FreeTrial();
    }
}

// Counts one video for the shown skin and, once enough are counted, grants and equips it. The new
// count is saved before the comparison, so it is kept whether or not the grant follows.
void UnlockRequirement::TryRewardTheme()
{
    if (m_cellData == nullptr || m_cellData->itemAccessor == nullptr)
    {
        return;
    }
    const std::string& clientID = m_cellData->itemAccessor->clientID;
    const auto item = InventoryItemManager::Instance()->GetInventoryItemWithClientID(clientID);
    // Tested before the first save: a video for a skin that could not be granted leaves no trace
    // in the saved data.
    if (item == nullptr || !item->code)
    {
        Platform::Log::Warning("UnlockRequirement: no catalogue item for the skin '" + clientID + "'; the video is not counted");
        return;
    }
    SaveDataManager::SetString(Core::Utils::BucketThemeManager::LAST_INV_ITEM_UNLOCKED_CLIENT_ID, clientID);
    const int32_t watched = WatchedVideos(clientID) + 1;
    SaveDataManager::SetInt(Core::Utils::BucketProducts::VIDEO_REWARD_KEY, clientID, watched);
    // Uses at least, not equal, because the saved count is kept while the requirement can change.
    // With 3 videos saved and a requirement lowered from 5 to 2, the next video makes 4 and still
    // unlocks the skin.
    if (watched >= m_cellData->RewardVideoRequirement())
    {
        ZorblitThemeUtils* themes = ZorblitThemeUtils::Instance();
        // A requirement raised on the server after the grant must not grant a second copy.
        if (!themes->IsItemUnlocked(*m_cellData->itemAccessor))
        {
            MutationHistoryManager::Instance()->DoInventoryTransaction(*item->code, 1);
        }
        // Runs for an owned skin as well; only the inventory transaction above is skipped for it.
        themes->EquipItem(*m_cellData->itemAccessor);
        themes->UnlockTheme();
    }
    // Runs for each counted video, also below the requirement. This method does not refresh the
    // panel's texts itself, so the callback is the owner's chance to do so.
    if (m_stateChangedCallback)
    {
        m_stateChangedCallback(m_cellData);
    }
}

void UnlockRequirement::FreeTrial()
{
    if (m_cellData == nullptr || m_cellData->itemAccessor == nullptr)
    {
        return;
    }
    // The screen goes with the replace below; keep the skin alive through it.
    const std::shared_ptr<CellData> data = m_cellData;
    UIEvents::SendItemEquipped(*data->itemAccessor);
    GameEvents::SendGameStartedEvent();
    ZorblitThemeUtils::Instance()->EquipTryTrialSkin(data->itemAccessor->clientID, true);
    // Kept last because this panel may be gone when the call returns; nothing after it may touch a
    // member.
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::GAME_SCREEN);
}

void UnlockRequirement::ShowNoConnectionPopup(const std::string& bodyKey)
{
    PopupNoConnection::Show(bodyKey);
}
