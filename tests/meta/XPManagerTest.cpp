/*
 * Checks the XP rules without any screens: which level entry applies, when a level-up is due, what
 * XP a player may gain and which item a level gives. Each test builds a settings text, passes it
 * to Start, then drives the returned manager and compares its answers with saved data, owned items
 * and the fixture's event journal. State is shared through the engine, so loops and multi-part
 * tests call Reset before the next Start and take a new manager pointer from it. Random gifts are
 * checked by running a second generator from the same seed.
 */
#include "meta/XPFixture.h"

#include "backend/GrovikEvents.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

using Core::Utils::BucketXP;
using Core::Utils::SaveDataManager;
using Core::XP::XPManager;

namespace
{

class XPManagerTest : public XPFixture
{
protected:
    // A level list from (levelNumber, xpToComplete) pairs, every level's gift a ball.
    static std::string Levels(const std::vector<std::pair<int, int>>& levels)
    {
        // The result is a bare key and array without enclosing braces, so that callers can append
        // more keys after it or wrap it themselves. Levels({{1, 10}}) begins with
        // "xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 10 and ends with the closing
        // bracket.
        std::string json = R"("xpLevelSettings": [)";
        for (size_t i = 0; i < levels.size(); ++i)
        {
            // The std::string in the middle makes the whole chain string concatenation; without it
            // the separator and the raw literal would be two pointers, which cannot be added.
            json += (i == 0 ? "" : ", ") + std::string(R"({"levelNumber": )") + std::to_string(levels[i].first) +
                    R"(, "xpToComplete": )" + std::to_string(levels[i].second) +
                    R"(, "categoryChance": [{"category": "balls", "percentage": 100}]})";
        }
        return json + "]";
    }
    static void SetLevel(int level, int xp)
    {
        // Both values are written before Load, because the manager answers from what it loaded; a
        // write without Load would leave it on the previous level and XP.
        SaveDataManager::SetInt(BucketXP::LEVEL, level);
        SaveDataManager::SetInt(BucketXP::EXPERIENCE, xp);
        XPManager::Instance()->Load();
    }
};

} // namespace

