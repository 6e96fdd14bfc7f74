#pragma once

#include <cstdint>
#include <string>

namespace Quests
{

// One step of a sub-quest.
class QuestElement
{
public:
    explicit QuestElement(std::string id) : m_id(std::move(id)) {}
    virtual ~QuestElement() = default;

    const std::string& Id() const { return m_id; }
    bool IsRunning() const { return m_isRunning; }

protected:
    std::string m_id;
    bool m_isRunning = false;
};

// An objective met when an event of its type carries a value that compares to the target.
class ObjectiveTargetValue : public QuestElement
{
public:
    ObjectiveTargetValue(std::string id, std::string eventType, std::string comparator, int32_t targetValue,
                         bool accumulates)
        : QuestElement(std::move(id)), m_eventType(std::move(eventType)), m_comparator(std::move(comparator)),
          m_targetValue(targetValue), m_accumulates(accumulates)
    {
    }

    const std::string& EventType() const { return m_eventType; }
    bool IsAccumulative() const { return m_accumulates; }
    int32_t AccumulateValue() const { return m_accumulatedValue; }
    int32_t TargetValue() const { return m_targetValue; }

private:
    std::string m_eventType;
    std::string m_comparator;
    int32_t m_targetValue = 0;
    bool m_accumulates = false;
    int32_t m_accumulatedValue = 0;
};

} // namespace Quests
