/*
 * Drives the skin screen the way a player would and checks what then shows: grid order, cell
 * states, the video and mission unlock panels, the free trial, the preview model, and the camera
 * and canvas it borrows. Each test calls Start to build an app over packaged or hand-made
 * products, then Open to push the screen, and then presses cells or hands a video result to the
 * panel. Owned items, saved video counts and quests are mostly put in place between those two
 * calls, because the screen reads them. Handlers subscribed in SetUp record equips, game starts
 * and screen closings in members that the tests compare.
 */
#include "meta/EconomyFixture.h"
#include "meta/PackagedCatalogue.h"

#include "core/PopupBase.h"
#include "ui/PopupNoConnection.h"
#include "services/LocalisationManager.h"
#include "services/TextManager.h"
#include "services/UITextLookup.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/BallTemplates.h"
#include "game/ContentDocuments.h"
#include "game/GameEvents.h"
#include "game/PlayerBall.h"
#include "game/ZorblitServerObjects.h"
#include "meta/BallThemeAccessor.h"
#include "meta/CustomiseScreen3DModel.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/ProductManager.h"
#include "meta/Quest.h"
#include "meta/SubQuest.h"
#include "meta/TargetValueMetadata.h"
#include "meta/QuestSystem.h"
#include "meta/ThemeTemplates.h"
#include "meta/UnlockRequirement.h"
#include "meta/ZorblitCustomiseCell.h"
#include "meta/ZorblitCustomiseScreen.h"
#include "meta/ZorblitThemeUtils.h"
#include "ui/ScreenElements.h"
#include "ui/ScreenManager.h"
#include "ui/UIEvents.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/Text.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Core::Ads::AdsManager;
using Core::Utils::SaveDataManager;
using CellState = ZorblitCustomiseCell::CellState;
using Game = ZorblitScreenManager;

namespace
{

// The skin screen over the packaged catalogue, skins and ball products (or products of the
// test's own), offline, with a root canvas and a perspective main camera.
class SkinScreenTest : public EconomyFixture
{
protected:
    // Sets up process-wide state in an order later steps rely on: the asset root is switched
    // before texts are loaded from it, and templates are registered before Start and Open create
    // objects from them by name.
    void SetUp() override
    {
        EconomyFixture::SetUp();
        // A fixed portrait size keeps the layout, and with it the screen positions used by the
        // pointer test, the same on each run. TearDown resets it.
        Platform::ScreenInfo::SetPixelSize(750, 1334);
        // The built icons and the packaged texts.
        m_previousAssets = Platform::Assets::Root();
        Platform::Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        // The reset sits between the switch of the asset root and Initialize, so texts loaded
        // under the previous root are not carried over into these tests.
        Core::Localisation::LocalisationManager::ResetForTesting();
        Core::Localisation::TextManager::Initialize();
        // Offline is the starting point for each test. The popup test overrides it again halfway
        // to reach the case of a connection without an ad.
        Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
        ZorblitServerObjects::RegisterFrameworkContentTypes();
        ZorblitServerObjects::RegisterGameTypes();
        RegisterBallTemplates();
        RegisterThemeTemplates();
        Quests::QuestSystem::ResetForTesting();
        ZorblitCustomiseScreen::RegisterTemplates();
        Game::RegisterScreenTemplates();
        PopupNoConnection::RegisterTemplate();
        Platform::EventSystem::ResetForTesting();
        // The three handlers capture this, so their ids are kept and TearDown unsubscribes them
        // before the fixture object dies. The client id is copied out, so nothing here depends on
        // how long the accessor lives.
        m_equipped = UIEvents::ItemEquipped.Subscribe([this](const InventoryItemAccessor& item) { m_itemEquipped.push_back(item.clientID); });
        m_started = GameEvents::GameStarted.Subscribe([this] { ++m_gameStarted; });
        m_closed = GameEvents::CustomiseScreenClosed.Subscribe([this] { ++m_screenClosed; });
    }
    // The handlers go first, so nothing raised while the rest is taken down can reach them. The
    // asset root is put back after the base fixture has gone down.
    void TearDown() override
    {
        UIEvents::ItemEquipped.Unsubscribe(m_equipped);
        GameEvents::GameStarted.Unsubscribe(m_started);
        GameEvents::CustomiseScreenClosed.Unsubscribe(m_closed);
        Quests::QuestSystem::ResetForTesting();
        // Templates are found by path in a registry shared by the whole process. The names are
        // taken out again here, and the next test registers them afresh in its own SetUp.
        for (const char* path : Game::ScreenNames)
        {
            Platform::Templates::Unregister(path);
        }
        Platform::Templates::Unregister(ZorblitCustomiseScreen::CELL_PREFAB);
        Platform::Templates::Unregister(PopupNoConnection::PREFAB_NAME);
        Platform::App::ClearReachabilityOverride();
        Platform::EventSystem::ResetForTesting();
        EconomyFixture::TearDown();
        Core::Localisation::LocalisationManager::ResetForTesting();
        Platform::Assets::SetRoot(m_previousAssets);
        Platform::ScreenInfo::ResetForTesting();
    }

