/*
 * Checks the order in which names are handed out, the contents of the table, and the effect on the
 * shared random generator. The manager from Instance() holds a shuffled list, while one
 * constructed directly keeps the declaration order and serves as the reference.
 */
#include "core/RandomAINameManager.h"

#include "support/KernelFixture.h"

#include "core/utils/ListExtensions.h"

#include "platform/Random.h"

#include <map>
#include <set>

using Core::RandomAINameManager;

namespace
{

class RandomAINameManagerTest : public KernelFixture
{
};

// Counts characters, not bytes, by skipping UTF-8 continuation bytes, which have the form
// 10xxxxxx. The two bytes C3 A9 give 1: C3 masks to C0 and counts, A9 masks to 80 and doesn't.
size_t CodePoints(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
    {
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

TEST_F(RandomAINameManagerTest, NamesComeInAShuffledOrderThatRepeatsAfterTheWholeList)
{
    RandomAINameManager* manager = RandomAINameManager::Instance();
    ASSERT_NE(manager, nullptr);
    std::vector<std::string> handedOut;
    for (size_t i = 0; i < RandomAINameManager::NAME_COUNT; ++i)
    {
        handedOut.push_back(manager->GetRandomName());
    }
    EXPECT_EQ(handedOut, manager->GetNameList());
    // The 253rd name is the first again, and the order repeats.
    EXPECT_EQ(manager->GetRandomName(), handedOut[0]);
    EXPECT_EQ(manager->GetRandomName(), handedOut[1]);

    // The shuffle moved the built-in order: a fresh table is in declaration order.
    RandomAINameManager unshuffled;
    EXPECT_NE(manager->GetNameList(), unshuffled.GetNameList());
    // Multisets keep repeats, so a name lost or doubled by the shuffle would show.
    std::multiset<std::string> a(handedOut.begin(), handedOut.end());
    std::multiset<std::string> b(unshuffled.GetNameList().begin(), unshuffled.GetNameList().end());
    EXPECT_EQ(a, b);
}

TEST_F(RandomAINameManagerTest, TheTableHoldsShortNamesWithoutDigitsAndFewRepeats)
{
    RandomAINameManager table;
    ASSERT_EQ(table.GetNameList().size(), 252u);
    std::map<std::string, int> counts;
    for (const std::string& name : table.GetNameList())
    {
        ++counts[name];
        EXPECT_GE(CodePoints(name), 2u) << name;
        EXPECT_LE(CodePoints(name), 9u) << name;
        EXPECT_EQ(name.find_first_of("0123456789"), std::string::npos) << name;
    }
    int repeated = 0;
    for (const auto& [name, count] : counts)
    {
        EXPECT_LE(count, 2) << name;
        repeated += count > 1 ? 1 : 0;
    }
    // Three names occur twice, so the 252 entries hold 249 different names.
    EXPECT_EQ(repeated, 3);
}

TEST_F(RandomAINameManagerTest, StartingTheManagerReseedsTheSharedGenerator)
{
    Platform::Random::Shared().InitState(1234);
    // What the shared generator would give if the manager only shuffled, without reseeding.
    Platform::Random withoutReseed = Platform::Random::Shared();
    std::vector<std::string> names = RandomAINameManager().GetNameList();
    // Shuffling the same starting list moves the copy on by as many draws as the manager's shuffle
    // needs. Without a reseed both generators would then give the same eight numbers.
    ListExtensions::Shuffle(names, withoutReseed);

    RandomAINameManager::Instance();
    std::vector<uint32_t> shared, expected;
    for (int i = 0; i < 8; ++i)
    {
        shared.push_back(Platform::Random::Shared().NextUInt());
        expected.push_back(withoutReseed.NextUInt());
    }
    EXPECT_NE(shared, expected);
}

} // namespace
