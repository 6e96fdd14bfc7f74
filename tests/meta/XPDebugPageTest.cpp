/*
 * Presses buttons of the XP debug page and compares inventory, change log and XP before and after.
 * Both tests call Start first, without ads, and take their baselines just before the press, so
 * that earlier setup does not count.
 */
#include "ui/DebugMenuFixture.h"

#include "meta/XPDebugPage.h"

#include <map>

namespace
{

class XPDebugPageTest : public DebugMenuFixture
{
protected:
    // The page is picked by its position in the menu, so the cast check reports a reordering that
    // puts another page type at index 2.
    ZembraDebugPage* Page()
    {
        ZembraDebugPage* page = CorePage(2);
        EXPECT_NE(dynamic_cast<Core::XP::XPDebugPage*>(page), nullptr);
        return page;
    }
};

} // namespace

// "Unlock All Items" records +1 for every described item the catalogue holds, owned ones
// included, and skips a descriptor whose client id the catalogue lacks.
TEST_F(XPDebugPageTest, UnlockAllItemsGrantsEveryCatalogueItemOnce)
{
    Start(R"("xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 1000, "categoryChance": [{"category": "balls", "percentage": 100}]}])", false);
    auto* themes = InventoryItemThemeManager::Instance();
    InventoryItemThemeManager::AccessorList accessors = themes->GetAllAccessors();
    ASSERT_FALSE(accessors.empty());
    auto missing = std::make_shared<InventoryItemAccessor>();
    missing->clientID = "NoSuchItem";
    missing->category = "balls";
    // Second place, not last, so real descriptors follow the unknown one and a grant loop that
    // stopped there would fail the counts below. The insert needs the non-empty list asserted
    // above.
    accessors.insert(accessors.begin() + 1, missing);
    themes->SetItemsList(accessors);
    Own({"Mint"});

    std::map<std::string, int> before;
    int described = 0;
    for (const auto& accessor : accessors)
    {
        if (Item(accessor->clientID) != nullptr)
        {
            before[accessor->clientID] = Quantity(accessor->clientID);
            ++described;
        }
    }
    // Only the inserted descriptor may lack an item: with 9 packaged ones, the list holds 10 and
    // described is 9.
    ASSERT_EQ(described + 1, static_cast<int>(accessors.size()));
    auto* changes = MutationHistoryManager::Instance();
    // Read after Own, which goes through the same change log.
    const int32_t index = changes->GetCurrentMutationIndex();

    Press(*Page(), "Unlock All Items");
    EXPECT_EQ(changes->GetCurrentMutationIndex() - index, described) << "one change record per catalogue item";
    for (const auto& [clientID, quantity] : before)
    {
        EXPECT_EQ(Quantity(clientID), quantity + 1) << clientID;
    }
    // One from Own plus one from the button.
    EXPECT_EQ(Quantity("Mint"), 2) << "an owned item is granted once more";
}

// "Give 100 XP" grants through the XP manager.
TEST_F(XPDebugPageTest, GiveXPGrantsAHundred)
{
    Core::XP::XPManager* xp = Start(R"("xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 1000, "categoryChance": [{"category": "balls", "percentage": 100}]}])", false);
    const int before = xp->GetXP();
    ZembraDebugPage* page = Page();
    Press(*page, "Give 100 XP");
    EXPECT_EQ(xp->GetXP(), before + 100);
}