    // One app start as far as the skin screen: store, canvas, camera, themes, catalogue,
    // products (the packaged ones unless given) and the skin service with its default ball.
    void Start(const JsonList& products = ReadContentDocuments("products.json"))
    {
        // The result is dropped on purpose: the call is there so that the save store exists before
        // the managers below read from it.
        SaveDataManager::Instance();
        m_canvas = Platform::SceneObject::Create("Canvas");
        m_canvas->AddComponent<Platform::Canvas>();
        m_canvas->AddComponent<Platform::CanvasScaler>();
        // Has to happen before Open, because the screen manager needs a root canvas to place a
        // pushed screen on.
        ScreenManager::Instance()->SetRootCanvas(m_canvas);
        m_camera = Platform::SceneObject::CreateWith<Platform::Camera>("Main Camera");
        // The screen borrows whichever camera is the main one and makes it orthographic while it
        // is open, so the camera has to carry that mark before Open.
        m_camera->SetMain(true);
        Platform::Templates::Instantiate(InventoryItemThemeManager::PREFAB_NAME);
        HandPackagedCatalogue();
        JsonList helpers;
        // A product names its category by id, as BallProduct does with "product_category_balls",
        // so the category documents travel along with the products as helpers.
        for (const JsonValue& category : ReadContentDocuments("product_categories.json"))
        {
            helpers.push_back(category);
        }
        ProductManager::Instance()->GetProductsSuccess(View(products, helpers));
        // First use creates the skin service together with its default ball, Character in the
        // packaged catalogue. The catalogue therefore has to be handed over before this line.
        ZorblitThemeUtils::Instance();
        // Drops whatever start-up equipped, so that the list holds the equips a test causes
        // itself.
        m_itemEquipped.clear();
    }

    // Pushes the skin screen and lets it open.
    ZorblitCustomiseScreen* Open()
    {
        // The cast gives null both for a failed push and for a screen of another type. ASSERT
        // needs a function returning void, so the failure is recorded with EXPECT and null goes
        // back to the caller.
        auto* screen = dynamic_cast<ZorblitCustomiseScreen*>(Game::PushScreen(Game::CUSTOMISATION_SCREEN, false));
        EXPECT_NE(screen, nullptr);
        Frames(3);
        return screen;
    }

    // Builds one shop product in the packaged JSON form that grants one of each listed code. The
    // id also serves as code and client id. The extra text is appended as it stands, so it must be
    // valid JSON members without a leading comma. The side effects keep the order of the codes,
    // which decides the order of the cells when one product grants two balls.
    static JsonValue BallProduct(const std::string& id, int order, const std::vector<std::string>& codes, const std::string& extra = {},
                                 bool active = true)
    {
        std::string effects;
        for (const std::string& code : codes)
        {
            // The separator is written before each element but the first, recognised by effects
            // still being empty. Nothing is escaped, so a code must not contain quotes or
            // backslashes.
            effects += (effects.empty() ? "" : ", ") + std::string(R"({"quantity": 1, "related_object_type": "inventory_item", "related_code": ")") +
                       code + "\"}";
        }
        return Document("product", id,
                        R"("code": ")" + id + R"(", "client_id": ")" + id + R"(", "active": )" + (active ? "true" : "false") +
                            R"(, "show_in_shop": true, "category_id": "product_category_balls", "order": )" + std::to_string(order) +
                            R"(, "side_effects": [)" + effects + "]" + (extra.empty() ? "" : ", " + extra));
    }

    // Reads the data behind the grid and not the cell objects, so this compares the order the
    // screen worked out. Whether the objects follow that order is a separate check on their
    // sibling index.
    static std::vector<std::string> CellIds(const ZorblitCustomiseScreen& screen)
    {
        std::vector<std::string> ids;
        for (const auto& data : screen.GetCellData())
        {
            ids.push_back(data->itemAccessor->clientID);
        }
        return ids;
    }

    // Searches the held cells one by one and passes over references whose cell is gone. An unknown
    // id records a failure and gives null. Press dereferences the result at once, so it needs an
    // id that is on the grid.
    static ZorblitCustomiseCell* Cell(const ZorblitCustomiseScreen& screen, const std::string& clientID)
    {
        for (const auto& held : screen.GetCells())
        {
            ZorblitCustomiseCell* cell = held.Get();
            if (cell != nullptr && cell->GetCellData()->itemAccessor->clientID == clientID)
            {
                return cell;
            }
        }
        ADD_FAILURE() << "no cell " << clientID;
        return nullptr;
    }

    // Asks the object for its own active flag, so a part can count as shown while a parent is
    // hidden. Null counts as not shown, which lets tests pass the result of FindChild straight in.
    static bool Shown(const Platform::SceneObject* object) { return object != nullptr && object->ActiveSelf(); }
    static bool Shown(const Platform::Component* part) { return part != nullptr && part->Object()->ActiveSelf(); }
    // A missing text becomes a marker string, so the comparison fails with a readable message and
    // no null is dereferenced.
    static std::string TextOf(const Platform::Text* text) { return text != nullptr ? text->GetText() : "<none>"; }

