#pragma once

#include "meta/QuestElement.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quests
{

// The objectives of an and-group or an or-group, in the order added. They are saved under the
// group's quest but are no steps of the sub-quest: the group evaluates them.
class QuestObjectiveGroup : public QuestElement
{
public:
    using QuestElement::QuestElement;

    // Makes an objective of the group and appends it.
    template <class T, class... Args>
    T& Add(std::string id, Args&&... args)
    {
        static_assert(std::is_base_of_v<QuestObjective, T>, "a group holds objectives");
        auto objective = std::make_unique<T>(std::move(id), ParentSubquest(), std::forward<Args>(args)...);
        T& added = *objective;
        AddObjective(std::move(objective));
        return added;
    }
    void AddObjective(std::unique_ptr<QuestObjective> objective);

    size_t ObjectiveCount() const { return m_objectives.size(); }
    QuestObjective& GetObjective(size_t index) const { return *m_objectives.at(index); }

protected:
    std::vector<std::unique_ptr<QuestObjective>> m_objectives;
};

} // namespace Quests
