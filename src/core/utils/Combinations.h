#pragma once

#include <cstddef>
#include <vector>

// Every permutation of an int array by recursive exchange.
class Combinations
{
public:
    Combinations() = default;

    // Clears the result and fills it with the permutations of `list`: [1, 2, 3] gives
    // [1,2,3], [1,3,2], [2,1,3], [2,3,1], [3,2,1], [3,1,2]; equal values repeat permutations.
    const std::vector<std::vector<int>>& GetPer(std::vector<int> list);
    const std::vector<std::vector<int>>& Result() const { return m_result; }

    static void Swap(int& a, int& b);

private:
    void Permute(std::vector<int>& list, size_t position);

    std::vector<std::vector<int>> m_result;
};
