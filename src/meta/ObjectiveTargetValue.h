#pragma once

#include "meta/QuestElement.h"

#include <cstdint>
#include <string>

namespace Quests
{

// An objective met by an event of its type whose value (or, when it accumulates, the sum of
// the values of every such event so far) compares to the target. The sum is stored under
// "objectiveAccumulation" + save id at every matching event and only goes back to 0 at Reset.
class ObjectiveTargetValue : public QuestObjective
{
public:
    // The description is not kept.
    ObjectiveTargetValue(std::string id, SubQuest& parent, const std::string& description, std::string eventType,
                         std::string comparator, int32_t targetValue, bool accumulates);

    const std::string& EventType() const { return m_eventType; }
    const std::string& Comparator() const { return m_comparator; }
    bool IsAccumulative() const { return m_accumulates; }
    int32_t AccumulateValue() const { return m_accumulatedValue; }
    int32_t TargetValue() const { return m_targetValue; }

    // An event of another name changes nothing. An event of its name without a value (the
    // replay at activation, "TimerFinished") is no match and changes nothing either: a value of
    // 0 would pass an "== 0" objective that no event ever met.
    bool CheckEvent(const std::string& questEvent, const std::any& metaData) override;

    void Reset() override;
    void Save() override;
    void Load() override;
    void DeleteSave() override;

private:
    std::string m_eventType;
    std::string m_comparator;
    int32_t m_targetValue = 0;
    bool m_accumulates = false;
    int32_t m_accumulatedValue = 0;
};

} // namespace Quests
