#pragma once

#include "core/BaseBehaviour.h"
#include "platform/Component.h"

#include <memory>

namespace Platform
{
class RectTransform;
class SceneObject;
}

namespace Quests
{

class Quest;
class MissionWidget;

// Chooses the mission shown on a screen and owns its widget. The first active quest is shown,
// else the first completed one, else a waiting quest is started (drawn at random when the
// settings' "questSettings" block says "shouldQuestsBeRandom", otherwise the one at the stored
// "current_quest_index"). A watched swap video or the end of a completed mission's animation
// swaps the mission: the old one goes back to the waiting list from its start and another is
// started. Only the events of its own widget reach it. While disabled it has no widget; a swap
// that reaches it then still updates the quests, and the widget comes at the next enable.
class MissionHandler : public Core::BaseBehaviour
{
public:
    static constexpr const char* SWAP_MISSION_EVENT = "mission_swap";

    // Designer settings.
    void SetWaitForOutro(bool wait) { m_waitForOutro = wait; }
    void SetOverrideParentTransform(Platform::RectTransform* parent);

    // Places a handler on a screen: a child "Missions" of the screen root, near its bottom.
    static MissionHandler* AddToScreen(Platform::SceneObject& screenRoot);

    void Init();
    std::shared_ptr<Quest> GetCurrentQuest();
    static bool ShouldQuestsBeRandom();
    // The stored index, brought back to 0 (and stored) when it is outside the waiting list.
    static int GetCurrentMissionIndex();
    static int IncreaseCurrentMissionIndex();
    void SwapMission();
    void SendSwapMissionAnalytic();
    void HandleSwapMissions(MissionWidget& widget);
    void HandleCurrentMissionCompletedAnimationFinished(MissionWidget& widget);
    void QuestSystemInitialized();

    const std::shared_ptr<Quest>& GetShownQuest() const { return m_currentQuest; }
    MissionWidget* GetWidget() const { return m_widget.Get(); }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Platform::SceneObject* WidgetParent() const;
    void CreateWidget();
    bool IsMine(const MissionWidget& widget) const { return &widget == m_ownedWidget; }

    std::shared_ptr<Quest> m_currentQuest;
    Platform::Ref<MissionWidget> m_widget;
    // The widget last created here, kept as an identity only (never used to reach it): its
    // events still count after it went, as a "Complete" cut short by a disable does.
    const MissionWidget* m_ownedWidget = nullptr;
    bool m_waitForOutro = false;
    Platform::Ref<Platform::RectTransform> m_overrideParentTransform;
};

} // namespace Quests
