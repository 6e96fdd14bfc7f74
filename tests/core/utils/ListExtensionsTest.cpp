/*
 * Runs the list helpers on small fixed lists and compares results with values worked out by hand.
 * The random helpers take their generator as an argument, so a test makes one with a fixed number
 * and passes it to call after call; what they may return is checked by gathering many draws, how
 * often by counting them against a tolerance. The element and index tests need no generator and
 * concentrate on borders such as empty lists and ranges past the end. The last test needs live
 * engine objects and therefore runs on the kernel fixture.
 */
#include "support/KernelFixture.h"

#include "core/utils/ListExtensions.h"
#include "core/utils/PrimitiveUtils.h"

#include "platform/Random.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using Platform::Random;

TEST(ListExtensionsTest, RandomPicks)
{
    Random random(7);
    const std::vector<std::string> empty;
    EXPECT_EQ(ListExtensions::GetRandom(empty, random), "");
    const std::vector<std::string> names = {"a", "b", "c"};
    std::set<std::string> seen;
    // With three equally likely names, the chance that 200 draws miss one of them is below 1e-34,
    // so a missing name means it cannot be reached.
    for (int i = 0; i < 200; ++i)
    {
        seen.insert(ListExtensions::GetRandom(names, random));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));

    const std::vector<int> one = {5};
    EXPECT_EQ(ListExtensions::GetRandomExcluding(one, 0, random), 0); // fewer than two: default
    const std::vector<int> numbers = {10, 20, 30};
    // Valid indexes are 0 to 2. An index outside them excludes nothing and is expected to give the
    // first element, not a random one.
    EXPECT_EQ(ListExtensions::GetRandomExcluding(numbers, 3, random), 10); // index equal to the count
    EXPECT_EQ(ListExtensions::GetRandomExcluding(numbers, -1, random), 10);
    std::set<int> picked;
    for (int i = 0; i < 200; ++i)
    {
        picked.insert(ListExtensions::GetRandomExcluding(numbers, 1, random));
    }
    EXPECT_EQ(picked, (std::set<int>{10, 30}));
    std::set<std::string> others;
    for (int i = 0; i < 200; ++i)
    {
        // For the strings the second argument is the value to leave out, while for the numbers
        // above it is an index.
        others.insert(ListExtensions::GetRandomExcluding(names, "b", random));
    }
    EXPECT_EQ(others, (std::set<std::string>{"a", "c"}));
    // A single element leaves nothing to choose from, so the result is the default value even
    // though the list is not empty.
    EXPECT_EQ(ListExtensions::GetRandomExcluding(std::vector<std::string>{"x"}, "x", random), "");
}

TEST(ListExtensionsTest, RandomWithWeights)
{
    Random random(11);
    const std::vector<std::string> items = {"a", "b", "c"};
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(ListExtensions::GetRandomWithWeights(items, {0.0f, 1.0f, 0.0f}, random), "b");
    }
    std::map<std::string, int> counts;
    for (int i = 0; i < 4000; ++i)
    {
        // The weights sum to 4, so "c" should take 3/4 of the draws, about 3000 of 4000. The
        // tolerance of 0.05 is 200 draws, roughly seven standard deviations.
        ++counts[ListExtensions::GetRandomWithWeights(items, {1.0f, 0.0f, 3.0f}, random)];
    }
    // Uses count because operator[] would insert "b" with a zero and hide whether it was ever
    // drawn.
    EXPECT_EQ(counts.count("b"), 0u);
    EXPECT_NEAR(counts["c"] / 4000.0, 0.75, 0.05);
    EXPECT_EQ(ListExtensions::GetRandomWithWeights(std::vector<std::string>{}, {1.0f}, random), "");
    // Weights beyond the list still count in the sum; a draw past the list gives the first element.
    std::set<std::string> shortList;
    // The weights sum to 101 for two elements. About 100 draws in 101 fall past the list and give
    // "x", although its own weight is 0.
    for (int i = 0; i < 100; ++i)
    {
        shortList.insert(ListExtensions::GetRandomWithWeights(std::vector<std::string>{"x", "y"}, {0.0f, 1.0f, 100.0f}, random));
    }
    // "y" is not checked: at 1 in 101 per draw, 100 draws can easily miss it.
    EXPECT_TRUE(shortList.count("x") == 1);
}

