/*
 * Keeps the mission card on a screen in step with the quest system. Init is reached from two
 * sides, the enable and the quest system's activation, and the first call that finds both in place
 * picks a quest and builds the widget. From then on the widget drives the flow: its events come
 * back through the static MissionEvents, pass the IsMine check and end in SwapMission, which
 * settles the quests first and replaces the card second. The position in the waiting list lives in
 * the save data, so handlers on different screens share it.
 */
#include "meta/MissionHandler.h"

#include "ads/Dispatcher.h"
#include "core/events/QuestEvents.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameSettingsManager.h"
#include "game/settings/GameSettings.h"
#include "meta/MissionEvents.h"
#include "meta/MissionWidget.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace Quests
{

namespace
{

// The system's own entry for a quest it handed out by pointer.
std::shared_ptr<Quest> Shared(const Quest* quest)
{
    if (quest == nullptr)
    {
        return nullptr;
    }
    const QuestSystem* system = QuestSystem::Instance();
    // Compares addresses, not ids, so the result shares ownership with the list's own entry.
    // Wrapping the raw pointer in a new shared_ptr would create a second owner and delete the
    // quest twice. A quest found in none of the three lists gives null.
    for (const auto* list : {&system->GetActiveQuests(), &system->GetQueuedQuests(), &system->GetCompletedQuests()})
    {
        auto found = std::find_if(list->begin(), list->end(), [quest](const auto& held) { return held.get() == quest; });
        if (found != list->end())
        {
            return *found;
        }
    }
    return nullptr;
}

// The card's middle over the screen's bottom edge: high enough to clear the round menu buttons
// in the bottom corners.
constexpr float SCREEN_BOTTOM_OFFSET = 280.0f;
constexpr float HANDLER_HEIGHT = 170.0f;

} // namespace

MissionHandler* MissionHandler::AddToScreen(Platform::SceneObject& screenRoot)
{
    Platform::RectTransform* area = Platform::RectTransform::Create("Missions", &screenRoot);
    area->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    area->SetSizeDelta({0.0f, HANDLER_HEIGHT});
    area->SetAnchoredPosition({0.0f, SCREEN_BOTTOM_OFFSET});
    return area->Object()->AddComponent<MissionHandler>();
}

void MissionHandler::SetOverrideParentTransform(Platform::RectTransform* parent)
{
    m_overrideParentTransform = parent;
}

void MissionHandler::OnCreate()
{
    BaseBehaviour::OnCreate();
    // Owned subscriptions end with the handler.
    MissionEvents::MissionCompleteAnimationDone.Subscribe(
        this, [this](MissionWidget& widget) { HandleCurrentMissionCompletedAnimationFinished(widget); });
    MissionEvents::RequestedSwapMission.Subscribe(this, [this](MissionWidget& widget) { HandleSwapMissions(widget); });
    Core::Events::QuestEvents::QuestSystemActivated.Subscribe(this, [this] { QuestSystemInitialized(); });
}

void MissionHandler::OnEnable()
{
    BaseBehaviour::OnEnable();
    // If the quest system is not active yet, nothing is shown here and QuestSystemInitialized
    // calls Init later.
    if (QuestSystem::Instance()->Active())
    {
        Init();
    }
}

void MissionHandler::OnDisable()
{
    BaseBehaviour::OnDisable();
    MissionWidget* widget = m_widget.Get();
    // Cleared before the destroy: a completion reported while the widget goes down runs
    // SwapMission, which must not find this widget and destroy it again.
    m_widget.Reset();
    if (widget != nullptr)
    {
        Platform::Engine::Get().Destroy(widget->Object());
    }
}

void MissionHandler::QuestSystemInitialized()
{
    Init();
}

void MissionHandler::Init()
{
    // Both callers can reach this during one enable; the widget already in place turns the second
    // call into a no-op. An activation that arrives while the handler is disabled is left to
    // OnEnable.
    if (!IsActiveAndEnabled() || m_widget)
    {
        return;
    }
    m_currentQuest = GetCurrentQuest();
    if (m_currentQuest)
    {
        CreateWidget();
    }
}

Platform::SceneObject* MissionHandler::WidgetParent() const
{
    Platform::RectTransform* parent = m_overrideParentTransform.Get();
    return parent != nullptr ? parent->Object() : Object();
}

void MissionHandler::CreateWidget()
{
    MissionWidget* widget = MissionWidget::CreateMissionWidget(m_currentQuest, WidgetParent());
    m_widget = widget;
    m_ownedWidget = widget;
}

std::shared_ptr<Quest> MissionHandler::GetCurrentQuest()
{
    QuestSystem* system = QuestSystem::Instance();
    // Running and completed quests are looked for first because the last step changes the quest
    // system by starting one. A completed quest goes before a fresh start so that its widget can
    // play the completion and trigger the swap.
    if (system->GetActiveQuestCount() > 0)
    {
        return system->GetActiveQuests().front();
    }
    if (system->GetCompletedQuestCount() > 0)
    {
        return system->GetCompletedQuests().front();
    }
    Quest* started = ShouldQuestsBeRandom() ? system->StartRandomQuest() : system->StartQuestByIndex(GetCurrentMissionIndex());
    if (started != nullptr)
    {
        // A quest that was already running or completed is not marked, so its card appears without
        // the intro.
        started->SetIsNew(true);
    }
    return Shared(started);
}

bool MissionHandler::ShouldQuestsBeRandom()
{
    std::shared_ptr<GrovikObjects::GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    return settings && settings->questSettings && settings->questSettings->shouldQuestsBeRandom;
}

int MissionHandler::GetCurrentMissionIndex()
{
    using Core::Utils::SaveDataManager;
    const int index = SaveDataManager::GetInt(Core::Utils::BucketMission::CURRENT_QUEST_INDEX, 0);
    const int waiting = QuestSystem::Instance()->GetQueuedQuestListCount();
    // Index 0 passes even when nothing waits, so an empty list does not cause a save on each call.
    // With three quests waiting, 0 to 2 are kept and 3 falls back to 0.
    if (index < 0 || (index > 0 && index >= waiting))
    {
        // The server's quest set shrank since the index was stored.
        SaveDataManager::SetInt(Core::Utils::BucketMission::CURRENT_QUEST_INDEX, 0);
        Quest::WriteSaveStore();
        return 0;
    }
    return index;
}

int MissionHandler::IncreaseCurrentMissionIndex()
{
    using Core::Utils::SaveDataManager;
    int index = GetCurrentMissionIndex() + 1;
    // The index wraps at the end of the waiting list: with four waiting, 2 becomes 3 and 3 becomes
    // 0. With one or none waiting the result is 0.
    if (index >= QuestSystem::Instance()->GetQueuedQuestListCount())
    {
        index = 0;
    }
    SaveDataManager::SetInt(Core::Utils::BucketMission::CURRENT_QUEST_INDEX, index);
    Quest::WriteSaveStore();
    return index;
}

void MissionHandler::SwapMission()
{
    QuestSystem* system = QuestSystem::Instance();
    std::shared_ptr<Quest> old = m_currentQuest;
    std::shared_ptr<Quest> next;
    if (!old)
    {
        next = GetCurrentQuest();
    }
    else if (ShouldQuestsBeRandom())
    {
        // Drawn before the reset, so the swapped-away quest cannot replace itself...
        next = Shared(system->StartRandomQuest());
        system->ResetQuest(old);
        if (!next)
        {
            // ...unless nothing else waits: it starts again from its beginning.
            system->StartQuest(old);
            next = old->IsActive() ? old : nullptr;
        }
    }
    else
    {
        // The old quest returns to the waiting list before the index moves on, so the wrap counts
        // it. With index 0 and one other quest waiting, the length is then 2 and the index becomes
        // 1; counted before the return, the length would be 1 and the index would wrap to 0.
        system->ResetQuest(old, GetCurrentMissionIndex());
        next = Shared(system->StartQuestByIndex(IncreaseCurrentMissionIndex()));
    }
    if (next)
    {
        next->SetIsNew(true);
    }
    m_currentQuest = next;

    MissionWidget* oldWidget = m_widget.Get();
    // Emptied before the outro starts, because the outro's callback creates the next card only
    // while m_widget is empty.
    m_widget.Reset();
    if (!IsActiveAndEnabled())
    {
        // The next enable shows the new quest.
        if (oldWidget != nullptr)
        {
            Platform::Engine::Get().Destroy(oldWidget->Object());
        }
        return;
    }
    if (oldWidget == nullptr)
    {
        if (m_currentQuest)
        {
            CreateWidget();
        }
        return;
    }
    if (m_waitForOutro)
    {
        Platform::Ref<MissionHandler> self(this);
        // By the time the outro ends, the handler may be gone or disabled, or a new enable may
        // have built a card already, so each case is checked again. The quest is read at that
        // moment, not captured, so the card shows the latest choice.
        oldWidget->DoOutroAnimation([self] {
            MissionHandler* handler = self.Get();
            if (handler != nullptr && handler->IsActiveAndEnabled() && !handler->m_widget && handler->m_currentQuest)
            {
                handler->CreateWidget();
            }
        });
        return;
    }
    // Without waiting, the old card plays its outro and removes itself while the new one is
    // already on the screen.
    oldWidget->DoOutroAnimation(nullptr);
    if (m_currentQuest)
    {
        CreateWidget();
    }
}

void MissionHandler::SendSwapMissionAnalytic()
{
    const Quest* quest = m_currentQuest.get();
    const int amount = MissionWidget::FirstRewardAmount(quest);
    Core::Analytics::Dispatcher::SendEvent(
        SWAP_MISSION_EVENT, {
                                {"mission_id", JsonValue(quest != nullptr ? quest->Id() : MissionWidget::NO_QUEST)},
                                {"amount", JsonValue(amount)},
                            });
}

void MissionHandler::HandleSwapMissions(MissionWidget& widget)
{
    if (!IsMine(widget))
    {
        return;
    }
    // Sent before the swap, because it reads m_currentQuest and has to name the mission being
    // left, not its successor.
    SendSwapMissionAnalytic();
    SwapMission();
}

void MissionHandler::HandleCurrentMissionCompletedAnimationFinished(MissionWidget& widget)
{
    if (!IsMine(widget))
    {
        return;
    }
    SwapMission();
}

} // namespace Quests