    static std::shared_ptr<GrovikObjects::InventoryItem> Item(const std::string& clientID)
    {
        return InventoryItemManager::Instance()->GetInventoryItemWithClientID(clientID);
    }
    static bool Owns(const std::string& clientID) { return InventoryItemManager::Instance()->GetPlayerOwnsInventoryItem(Item(clientID)); }
    // Asks the skin service, not the cells, so a test can check that the two agree. During a free
    // trial this is the trial skin, even though the player does not own it.
    static std::string EquippedBall()
    {
        const BallThemeAccessor* ball = ZorblitThemeUtils::Instance()->GetCurrentlyEquippedBall();
        return ball != nullptr ? ball->clientID : "<none>";
    }
    // Calls the cell's handler directly and so leaves out raycasts and pointer input. The last
    // test of this fixture covers that path.
    static void Press(const ZorblitCustomiseScreen& screen, const std::string& clientID) { Cell(screen, clientID)->OnCellPressed(); }

    // Quests of the game's form rewarding an item code, active in the quest system.
    static std::shared_ptr<Quests::Quest> MissionFor(const std::string& itemCode, int32_t target, bool accumulates,
                                                     const std::string& name = "Break {0} rings")
    {
        // Builds the quest without adding it, so the caller still has to pass it to the quest
        // system. The id comes from the item code: two quests for "ball_lava" are both
        // "q_ball_lava", which is why they must not be in the system together.
        auto quest = std::make_shared<Quests::Quest>("q_" + itemCode, name);
        // The last argument decides how progress counts. With true, separate events add up and the
        // panel shows a text such as 12/50. With false the target has to be met in one go, and the
        // panel shows no progress.
        quest->AddSubquest("s").Add<Quests::ObjectiveTargetValue>("o", "", "BreakXHoops", ">=", target, accumulates);
        // The reward names the item by its catalogue code and not by its client id. This link is
        // how the panel finds the quest that belongs to a locked skin.
        quest->AddReward(Quests::Reward(1, itemCode, "inventory_item"));
        return quest;
    }

    // Set by Start, so null before it. The fixture keeps plain pointers to the canvas and the
    // camera and does not delete them.
    Platform::SceneObject* m_canvas = nullptr;
    Platform::Camera* m_camera = nullptr;
    // The root that was in force before SetUp, kept so that TearDown can restore it for tests of
    // other fixtures.
    std::filesystem::path m_previousAssets;
    // Client ids in the order ItemEquipped was raised. Tests clear the list, or compare its size,
    // to tell apart the equips of single steps.
    std::vector<std::string> m_itemEquipped;
    int m_gameStarted = 0;
    int m_screenClosed = 0;
    Core::Events::SubscriptionId m_equipped = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_started = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_closed = Core::Events::NO_SUBSCRIPTION;
};

} // namespace

// Seven products each probe a rule. Five of them can be shown, with the orders 0, 1, 2, 2 and 5,
// and "pair" grants two balls, which makes six cells. "ghost" names an unknown ball and "off" is
// inactive, so neither adds a cell, although "off" has the lowest order together with "first".
TEST_F(SkinScreenTest, TheGridListsTheShopsBallsInOrderOnceForEveryBallTheyGrant)
{
    Start({BallProduct("late", 5, {"ball_lava"}), BallProduct("pair", 1, {"ball_ocean", "ball_mint"}),
           BallProduct("tie-a", 2, {"ball_gold"}), BallProduct("tie-b", 2, {"ball_saturn"}),
           BallProduct("ghost", 3, {"ball_nobody"}), BallProduct("off", 0, {"ball_midnight"}, {}, false),
           BallProduct("first", 0, {"ball_character"})});
    ZorblitCustomiseScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(CellIds(*screen), (std::vector<std::string>{"Character", "Ocean", "Mint", "Gold", "Saturn", "Lava"}))
        << "ascending order, equal orders as listed, two balls of one product, no inactive product";
    ASSERT_EQ(screen->GetCells().size(), 6u);
    // A layout group places its children by sibling index, so the objects have to stand in the
    // same order as the cell list for the grid to look sorted.
    for (size_t i = 0; i < screen->GetCells().size(); ++i)
    {
        EXPECT_EQ(screen->GetCells()[i]->Object()->SiblingIndex(), static_cast<int>(i)) << "grid order";
    }
    EXPECT_TRUE(Warned("ball_nobody")) << "a code naming no catalogue item is logged and gives no cell";
}

