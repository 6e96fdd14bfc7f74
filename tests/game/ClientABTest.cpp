#include "game/ClientAB.h"
#include "game/ContentDocuments.h"
#include "game/OnboardingLevelSkipExtensions.h"

#include "core/savedata/SaveDataFixture.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using Core::Utils::SaveDataManager;
using Group = ClientAB::Group;

namespace
{

// The groups a test sets before the singleton is created.
std::vector<Group>& PlannedGroups()
{
    static std::vector<Group> groups;
    return groups;
}

class TestClientAB : public ClientAB
{
public:
    static TestClientAB* Instance() { return GetTypedInstance<TestClientAB>(); }

protected:
    void SetGroups() override { m_groups = PlannedGroups(); }
    std::string GetClientABTestName() const override { return "test"; }
};

class ClientABTest : public SaveDataTesting::SaveDataFixture
{
protected:
    void SetUp() override
    {
        SaveDataFixture::SetUp();
        Start();
        Platform::Random::Shared().InitState(12345);
    }

    // A new install draws its group when the singleton starts; the draw is saved.
    TestClientAB* NewInstall(std::vector<Group> groups)
    {
        PlannedGroups() = std::move(groups);
        return TestClientAB::Instance();
    }
};

} // namespace

TEST(ClientABDraw, RunningWeightsPickTheGroup)
{
    const std::vector<Group> groups{{"A", 1}, {"B", 3}};
    EXPECT_EQ(ClientAB::TotalWeight(groups), 4);
    const std::pair<int64_t, std::optional<size_t>> draws[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [r, expected] : draws)
    {
        EXPECT_EQ(ClientAB::GroupForDraw(groups, r), expected) << "r " << r;
    }

    // Zero and negative weights are never drawn and count as 0 in the total.
    const std::vector<Group> skewed{{"none", 0}, {"negative", -5}, {"C", 2}};
    EXPECT_EQ(ClientAB::TotalWeight(skewed), 2);
    EXPECT_EQ(ClientAB::GroupForDraw(skewed, 0), 2u);
    EXPECT_EQ(ClientAB::GroupForDraw(skewed, 1), 2u);
}

TEST_F(ClientABTest, DrawsFollowTheWeights)
{
    TestClientAB* ab = NewInstall({{"A", 1}, {"B", 3}, {"off", 0}, {"neg", -2}});
    ASSERT_NE(ab, nullptr);
    ASSERT_TRUE(ab->GetCurrentGroup());
    EXPECT_EQ(SaveDataManager::GetString(ClientAB::AB_GROUP, ""), ab->GetCurrentGroupID());

    std::map<std::string, int> counts;
    constexpr int DRAWS = 4000;
    for (int i = 0; i < DRAWS; ++i)
    {
        SaveDataManager::DeleteKey(ClientAB::AB_GROUP);
        ab->PickABGroup(true);
        ++counts[ab->GetCurrentGroupID()];
    }
    EXPECT_EQ(counts.count("off"), 0u);
    EXPECT_EQ(counts.count("neg"), 0u);
    EXPECT_EQ(counts["A"] + counts["B"], DRAWS);
    // One in four for A: well inside six standard deviations (about 27 draws each).
    EXPECT_NEAR(counts["A"], DRAWS / 4, 165);

    // The same seed gives the same draws.
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (auto* sequence : {&first, &second})
    {
        Platform::Random::Shared().InitState(99);
        for (int i = 0; i < 20; ++i)
        {
            SaveDataManager::DeleteKey(ClientAB::AB_GROUP);
            ab->PickABGroup(true);
            sequence->push_back(ab->GetCurrentGroupID());
        }
    }
    EXPECT_EQ(first, second);
}

TEST_F(ClientABTest, NoPositiveWeightChoosesNothingAndSavesNothing)
{
    TestClientAB* ab = NewInstall({{"off", 0}, {"neg", -1}});
    ASSERT_NE(ab, nullptr);
    EXPECT_FALSE(ab->GetCurrentGroup());
    EXPECT_EQ(ab->GetCurrentGroupID(), "");
    EXPECT_FALSE(ab->HasAlreadyBeenGivenAGroup());
    ab->PickClientABGroups(true);
    EXPECT_FALSE(ab->GetCurrentGroup());
    EXPECT_FALSE(ab->HasAlreadyBeenGivenAGroup());
}

TEST_F(ClientABTest, ARememberedGroupSurvivesARestart)
{
    TestClientAB* ab = NewInstall({{"A", 1}, {"B", 1}});
    ASSERT_NE(ab, nullptr);
    const std::string drawn = ab->GetCurrentGroupID();
    ASSERT_FALSE(drawn.empty());
    SaveDataManager::Instance()->Save();

    Restart();
    ab = TestClientAB::Instance();
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->GetCurrentGroupID(), drawn);
    EXPECT_TRUE(ab->HasAlreadyBeenGivenAGroup());

    // Not allowed to be given a group: only what is remembered is loaded.
    SaveDataManager::SetString(ClientAB::AB_GROUP, "gone");
    ab->PickABGroup(false);
    EXPECT_FALSE(ab->GetCurrentGroup());
}

TEST_F(ClientABTest, NotAllowedAndNothingRememberedLeavesNoGroup)
{
    PlannedGroups() = {{"A", 1}};
    TestClientAB* ab = TestClientAB::Instance();
    ASSERT_NE(ab, nullptr);
    SaveDataManager::DeleteKey(ClientAB::AB_GROUP);
    ab->PickClientABGroups(false);
    // The group drawn at start stays in memory, nothing is saved.
    EXPECT_EQ(ab->GetCurrentGroupID(), "A");
    EXPECT_FALSE(ab->HasAlreadyBeenGivenAGroup());
}

TEST(OnboardingLevelSkip, RuleTable)
{
    auto settings = Grovik::MakeServerObject<GrovikObjects::GameSettings>();
    settings->ParseResponse(DecodeOrFail(R"({"onboardingLevelSkipSettings": {"startLevelNumber": 2,
        "finishLevelNumber": 10, "skipSettings": [{"failCount": 3, "levelsToSkip": 5}, {"failCount": 6, "levelsToSkip": 1}]}})"),
                            true);
    struct Case
    {
        int32_t level;
        int32_t fails;
        int32_t skip;
    };
    const Case cases[] = {
        {3, 2, 5}, {7, 3, 2}, {3, 4, 1}, {3, 7, 0}, {10, 1, 0}, {1, 1, 0}, {2, 3, 5}, {9, 1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(OnboardingLevelSkipExtensions::GetLevelsToSkip(settings.get(), c.level, c.fails), c.skip)
            << "level " << c.level << " fails " << c.fails;
    }
    auto bare = Grovik::MakeServerObject<GrovikObjects::GameSettings>();
    EXPECT_EQ(OnboardingLevelSkipExtensions::GetLevelsToSkip(bare.get(), 3, 1), 0);
    EXPECT_EQ(OnboardingLevelSkipExtensions::GetLevelsToSkip(nullptr, 3, 1), 0);
}
