/*
 * Fixes one position at a time and recurses on the rest; an empty list gives no permutations.
 */
#include "core/utils/Combinations.h"

const std::vector<std::vector<int>>& Combinations::GetPer(std::vector<int> list)
{
    m_result.clear();
    if (!list.empty())
    {
        Permute(list, 0);
    }
    return m_result;
}

void Combinations::Swap(int& a, int& b)
{
    const int kept = a;
    a = b;
    b = kept;
}

void Combinations::Permute(std::vector<int>& list, size_t position)
{
    if (position + 1 >= list.size())
    {
        m_result.push_back(list);
        return;
    }
    for (size_t i = position; i < list.size(); ++i)
    {
        Swap(list[position], list[i]);
        Permute(list, position + 1);
        // Undoes the exchange, so the next i starts from the same order this call received.
        Swap(list[position], list[i]);
    }
}