// Checks the two sizing functions on plain numbers first and then that the built screen really
// uses them for its content height.
TEST_F(SkinScreenTest, GridSizes)
{
    struct Case
    {
        int cells;
        int columns;
        int rows;
    };
    // Rows are rounded up: seven cells in three columns need three rows, while six need two. No
    // cells need no row. A column count of zero or less is treated as one column, so five cells
    // then give five rows and nothing is divided by zero.
    for (const Case& c : std::vector<Case>{{5, 3, 2}, {6, 3, 2}, {7, 3, 3}, {0, 3, 0}, {1, 4, 1}, {5, 0, 5}, {5, -2, 5}})
    {
        EXPECT_EQ(ZorblitCustomiseScreen::GridRows(c.cells, c.columns), c.rows) << c.cells << " cells, " << c.columns << " columns";
    }
    // Worked through for two rows: three cell heights are 450, one gap adds 24, and the view takes
    // off 300, which leaves 174. The next two checks cover results that would be negative and are
    // held at 0.
    EXPECT_FLOAT_EQ(ZorblitCustomiseScreen::GridHeight(2, 150.0f, 24.0f, 300.0f), 3 * 150.0f + 24.0f - 300.0f);
    EXPECT_FLOAT_EQ(ZorblitCustomiseScreen::GridHeight(0, 150.0f, 24.0f, 300.0f), 0.0f) << "never below 0";
    EXPECT_FLOAT_EQ(ZorblitCustomiseScreen::GridHeight(1, 150.0f, 24.0f, 600.0f), 0.0f);

    // The built grid: ten skins in four columns are three rows, measured against the view.
    Start();
    ZorblitCustomiseScreen* screen = Open();
    Platform::GridLayoutGroup* grid = screen->GetParts().grid;
    const auto& rect = *grid->Object()->GetComponent<Platform::RectTransform>();
    // The expected height is computed from the cell size, spacing and parent height of the built
    // grid, so restyling the template does not break this check. The row count of 3 does depend on
    // the number of packaged skins.
    EXPECT_FLOAT_EQ(rect.SizeDelta().y, ZorblitCustomiseScreen::GridHeight(3, grid->CellSize().y, grid->Spacing().y,
                                                                           rect.ParentRect()->Height()));
}

TEST_F(SkinScreenTest, CellsShowTheirStateWithTheMatchingMarks)
{
    Start();
    // Ownership and the saved count have to be in place before Open, because the cells take their
    // state from them when the screen is built.
    ASSERT_TRUE(Log()->DoInventoryTransaction("ball_ocean", 1));
    // Two of the three videos Bumblebee asks for, so its cell has to read 2/3. Tangerine has no
    // saved count and starts at 0/1.
    SaveDataManager::SetInt(Core::Utils::BucketProducts::VIDEO_REWARD_KEY, "Bumblebee", 2);
    ZorblitCustomiseScreen* screen = Open();
    struct Case
    {
        std::string skin;
        CellState state;
        bool freeIcon;
        std::string count;
    };
    // The rows cover five looks: equipped by default, owned, locked with some videos watched,
    // locked with none watched, and locked without a video offer. Lava is the last kind, since a
    // mission unlocks it.
    for (const Case& c : std::vector<Case>{{"Character", CellState::EQUIPPED, false, ""},
                                           {"Ocean", CellState::UNLOCKED, false, ""},
                                           {"Bumblebee", CellState::LOCKED, true, "2/3"},
                                           {"Tangerine", CellState::LOCKED, true, "0/1"},
                                           {"Lava", CellState::LOCKED, false, ""}})
    {
        SCOPED_TRACE(c.skin);
        ZorblitCustomiseCell* cell = Cell(*screen, c.skin);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetCellState(), c.state);
        Platform::SceneObject* root = cell->Object()->FindChild("Card");
        const bool locked = c.state == CellState::LOCKED;
        EXPECT_EQ(Shown(root->FindChild("Picture")), !locked);
        EXPECT_EQ(Shown(root->FindChild("LockedPicture")), locked);
        EXPECT_EQ(Shown(root->FindChild("Equipped")), c.state == CellState::EQUIPPED);
        EXPECT_EQ(Shown(root->FindChild("Video")), c.freeIcon);
        // The disabled look marks a locked cell that was pressed. No cell has been pressed here,
        // so none may show it, not even the locked ones.
        EXPECT_FALSE(cell->IsDisabledStateShown());
        if (c.freeIcon)
        {
            EXPECT_EQ(TextOf(root->FindChild("Video")->FindChild("Count")->GetComponent<Platform::Text>()), c.count);
        }
        // The Picture object exists even while it is hidden, so the icon is checked for locked
        // skins as well.
        EXPECT_FALSE(root->FindChild("Picture")->GetComponent<Platform::Image>()->IsSpriteMissing()) << "the built icon";
    }
}

// One screen goes through presses on two locked cells, an owned cell and the equipped cell. Each
// step builds on the state the step before it left, so the order of the presses matters.
TEST_F(SkinScreenTest, PressingCellsEquipsOwnedOnesAndMarksTheLastLockedOne)
{
    Start();
    ASSERT_TRUE(Log()->DoInventoryTransaction("ball_ocean", 1));
    ZorblitCustomiseScreen* screen = Open();
    CustomiseScreen3DModel* model = screen->GetParts().model;
    ASSERT_EQ(model->GetData()->clientID, "Character") << "the equipped skin shows at first";

    // A press on a locked cell moves the preview and the unlock panel to that skin but leaves the
    // equipped ball alone. The preview and the equipped ball may therefore differ until an owned
    // cell is pressed.
    Press(*screen, "Lava");
    EXPECT_EQ(model->GetData()->clientID, "Lava");
    EXPECT_EQ(screen->GetParts().unlockRequirement->GetCellData()->itemAccessor->clientID, "Lava");
    EXPECT_TRUE(Cell(*screen, "Lava")->IsDisabledStateShown());
    EXPECT_EQ(EquippedBall(), "Character") << "a locked skin is not equipped";

    Press(*screen, "Tangerine");
    EXPECT_TRUE(Cell(*screen, "Tangerine")->IsDisabledStateShown());
    EXPECT_FALSE(Cell(*screen, "Lava")->IsDisabledStateShown()) << "the mark moves";

    // Equipping has to reach the skin service, the event and both cells involved. Character falls
    // back to UNLOCKED and not LOCKED, because it is still owned, and the mark on the last pressed
    // locked cell is taken away.
    Press(*screen, "Ocean");
    EXPECT_EQ(EquippedBall(), "Ocean");
    EXPECT_EQ(m_itemEquipped, std::vector<std::string>{"Ocean"}) << "the ball in play is re-spawned";
    EXPECT_EQ(Cell(*screen, "Ocean")->GetCellState(), CellState::EQUIPPED);
    EXPECT_EQ(Cell(*screen, "Character")->GetCellState(), CellState::UNLOCKED);
    EXPECT_FALSE(Cell(*screen, "Tangerine")->IsDisabledStateShown());

    // The list still holds the entry from the press before, so a size of 1 means this second press
    // raised no further event.
    Press(*screen, "Ocean");
    EXPECT_EQ(m_itemEquipped.size(), 1u) << "an equipped cell only shows itself";
    EXPECT_EQ(model->GetData()->clientID, "Ocean");
}

