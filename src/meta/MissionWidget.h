#pragma once

#include "ads/AdsManager.h"
#include "core/BaseBehaviour.h"
#include "platform/Component.h"

#include <functional>
#include <memory>
#include <string>

namespace Platform
{
class SceneObject;
class Text;
}
class UIAnimator;

namespace Quests
{

class Quest;

// Shows one mission: its name, its progress ("12/20"), its reward amount and a button that
// swaps it for another mission after a rewarded video. Created from the packaged template
// MISSION_WIDGET_PREFAB by its handler; plays "Intro" for a new mission, "Complete" for a
// completed one (MissionCompleteAnimationDone follows when it ends, or when the widget is
// disabled while it plays) and "Outro" before it goes.
class MissionWidget : public Core::BaseBehaviour
{
public:
    static constexpr const char* REWARD_FOR_SWAP_MISSION = "swap_mission";
    static constexpr const char* MISSION_WIDGET_PREFAB = "Prefabs/Widgets/MissionWidget";
    static constexpr const char* ANIM_INTRO = "Intro";
    static constexpr const char* ANIM_OUTRO = "Outro";
    static constexpr const char* ANIM_COMPLETE = "Complete";
    static constexpr const char* AUDIO_SFX_CONFIRM = "AUDIO_SFX_CONFIRM";
    static constexpr const char* NO_AD_TO_SHOW = "PopupNoConnection.NoAdToShow";
    static constexpr const char* MISSION_COMPLETE_EVENT = "mission_complete";
    static constexpr const char* NO_QUEST = "no quest";

    // Designer parts, set by the template.
    struct Parts
    {
        Platform::Text* descText = nullptr;
        Platform::Text* progressText = nullptr;
        Platform::Text* rewardText = nullptr;
    };

    // Registers the packaged template at MISSION_WIDGET_PREFAB.
    static void RegisterTemplate();

    // The template instantiated under parent and set up for the quest; raises
    // MissionWidgetCreated. Null (logged) without a template or a quest.
    static MissionWidget* CreateMissionWidget(std::shared_ptr<Quest> quest, Platform::SceneObject* parent);

    void SetParts(const Parts& parts);
    void Init(std::shared_ptr<Quest> quest);
    void DoIntroAnimation();
    void DoCompleteAnimation();
    // Plays "Outro"; at its end runs the callback (if any) and destroys the widget's object.
    void DoOutroAnimation(std::function<void()> callback);
    // The swap button: needs the internet and a rewarded video for "swap_mission".
    void PressedSwapButton();
    void SwapMissionVideoCallback(Core::Ads::AdsManager::VideoResult result);
    void SendMissionCompleteAnalytic();

    const std::shared_ptr<Quest>& GetQuest() const { return m_quest; }
    UIAnimator* GetUIAnimator() const { return m_uiAnimator.Get(); }
    bool IsLeaving() const { return m_leaving; }

    // The amount of the quest's first reward; 0 without a quest or rewards.
    static int FirstRewardAmount(const Quest* quest);

    // Shows the no-connection popup; with a body key, its body shows that text.
    static void ShowNoConnectionPopup(const std::string& bodyKey = {});

    void OnDisable() override;

private:
    void CompleteFinished();

    std::shared_ptr<Quest> m_quest;
    Platform::Ref<UIAnimator> m_uiAnimator;
    Platform::Ref<Platform::Text> m_descText;
    Platform::Ref<Platform::Text> m_progressText;
    Platform::Ref<Platform::Text> m_rewardText;
    bool m_completeReported = false;
    bool m_leaving = false;
};

} // namespace Quests