TEST(ListExtensionsTest, ShuffleReachesEveryOrder)
{
    Random random(3);
    std::map<std::vector<int>, int> orders;
    for (int i = 0; i < 3000; ++i)
    {
        // Each round starts from the same order, so the counts describe one shuffle and not a
        // chain of them.
        std::vector<int> list = {1, 2, 3};
        ListExtensions::Shuffle(list, random);
        ++orders[list];
    }
    // Three elements have 3! = 6 orders. A shuffle that moved every element each time would reach
    // just two of them.
    EXPECT_EQ(orders.size(), 6u); // including the unchanged order
    for (const auto& [order, count] : orders)
    {
        // 3000 / 6 = 500 per order; 120 is almost six standard deviations.
        EXPECT_NEAR(count, 500, 120);
    }
    std::set<std::vector<int>> pairs;
    for (int i = 0; i < 100; ++i)
    {
        std::vector<int> pair = {1, 2};
        ListExtensions::Shuffle(pair, random);
        pairs.insert(pair);
    }
    // An exchange that always happened would give one order here, so both must turn up.
    EXPECT_EQ(pairs.size(), 2u);
    std::vector<int> big(100);
    for (int i = 0; i < 100; ++i)
    {
        big[i] = i;
    }
    ListExtensions::Shuffle(big, random);
    // A set of 100 different values shows that no element was lost or doubled; the order itself is
    // not checked.
    EXPECT_EQ(std::set<int>(big.begin(), big.end()).size(), 100u);
    std::vector<int> none;
    ListExtensions::Shuffle(none, random);
    EXPECT_TRUE(none.empty());
}