TEST_F(SkinScreenTest, TheVideoPanelCountsFinishedVideosAndUnlocksAtTheRequirement)
{
    Start();
    auto unlocks = std::make_shared<Quests::Quest>("unlocks", "Unlock {0} skins");
    // Counts unlocked skins with a target of 5, so a single unlock leaves the quest unfinished and
    // its accumulated value can be read as exactly 1.
    unlocks->AddSubquest("s").Add<Quests::ObjectiveTargetValue>("o", "", ZorblitThemeUtils::UNLOCK_X_SKINS, ">=", 5, true);
    Quests::QuestSystem::Instance()->AddQuest(unlocks);
    Quests::QuestSystem::Instance()->StartQuest(unlocks);
    Quests::QuestSystem::Instance()->Initialize();
    // One video short of the three required, so a single finished video is enough to cross the
    // limit.
    SaveDataManager::SetInt(Core::Utils::BucketProducts::VIDEO_REWARD_KEY, "Bumblebee", 2);
    ZorblitCustomiseScreen* screen = Open();
    UnlockRequirement* panel = screen->GetParts().unlockRequirement;
    const UnlockRequirement::Parts& parts = panel->GetParts();
    Press(*screen, "Bumblebee");
    EXPECT_EQ(panel->GetUnlockType(), UnlockRequirement::UnlockType::VIDEO);
    EXPECT_TRUE(Shown(parts.videoUnlock));
    EXPECT_FALSE(Shown(parts.missionUnlock));
    EXPECT_EQ(TextOf(parts.videoRequirement), "Watch 3 videos to unlock");
    EXPECT_EQ(TextOf(parts.videosTotal), "2/3");
    EXPECT_TRUE(Shown(parts.videoButton));
    EXPECT_FALSE(Shown(parts.completeTick));

    // Results other than Finished must change neither the count nor ownership. They run first,
    // because the finished video unlocks the skin and leaves nothing more to watch for. The
    // callback is called directly, so no ad has to play.
    for (const auto result : {AdsManager::VideoResult::Skipped, AdsManager::VideoResult::Failed, AdsManager::VideoResult::FailedNoInternet})
    {
        panel->WatchVideoForThemeCallback(result);
        EXPECT_EQ(UnlockRequirement::WatchedVideos("Bumblebee"), 2) << static_cast<int>(result) << " counts nothing";
    }
    EXPECT_FALSE(Owns("Bumblebee"));

    // Takes the count from 2 to 3 and so meets the requirement. No frame runs before the checks:
    // saving the last unlocked skin, granting, equipping, reporting to the quest and refreshing
    // the cell and the panel all have to happen within this call.
    panel->WatchVideoForThemeCallback(AdsManager::VideoResult::Finished);
    EXPECT_EQ(UnlockRequirement::WatchedVideos("Bumblebee"), 3);
    EXPECT_EQ(SaveDataManager::GetString(Core::Utils::BucketThemeManager::LAST_INV_ITEM_UNLOCKED_CLIENT_ID), "Bumblebee");
    EXPECT_TRUE(Owns("Bumblebee"));
    EXPECT_EQ(EquippedBall(), "Bumblebee");
    EXPECT_EQ(unlocks->GetSubQuest(0)->GetFirstObjectiveOfType<Quests::ObjectiveTargetValue>()->AccumulateValue(), 1)
        << "one unlocked skin reported";
    EXPECT_EQ(Cell(*screen, "Bumblebee")->GetCellState(), CellState::EQUIPPED);
    EXPECT_FALSE(Shown(parts.videosTotal));
    EXPECT_TRUE(Shown(parts.completeTick));
    EXPECT_FALSE(Shown(parts.videoButton));
}

