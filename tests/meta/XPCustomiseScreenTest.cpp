/*
 * Checks the XP customise screen from its settings to a press on the drawn cell: rows and sizes,
 * cell states, the equip video, leaving with back, the badge of a new item, the button's
 * first-time overlay and the single-category line. Settings go into Start as pieces of JSON, Own
 * hands out items, and Open pushes the screen over a plain base screen. Time moves when a test
 * runs Frames or Seconds, which is how delays, animations and scripted ads come to their end.
 * Tests that loop over cases call Start and reset the engine once per case, so no case sees what
 * an earlier one left.
 */
#include "meta/XPFixture.h"

#include "core/events/GeneralEvents.h"
#include "meta/Category.h"
#include "meta/CustomiseButton.h"
#include "meta/CustomiseMonoCategoryCell.h"
#include "meta/CustomiseScreen.h"
#include "meta/InventoryItemAccessor.h"
#include "meta/InventoryItemCell.h"
#include "meta/XPBar.h"
#include "services/NotificationRefresher.h"
#include "services/NotificationWidget.h"
#include "ui/ScreenElements.h"

#include "platform/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <string>
#include <tuple>
#include <vector>

using Core::Utils::BucketXP;
using Core::Utils::SaveDataManager;
using CellState = InventoryItemCellBase::CellState;
using VideoResult = Core::Ads::AdsManager::VideoResult;
using Step = Platform::MediationAdStep;

namespace
{

// Has no Rewarded step, which is what makes closing count as a skip. It is over after half a
// second.
const std::vector<Platform::MediationScriptStep> SKIPPED_VIDEO = {{Step::Opened, 0.2f}, {Step::Closed, 0.3f}};
// The times are waits after the step before, not points on one clock, since the closing 0.1 comes
// after the 0.3 of the reward. The whole video takes 0.6 seconds.
const std::vector<Platform::MediationScriptStep> FINISHED_VIDEO = {{Step::Opened, 0.2f}, {Step::Rewarded, 0.3f}, {Step::Closed, 0.1f}};
// Levels (so that owning decides what is unlocked) and one row of balls.
constexpr const char* LEVELS = R"("xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 100,
    "categoryChance": [{"category": "balls", "percentage": 100}]}])";
constexpr const char* BALLS_ROW = R"("customiseSettings": [{"customiseCategories": "balls", "customiseCategoriesLocalisationName": "Customise.Balls"}])";

// Joins members of a JSON object without its outer braces, so extra must be such a member too and
// come without a leading comma. An empty extra adds no comma. Given "watchVideoToEquip", the
// result holds three members: levels, the balls row and that flag.
std::string Settings(const std::string& extra = {})
{
    return std::string(LEVELS) + ", " + BALLS_ROW + (extra.empty() ? "" : ", " + extra);
}

// The XP customise screen over the packaged balls, pushed from a plain screen.
class XPCustomiseScreenTest : public XPFixture
{
protected:
    // A path of the test's own, so that registering it cannot replace one of the game's templates.
    static constexpr const char* BASE_SCREEN = "Tests/XPCustomise/BaseScreen";

    void SetUp() override
    {
        XPFixture::SetUp();
        CustomiseScreen::RegisterTemplates();
        // The base screen carries the START_SCREEN id so that the back test can recognise it. It
        // gives the tested screen something to be popped down to, and a second pop by mistake
        // would take it away and show.
        Platform::Templates::Register(BASE_SCREEN, [](Platform::SceneObject& root) {
            Platform::RectTransform::Ensure(root).Stretch();
            root.AddComponent<Screen>()->SetScreenID(ScreenID::START_SCREEN);
        });
        // The handler captures this, so TearDown has to remove it before the fixture object is
        // gone.
        m_equippedSubscription = UIEvents::ItemEquipped.Subscribe([this](const InventoryItemAccessor& item) { m_equipped.push_back(item.clientID); });
    }
    // Unsubscribes first, so equips raised while the app is taken down no longer reach the list.
    void TearDown() override
    {
        UIEvents::ItemEquipped.Unsubscribe(m_equippedSubscription);
        // These are the paths the screen, its cells, the overlay, the row and the base screen are
        // created from. The next test registers them again in SetUp.
        for (const char* path : {CustomiseScreen::PREFAB_NAME, CustomiseScreen::CELL_PREFAB, CustomiseScreen::FTUE_PREFAB, Category::PREFAB_NAME, BASE_SCREEN})
        {
            Platform::Templates::Unregister(path);
        }
        XPFixture::TearDown();
    }

