#include "meta/QuestSystem.h"

#include "core/events/QuestEvents.h"
#include "meta/Quest.h"

namespace Quests
{

namespace
{

std::unique_ptr<QuestSystem>& Slot()
{
    static std::unique_ptr<QuestSystem> instance;
    return instance;
}

} // namespace

QuestSystem* QuestSystem::Instance()
{
    std::unique_ptr<QuestSystem>& slot = Slot();
    if (!slot)
    {
        slot = std::make_unique<QuestSystem>();
    }
    return slot.get();
}

void QuestSystem::ResetForTesting()
{
    Slot().reset();
}

void QuestSystem::AddQuest(std::shared_ptr<Quest> quest)
{
    if (!quest)
    {
        return;
    }
    if (quest->IsComplete())
    {
        m_completedQuests.push_back(std::move(quest));
    }
    else if (quest->IsActive())
    {
        m_activeQuests.push_back(std::move(quest));
    }
    else
    {
        m_queuedQuests.push_back(std::move(quest));
    }
}

void QuestSystem::Initialize()
{
    if (m_activated)
    {
        return;
    }
    m_activated = true;
    Core::Events::QuestEvents::SendQuestSystemActivatedEvent();
}

void QuestSystem::SendQuestObjectiveEvent(const std::string& questEvent, const std::any& metadata)
{
    (void)metadata;
    if (!m_activated)
    {
        m_queuedEvents.push_back(questEvent);
        return;
    }
    // The active quests, last to first, each check the event against their current elements
    // and complete when it passes; the elements' evaluation lands with the quest engine.
}

Quest* QuestSystem::StartQuestByIndex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_queuedQuests.size())
    {
        return nullptr;
    }
    std::shared_ptr<Quest> quest = m_queuedQuests[static_cast<size_t>(index)];
    m_queuedQuests.erase(m_queuedQuests.begin() + index);
    quest->SetActive(true);
    m_activeQuests.push_back(quest);
    return quest.get();
}

} // namespace Quests