TEST_F(SkinScreenTest, AVideoCreditedForAnOwnedSkinGrantsNoSecondCopy)
{
    Start();
    ASSERT_TRUE(Log()->DoInventoryTransaction("ball_tangerine", 1));
    ZorblitCustomiseScreen* screen = Open();
    // Taken after Open, so the record of the grant above is already included. Any growth beyond
    // this number would be a second grant.
    const size_t records = Log()->GetPendingMutations().size();
    Press(*screen, "Character");
    // Tangerine needs one video; the panel shown decides what a finished video pays.
    UnlockRequirement* panel = screen->GetParts().unlockRequirement;
    // Pressing Tangerine's own cell would equip it at once, since it is owned. The panel is
    // therefore pointed at it by hand, and the equip checked at the end can be credited to the
    // video.
    panel->Config(Cell(*screen, "Tangerine")->GetCellData(), {});
    // One video meets Tangerine's requirement of 1, so the unlock path runs in full. The ownership
    // check inside it has to skip the grant while still counting the video and equipping the skin.
    panel->WatchVideoForThemeCallback(AdsManager::VideoResult::Finished);
    EXPECT_EQ(UnlockRequirement::WatchedVideos("Tangerine"), 1) << "the count still grows";
    EXPECT_EQ(InventoryItemManager::Instance()->GetPlayerInventoryQuantityOfInventoryItem(Item("Tangerine")), 1);
    EXPECT_EQ(Log()->GetPendingMutations().size(), records) << "no grant recorded";
    EXPECT_EQ(EquippedBall(), "Tangerine") << "the equip stays";
}

TEST_F(SkinScreenTest, TheMissionPanelShowsTheRewardingQuest)
{
    Start();
    struct Case
    {
        std::string name;
        std::shared_ptr<Quests::Quest> quest;
        int32_t progress;
        bool complete;
        std::string requirement;
        bool progressShown;
        std::string progressText;
        bool tick;
        bool freeTrial;
    };
    // Each row pairs a quest state with the parts that may show. Without a quest the panel falls
    // back to a general text with the tick. An unfinished quest offers the free trial, and 12 of
    // 50 rings reads 12/50 if the target adds up. A complete quest hides both progress and trial
    // and shows the tick.
    const std::vector<Case> cases = {
        {"no quest", nullptr, 0, false, "Complete a mission to unlock", false, "", true, false},
        {"adding up", MissionFor("ball_lava", 50, true), 12, false, "Break 50 rings", true, "12/50", false, true},
        {"at once", MissionFor("ball_lava", 5, false, "Break {0} rings in one smash"), 0, false, "Break 5 rings in one smash", false, "",
         false, true},
        {"complete", MissionFor("ball_lava", 50, true), 0, true, "Break 50 rings", false, "", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The quests of this table share one id and reward the same item, so each case needs an
        // empty quest system. Otherwise the panel could pick up the quest of an earlier case.
        Quests::QuestSystem::ResetForTesting();
        if (c.quest != nullptr)
        {
            Quests::QuestSystem* quests = Quests::QuestSystem::Instance();
            quests->AddQuest(c.quest);
            quests->StartQuest(c.quest);
            quests->Initialize();
            if (c.progress > 0)
            {
                // A single event carries the whole amount: one event with 12 moves the
                // accumulating target to 12, so there is no need to send twelve.
                quests->SendQuestObjectiveEvent("BreakXHoops", Quests::TargetValueMetadata(c.progress));
            }
            // Sets the flag by hand after any progress was sent, so completion can be shown
            // without reaching the target. The last case is complete with 0 of 50 rings.
            c.quest->SetIsComplete(c.complete);
        }
        ZorblitCustomiseScreen* screen = Open();
        UnlockRequirement* panel = screen->GetParts().unlockRequirement;
        const UnlockRequirement::Parts& parts = panel->GetParts();
        Press(*screen, "Lava");
        EXPECT_EQ(panel->GetUnlockType(), UnlockRequirement::UnlockType::MISSION);
        EXPECT_TRUE(Shown(parts.missionUnlock));
        EXPECT_FALSE(Shown(parts.videoUnlock));
        EXPECT_EQ(TextOf(parts.missionRequirement), c.requirement);
        EXPECT_EQ(Shown(parts.missionProgress), c.progressShown);
        if (c.progressShown)
        {
            EXPECT_EQ(TextOf(parts.missionProgress), c.progressText);
        }
        EXPECT_EQ(Shown(parts.completeTick), c.tick);
        EXPECT_EQ(Shown(parts.freeTrial), c.freeTrial);
        // The screen is popped and given 40 frames to leave, so the next case opens a new screen
        // and panel over its own quest.
        Game::PopScreen();
        Frames(40);
    }

    // A quest without a target to show leaves the texts as they were.
    Quests::QuestSystem::ResetForTesting();
    // Has a reward for Lava but no subquest, so nothing can fill the {0} of its name. The panel
    // still finds it by the reward, logs a warning with its id and writes nothing, which the
    // marker text set before the press makes visible.
    auto bare = std::make_shared<Quests::Quest>("bare", "Nothing {0}");
    bare->AddReward(Quests::Reward(1, "ball_lava", "inventory_item"));
    Quests::QuestSystem::Instance()->AddQuest(bare);
    ZorblitCustomiseScreen* screen = Open();
    const UnlockRequirement::Parts& parts = screen->GetParts().unlockRequirement->GetParts();
    parts.missionRequirement->SetText("before");
    Press(*screen, "Lava");
    EXPECT_EQ(TextOf(parts.missionRequirement), "before");
    EXPECT_TRUE(Warned("bare"));
}

TEST_F(SkinScreenTest, AFinishedFreeTrialVideoPlaysTheNextRunWithTheSkin)
{
    Start();
    // An unfinished mission is what makes the panel offer a trial for Lava, so a finished video
    // here pays for a trial run and not towards an unlock.
    Quests::QuestSystem::Instance()->AddQuest(MissionFor("ball_lava", 50, true));
    ZorblitCustomiseScreen* screen = Open();
    Press(*screen, "Lava");
    // Cleared after the press, so the front of the list is the first equip that the trial itself
    // causes.
    m_itemEquipped.clear();
    UnlockRequirement* panel = screen->GetParts().unlockRequirement;
    for (const auto result : {AdsManager::VideoResult::Skipped, AdsManager::VideoResult::Failed})
    {
        panel->WatchVideoForThemeCallback(result);
    }
    EXPECT_EQ(m_gameStarted, 0) << "no trial without a finished video";
    panel->WatchVideoForThemeCallback(AdsManager::VideoResult::Finished);
    // Gives the change from the skin screen to the gameplay screen time to finish before the
    // started game and the current screen are checked.
    Frames(40);
    EXPECT_EQ(m_gameStarted, 1);
    ASSERT_FALSE(m_itemEquipped.empty());
    // Compares the first entry and not the whole list, so further equips during the start of the
    // run are allowed as long as the trial skin comes first.
    EXPECT_EQ(m_itemEquipped.front(), "Lava");
    EXPECT_EQ(EquippedBall(), "Lava");
    EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::FREE_TRIAL_SKIN), "Lava");
    // The skin worn before is saved next to the trial skin, so that it is known which one to go
    // back to. Here that is the default, since nothing else was equipped.
    EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::PREVIOUS_SKIN_BEFORE_TRIAL), "Character");
    ASSERT_NE(ScreenManager::Instance()->GetCurrentScreen(), nullptr);
    EXPECT_EQ(ScreenManager::Instance()->GetCurrentScreen()->GetScreenID(), ScreenID::GAMEPLAY_SCREEN);
    EXPECT_FALSE(Owns("Lava")) << "a trial grants nothing";
}

