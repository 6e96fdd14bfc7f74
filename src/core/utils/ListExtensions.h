#pragma once

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

// Generic list helpers. "Random" is the engine's shared generator unless one is passed in.
class ListExtensions
{
public:
    // A random element; the type's default for an empty list.
    template <class T>
    static T GetRandom(const std::vector<T>& list, Platform::Random& random = Platform::Random::Shared())
    {
        if (list.empty())
        {
            return T{};
        }
        return list[Index(random, list.size())];
    }

    // A random element at an index other than `excludeIndex`; the default for fewer than two
    // elements; the first element when `excludeIndex` is outside the list.
    template <class T>
    static T GetRandomExcluding(const std::vector<T>& list, int excludeIndex,
                                     Platform::Random& random = Platform::Random::Shared())
    {
        if (list.size() < 2)
        {
            return T{};
        }
        if (excludeIndex < 0 || static_cast<size_t>(excludeIndex) >= list.size())
        {
            return list.front();
        }
        size_t index = 0;
        do
        {
            index = Index(random, list.size());
        } while (index == static_cast<size_t>(excludeIndex));
        return list[index];
    }

    // A random element at an index other than that of the first element equal to `exclude`
    // (any index when there is none); the default for fewer than two elements. For lists of
    // int the index form above applies.
    template <class T>
        requires(!std::is_same_v<T, int>)
    static T GetRandomExcluding(const std::vector<T>& list, const std::type_identity_t<T>& exclude,
                                Platform::Random& random = Platform::Random::Shared())
    {
        if (list.size() < 2)
        {
            return T{};
        }
        const auto found = std::find(list.begin(), list.end(), exclude);
        if (found == list.end())
        {
            return list[Index(random, list.size())];
        }
        return GetRandomExcluding(list, static_cast<int>(found - list.begin()), random);
    }

    // r uniform in [0, sum of all weights]; the first element whose running sum of weights
    // (element i with weight i, as far as both lists go) reaches r; the first element when none does.
    template <class T>
    static T GetRandomWithWeights(const std::vector<T>& list, const std::vector<float>& weights,
                                  Platform::Random& random = Platform::Random::Shared())
    {
        if (list.empty())
        {
            return T{};
        }
        float sum = 0.0f;
        for (float weight : weights)
        {
            sum += weight;
        }
        const float r = random.Range(0.0f, sum);
        float running = 0.0f;
        const size_t pairs = std::min(list.size(), weights.size());
        for (size_t i = 0; i < pairs; ++i)
        {
            running += weights[i];
            if (running >= r)
            {
                return list[i];
            }
        }
        return list.front();
    }

    template <class T>
    static T LastItem(const std::vector<T>& list)
    {
        return list.empty() ? T{} : list.back();
    }

    // Removes and answers the last element; the default for an empty list.
    template <class T>
    static T Pop(std::vector<T>& list)
    {
        if (list.empty())
        {
            return T{};
        }
        T last = std::move(list.back());
        list.pop_back();
        return last;
    }

    // Fisher-Yates: every order is equally likely.
    template <class T>
    static void Shuffle(std::vector<T>& list, Platform::Random& random = Platform::Random::Shared())
    {
        for (size_t i = list.size(); i > 1; --i)
        {
            const size_t j = Index(random, i);
            if (j != i - 1)
            {
                std::swap(list[i - 1], list[j]);
            }
        }
    }

    template <class T>
    static std::vector<T>& Concatenate(std::vector<T>& list, const std::vector<T>& listToAdd)
    {
        if (&list == &listToAdd)
        {
            const std::vector<T> copy = listToAdd;
            list.insert(list.end(), copy.begin(), copy.end());
            return list;
        }
        list.insert(list.end(), listToAdd.begin(), listToAdd.end());
        return list;
    }

    template <class T>
    static std::vector<T>& ConcatAndClear(std::vector<T>& list, std::vector<T>& listToAdd)
    {
        if (&list == &listToAdd)
        {
            return list;
        }
        Concatenate(list, listToAdd);
        listToAdd.clear();
        return list;
    }

