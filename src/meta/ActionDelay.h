#pragma once

#include "meta/QuestElement.h"

namespace Quests
{

// An action that starts a timer: after its time in seconds of scaled game time the objective
// event "TimerFinished" is reported, without a value, to every active quest.
class ActionDelay : public QuestAction
{
public:
    ActionDelay(std::string id, SubQuest& parent, float timer);

    float Time() const { return m_time; }
    // Hands the timer to the shared routine runner and returns at once.
    void Execute() override;

private:
    float m_time = 0.0f;
};

} // namespace Quests