TEST_F(SkinScreenTest, WithoutAConnectionOrAnAdThePopupShowsAndNoVideoIsAsked)
{
    Start();
    ZorblitCustomiseScreen* screen = Open();
    Press(*screen, "Tangerine");
    UnlockRequirement* panel = screen->GetParts().unlockRequirement;
    // The popup that opened, with the body key it shows (empty: the template's own); closed again.
    auto popped = [this]() -> std::string
    {
        // The button handler gives nothing back that leads to the popup, so it is searched for
        // below the canvas.
        auto* popup = m_canvas->GetComponentInChildren<PopupNoConnection>();
        if (popup == nullptr)
        {
            return "<no popup>";
        }
        const auto* lookup = popup->GetBodyTextLookup();
        std::string key = lookup != nullptr ? lookup->GetStringKey() : "<no body>";
        // The popup gets 40 frames to go away after closing, so the next search cannot find this
        // one and mistake it for a new popup.
        popup->Close();
        Frames(40);
        return key;
    };
    // Reads the template's body key from a probe popup and does not write it out here, so the
    // check survives a change of the default text. The probe is closed and gone before the button
    // is pressed, as the search above could otherwise find it.
    const std::string templateKey = [&]
    {
        auto* probe = PopupNoConnection::Show();
        const std::string key = probe != nullptr && probe->GetBodyTextLookup() != nullptr ? probe->GetBodyTextLookup()->GetStringKey() : "";
        probe->Close();
        Frames(40);
        return key;
    }();
    panel->WatchVideoButtonPressed();
    EXPECT_EQ(popped(), templateKey) << "offline: the popup's own text";
    // With a connection but no ad loaded the same popup has to open with a different body key,
    // which tells the two causes apart.
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    panel->WatchVideoButtonPressed();
    EXPECT_EQ(popped(), PopupNoConnection::NO_AD_TO_SHOW_KEY) << "no ad loaded";
    // A few more frames run before the count is read, so a video answer that comes late would
    // still be noticed.
    Frames(5);
    EXPECT_EQ(UnlockRequirement::WatchedVideos("Tangerine"), 0);
}

TEST_F(SkinScreenTest, TheScreenLendsTheCameraAndCanvasAndGivesThemBack)
{
    Start();
    Platform::Canvas* canvas = m_canvas->GetComponent<Platform::Canvas>();
    // Puts a start screen underneath, so the first pass has something to return to when it pops
    // the skin screen.
    Game::ReplaceAllScreens(Game::START_SCREEN);
    Frames(40);
    // The borrowed settings must come back on both ways out: when the screen is popped, and when
    // the whole stack is replaced while it is open. The second pass also shows that the first one
    // left the camera and canvas fit to be borrowed again.
    for (const bool replaced : {false, true})
    {
        SCOPED_TRACE(replaced ? "replaced" : "popped");
        m_screenClosed = 0;
        Open();
        EXPECT_TRUE(m_camera->Orthographic());
        EXPECT_EQ(canvas->GetRenderMode(), Platform::Canvas::RenderMode::ScreenSpaceCamera);
        EXPECT_EQ(canvas->WorldCamera(), m_camera);
        if (replaced)
        {
            Game::ReplaceAllScreens(Game::GAME_SCREEN);
        }
        else
        {
            Game::PopScreen();
        }
        Frames(40);
        // Each borrowed value is checked on its own: projection, render mode, world camera and
        // plane distance. The closed event must come exactly once for each way out.
        EXPECT_FALSE(m_camera->Orthographic());
        EXPECT_EQ(canvas->GetRenderMode(), Platform::Canvas::RenderMode::ScreenSpaceOverlay);
        EXPECT_EQ(canvas->WorldCamera(), nullptr);
        EXPECT_FLOAT_EQ(canvas->PlaneDistance(), Platform::Canvas::DEFAULT_PLANE_DISTANCE);
        EXPECT_EQ(m_screenClosed, 1);
    }
}

