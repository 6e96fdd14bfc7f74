#pragma once

#include "meta/QuestElement.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace Quests
{

// An ordered list of quest elements passed one after the other.
class SubQuest
{
public:
    SubQuest(std::string id, std::string description) : m_id(std::move(id)), m_description(std::move(description)) {}

    const std::string& Id() const { return m_id; }
    const std::string& Description() const { return m_description; }

    QuestElement& AddElement(std::unique_ptr<QuestElement> element)
    {
        m_elements.push_back(std::move(element));
        return *m_elements.back();
    }

    // The first element whose kind is exactly T (a subclass does not count), or null.
    template <class T>
    T* GetFirstObjectiveOfType() const
    {
        for (const auto& element : m_elements)
        {
            const auto& object = *element;
            if (typeid(object) == typeid(T))
            {
                return static_cast<T*>(element.get());
            }
        }
        return nullptr;
    }

private:
    std::string m_id;
    std::string m_description;
    std::vector<std::unique_ptr<QuestElement>> m_elements;
};

} // namespace Quests