    // Pushes the base screen first, so the tested one is never the bottom of the stack. Half a
    // second lets it finish opening. The list of equips is cleared last, so an item equipped while
    // a test was preparing does not count. On failure the result is null and the failure is
    // already recorded.
    CustomiseScreen* Open()
    {
        ScreenManager::Instance()->PushScreen(BASE_SCREEN, false);
        Screen* pushed = ScreenManager::Instance()->PushScreen(CustomiseScreen::PREFAB_NAME, false);
        auto* screen = pushed != nullptr ? pushed->Object()->GetComponent<CustomiseScreen>() : nullptr;
        EXPECT_NE(screen, nullptr);
        Seconds(0.5);
        m_equipped.clear();
        return screen;
    }

    // Null for an index past the last row, and also for a row whose object is gone, so a caller
    // can check both with one ASSERT.
    static Category* Row(const CustomiseScreen& screen, size_t index)
    {
        return index < screen.GetCategories().size() ? screen.GetCategories()[index].Get() : nullptr;
    }
    // A cell that is gone keeps its place as a marker, so a comparison shows at which position it
    // was lost.
    static std::vector<std::string> RowIds(const Category& row)
    {
        std::vector<std::string> ids;
        for (const auto& held : row.GetCells())
        {
            ids.push_back(held.Get() != nullptr ? held->GetItemInfo()->clientID : "<gone>");
        }
        return ids;
    }
    // Searches the first row alone, which is the balls row in the tests that use it. That row has
    // to exist, as it is not checked here. An unknown id records a failure and gives null.
    static InventoryItemCell* Cell(const CustomiseScreen& screen, const std::string& clientID)
    {
        for (const auto& held : Row(screen, 0)->GetCells())
        {
            if (InventoryItemCell* cell = held.Get(); cell != nullptr && cell->GetItemInfo()->clientID == clientID)
            {
                return cell;
            }
        }
        ADD_FAILURE() << "no cell " << clientID;
        return nullptr;
    }
    // Follows a path one name at a time: "Card/EquipButton/VideoIcon" finds Card in the cell,
    // EquipButton in Card and VideoIcon in that. The first name that is not found gives null and
    // ends the walk.
    static Platform::SceneObject* Part(const InventoryItemCell& cell, const std::string& path)
    {
        Platform::SceneObject* object = cell.Object();
        size_t from = 0;
        while (object != nullptr && from <= path.size())
        {
            const size_t slash = path.find('/', from);
            // Without a further slash the length passed is npos, which takes the rest of the
            // string and so the last name of the path.
            object = object->FindChild(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
            if (slash == std::string::npos)
            {
                break;
            }
            from = slash + 1;
        }
        return object;
    }
    // Looks at the part's own flag and not at its parents, and counts a missing part as hidden. An
    // icon within a hidden button can therefore still count as shown, which is why the icon is
    // checked for unlocked cells alone.
    static bool Shown(const InventoryItemCell& cell, const std::string& path)
    {
        const Platform::SceneObject* part = Part(cell, path);
        return part != nullptr && part->ActiveSelf();
    }
    // Asks the theme manager by category and not the cells, so a test can hold the real state
    // against what the cells show.
    static std::string EquippedBall()
    {
        const InventoryItemAccessor* ball = InventoryItemThemeManager::Instance()->GetCurrentlyEquippeditemFromCatagory("balls");
        return ball != nullptr ? ball->clientID : "<none>";
    }
    static bool IsEquipped(const std::string& clientID) { return InventoryItemThemeManager::Instance()->IsItemEquipped(Item(clientID)); }

    // A player's press and lift on the element where it is drawn.
    void PressOnScreen(const Platform::SceneObject& element)
    {
        // Goes through pointer input, so an element that is covered or drawn elsewhere fails here
        // while a direct call of its handler would still work. The ASSERT leaves this helper but
        // not the test that called it.
        const std::optional<glm::vec2> at = ScreenElements::CentreOnScreen(element);
        ASSERT_TRUE(at.has_value()) << element.Name() << " is not on the screen";
        Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, at->x, at->y});
        // The press gets a frame of its own before the lift, so the two are seen as separate steps
        // on the same element.
        Frames(1);
        Platform::Input::QueuePointer({Platform::PointerPhase::Up, 0, at->x, at->y});
        Frames(1);
    }

    // Client ids in the order they were equipped since Open last cleared the list.
    std::vector<std::string> m_equipped;
    Core::Events::SubscriptionId m_equippedSubscription = Core::Events::NO_SUBSCRIPTION;
};

} // namespace