TEST_F(XPManagerTest, LevelLookupAndThresholds)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> levels;
        int level;
        int expectedThreshold; // XP from this level to the next
    };
    // The lookup is for the next level: the last entry in list order whose number is at most level
    // + 1. At level 3 the target is 4, so entry 1 applies and gives 10; at level 4 the target is
    // 5, so entry 5 gives 50. In the unsorted list at level 6 both entries qualify for 7, and the
    // later one gives 10.
    const Case cases[] = {
        // Levels 1 to 3 need 10 each, 4 and above need 50.
        {"example, level 1", {{1, 10}, {5, 50}}, 1, 10},
        {"example, level 3", {{1, 10}, {5, 50}}, 3, 10},
        {"example, level 4", {{1, 10}, {5, 50}}, 4, 50},
        {"example, level 9", {{1, 10}, {5, 50}}, 9, 50},
        // Unsorted: the last qualifying entry in list order wins.
        {"unsorted, level 6", {{5, 50}, {1, 10}}, 6, 10},
        {"unsorted, level 2", {{5, 50}, {3, 30}}, 2, 30},
        // Nothing qualifies: the list's last entry.
        {"below every entry", {{5, 50}, {8, 80}}, 1, 80},
        {"equal level numbers", {{2, 20}, {2, 25}}, 1, 25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        XPManager* xp = Start(Levels(c.levels), false);
        // XP is 0, so the amount still required equals the whole threshold and both getters can be
        // compared with one number.
        SetLevel(c.level, 0);
        EXPECT_EQ(xp->GetNextLevelXPForLevel(), c.expectedThreshold);
        EXPECT_EQ(xp->GetXPRequiredToLevelUp(), c.expectedThreshold);
        // Reaching the threshold is enough: with 10 needed, 9 fails and 10 passes. LevelCheck and
        // WillLevelUp have to agree here because the player holds no XP yet.
        EXPECT_FALSE(xp->LevelCheck(c.expectedThreshold - 1));
        EXPECT_TRUE(xp->LevelCheck(c.expectedThreshold));
        EXPECT_FALSE(xp->WillLevelUp(c.expectedThreshold - 1));
        EXPECT_TRUE(xp->WillLevelUp(c.expectedThreshold));
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPManagerTest, FreshInstallLevelsUpOneLevelAtATimeAndPersists)
{
    XPManager* xp = Start(Levels({{1, 10}, {2, 100}, {3, 150}}), false);
    EXPECT_EQ(xp->GetLevel(), 1);
    EXPECT_EQ(xp->GetXP(), 0);
    EXPECT_EQ(xp->GetNextLevelXPForLevel(), 100); // the entry of level 2

    // One short of the 100 needed, so a comparison that is off by one would level up here.
    xp->GiveXP(99);
    EXPECT_FALSE(xp->CheckLevelUp(xp->GetXP()));
    xp->GiveXP(300);
    // The event carries the new total, not the amount given: 99 + 300 = 399. There is no "LevelUp"
    // yet, since GiveXP only adds and the level changes in CheckLevelUp.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"XPUpdated 99", "XPUpdated 399"}));
    // Far past the threshold still gains one level, and XP starts again from 0.
    EXPECT_TRUE(xp->CheckLevelUp(xp->GetXP()));
    EXPECT_EQ(xp->GetLevel(), 2);
    EXPECT_EQ(xp->GetXP(), 0);
    EXPECT_EQ(m_journal.back(), "LevelUp");
    xp->LeftOverXP(40);
    EXPECT_EQ(m_journal.back(), "LevelUp"); // carried over without an event

    // The save has to come before the reset, as the values are then read back by a restarted
    // engine. The default of -1 cannot be mistaken for a stored level or XP, so a lost key would
    // show.
    SaveDataManager::Instance()->Save(false);
    Platform::Engine::Get().Reset();
    EXPECT_EQ(SaveDataManager::GetInt(BucketXP::LEVEL, -1), 2);
    EXPECT_EQ(SaveDataManager::GetInt(BucketXP::EXPERIENCE, -1), 40);
    // The manager is fetched again after the reset instead of using the earlier pointer.
    EXPECT_EQ(XPManager::Instance()->GetLevel(), 2);
    EXPECT_EQ(XPManager::Instance()->GetXP(), 40);

    XPManager::Instance()->ResetXPAndLevelData();
    EXPECT_EQ(XPManager::Instance()->GetLevel(), 1); // where a new player starts
    // The reset reaches the stored level too, not just the manager's own copy; otherwise the next
    // start would bring level 2 back.
    EXPECT_EQ(SaveDataManager::GetInt(BucketXP::LEVEL, -1), 1);
}

TEST_F(XPManagerTest, AmountsThatWouldLowerOrWrapXPAreRefused)
{
    XPManager* xp = Start(Levels({{1, 100}}), false);
    // Starting from 60 makes a loss visible; from 0, a clamp at zero would look the same as a
    // refusal.
    SetLevel(1, 60);
    xp->GiveXP(0);
    xp->GiveXP(-30);
    EXPECT_EQ(xp->GetXP(), 60);
    EXPECT_TRUE(m_journal.empty());
    // 60 + INT_MAX does not fit in an int, so the total has to stop at INT_MAX instead of wrapping
    // to a negative number.
    xp->GiveXP(INT_MAX);
    EXPECT_EQ(xp->GetXP(), INT_MAX);
    EXPECT_TRUE(xp->WillLevelUp(INT_MAX));
    // The remaining amount goes negative once XP is past the threshold, here 100 - 2147483647 =
    // -2147483547, which still fits in an int. Callers cannot assume it is at least 0.
    EXPECT_EQ(xp->GetXPRequiredToLevelUp(), 100 - INT_MAX);
}

TEST_F(XPManagerTest, WithoutALevelListNothingLevelsAndNothingDivides)
{
    // The second settings text has a list with no entries, and the same answers are expected in
    // both passes.
    for (const char* settings : {"", R"("xpLevelSettings": [])"})
    {
        SCOPED_TRACE(settings);
        XPManager* xp = Start(settings, false);
        xp->GiveXP(500); // "giveXpForever" defaults to true
        EXPECT_EQ(xp->GetXP(), 500);
        // The threshold reads as 0 here, so a plain "500 >= 0" would level up on every check. A
        // missing entry has to be told apart from one that has been reached.
        EXPECT_FALSE(xp->LevelCheck(500));
        EXPECT_FALSE(xp->CheckLevelUp(500));
        EXPECT_FALSE(xp->WillLevelUp(1000));
        EXPECT_EQ(xp->GetNextLevelXPForLevel(), 0);
        EXPECT_EQ(xp->GetXPRequiredToLevelUp(), 0);
        xp->SetXPToLevelCap();
        // With no entry to take a cap from, the XP stays as it was instead of dropping to 0.
        EXPECT_EQ(xp->GetXP(), 500);
        EXPECT_TRUE(xp->HasUnlockedAllItems());
        EXPECT_EQ(xp->CalculateItemToUnlock("", false), nullptr);
        EXPECT_EQ(xp->NumberOfItemsLeftToUnlock(), 0);
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPManagerTest, ThresholdOfZeroNeverLevelsUpForFree)
{
    XPManager* xp = Start(Levels({{1, 0}}), false);
    // 0 XP does meet a threshold of 0, so the zero has to be ruled out before comparing, or each
    // check would hand out another level.
    EXPECT_FALSE(xp->LevelCheck(0));
    xp->CheckLevelUpSinceReturning();
    EXPECT_EQ(xp->GetLevel(), 1);
}

TEST_F(XPManagerTest, XPStopsOnceEveryRewardIsUnlockedUnlessGivenForever)
{
    XPManager* xp = Start(Levels({{1, 100}}) + R"(, "giveXpForever": false)", false);
    EXPECT_TRUE(xp->CanGiveXP());
    // One ball left to win is enough to keep XP flowing; the stop comes only with the last one.
    OwnAllBut({"Midnight"});
    EXPECT_TRUE(xp->CanGiveXP());
    EXPECT_EQ(xp->NumberOfItemsLeftToUnlock(), 1);
    Own({"Midnight"});
    EXPECT_TRUE(xp->HasUnlockedAllItems());
    EXPECT_TRUE(xp->HasUserHitLevelCap());
    // A refused gift of XP changes neither the total nor the journal, so listeners such as a bar
    // are not woken.
    xp->GiveXP(50);
    EXPECT_EQ(xp->GetXP(), 0);
    EXPECT_TRUE(m_journal.empty());
    // The cap: XP of the current level's entry.
    xp->SetXPToLevelCap();
    // Setting the cap is not subject to the refusal above: XP goes from 0 straight to the 100 of
    // the entry.
    EXPECT_EQ(xp->GetXP(), 100);
}

TEST_F(XPManagerTest, GiftChoiceFollowsTheOverrideTheExclusionsAndTheDraws)
{
    // The override item, while it is not unlocked; never on a reroll.
    XPManager* xp = Start(R"("xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 100, "unlockClientIDOverride": "Gold",
                              "categoryChance": [{"category": "balls", "percentage": 100}]}])",
                          false);
    ASSERT_NE(xp->CalculateItemToUnlock("", false), nullptr);
    EXPECT_EQ(*xp->CalculateItemToUnlock("", false)->clientID, "Gold");
    // The reroll is a random draw, so one pass could miss a wrong result by luck; it is repeated
    // 30 times.
    for (int i = 0; i < 30; ++i)
    {
        // The first argument is the item being replaced, which the draw leaves out, and the flag
        // also switches the override off. Otherwise "Gold" would come back each time.
        const auto rerolled = xp->CalculateItemToUnlock("Gold", true);
        ASSERT_NE(rerolled, nullptr);
        EXPECT_NE(*rerolled->clientID, "Gold");
        EXPECT_NE(*rerolled->clientID, "Character"); // the default ball is never a gift
    }
    Own({"Gold"});
    // An owned override is passed over and the normal category draw takes its place.
    EXPECT_NE(*xp->CalculateItemToUnlock("", false)->clientID, "Gold");
    Platform::Engine::Get().Reset();

    // An override naming no item gives no gift.
    xp = Start(R"("xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 100, "unlockClientIDOverride": "NoSuchBall",
                   "categoryChance": [{"category": "balls", "percentage": 100}]}])",
               false);
    // An unknown override does not fall back to the draw, even though balls stand at 100 percent.
    EXPECT_EQ(xp->CalculateItemToUnlock("", false), nullptr);
    Platform::Engine::Get().Reset();

    // The only unowned ball being replaced leaves no eligible category; excluded groups give none.
    xp = Start(Levels({{1, 100}}), false);
    // With a single ball left the draw has one possible outcome, so no seed is needed.
    OwnAllBut({"Mint"});
    EXPECT_EQ(*xp->CalculateItemToUnlock("", false)->clientID, "Mint");
    // Leaving out "Mint" empties the only category, so the category step already returns an empty
    // name and the item step has nothing to choose from.
    EXPECT_EQ(xp->GetCategoryForUnlock("Mint"), "");
    EXPECT_EQ(xp->CalculateItemToUnlock("Mint", true), nullptr);
    Platform::Engine::Get().Reset();
    xp = Start(Levels({{1, 100}}) + R"(, "groupIDsToExcludeFromRewardSequence": ["inventory_group_ball_skins"])", false);
    EXPECT_TRUE(xp->GetAllInventoryItemsForReward("balls").empty());
    // The exclusion applies to rewards only. Customisation still lists all 10 balls: the nine that
    // can be gifts and the default one.
    EXPECT_EQ(xp->GetAllInventoryItemsForCustomisation("balls").size(), 10u);
    EXPECT_EQ(xp->CalculateItemToUnlock("", false), nullptr);
}

