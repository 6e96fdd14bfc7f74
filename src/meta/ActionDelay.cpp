#include "meta/ActionDelay.h"

#include "core/utils/CoroutineHelper.h"
#include "meta/ObjectiveEvents.h"
#include "meta/QuestSystem.h"
#include "platform/Routine.h"

namespace Quests
{

namespace
{

// Captures only the time: the element may be gone (its quest reset or rebuilt) when the timer
// ends, and the report goes to whatever quests are active then.
Platform::Routine ReportTimerFinished(float seconds)
{
    co_await Platform::WaitForSeconds{seconds};
    QuestSystem::Instance()->SendQuestObjectiveEvent(ObjectiveEvents::TIME_FINISHED, std::any());
}

} // namespace

ActionDelay::ActionDelay(std::string id, SubQuest& parent, float timer)
    : QuestAction(std::move(id), parent), m_time(timer)
{
}

void ActionDelay::Execute()
{
    if (Core::Utils::CoroutineHelper* runner = Core::Utils::CoroutineHelper::Instance())
    {
        runner->Run(ReportTimerFinished(m_time), "QuestActionDelay");
    }
}

} // namespace Quests