// The rows follow "customiseSettings"; the list's content is their height plus the offset.
TEST_F(XPCustomiseScreenTest, RowsAndTheListsHeight)
{
    struct Case
    {
        const char* what;
        std::string customise;
        std::vector<std::string> titles;
        // -1 stands for settings without any row, where the content is the plain offset. The
        // formula for a count of 0 would take off one spacing and give another height.
        int rowsCounted;
        bool warned;
    };
    // The "hats" entry names a category without items: its row still appears, counts towards the
    // height and logs a warning. An entry without a category is left out with a warning, so two
    // entries give one row there.
    const std::vector<Case> cases = {
        {"absent", "", {}, -1, false},
        // The settings model keeps an empty array as an absent one.
        {"empty", R"("customiseSettings": [])", {}, -1, false},
        {"two rows", R"("customiseSettings": [{"customiseCategories": "balls", "customiseCategoriesLocalisationName": "Customise.Balls"},
                                              {"customiseCategories": "hats", "customiseCategoriesLocalisationName": "Customise.Title"}])",
         {"Balls", "Customise"}, 2, true},
        {"no category", R"("customiseSettings": [{"customiseCategoriesLocalisationName": "Customise.Balls"},
                                                 {"customiseCategories": "balls", "customiseCategoriesLocalisationName": "Customise.Balls"}])",
         {"Balls"}, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(std::string(LEVELS) + (c.customise.empty() ? "" : ", " + c.customise), false);
        std::vector<std::string> warnings;
        // Listens just while the screen opens and keeps warnings of the row and the screen, so
        // others do not disturb the result. The listener holds the local list by reference and
        // must be removed before that list goes out of scope.
        const uint64_t listener = Platform::Log::AddListener([&](Platform::LogLevel level, const std::string& line) {
            if (level >= Platform::LogLevel::Warning && (line.find("Category:") != std::string::npos || line.find("CustomiseScreen:") != std::string::npos))
            {
                warnings.push_back(line);
            }
        });
        CustomiseScreen* screen = Open();
        Platform::Log::RemoveListener(listener);
        ASSERT_NE(screen, nullptr);
        std::vector<std::string> titles;
        for (const auto& row : screen->GetCategories())
        {
            titles.push_back(row->Object()->FindChild("Title")->GetComponent<Platform::Text>()->GetText());
        }
        EXPECT_EQ(titles, c.titles);
        const CustomiseScreen::Parts& parts = screen->GetParts();
        const Platform::GridLayoutGroup* rows = parts.horzontalScrollTransform;
        const float rowHeight = rows->CellSize().y + rows->Spacing().y;
        // No gap follows the last row, so one spacing is taken off again: two rows make two cell
        // heights and one spacing on top of the offset. A strongly negative offset cannot push the
        // result below 0.
        const float expected = c.rowsCounted < 0 ? parts.scrollviewOffset
                                                 : std::max(0.0f, parts.scrollviewOffset + c.rowsCounted * rowHeight - rows->Spacing().y);
        EXPECT_FLOAT_EQ(rows->Object()->GetComponent<Platform::RectTransform>()->SizeDelta().y, expected);
        EXPECT_FLOAT_EQ(parts.scrollview->VerticalNormalizedPosition(), 1.0f) << "at the top";
        EXPECT_EQ(!warnings.empty(), c.warned);
        // Two titles occur in the "hats" case alone, so row 1 is the row without items. Its width
        // has to be 0 and not minus one spacing.
        if (c.titles.size() == 2)
        {
            EXPECT_TRUE(Row(*screen, 1)->GetCells().empty()) << "a category without items has no cells";
            EXPECT_FLOAT_EQ(Row(*screen, 1)->GetGrid()->Object()->GetComponent<Platform::RectTransform>()->SizeDelta().x, 0.0f);
        }
        // Opening the screen by any way sets the flag, so the first-time overlay is no longer due
        // for a player who found the screen alone.
        EXPECT_TRUE(SaveDataManager::GetBool(BucketXP::HAS_SEEN_FTUE, false)) << "opening counts as seen";
        // Ends this case's app so the next Start begins anew. The screen, its rows and its parts
        // must not be used after this.
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPCustomiseScreenTest, ARowShowsUnlockedItemsFirstInCatalogueOrderAndIsSizedToItsCells)
{
    Start(Settings(), false);
    // Handed out with Lava before Ocean, while the row has to show Ocean first. This tells
    // catalogue order apart from the order in which items were gained. Character leads the row
    // without being handed out here.
    Own({"Lava", "Ocean"});
    CustomiseScreen* screen = Open();
    Category* row = Row(*screen, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(RowIds(*row), (std::vector<std::string>{"Character", "Ocean", "Lava", "Tangerine", "Bubblegum", "Bumblebee", "Mint", "Saturn",
                                                      "Gold", "Midnight"}));
    const Platform::GridLayoutGroup* grid = row->GetGrid();
    const glm::vec2 size = grid->Object()->GetComponent<Platform::RectTransform>()->SizeDelta();
    // Ten cells have nine gaps between them, so one spacing is taken off the ten pairs of cell and
    // gap.
    EXPECT_FLOAT_EQ(size.x, 10 * (grid->CellSize().x + grid->Spacing().x) - grid->Spacing().x);
    EXPECT_FLOAT_EQ(size.y, grid->CellSize().y);
    EXPECT_FLOAT_EQ(row->GetCells()[0]->GetParentScroll()->HorizontalNormalizedPosition(), 0.0f) << "at its left end";
    // A cell sits in two nested scroll views, the row's own sideways one and the screen's vertical
    // one, and it has to know both.
    EXPECT_EQ(row->GetCells()[0]->GetGrandparentScroll(), screen->GetParts().scrollview);
    // A screen without an XP bar passes as well; what must not happen is a bar that is present and
    // active.
    EXPECT_FALSE(screen->GetXPBar() != nullptr && screen->GetXPBar()->Object()->ActiveSelf()) << "the XP bar stays hidden";
    EXPECT_TRUE(screen->IsXPBarHidden());
}

TEST_F(XPCustomiseScreenTest, CellsShowTheirState)
{
    struct Look
    {
        std::string item;
        CellState state;
    };
    struct Case
    {
        const char* what;
        std::string equipped; // empty: nothing of "balls" equipped
        bool video;
        std::vector<Look> looks;
    };
    // With nothing equipped the default item still shows as equipped, and it becomes an ordinary
    // unlocked one as soon as Ocean is worn. The last case equips the default explicitly, which
    // has to look the same as the first. Tangerine is never handed out and stays locked.
    const std::vector<Case> cases = {
        {"nothing equipped", "", false, {{"Character", CellState::EQUIPPED}, {"Ocean", CellState::UNLOCKED}, {"Tangerine", CellState::LOCKED}}},
        {"another equipped", "Ocean", true, {{"Character", CellState::UNLOCKED}, {"Ocean", CellState::EQUIPPED}, {"Lava", CellState::UNLOCKED},
                                              {"Tangerine", CellState::LOCKED}}},
        {"the default equipped", "Character", false, {{"Character", CellState::EQUIPPED}, {"Lava", CellState::UNLOCKED}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(Settings(c.video ? R"("watchVideoToEquip": true)" : R"("watchVideoToEquip": false)"), false);
        Own({"Lava", "Ocean"});
        if (!c.equipped.empty())
        {
            // Equipped before Open, so the cells have to read the state when they are built and
            // cannot rely on the event.
            ASSERT_TRUE(InventoryItemThemeManager::Instance()->EquipItem(Item(c.equipped)));
        }
        CustomiseScreen* screen = Open();
        for (const Look& look : c.looks)
        {
            SCOPED_TRACE(look.item);
            const InventoryItemCell* cell = Cell(*screen, look.item);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->GetState(), look.state);
            const bool locked = look.state == CellState::LOCKED;
            EXPECT_EQ(Shown(*cell, "Card/LockedOverlay"), locked);
            EXPECT_EQ(Shown(*cell, "Card/TitleLock"), locked);
            EXPECT_EQ(Shown(*cell, "Card/Title"), !locked);
            EXPECT_EQ(Shown(*cell, "Equipped"), look.state == CellState::EQUIPPED);
            EXPECT_EQ(Shown(*cell, "Card/EquipButton"), look.state == CellState::UNLOCKED);
            // The icon sits inside the equip button, which other states hide, so its own flag
            // matters in this state alone. It follows the "watchVideoToEquip" setting and says
            // nothing about whether a video is ready.
            if (look.state == CellState::UNLOCKED)
            {
                EXPECT_EQ(Shown(*cell, "Card/EquipButton/VideoIcon"), c.video);
            }
            const Platform::Image* picture = Part(*cell, "Card/Picture")->GetComponent<Platform::Image>();
            EXPECT_FLOAT_EQ(picture->Color().a, locked ? InventoryItemCellBase::LOCKED_PICTURE_ALPHA : 1.0f);
            EXPECT_FLOAT_EQ(picture->Color().r, 1.0f) << "the alpha alone changes";
            EXPECT_FALSE(picture->IsSpriteMissing()) << "the built icon";
            if (!locked)
            {
                // The expected title is looked up by the item's key, so the check does not depend
                // on the wording in the text files.
                EXPECT_EQ(Part(*cell, "Card/Title")->GetComponent<Platform::Text>()->GetText(),
                          Core::Localisation::TextManager::Get(cell->GetItemInfo()->localisationKey));
            }
        }
        Platform::Engine::Get().Reset();
    }
}

// Pressing acts on an owned item that is not equipped; a player's press on the cell where it
// is drawn does the same.
TEST_F(XPCustomiseScreenTest, PressingAnUnlockedCellEquipsItAndEveryRowFollows)
{
    Start(Settings(), false);
    Own({"Lava", "Ocean"});
    CustomiseScreen* screen = Open();
    // Tangerine is not owned and Character is the default that shows as equipped, so neither press
    // may equip, raise the event or mark the screen as changed.
    Cell(*screen, "Tangerine")->OnCellPressed();
    Cell(*screen, "Character")->OnCellPressed();
    EXPECT_TRUE(m_equipped.empty()) << "a locked or an equipped cell does nothing";
    EXPECT_FALSE(screen->HasUserChangedItems());

    // Presses the drawn card through pointer input. The settings ask for no video, so the equip
    // has to be done by the time the two frames of the press have run.
    PressOnScreen(*Part(*Cell(*screen, "Lava"), "Card"));
    EXPECT_EQ(m_equipped, std::vector<std::string>{"Lava"});
    EXPECT_EQ(EquippedBall(), "Lava");
    EXPECT_EQ(Cell(*screen, "Lava")->GetState(), CellState::EQUIPPED);
    EXPECT_EQ(Cell(*screen, "Character")->GetState(), CellState::UNLOCKED) << "the row was refreshed";
    EXPECT_TRUE(screen->HasUserChangedItems());
    // Analytics carries the id "lava" in lower case, not the client id "Lava" that the event and
    // the cells use.
    EXPECT_EQ(Params("item_equipped", "product_id"), std::vector<std::string>{"lava"});

    // Returning to the default is an equip like any other, and it has to free Lava's cell in the
    // same way.
    PressOnScreen(*Part(*Cell(*screen, "Character"), "Card"));
    EXPECT_EQ(EquippedBall(), "Character");
    EXPECT_EQ(Cell(*screen, "Lava")->GetState(), CellState::UNLOCKED);
}

// The equip video: asked for only when the settings want it, online, with a video ready; every
// answer but a skip equips.
TEST_F(XPCustomiseScreenTest, TheEquipVideoAndItsAnswers)
{
    struct Case
    {
        const char* what;
        bool watchVideo;
        bool online;
        std::vector<Platform::MediationScriptStep> script;
        bool videoShown;
        bool equipped;
    };
    // The first two cases use a script that would finish, so a video asked for by mistake would
    // show up in the ad list. The last two differ in the script alone: with the reward the item is
    // equipped, without it the item stays unlocked.
    const std::vector<Case> cases = {
        {"no video asked", false, true, FINISHED_VIDEO, false, true},
        {"offline", true, false, FINISHED_VIDEO, false, true},
        {"finished", true, true, FINISHED_VIDEO, true, true},
        {"skipped", true, true, SKIPPED_VIDEO, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(Settings(c.watchVideo ? R"("watchVideoToEquip": true)" : ""), true, c.script);
        Own({"Lava"});
        CustomiseScreen* screen = Open();
        // The connection is set after the screen opened and before the press, so it is the press
        // that has to look at it.
        Offline(!c.online);
        // Drops ad entries from starting up and opening, so the search below sees what the press
        // caused.
        m_ads.clear();
        Cell(*screen, "Lava")->OnCellPressed();
        // Longer than either script, of which the finished one takes 0.6 seconds, so the answer
        // has arrived before the state is checked.
        Seconds(2.0);
        EXPECT_EQ(std::find(m_ads.begin(), m_ads.end(), "AdShown(customise_screen_equip)") != m_ads.end(), c.videoShown)
            << testing::PrintToString(m_ads);
        EXPECT_EQ(IsEquipped("Lava"), c.equipped);
        EXPECT_EQ(Cell(*screen, "Lava")->GetState(), c.equipped ? CellState::EQUIPPED : CellState::UNLOCKED);
        Platform::Engine::Get().Reset();
    }

    // The answers the network gives without a script.
    for (const auto& [result, equips] : std::vector<std::pair<VideoResult, bool>>{
             {VideoResult::Skipped, false}, {VideoResult::Failed, true}, {VideoResult::FailedNoInternet, true}, {VideoResult::Finished, true}})
    {
        SCOPED_TRACE(static_cast<int>(result));
        Start(Settings(R"("watchVideoToEquip": true)"), false);
        Own({"Lava"});
        CustomiseScreen* screen = Open();
        // Passing the result in directly also covers the two kinds of failure, which none of the
        // scripts above produces. Both have to equip, so Skipped is the one answer that leaves the
        // item off.
        Cell(*screen, "Lava")->OnVideoToEquipAdFinished(result);
        EXPECT_EQ(IsEquipped("Lava"), equips);
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPCustomiseScreenTest, AVideoAnswerAfterTheScreenWentEquipsNothing)
{
    Start(Settings(R"("watchVideoToEquip": true)"), true, FINISHED_VIDEO);
    Own({"Lava"});
    CustomiseScreen* screen = Open();
    Cell(*screen, "Lava")->OnCellPressed();
    // No time passes between the press and this pop, so the 0.6 seconds of the video are still to
    // come. Its answer then arrives for a cell whose screen has been left and has to be dropped.
    ScreenManager::Instance()->PopScreen();
    // Enough time for both the screen to go and the video to run to its reward, so an equip that
    // comes late would be seen.
    Seconds(3.0);
    EXPECT_TRUE(m_equipped.empty());
    EXPECT_FALSE(IsEquipped("Lava"));
}

// Back runs once, however often and from wherever it comes.
TEST_F(XPCustomiseScreenTest, BackIsHandledOnce)
{
    for (const bool changed : {false, true})
    {
        SCOPED_TRACE(changed ? "items changed" : "nothing changed");
        Start(Settings(), false);
        Own({"Lava"});
        CustomiseScreen* screen = Open();
        int closed = 0;
        // The callback holds the local counter by reference, so the counter has to outlive the
        // screen. The engine reset at the end of the pass sees to that.
        screen->Config([&] { ++closed; });
        if (changed)
        {
            Cell(*screen, "Lava")->OnCellPressed();
        }
        // Equipping Lava sends analytics of its own. Clearing it here leaves the events of going
        // back.
        ClearAnalytics();
        // Three requests follow each other while the exit animation has not finished: the system
        // key, the button on the screen, and the key again. The first starts the exit and the
        // other two must do nothing.
        Core::Events::GeneralEvents::SendSystemBackPressedEvent();
        Tap(&Platform::RectTransform::Ensure(*ScreenElements::Find(*screen->Object(), "BackButton")));
        Core::Events::GeneralEvents::SendSystemBackPressedEvent();
        // Comparing whole lists catches a repeated event as well as a missing one: three back
        // requests after a change may send a single "menu", and without a change nothing is sent.
        EXPECT_EQ(Params(CustomiseScreen::COSMETICS_CHANGED_EVENT, "location"), changed ? std::vector<std::string>{"menu"} : std::vector<std::string>{});
        EXPECT_EQ(closed, 0) << "the exit animation plays first";
        Seconds(1.0);
        EXPECT_EQ(closed, 1);
        ASSERT_NE(ScreenManager::Instance()->GetCurrentScreen(), nullptr);
        EXPECT_EQ(ScreenManager::Instance()->GetCurrentScreen()->GetScreenID(), ScreenID::START_SCREEN) << "popped once";
        // The screen is gone by now. If it still listened to the key, this request would pop the
        // base screen too.
        Core::Events::GeneralEvents::SendSystemBackPressedEvent();
        Seconds(0.5);
        EXPECT_EQ(ScreenManager::Instance()->GetCurrentScreen()->GetScreenID(), ScreenID::START_SCREEN) << "the key is let go with the screen";
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPCustomiseScreenTest, ACellShowsTheBadgeOfItsNewItem)
{
    Start(Settings(), false);
    Own({"Lava", "Ocean"});
    // Sent before the screen opens, so the cell has to find it while being set up. It is keyed by
    // the inventory category and the item's client id, the same pair that the cell's filter has to
    // hold.
    Core::Notifications::NotificationRefresher::Instance()->SendLocalNotification("Lava", InventoryItemCellBase::INVENTORY);
    CustomiseScreen* screen = Open();
    for (const auto& [item, badge] : std::vector<std::pair<std::string, bool>>{{"Lava", true}, {"Ocean", false}})
    {
        SCOPED_TRACE(item);
        const auto* widget = Cell(*screen, item)->Object()->GetComponentInChildren<Core::Notifications::NotificationWidget>(true);
        ASSERT_NE(widget, nullptr);
        // Ocean's cell carries a badge and a filter of its own as well. It stays dark because no
        // notification matches its pair, not because the widget is missing.
        EXPECT_EQ(widget->GetFilters(), (std::vector<Core::Notifications::Notification>{{InventoryItemCellBase::INVENTORY, item}}));
        EXPECT_EQ(widget->IsShowingNotification(), badge);
    }
}

// The first-time overlay: its level rule, its delay, and the press on the button's copy.
TEST_F(XPCustomiseScreenTest, TheCustomiseButtonsFirstTimeOverlay)
{
    struct Case
    {
        const char* what;
        // The level from which the overlay may come. It is compared with the level field below,
        // and reaching it is enough.
        int force;
        int level;
        bool seen;
        bool overlayTemplate;
        bool shown;
    };
    // Levels 2 and 5 both pass a threshold of 2, while level 2 fails one of 3. In the last two
    // cases the level would do, so it is the seen flag or the missing template that holds the
    // overlay back.
    const std::vector<Case> cases = {
        {"level reached", 2, 2, false, true, true},    {"level above", 2, 5, false, true, true},
        {"level below", 3, 2, false, true, false},     {"already seen", 1, 2, true, true, false},
        {"no overlay template", 1, 2, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(std::string(BALLS_ROW) + R"(, "xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 100}], "forceFTUEAfterXLevels": )" +
                  std::to_string(c.force),
              false);
        // The level is written to the save data and then loaded by the XP manager, since Start has
        // already run and the manager would otherwise not take it up.
        SaveDataManager::SetInt(BucketXP::LEVEL, c.level);
        Core::XP::XPManager::Instance()->Load();
        SaveDataManager::SetBool(BucketXP::HAS_SEEN_FTUE, c.seen);
        auto* button = Platform::RectTransform::Create("CustomiseButton", m_canvas);
        button->SetSizeDelta({120.0f, 120.0f});
        // Gives the button an area that a raycast can hit. The copy in the overlay needs one too,
        // because the test taps the copy.
        button->Object()->AddComponent<Platform::Image>()->SetRaycastTarget(true);
        button->Object()->AddComponent<Platform::Button>();
        auto* customise = button->Object()->AddComponent<CustomiseButton>();
        // Set before the first frame runs, so the component already knows its templates when it
        // starts. An empty overlay name means there is none to show.
        customise->SetParts({c.overlayTemplate ? CustomiseScreen::FTUE_PREFAB : "", CustomiseScreen::PREFAB_NAME});
        // One frame of 0.05 seconds stays below the delay of 0.1. The three frames after it bring
        // the total to 0.2, which is past it.
        Frames(1, 0.05);
        EXPECT_FALSE(customise->FTUEIsPlaying()) << "not before 0.1 s";
        Frames(3, 0.05);
        EXPECT_EQ(customise->FTUEIsPlaying(), c.shown);
        // Showing the overlay marks it as seen, so it comes once. If it was held back, the flag
        // keeps its value and the overlay can still come later.
        EXPECT_EQ(SaveDataManager::GetBool(BucketXP::HAS_SEEN_FTUE, false), c.seen || c.shown);
        if (c.shown)
        {
            Platform::SceneObject* overlay = customise->GetFTUEObject();
            Platform::SceneObject* copy = ScreenElements::Find(*overlay, "CustomiseButton");
            ASSERT_NE(copy, nullptr) << "a copy of the button in the overlay";
            // The copy has to know the overlay it stands in, because a press on the copy, not on
            // the original button, must take the overlay away.
            EXPECT_EQ(copy->GetComponent<CustomiseButton>()->GetFTUEObject(), overlay);
            ClearAnalytics();
            Tap(copy->GetComponent<Platform::RectTransform>());
            Frames(2);
            EXPECT_FALSE(customise->FTUEIsPlaying()) << "the press takes the overlay away";
            // Exactly one event: the press on the copy must not be reported a second time by the
            // original button.
            EXPECT_EQ(Sent({CustomiseButton::COSMETICS_PRESSED_EVENT}).size(), 1u);
            Screen* top = ScreenManager::Instance()->GetCurrentScreen();
            EXPECT_NE(top != nullptr ? top->Object()->GetComponent<CustomiseScreen>() : nullptr, nullptr) << "the screen opened";
        }
        Platform::Engine::Get().Reset();
    }

    // The overlay goes with the button; the delayed overlay does not come after it.
    for (const bool early : {false, true})
    {
        SCOPED_TRACE(early ? "gone before the delay" : "gone after the overlay showed");
        // A threshold of 0 lets the starting level through, so the overlay is due and the moment
        // of destruction alone decides what happens.
        Start(std::string(BALLS_ROW) + R"(, "forceFTUEAfterXLevels": 0)", false);
        SaveDataManager::SetBool(BucketXP::HAS_SEEN_FTUE, false);
        auto* button = Platform::RectTransform::Create("CustomiseButton", m_canvas);
        button->Object()->AddComponent<Platform::Button>();
        auto* customise = button->Object()->AddComponent<CustomiseButton>();
        customise->SetParts({CustomiseScreen::FTUE_PREFAB, CustomiseScreen::PREFAB_NAME});
        // One frame is 0.05 seconds and ends before the delay of 0.1. Four frames are 0.2 seconds,
        // when the overlay is already up.
        Frames(early ? 1 : 4, 0.05);
        Platform::SceneObject::Destroy(button->Object());
        Frames(4, 0.05);
        // The hand serves as the sign of an overlay. After four more frames the delay has passed
        // in both cases, so neither an overlay left behind nor one that came late may be found.
        EXPECT_EQ(ScreenElements::Find(*m_canvas, "Hand"), nullptr);
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPCustomiseScreenTest, AMonoCategoryLineShowsItemsFromItsIndexAndPlaceholdersBeyond)
{
    Start(Settings(), false);
    Own({"Lava"});
    auto* line = Platform::RectTransform::Create("Line", m_canvas)->Object()->AddComponent<CustomiseMonoCategoryCell>();
    auto* container = Platform::RectTransform::Create("Container", line->Object());
    line->SetParts({CustomiseScreen::CELL_PREFAB, container->Object(), glm::vec4(0.5f)});
    const std::vector<std::shared_ptr<GrovikObjects::InventoryItem>> items = {Item("Character"), Item("Lava"), Item("Gold")};
    struct Case
    {
        int first;
        std::vector<std::string> shown; // per slot: the item, or "-" for the placeholder
    };
    // A slot shows the item at the first index plus its own position, if the list has one.
    // Starting at 2 of three items gives Gold and a placeholder, starting at 3 gives two
    // placeholders, and starting at -1 leaves slot 0 empty and puts Character in slot 1.
    for (const Case& c : std::vector<Case>{{0, {"Character", "Lava"}}, {2, {"Gold", "-"}}, {3, {"-", "-"}}, {-1, {"-", "Character"}}})
    {
        SCOPED_TRACE(c.first);
        line->Init(c.first, 2, items);
        // The same line is set up again for each case and has to reuse what it made. Two cells and
        // two placeholders stay four children however often Init runs.
        ASSERT_EQ(line->GetLevelCells().size(), 2u) << "made once";
        ASSERT_EQ(container->Object()->Children().size(), 4u);
        for (size_t i = 0; i < 2; ++i)
        {
            InventoryItemCellBase* cell = line->GetLevelCells()[i].Get();
            // The line hands its placeholders out as weak references, so each is locked before it
            // is looked at.
            const auto dummy = line->GetDummies()[i].lock();
            ASSERT_NE(cell, nullptr);
            ASSERT_NE(dummy, nullptr);
            EXPECT_EQ(dummy->Name(), CustomiseMonoCategoryCell::DUMMY_NAME);
            const bool item = c.shown[i] != "-";
            // Of the two objects in a slot exactly one is active, so the line keeps its width when
            // the items run out.
            EXPECT_EQ(cell->Object()->ActiveSelf(), item);
            EXPECT_EQ(dummy->ActiveSelf(), !item);
            if (item)
            {
                EXPECT_EQ(cell->GetItemInfo()->clientID, c.shown[i]);
            }
        }
    }
    // The last case left a placeholder in slot 0, so the line is set up from index 0 again before
    // the states of both cells are read.
    line->Init(0, 2, items);
    EXPECT_EQ(line->GetLevelCells()[0]->GetState(), CellState::EQUIPPED) << "configured as any cell: the default, nothing equipped";
    EXPECT_EQ(line->GetLevelCells()[1]->GetState(), CellState::UNLOCKED);
}

TEST_F(XPCustomiseScreenTest, AnItemWithoutADescriptorGetsNoCell)
{
    Start(Settings(), false);
    auto items = PackagedDocuments<GrovikObjects::InventoryItem>("inventory_items.json");
    bool ok = false;
    // A complete catalogue item of the balls category, but no skin descriptor goes with the client
    // id "Phantom". It passes the filter by category and then fails when a cell is to be made.
    const JsonValue phantom = JSON::JsonDecode(R"({"object_id": "inventory_item_ball_phantom", "object_type": "inventory_item", "created_on": 1798329600000,
        "updated_on": 1798329600000, "deleted_on": 0, "name": "Phantom", "client_id": "Phantom", "item_category_id": "inventory_category_balls",
        "inventory_group_id": "inventory_group_ball_skins", "code": "ball_phantom", "max_quantity": 1, "item_rarity_id": "item_rarity_common"})",
                               ok);
    ASSERT_TRUE(ok);
    auto item = std::make_shared<GrovikObjects::InventoryItem>();
    item->ParseResponse(phantom, true);
    // Placed second and not last, so the test also shows that leaving it out does not end the row
    // early: the items behind it must still get their cells.
    items.insert(items.begin() + 1, item);
    // Hands over the whole catalogue again with the extra item, together with the packaged groups,
    // categories and rarities its ids refer to. This has to come before Open, since the rows are
    // built from it.
    InventoryItemManager::Instance()->SetInventoryItems(items, PackagedDocuments<GrovikObjects::InventoryGroup>("inventory_groups.json"),
                                                        PackagedDocuments<GrovikObjects::InventoryCategory>("inventory_categories.json"),
                                                        PackagedDocuments<GrovikObjects::ItemRarity>("item_rarities.json"));
    std::vector<std::string> warnings;
    const uint64_t listener = Platform::Log::AddListener([&](Platform::LogLevel level, const std::string& line) {
        // Takes warnings from any source while the screen opens. The check at the end looks for
        // the quoted id, so other warnings do no harm.
        if (level >= Platform::LogLevel::Warning)
        {
            warnings.push_back(line);
        }
    });
    CustomiseScreen* screen = Open();
    Platform::Log::RemoveListener(listener);
    // The row keeps the item in its list and leaves out the cell, so eleven items stand against
    // ten cells. Code that pairs the two lists by index has to allow for that.
    ASSERT_EQ(Row(*screen, 0)->GetItems().size(), 11u) << "the catalogue's balls, the phantom among them";
    const std::vector<std::string> ids = RowIds(*Row(*screen, 0));
    EXPECT_EQ(ids.size(), 10u);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "Phantom"), ids.end());
    // The quotes are part of the search, so the warning has to name the client id itself and not
    // merely contain the word.
    EXPECT_NE(std::find_if(warnings.begin(), warnings.end(), [](const std::string& line) { return line.find("'Phantom'") != std::string::npos; }),
              warnings.end());
}
