#pragma once

#include "meta/QuestElement.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Quests
{

class Quest;

// An ordered list of quest elements passed one after the other. Its step (the index of the
// current element) and its completion flag are stored under "subQuestStep" and
// "subQuestComplete" + quest id + sub-quest id.
class SubQuest
{
public:
    // Reads the stored step and flag. The owner appends it (Quest::AddSubquest).
    SubQuest(std::string id, Quest& parentQuest, std::string description);
    ~SubQuest();
    SubQuest(const SubQuest&) = delete;
    SubQuest& operator=(const SubQuest&) = delete;

    const std::string& Id() const { return m_id; }
    const std::string& Description() const { return m_description; }
    Quest& ParentQuest() const { return *m_parentQuest; }
    bool IsComplete() const { return m_isCompleted; }
    // The index of the current element; -1 right after a reset from the first element.
    int32_t Step() const { return m_step; }

    // Makes an element of this sub-quest (T's constructor takes the id and this sub-quest
    // first) and appends it.
    template <class T, class... Args>
    T& Add(std::string id, Args&&... args)
    {
        static_assert(std::is_base_of_v<QuestElement, T>, "a sub-quest holds quest elements");
        auto element = std::make_unique<T>(std::move(id), *this, std::forward<Args>(args)...);
        T& added = *element;
        AddElement(std::move(element));
        return added;
    }
    void AddElement(std::unique_ptr<QuestElement> element);
    size_t ElementCount() const { return m_elements.size(); }
    QuestElement& GetElement(size_t index) const { return *m_elements.at(index); }

    // The step loop: gives the event to the current element and, while elements pass, to the
    // next ones. Stores the step and the flag (and writes the save store) when it moved on.
    // True when the sub-quest is complete, or a reset asked the pass to stop.
    bool CheckEvent(const std::string& questObjEvent, const std::any& metadata);

    // Back to element `step` (stored as step - 1, so a reset from 0 leaves -1): every element
    // from `step` on is reset and the stored step and flag are deleted. With setReset the
    // current or next pass stops at once and reports true.
    void Reset(int32_t step, bool setReset);

    void Load();
    void Save();
    void DeleteSave();

    // The first element whose kind is exactly T (a subclass does not count), or null.
    template <class T>
    T* GetFirstObjectiveOfType() const
    {
        for (const auto& element : m_elements)
        {
            if (IsExactly<T>(*element))
            {
                return static_cast<T*>(element.get());
            }
        }
        return nullptr;
    }

    // From the element before the current one back to the first: the first of exactly kind T,
    // searching a condition's block through its own GetPreviousElement; null when none.
    template <class T>
    T* GetPreviousElement() const
    {
        for (int32_t index = LastPassedIndex(); index >= 0; --index)
        {
            QuestElement& element = *m_elements[static_cast<size_t>(index)];
            if (IsExactly<T>(element))
            {
                return static_cast<T*>(&element);
            }
            if (const SubQuest* block = BlockOf(element))
            {
                if (T* found = block->GetPreviousElement<T>())
                {
                    return found;
                }
            }
        }
        return nullptr;
    }

    // The same walk, collecting every element of exactly kind T, with what the conditions'
    // blocks hold after each condition.
    template <class T>
    std::vector<T*> GetPreviousElements() const
    {
        std::vector<T*> found;
        for (int32_t index = LastPassedIndex(); index >= 0; --index)
        {
            QuestElement& element = *m_elements[static_cast<size_t>(index)];
            if (IsExactly<T>(element))
            {
                found.push_back(static_cast<T*>(&element));
            }
            if (const SubQuest* block = BlockOf(element))
            {
                std::vector<T*> inner = block->GetPreviousElements<T>();
                found.insert(found.end(), inner.begin(), inner.end());
            }
        }
        return found;
    }

private:
    template <class T>
    static bool IsExactly(const QuestElement& element)
    {
        return typeid(element) == typeid(T);
    }
    // The nested block of a condition element, or null.
    static const SubQuest* BlockOf(const QuestElement& element);
    // m_step - 1, within the list.
    int32_t LastPassedIndex() const;

    bool m_isCompleted = false;
    bool m_reset = false;
    std::string m_id;
    std::string m_description;
    int32_t m_step = 0;
    Quest* m_parentQuest;
    // Quest id + sub-quest id.
    std::string m_saveId;
    std::vector<std::unique_ptr<QuestElement>> m_elements;
    bool m_stepPastListLogged = false;
};

} // namespace Quests
