#pragma once

#include "core/MonoSingleton.h"

#include <string>
#include <vector>

namespace Core
{

// Names for computer-controlled players, handed out one after another from a list shuffled at
// start, so that no name repeats before the list is used up.
class RandomAINameManager : public MonoSingleton<RandomAINameManager>
{
public:
    static constexpr size_t NAME_COUNT = 252;

    RandomAINameManager();

    // The next name; after the last one the same order starts again.
    std::string GetRandomName();

    const std::vector<std::string>& GetNameList() const { return m_nameList; }

protected:
    // Seeds the shared random generator with the system tick count, then shuffles the names.
    void Init() override;

private:
    std::vector<std::string> m_nameList;
    size_t m_currentIndex = 0;
};

} // namespace Core