TEST(ListExtensionsTest, ElementHelpers)
{
    // This list is carried through most of the test, so each expectation builds on the calls
    // before it.
    std::vector<int> list = {1, 2, 2, 3, 1};
    EXPECT_EQ(ListExtensions::LastItem(list), 1);
    EXPECT_EQ(ListExtensions::Pop(list), 1);
    EXPECT_EQ(list, (std::vector<int>{1, 2, 2, 3}));
    std::vector<int> empty;
    EXPECT_EQ(ListExtensions::Pop(empty), 0);
    EXPECT_EQ(ListExtensions::LastItem(empty), 0);
    // Push and Unshift return the new size: four elements become five, then six.
    EXPECT_EQ(ListExtensions::Push(list, 9), 5);
    EXPECT_EQ(ListExtensions::Unshift(list, 0), 6);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 2, 3, 9}));
    ListExtensions::RemoveDuplicates(list);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 3, 9}));
    std::vector<int> more = {7, 8};
    ListExtensions::ConcatAndClear(list, more);
    EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 3, 9, 7, 8}));
    EXPECT_TRUE(more.empty());
    // The same list may be both target and source, empty or not. Growing a vector can move its
    // storage, so a copy loop reading from the source must not rely on old iterators.
    ListExtensions::Concatenate(more, more);
    std::vector<int> twice = {1};
    ListExtensions::Concatenate(twice, twice);
    EXPECT_EQ(twice, (std::vector<int>{1, 1}));
    ListExtensions::Fill(twice, 4);
    EXPECT_EQ(twice, (std::vector<int>{4, 4}));

    bool flag = true;
    int counter = 5;
    std::string text = "x";
    EXPECT_TRUE(PrimitiveUtils::GetAndReset(flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(PrimitiveUtils::GetAndReset(counter), 5);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(PrimitiveUtils::GetAndReset(text), "x");
    EXPECT_EQ(text, "");
}

TEST(ListExtensionsTest, IndexBounds)
{
    struct FillCase
    {
        size_t count;
        int start;
        int end;
        std::vector<int> expected;
    };
    // Both ends are inclusive: 1..3 writes indexes 1, 2 and 3. A range that leaves the list is
    // ignored as a whole, not cut short, so 1..3 on two elements does not even write index 1.
    const FillCase fills[] = {
        {5, 1, 3, {0, 9, 9, 9, 0}}, {2, 1, 3, {0, 0}},         {5, 0, 4, {9, 9, 9, 9, 9}}, {5, 3, 3, {0, 0, 0, 9, 0}},
        {5, 3, 1, {0, 0, 0, 0, 0}}, {5, -1, 2, {0, 0, 0, 0, 0}}, {5, 0, 5, {0, 0, 0, 0, 0}},
    };
    for (const FillCase& c : fills)
    {
        std::vector<int> list(c.count, 0);
        ListExtensions::Fill(list, 9, c.start, c.end);
        EXPECT_EQ(list, c.expected) << c.start << ".." << c.end;
    }
    struct SplitCase
    {
        int start;
        int end;
        std::vector<int> expected;
    };
    const std::vector<int> five = {0, 1, 2, 3, 4};
    // Here the end is exclusive, unlike in Fill: 1..3 gives {1, 2}, and 5 is a valid end for five
    // elements. A range beyond that gives an empty list, so 4..6 does not return the last element.
    const SplitCase splits[] = {
        {1, 3, {1, 2}}, {0, 5, {0, 1, 2, 3, 4}}, {2, 2, {}}, {3, 1, {}}, {-1, 2, {}}, {4, 6, {}}, {5, 5, {}},
    };
    for (const SplitCase& c : splits)
    {
        EXPECT_EQ(ListExtensions::Split(five, c.start, c.end), c.expected) << c.start << ".." << c.end;
    }
    // This is no modulo: an index outside the list goes to 0 on either side. A modulo would turn
    // -1 into 4 and -7 into 3.
    const std::pair<int, int> wraps[] = {{0, 0}, {4, 4}, {5, 0}, {-1, 0}, {-7, 0}};
    for (const auto& [index, expected] : wraps)
    {
        EXPECT_EQ(ListExtensions::WrapIndex(five, index), expected) << index;
    }
    const std::pair<int, int> clamps[] = {{0, 0}, {2, 2}, {4, 4}, {5, 4}, {99, 4}, {-1, 0}};
    for (const auto& [index, expected] : clamps)
    {
        EXPECT_EQ(ListExtensions::ClampIndex(five, index), expected) << index;
    }
    // For an empty list both give 0, which is not a valid index there, so callers must check for
    // emptiness before reading.
    EXPECT_EQ(ListExtensions::WrapIndex(std::vector<int>{}, 0), 0);
    EXPECT_EQ(ListExtensions::ClampIndex(std::vector<int>{}, 3), 0);
}

namespace
{

class Marker : public Platform::Component
{
};

// A suite of its own, because gtest does not allow TEST and TEST_F to share a suite name.
class ListExtensionsEngineTest : public KernelFixture
{
};

} // namespace

TEST_F(ListExtensionsEngineTest, EngineObjectLists)
{
    std::vector<Platform::Ref<Marker>> markers;
    for (int i = 0; i < 3; ++i)
    {
        markers.emplace_back(Platform::SceneObject::CreateWith<Marker>("marker" + std::to_string(i)));
    }
    EXPECT_TRUE(ListExtensions::AreAllItemsValid(markers));
    // One destroyed entry in the middle is enough to make the whole list invalid, with no frame
    // run in between.
    Platform::Engine::Get().Destroy(markers[1].Get());
    EXPECT_FALSE(ListExtensions::AreAllItemsValid(markers));

    std::vector<std::weak_ptr<Platform::SceneObject>> objects;
    for (int i = 0; i < 3; ++i)
    {
        objects.push_back(Platform::SceneObject::Create("object" + std::to_string(i))->weak_from_this());
    }
    EXPECT_TRUE(ListExtensions::AreAllItemsValid(objects));
    // Taken before the call, since the cleared list no longer leads to the object, and read before
    // another frame runs.
    Platform::SceneObject* first = objects[0].lock().get();
    ListExtensions::DestroyAllAndClear(objects);
    EXPECT_TRUE(objects.empty());
    EXPECT_TRUE(first->IsDestroyed());

    std::vector<Platform::Ref<Marker>> kept = {markers[0]};
    // Marker 0 is in both lists. The source ends empty, and the target keeps its one entry, which
    // now refers to a destroyed marker.
    ListExtensions::ConcatAndDestroy(kept, markers);
    EXPECT_TRUE(markers.empty());
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_FALSE(ListExtensions::AreAllItemsValid(kept)); // it was in both lists
    Frames(1);
}