    template <class T>
    static void Fill(std::vector<T>& list, const T& itemToFill)
    {
        std::fill(list.begin(), list.end(), itemToFill);
    }

    // Sets the elements from `start` to `end`, both included; nothing unless 0 <= start <= end < count.
    template <class T>
    static void Fill(std::vector<T>& list, const T& itemToFill, int start, int end)
    {
        if (start < 0 || start > end || static_cast<size_t>(end) >= list.size())
        {
            return;
        }
        std::fill(list.begin() + start, list.begin() + end + 1, itemToFill);
    }

    // Keeps the first of equal elements, in order.
    template <class T>
    static void RemoveDuplicates(std::vector<T>& list)
    {
        std::vector<T> kept;
        kept.reserve(list.size());
        for (auto& item : list)
        {
            if (std::find(kept.begin(), kept.end(), item) == kept.end())
            {
                kept.push_back(std::move(item));
            }
        }
        list = std::move(kept);
    }

    template <class T>
    static int Push(std::vector<T>& list, T item)
    {
        list.push_back(std::move(item));
        return static_cast<int>(list.size());
    }

    template <class T>
    static int Unshift(std::vector<T>& list, T item)
    {
        list.insert(list.begin(), std::move(item));
        return static_cast<int>(list.size());
    }

    // The elements from `start` to `end` - 1; empty unless 0 <= start <= end <= count.
    template <class T>
    static std::vector<T> Split(const std::vector<T>& list, int start, int end)
    {
        if (start < 0 || start > end || static_cast<size_t>(end) > list.size())
        {
            return {};
        }
        return std::vector<T>(list.begin() + start, list.begin() + end);
    }

    // `index` when it is a valid index, else 0.
    template <class T>
    static int WrapIndex(const std::vector<T>& list, int index)
    {
        return index >= 0 && static_cast<size_t>(index) < list.size() ? index : 0;
    }

    // `index` clamped to [0, count - 1] (0 for an empty list).
    template <class T>
    static int ClampIndex(const std::vector<T>& list, int index)
    {
        if (list.empty() || index < 0)
        {
            return 0;
        }
        return std::min(index, static_cast<int>(list.size()) - 1);
    }

    // Engine objects: components held by Platform::Ref and scene objects held weakly.
    template <class T>
    static bool AreAllItemsValid(const std::vector<Platform::Ref<T>>& list)
    {
        return std::all_of(list.begin(), list.end(), [](const Platform::Ref<T>& item) { return item.Get() != nullptr; });
    }

    static bool AreAllItemsValid(const std::vector<std::weak_ptr<Platform::SceneObject>>& list)
    {
        return std::all_of(list.begin(), list.end(), [](const std::weak_ptr<Platform::SceneObject>& item) {
            auto object = item.lock();
            return object && !object->IsDestroyed();
        });
    }

    // Destroys every live element, from the last to the first, then clears the list.
    template <class T>
    static void DestroyAllAndClear(std::vector<Platform::Ref<T>>& list)
    {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
        {
            if (T* component = it->Get())
            {
                Platform::Engine::Get().Destroy(component);
            }
        }
        list.clear();
    }

    static void DestroyAllAndClear(std::vector<std::weak_ptr<Platform::SceneObject>>& list)
    {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
        {
            auto object = it->lock();
            if (object && !object->IsDestroyed())
            {
                Platform::Engine::Get().Destroy(object.get());
            }
        }
        list.clear();
    }

    // Destroys and clears `listToAdd`; `list` is not changed.
    template <class L>
    static void ConcatAndDestroy(L& list, L& listToAdd)
    {
        (void)list;
        DestroyAllAndClear(listToAdd);
    }

private:
    static size_t Index(Platform::Random& random, size_t count)
    {
        return static_cast<size_t>(random.Range(0, static_cast<int32_t>(count)));
    }
};