TEST_F(SkinScreenTest, ThePreviewSpinsAnInertCopyOfTheSkinsBall)
{
    Start();
    ZorblitCustomiseScreen* screen = Open();
    CustomiseScreen3DModel* model = screen->GetParts().model;
    Platform::SceneObject* first = model->GetModelParent();
    ASSERT_NE(first, nullptr);
    const PlayerBall* ball = first->GetComponentInChildren<PlayerBall>(true);
    ASSERT_NE(ball, nullptr);
    EXPECT_FALSE(ball->Enabled()) << "no input, no smashing";
    // The check is made if the ball has a rigid body. Such a body has to be kinematic, or physics
    // would move the preview along with its spin.
    if (const auto* body = first->GetComponentInChildren<Platform::RigidBody>(true))
    {
        EXPECT_TRUE(body->IsKinematic());
    }
    const glm::quat before = model->GetCurrentModel()->GetTransform().LocalRotation();
    Frames(5);
    // The difference is taken component by component between two quaternions. The small threshold
    // separates real turning from rounding noise over five frames.
    EXPECT_GT(glm::length(model->GetCurrentModel()->GetTransform().LocalRotation() - before), 1e-3f) << "it spins";

    // An anticlockwise skin spins the other way; the previous preview goes.
    const InventoryItemAccessor* saturn = InventoryItemThemeManager::Instance()->GetItemInformation("Saturn");
    // Held weakly: the previous preview's object is gone once the frame has run.
    const std::weak_ptr<Platform::SceneObject> previous = first->weak_from_this();
    // Replaces the preview, so the pointers first and ball must not be used after this line. The
    // weak reference taken above is the way left to ask about the old object.
    model->Config(saturn);
    Frames(1);
    const std::shared_ptr<Platform::SceneObject> stillThere = previous.lock();
    // Something else may still share the old object for a while, so either state counts as gone:
    // already freed, or still in memory but marked as destroyed.
    EXPECT_TRUE(stillThere == nullptr || stillThere->IsDestroyed());
    EXPECT_NE(model->GetModelParent(), nullptr);
    const auto* descriptor = dynamic_cast<const BallThemeAccessor*>(saturn);
    ASSERT_NE(descriptor, nullptr);
    // The integer value of the direction multiplies the skin's speed, so the numbers behind that
    // enum are part of the rule and cannot be changed freely.
    EXPECT_FLOAT_EQ(model->GetRotationSpeed(),
                    descriptor->m_customiseRotationSpeed * static_cast<float>(static_cast<int>(descriptor->m_directionOfRotation)));
}

// The screen's canvas is drawn through the orthographic main camera: a player's press lands on
// the cell where it is drawn, not where its canvas units would put it on an overlay.
TEST_F(SkinScreenTest, APointerPressOnACellWhereItIsDrawnEquipsIt)
{
    Start();
    ASSERT_TRUE(Log()->DoInventoryTransaction("ball_ocean", 1));
    ZorblitCustomiseScreen* screen = Open();
    // The rest of the test makes sense in this mode alone, since canvas units and screen pixels
    // have to differ. It stops here if the screen did not take the camera.
    ASSERT_EQ(m_canvas->GetComponent<Platform::Canvas>()->GetRenderMode(), Platform::Canvas::RenderMode::ScreenSpaceCamera);
    Platform::SceneObject* card = Cell(*screen, "Ocean")->Object()->FindChild("Card");
    const std::optional<glm::vec2> at = ScreenElements::CentreOnScreen(*card);
    ASSERT_TRUE(at.has_value());
    const auto corners = card->GetComponent<Platform::RectTransform>()->WorldCorners();
    // Corners 0 and 2 lie opposite each other, so half their sum is the centre in canvas space. A
    // gap of more than 10 shows that a press using canvas units by mistake would not land on the
    // right spot by chance.
    EXPECT_GT(glm::distance(*at, glm::vec2(corners[0] + corners[2]) * 0.5f), 10.0f) << "canvas space is not screen space here";
    // Checked before the press, so a card covered by another element fails here with a clear cause
    // and not later as an equip that never came.
    EXPECT_EQ(Platform::EventSystem::RaycastObject(*at), card);
    // Down and up are queued in separate frames at the same point, so the event system sees a
    // press and then a release on the same card.
    Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, at->x, at->y});
    Frames(1);
    Platform::Input::QueuePointer({Platform::PointerPhase::Up, 0, at->x, at->y});
    Frames(1);
    EXPECT_EQ(EquippedBall(), "Ocean");
    EXPECT_EQ(Cell(*screen, "Ocean")->GetCellState(), CellState::EQUIPPED);
}