TEST_F(XPManagerTest, CategoryAndItemDrawsMapOntoTheirShares)
{
    // A second category, "hats", with one common hat beside the packaged balls.
    Platform::Templates::Register(InventoryItemThemeManager::PREFAB_NAME, [](Platform::SceneObject& root) {
        // The theme template is replaced before Start so that "Cap" has a descriptor next to the
        // packaged balls. The same clientID is added to the catalogue below, as the gift has to be
        // known on both sides.
        auto descriptors = ThemeTemplates::PackagedDescriptors();
        auto cap = std::make_shared<InventoryItemAccessor>();
        cap->clientID = "Cap";
        cap->category = "hats";
        descriptors.push_back(cap);
        root.AddComponent<InventoryItemThemeManager>()->SetItemsList(descriptors);
    });
    // Balls at 70, hats at 30 and again at 90 (a category counts once, with its first share).
    XPManager* xp = Start(R"("xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 100, "categoryChance": [
                              {"category": "balls", "percentage": 70}, {"category": "hats", "percentage": 30},
                              {"category": "hats", "percentage": 90}]}])",
                          false);
    auto items = PackagedDocuments<GrovikObjects::InventoryItem>("inventory_items.json");
    auto cap = std::make_shared<GrovikObjects::InventoryItem>();
    cap->clientID = "Cap";
    cap->code = "hat_cap";
    cap->categoryID = "inventory_category_hats";
    cap->itemRarityID = "item_rarity_common";
    items.push_back(cap);
    auto categories = PackagedDocuments<GrovikObjects::InventoryCategory>("inventory_categories.json");
    auto hats = std::make_shared<GrovikObjects::InventoryCategory>();
    // Two links have to match: the item's categoryID points at this objectID, while the level
    // settings name the category by its code, "hats".
    hats->objectID = "inventory_category_hats";
    hats->code = "hats";
    categories.push_back(hats);
    InventoryItemManager::Instance()->SetInventoryItems(items, PackagedDocuments<GrovikObjects::InventoryGroup>("inventory_groups.json"),
                                                        categories, PackagedDocuments<GrovikObjects::ItemRarity>("item_rarities.json"));
    // 30 is the first share; neither the later 90 nor the sum of 120 may be used.
    EXPECT_EQ(xp->GetPercentForCategory("hats"), 30);

    // Balls by rarity weight in catalogue order (common 70, rare 25, epic 5), the default left out.
    const std::vector<std::pair<std::string, float>> balls = {{"Tangerine", 70}, {"Bubblegum", 70}, {"Ocean", 70},
                                                              {"Bumblebee", 25}, {"Mint", 25},      {"Lava", 25},
                                                              {"Saturn", 5},     {"Gold", 5},       {"Midnight", 5}};
    std::map<std::string, int> seen;
    for (int seed = 1; seed <= 300; ++seed)
    {
        // Seeding again in each pass keeps the two generators level, whatever number of draws the
        // manager made in the pass before.
        m_random.InitState(seed);
        // The prediction holds only while it draws in the manager's order and types: first an
        // integer for the category, then a float for the item. Changing that order in the manager
        // means changing it here.
        Platform::Random predictor(seed);
        std::string expected = "Cap";
        // The shares add up to 70 + 30 = 100, as the repeated hats entry is not counted. A draw of
        // 69 is still balls and 70 is already hats, whose only item is "Cap".
        if (predictor.Range(0, 100) < 70)
        {
            // The weights add up to 3 x 70 + 3 x 25 + 3 x 5 = 300.
            const float pick = predictor.Range(0.0f, 300.0f);
            float total = 0.0f;
            for (const auto& [id, weight] : balls)
            {
                total += weight;
                // The first running total that reaches the pick wins. A pick of 150 passes 70 and
                // 140 and stops at 210, "Ocean"; a pick of 220 stops at 235, "Bumblebee". A pick
                // equal to a total belongs to that item.
                if (pick <= total)
                {
                    expected = id;
                    break;
                }
            }
        }
        const auto item = xp->CalculateItemToUnlock("", false);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(*item->clientID, expected) << "seed " << seed;
        ++seen[expected];
    }
    // These counts guard against a prediction that is right but one-sided. At 30 percent about 90
    // of the 300 seeds should give "Cap", so 50 leaves a wide margin.
    EXPECT_GT(seen["Cap"], 50);
    EXPECT_GT(seen["Tangerine"], seen["Bumblebee"]);
    EXPECT_GT(seen["Bumblebee"], 0);

    // Percentages summing to 0 give no category at all.
    Platform::Engine::Get().Reset();
    // This test replaced the theme template above, so the templates are registered again before
    // the next start.
    RegisterThemeTemplates();
    xp = Start(R"("xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 100, "categoryChance": [
                   {"category": "balls", "percentage": 0}]}])",
               false);
    EXPECT_EQ(xp->GetCategoryForUnlock(""), "");
    EXPECT_EQ(xp->CalculateItemToUnlock("", false), nullptr);
}

TEST_F(XPManagerTest, ARarityWithoutACatalogueEntryGivesNoGift)
{
    XPManager* xp = Start(Levels({{1, 100}}), false);
    // The clientID is one the game knows, so the unknown rarity is the only reason left for
    // getting no gift.
    auto orphan = std::make_shared<GrovikObjects::InventoryItem>();
    orphan->clientID = "Ocean";
    orphan->code = "ball_ocean";
    orphan->itemRarityID = "no_such_rarity";
    // Ocean's own record has a rarity; a list holding an item whose rarity is unknown yields none.
    InventoryItemManager::Instance()->SetInventoryItems({orphan}, PackagedDocuments<GrovikObjects::InventoryGroup>("inventory_groups.json"),
                                                        PackagedDocuments<GrovikObjects::InventoryCategory>("inventory_categories.json"),
                                                        PackagedDocuments<GrovikObjects::ItemRarity>("item_rarities.json"));
    // The list goes straight to the item step, so the category draw plays no part in the result.
    EXPECT_EQ(xp->GetItemToUnlockFromList({orphan}), nullptr);
}

TEST_F(XPManagerTest, SettingsUpdatesReachTheManager)
{
    XPManager* xp = Start("", false);
    Frames(1); // the manager starts and listens
    EXPECT_EQ(xp->GetNextLevelXPForLevel(), 0);
    // Levels returns no braces of its own, so the two pairs here form the outer document and the
    // "xpSystemSettings" object inside it.
    ApplySettings(R"({"xpSystemSettings": {)" + Levels({{1, 120}}) + "}}", true);
    // The same manager pointer answers with the new threshold, with no second Start and no Load in
    // between.
    EXPECT_EQ(xp->GetNextLevelXPForLevel(), 120);
}
