/*
 * Drives the ball skins through simulated app starts and checks the stored text, analytics events,
 * pending grants and quest events that result. A start brings up the save store, optional
 * settings, the theme manager and the skin service in that order, because each later part works on
 * what the earlier ones hold. Equipping goes from the skin service or the theme manager into a
 * list of category and item entries, which is written to the save store as JSON; the ball shown is
 * then worked out from that list and the item descriptors. Several tests run tables whose rows
 * build on the state left by the rows before, so the order of those rows matters.
 */
#include "meta/EconomyFixture.h"
#include "meta/PackagedCatalogue.h"

#include "ads/Dispatcher.h"
#include "backend/GrovikEvents.h"
#include "core/savedata/SaveDataManager.h"
#include "game/BallTemplates.h"
#include "game/GameSettingsManager.h"
#include "game/ZorblitServerObjects.h"
#include "meta/BallThemeAccessor.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/QuestSystem.h"
#include "meta/ThemeTemplates.h"
#include "meta/ZorblitThemeUtils.h"
#include "ui/UIEvents.h"

#include "platform/Assets.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Core::Analytics::Dispatcher;
using Core::Utils::SaveDataManager;
using GrovikObjects::InventoryItem;
using ThemeObject = InventoryItemThemeManager::ThemeObject;
using ThemeSaveData = InventoryItemThemeManager::ThemeSaveData;

namespace
{

// The save store key of the equipped list. Tests write to it before a manager is created and read
// it back afterwards, so they check the stored text and not just the state in memory.
constexpr const char* THEMES = InventoryItemThemeManager::THEME_SAVE_DATA;
// What the store holds once the default ball is equipped. The spelling "catagory" and the order of
// the members belong to the stored format, since the tests compare this text byte for byte.
constexpr const char* CHARACTER_EQUIPPED = R"({"m_currentTheme":[{"catagory":"balls","itemID":"Character"}]})";

// The item themes over the packaged skins and catalogue, with no backend player (nothing is
// uploaded), one app start at a time.
class ItemThemesTest : public EconomyFixture
{
protected:
    // Content types and templates have to be registered before a test parses documents or
    // instantiates the manager. The event subscription comes last, and clearing the sent events
    // keeps the counts free of anything sent earlier.
    void SetUp() override
    {
        EconomyFixture::SetUp();
        // Packaged assets of the test's own (no first-start snapshot): Ocean's picture alone.
        m_previousAssets = Platform::Assets::Root();
        std::filesystem::create_directories(m_assets.Path() / "Sprites" / "Balls");
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // disk before the asset root is switched to this folder.
        std::ofstream(m_assets.Path() / "Sprites" / "Balls" / "Ocean.png") << "picture";
        Platform::Assets::SetRoot(m_assets.Path());
        ZorblitServerObjects::RegisterFrameworkContentTypes();
        ZorblitServerObjects::RegisterGameTypes();
        RegisterBallTemplates();
        RegisterThemeTemplates();
        Quests::QuestSystem::ResetForTesting();
        Dispatcher::ClearSentEvents();
        // The handler captures this fixture and appends to its vector, so it must not outlive the
        // fixture; TearDown removes it by the id kept here.
        m_subscription = UIEvents::ItemEquipped.Subscribe([this](const InventoryItemAccessor& item)
                                                          { m_itemEquipped.push_back(item.clientID); });
    }
    // Undoes SetUp. The handler goes first, so that nothing raised during the rest of the teardown
    // reaches the fixture, and the asset root is put back last, after the base class has finished
    // with the test's own assets.
    void TearDown() override
    {
        UIEvents::ItemEquipped.Unsubscribe(m_subscription);
        Quests::QuestSystem::ResetForTesting();
        // Runs after every test of the fixture, though just one of them registers this template,
        // so no designer list leaks into a later test.
        Platform::Templates::Unregister(TEST_THEME_MANAGER);
        EconomyFixture::TearDown();
        Platform::Assets::SetRoot(m_previousAssets);
    }

    // A template name apart from the manager's own prefab, so that a test can supply its own
    // descriptor list without replacing the packaged template.
    static constexpr const char* TEST_THEME_MANAGER = "Tests/ThemeManager";

    // One app start as far as the ball skins: the save store, the settings (when given: the
    // members of a cached settings document), the theme manager from its template, the catalogue
    // (when there is one) and the skin service, whose creation runs the start-up rule.
    ZorblitThemeUtils* Start(bool catalogue = true, const std::string& settings = {})
    {
        // Called for its effect, with the result dropped: the store must be up before the theme
        // manager is created, because the manager takes its equipped list from it. When a test has
        // already brought the store up to plant a text, this call leaves that text in place.
        SaveDataManager::Instance();
        if (!settings.empty())
        {
            // The factory picks the class by the type name "game" and returns a general object, so
            // the cast yields null when the registered class is missing or of another kind.
            auto document = std::dynamic_pointer_cast<Grovik::ServerObjectDocument>(
                Grovik::ServerObjectFactory::CreateInstanceFor(JsonValue("game")));
            if (document == nullptr)
            {
                // ADD_FAILURE is used because the ASSERT macros return without a value and so
                // cannot stand in a function that returns a pointer. The null result lets callers
                // stop with an ASSERT of their own.
                ADD_FAILURE() << "no settings class";
                return nullptr;
            }
            // The settings argument holds bare JSON members without outer braces, for example
            // "xpSystemSettings": {"xpSystemOn": false}; Document puts them into a whole document
            // of type "game" with the id "settings".
            document->ParseResponse(Document("game", "settings", settings), true);
            // The settings go into the client's cache before the theme manager and the skin
            // service exist, so that a start with the XP system off sees that value from its
            // beginning.
            Client()->GetServerCache().SetObject("settings", document);
            EXPECT_NE(GameSettingsManager::Instance()->GetGameSettings(), nullptr);
        }
        Platform::Templates::Instantiate(InventoryItemThemeManager::PREFAB_NAME);
        if (catalogue)
        {
            HandPackagedCatalogue();
        }
        // Must stay the last step. The start-up rule grants and equips the default ball, which
        // takes both the theme manager and the catalogue; with no catalogue it logs the missing
        // item and equips nothing.
        return ZorblitThemeUtils::Instance();
    }

    // The app is sent to the background (the store saves) and closed.
    void Close()
    {
        // The save has to precede Restart, which ends the running objects. The trial test also
        // calls Restart on its own, to check what survives without this save.
        SaveDataManager::Instance()->Save(false);
        Restart();
        // What was recorded belongs to the run that just ended. Clearing it here lets the
        // expectations after the next Start count that start alone.
        m_itemEquipped.clear();
        Dispatcher::ClearSentEvents();
        m_warnings.clear();
    }

    static InventoryItemThemeManager* Themes() { return InventoryItemThemeManager::Instance(); }

    static std::shared_ptr<InventoryItem> Item(const std::string& clientID)
    {
        return InventoryItemManager::Instance()->GetInventoryItemWithClientID(clientID);
    }

    // The "product_id" of every "item_equipped" event sent.
    static std::vector<std::string> EquipEvents()
    {
        std::vector<std::string> ids;
        for (const Dispatcher::SentEvent& event : Dispatcher::GetSentEvents())
        {
            if (event.name == InventoryItemThemeManager::ITEM_EQUIPPED_EVENT)
            {
                // An event sent without parameters becomes a visible marker text, so the
                // comparison fails with a readable message and no null pointer is followed.
                ids.push_back(event.params ? event.params->Get("product_id").AsString() : "<no parameter>");
            }
        }
        return ids;
    }

    std::string EquippedBall() const
    {
        const BallThemeAccessor* ball = ZorblitThemeUtils::Instance()->GetCurrentlyEquippedBall();
        return ball != nullptr ? ball->clientID : "<none>";
    }

    Core::Events::SubscriptionId m_subscription = Core::Events::NO_SUBSCRIPTION;
    std::vector<std::string> m_itemEquipped;
    std::filesystem::path m_previousAssets;
    // As a member it lives until the fixture is destroyed, and by then TearDown has pointed the
    // asset root elsewhere.
    TempDir m_assets{"zorblit-theme-assets"};
};

// Builds save data whose list is present even when it has no entries. A plain ThemeSaveData{} has
// no list at all; the decoding treats the two differently, though both encode to the same text.
ThemeSaveData Entries(std::vector<ThemeObject> entries)
{
    return ThemeSaveData{std::move(entries)};
}

} // namespace

// Encodes, compares with a fixed text, then decodes that text again. The fixed text catches a
// change that encoder and decoder share, which a round trip alone would let pass.
TEST_F(ItemThemesTest, SavedDocumentsAreCompactRecordJsonByteForByte)
{
    struct ThemesCase
    {
        ThemeSaveData data;
        const char* text;
    };
    const std::vector<ThemesCase> themes = {
        {ThemeSaveData{}, R"({"m_currentTheme":[]})"},
        {Entries({}), R"({"m_currentTheme":[]})"},
        {Entries({{"balls", "Character"}}), CHARACTER_EQUIPPED},
        {Entries({{"balls", "Ocean"}, {"hats", "Top \"Hat\" \xC3\xA9"}}),
         R"({"m_currentTheme":[{"catagory":"balls","itemID":"Ocean"},{"catagory":"hats","itemID":"Top \"Hat\" \u00e9"}]})"},
    };
    for (const ThemesCase& c : themes)
    {
        const std::string text = InventoryItemThemeManager::EncodeSaveData(c.data);
        EXPECT_EQ(text, c.text);
        ThemeSaveData read;
        std::string problem;
        ASSERT_TRUE(InventoryItemThemeManager::DecodeSaveData(text, read, problem)) << problem;
        // Save data without a list is written as an empty list and so reads back with one. Turning
        // an absent list into an empty one on both sides lets that row compare equal.
        EXPECT_EQ(read.m_currentTheme.value_or(std::vector<ThemeObject>{}),
                  c.data.m_currentTheme.value_or(std::vector<ThemeObject>{}))
            << c.text;
    }
    struct UsedCase
    {
        std::vector<std::string> ids;
        const char* text;
    };
    for (const UsedCase& c : {UsedCase{{}, R"({"m_usedThemesList":[]})"},
                              UsedCase{{"Character"}, R"({"m_usedThemesList":["Character"]})"},
                              UsedCase{{"Character", "Lava"}, R"({"m_usedThemesList":["Character","Lava"]})"}})
    {
        const std::string text = ZorblitThemeUtils::EncodeUsedThemes(ZorblitThemeUtils::UsedThemes{c.ids});
        EXPECT_EQ(text, c.text);
        ZorblitThemeUtils::UsedThemes read;
        std::string problem;
        ASSERT_TRUE(ZorblitThemeUtils::DecodeUsedThemes(text, read, problem)) << problem;
        EXPECT_EQ(read.m_usedThemesList, c.ids);
    }
}

// A stored text overwrites what it holds; a member it lacks keeps the value; what cannot be
// read counts as no document.
TEST_F(ItemThemesTest, StoredDocumentsAreReadAsFarAsTheyAreReadable)
{
    // readable and problem are separate answers: a document can be read in part, giving true
    // together with a problem text that names what was skipped.
    struct Case
    {
        std::string text;
        bool readable;
        const char* entries; // the list re-encoded, "absent" when there is none
        bool problem;
    };
    // In the mixed list the 5 and the [] are not objects and the third entry has a number as its
    // category, so these three are dropped. The entry that merely lacks its itemID is kept. That
    // leaves one entry of four, with a problem reported. A list of the wrong type, by contrast,
    // makes the whole text unreadable. The last row passes its length of 6 because a plain C
    // string would end at the leading zero byte.
    const std::vector<Case> cases = {
        {CHARACTER_EQUIPPED, true, CHARACTER_EQUIPPED, false},
        {R"({"m_currentTheme":[]})", true, R"({"m_currentTheme":[]})", false},
        {"{}", true, "absent", false},
        {R"({"m_currentTheme":null})", true, "absent", false},
        {R"({"other":1,"m_currentTheme":[{"itemID":"Ocean","catagory":"balls","size":2}]})", true,
         R"({"m_currentTheme":[{"catagory":"balls","itemID":"Ocean"}]})", false},
        {R"({"m_currentTheme":[5,{"catagory":"balls"},{"catagory":7,"itemID":"Ocean"},[]]})", true,
         R"({"m_currentTheme":[{"catagory":"balls","itemID":""}]})", true},
        {"garbage", false, "absent", true},
        {"[1,2]", false, "absent", true},
        {R"("balls")", false, "absent", true},
        {R"({"m_currentTheme":"balls"})", false, "absent", true},
        {R"({"m_currentTheme":{"catagory":"balls"}})", false, "absent", true},
        {std::string("\x00\xff{\"m_", 6), false, "absent", true},
    };
    for (const Case& c : cases)
    {
        ThemeSaveData data;
        std::string problem;
        EXPECT_EQ(InventoryItemThemeManager::DecodeSaveData(c.text, data, problem), c.readable) << c.text;
        EXPECT_EQ(!problem.empty(), c.problem) << c.text << ": " << problem;
        // Re-encoding the list compares all entries in one go and also shows that unknown members
        // such as "size" are not carried into the next save. "absent" tells a missing list from an
        // empty one.
        EXPECT_EQ(data.m_currentTheme ? InventoryItemThemeManager::EncodeSaveData(data) : "absent", c.entries) << c.text;
    }
    // A member the text lacks leaves the value in memory as it was.
    ThemeSaveData kept = Entries({{"balls", "Ocean"}});
    std::string problem;
    ASSERT_TRUE(InventoryItemThemeManager::DecodeSaveData("{}", kept, problem));
    EXPECT_EQ(InventoryItemThemeManager::EncodeSaveData(kept), R"({"m_currentTheme":[{"catagory":"balls","itemID":"Ocean"}]})");
    ZorblitThemeUtils::UsedThemes used{{"Character"}};
    ASSERT_TRUE(ZorblitThemeUtils::DecodeUsedThemes("{}", used, problem));
    EXPECT_EQ(used.m_usedThemesList, std::vector<std::string>{"Character"});
    // A list that is present replaces the old one entirely, so "Character" goes. The 3 and the
    // null are skipped and reported, while the strings around them keep their order.
    ASSERT_TRUE(ZorblitThemeUtils::DecodeUsedThemes(R"({"m_usedThemesList":["A",3,null,"B"]})", used, problem));
    EXPECT_EQ(used.m_usedThemesList, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(ZorblitThemeUtils::DecodeUsedThemes(R"({"m_usedThemesList":"A"})", used, problem));
    EXPECT_EQ(used.m_usedThemesList, (std::vector<std::string>{"A", "B"})) << "an unreadable text changes nothing";

    // Stored damaged: the start goes on as on a first one, logs it, and the next save writes a
    // readable document over it.
    SaveDataManager::Instance();
    // Cut off in the middle of a member name, as a broken write might leave it. The other key gets
    // text that is not JSON, so both documents have to recover in the same start.
    SaveDataManager::SetString(THEMES, "{\"m_currentTheme\":[{\"cata");
    SaveDataManager::SetString(ZorblitThemeUtils::USED_THEMES, "not json at all");
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(Warned("theme_save_data"));
    EXPECT_TRUE(Warned("USED_THEMES"));
    // The start-up rule has already equipped the default ball and written the list to the store,
    // with no explicit save in between.
    EXPECT_EQ(SaveDataManager::GetString(THEMES), CHARACTER_EQUIPPED);
    // The list of used skins stays empty after a start, because a skin is entered when a game
    // begins, in GameStartedThemeCheck, and not when it is equipped.
    EXPECT_TRUE(ZorblitThemeUtils::Instance()->GetUsedThemes().m_usedThemesList.empty());
    ZorblitThemeUtils::Instance()->GameStartedThemeCheck();
    EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::USED_THEMES), R"({"m_usedThemesList":["Character"]})");
}

// Each row creates a fresh theme manager from a stored text, equips one item and compares the
// complete stored text, which shows that the entries of other categories keep their place and
// content.
TEST_F(ItemThemesTest, EquipReplacesEveryEntryOfTheCategoryInPlaceOrAppendsOne)
{
    SaveDataManager::Instance();
    // Besides the packaged balls: a hat in a category of its own, and a badge whose category
    // the catalogue does not know.
    auto categories = PackagedDocuments<GrovikObjects::InventoryCategory>("inventory_categories.json");
    // An item names its category by document id, and the category's code is what the equipped list
    // stores: "category_hats" leads to "hats". The badge points to "category_gone", for which no
    // category is handed over, so it cannot be equipped without a category given.
    auto hats = Grovik::MakeServerObject<GrovikObjects::InventoryCategory>();
    hats->ParseResponse(Document("inventory_item_category", "category_hats", R"("code": "hats")"), true);
    categories.push_back(hats);
    auto items = PackagedDocuments<InventoryItem>("inventory_items.json");
    auto hat = Grovik::MakeServerObject<InventoryItem>();
    hat->ParseResponse(Document("inventory_item", "item_top_hat",
                                R"("client_id": "TopHat", "code": "hat_top", "item_category_id": "category_hats")"),
                       true);
    auto badge = Grovik::MakeServerObject<InventoryItem>();
    badge->ParseResponse(Document("inventory_item", "item_badge",
                                  R"("client_id": "Badge", "code": "badge", "item_category_id": "category_gone")"),
                         true);
    items.push_back(hat);
    items.push_back(badge);
    // Has to come before the table below, because its rows call Item, which looks the balls up in
    // this catalogue while the table is being built.
    InventoryItemManager::Instance()->SetInventoryItems(items, {}, categories, {});

    // The item is equipped with the given category, or with its own when category is empty;
    // equippedIn is the category its entry is then expected under.
    struct Case
    {
        const char* name;
        std::string before; // the stored text at the manager's creation; empty: none
        std::shared_ptr<InventoryItem> item;
        std::string category;
        std::string after;
        const char* productId; // of the analytics event; null: not equipped
        const char* equippedIn;
    };
    // With the entries balls A, hats TopHat, balls B, equipping Mint rewrites both balls entries
    // where they stand: duplicates are neither merged nor removed. A given category overrides the
    // item's own, so Ocean under "trails" leaves the balls entry at Character. The product id of
    // the event is the client id in lower case, not the code: TopHat gives "tophat" although its
    // code is "hat_top".
    const std::vector<Case> cases = {
        {"no list yet", "", Item("Tangerine"), "", R"({"m_currentTheme":[{"catagory":"balls","itemID":"Tangerine"}]})",
         "tangerine", "balls"},
        {"an empty list", R"({"m_currentTheme":[]})", Item("Ocean"), "",
         R"({"m_currentTheme":[{"catagory":"balls","itemID":"Ocean"}]})", "ocean", "balls"},
        {"in place", CHARACTER_EQUIPPED, Item("Ocean"), "", R"({"m_currentTheme":[{"catagory":"balls","itemID":"Ocean"}]})",
         "ocean", "balls"},
        {"appended after another category", R"({"m_currentTheme":[{"catagory":"hats","itemID":"TopHat"}]})",
         Item("Ocean"), "",
         R"({"m_currentTheme":[{"catagory":"hats","itemID":"TopHat"},{"catagory":"balls","itemID":"Ocean"}]})", "ocean",
         "balls"},
        {"every entry of the category",
         R"({"m_currentTheme":[{"catagory":"balls","itemID":"A"},{"catagory":"hats","itemID":"TopHat"},{"catagory":"balls","itemID":"B"}]})",
         Item("Mint"), "",
         R"({"m_currentTheme":[{"catagory":"balls","itemID":"Mint"},{"catagory":"hats","itemID":"TopHat"},{"catagory":"balls","itemID":"Mint"}]})",
         "mint", "balls"},
        {"an item of another category", CHARACTER_EQUIPPED, hat, "",
         R"({"m_currentTheme":[{"catagory":"balls","itemID":"Character"},{"catagory":"hats","itemID":"TopHat"}]})",
         "tophat", "hats"},
        {"a category given", CHARACTER_EQUIPPED, Item("Ocean"), "trails",
         R"({"m_currentTheme":[{"catagory":"balls","itemID":"Character"},{"catagory":"trails","itemID":"Ocean"}]})",
         "ocean", "trails"},
        {"an unknown category", CHARACTER_EQUIPPED, badge, "", CHARACTER_EQUIPPED, nullptr, ""},
        {"no item", CHARACTER_EQUIPPED, nullptr, "", CHARACTER_EQUIPPED, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        // The text must be in the store before the manager is created, since the row checks what
        // the manager makes of a list it finds at its creation.
        SaveDataManager::SetString(THEMES, c.before);
        Platform::SceneObject* object = Platform::Templates::Instantiate(InventoryItemThemeManager::PREFAB_NAME);
        auto* themes = object->GetComponent<InventoryItemThemeManager>();
        // Makes sure that the manager of the row before is gone and that the shared instance is
        // the one just created; otherwise the checks would run on an old list.
        ASSERT_EQ(Themes(), themes) << c.name;
        Dispatcher::ClearSentEvents();

        EXPECT_EQ(themes->EquipItem(c.item, c.category), c.productId != nullptr) << c.name;
        EXPECT_EQ(SaveDataManager::GetString(THEMES), c.after) << c.name;
        if (c.productId != nullptr)
        {
            EXPECT_EQ(EquipEvents(), std::vector<std::string>{c.productId}) << c.name;
            // Without a category the question is whether any entry holds the item. The "trails"
            // row depends on this: Ocean counts as equipped while its own category still holds
            // Character.
            EXPECT_TRUE(themes->IsItemEquipped(c.item)) << c.name;
            EXPECT_TRUE(themes->IsItemEquipped(c.item, c.equippedIn)) << c.name;
            EXPECT_FALSE(themes->IsItemEquipped(c.item, "nothing")) << c.name;
        }
        else
        {
            EXPECT_TRUE(EquipEvents().empty()) << c.name;
        }
        // The object is destroyed and one frame is run, so that the next row can create a manager
        // that becomes the shared instance.
        Platform::Engine::Get().Destroy(object);
        Frames(1);
    }
}

// Uses a handmade descriptor list instead of the packaged one, to check how the last entry, the
// default flag and the ball template together decide what is shown.
TEST_F(ItemThemesTest, TheEquippedItemIsTheLastEntryOfItsCategoryElseItsDefault)
{
    // Designer data with faults: a "balls" item without a ball descriptor, a ball whose
    // template is not packaged, a second descriptor of one client id.
    auto ball = [](const std::string& id, bool isDefault, const std::string& ballTemplate)
    {
        auto descriptor = std::make_shared<BallThemeAccessor>();
        descriptor->clientID = id;
        descriptor->displayImage = "Sprites/Balls/" + id;
        descriptor->category = "balls";
        descriptor->isDefault = isDefault;
        descriptor->m_ball = ballTemplate;
        return descriptor;
    };
    // A plain item descriptor, not a BallThemeAccessor, placed in the "balls" category. It can be
    // the equipped descriptor but has no ball template to show.
    auto flat = std::make_shared<InventoryItemAccessor>();
    flat->clientID = "Flat";
    flat->category = "balls";
    auto cap = std::make_shared<InventoryItemAccessor>();
    cap->clientID = "Cap";
    cap->category = "hats";
    cap->isDefault = true;
    // The order matters: the first Ocean must win the look-up by client id, and Character must
    // come before the second Ocean, which is flagged as default too. The null at the end checks
    // that an empty slot is tolerated and still counted.
    const InventoryItemThemeManager::AccessorList list = {
        ball("Ocean", false, "Prefabs/Balls/Ocean"), flat, ball("Ghost", false, "Prefabs/Balls/Ghost"), cap,
        ball("Character", true, BallTemplates::DEFAULT_BALL), ball("Ocean", true, "Prefabs/Balls/Lava"), nullptr};
    // The list is captured by value, so the template can be instantiated for each row after the
    // engine has been reset.
    Platform::Templates::Register(TEST_THEME_MANAGER, [list](Platform::SceneObject& root)
                                  { root.AddComponent<InventoryItemThemeManager>()->SetItemsList(list); });

    struct Case
    {
        const char* stored;
        const char* descriptor; // of "balls"
        const char* ball;
        const char* logged;
    };
    // The last entry of the category decides alone. With Ocean then Gone, the unknown Gone leads
    // to the default Character and not back to Ocean; with Gone then Ocean, Ocean is shown. Flat
    // and Ghost remain the equipped descriptors although the ball shown for them is Character,
    // which is why the two are checked apart.
    const std::vector<Case> cases = {
        {"", "Character", "Character", nullptr},
        {R"({"m_currentTheme":[{"catagory":"balls","itemID":"Ocean"}]})", "Ocean", "Ocean", nullptr},
        {R"({"m_currentTheme":[{"catagory":"balls","itemID":"Ocean"},{"catagory":"balls","itemID":"Gone"}]})",
         "Character", "Character", nullptr},
        {R"({"m_currentTheme":[{"catagory":"balls","itemID":"Gone"},{"catagory":"balls","itemID":"Ocean"}]})", "Ocean",
         "Ocean", nullptr},
        {R"({"m_currentTheme":[{"catagory":"hats","itemID":"Ocean"}]})", "Character", "Character", nullptr},
        {R"({"m_currentTheme":[{"catagory":"balls","itemID":"Flat"}]})", "Flat", "Character", "no ball descriptor"},
        {R"({"m_currentTheme":[{"catagory":"balls","itemID":"Ghost"}]})", "Ghost", "Character", "not packaged"},
    };
    RegisterBallTemplates();
    for (const Case& c : cases)
    {
        SaveDataManager::Instance();
        SaveDataManager::SetString(THEMES, c.stored);
        Platform::Templates::Instantiate(TEST_THEME_MANAGER);
        const InventoryItemAccessor* equipped = Themes()->GetCurrentlyEquippeditemFromCatagory("balls");
        ASSERT_NE(equipped, nullptr) << c.stored;
        EXPECT_EQ(equipped->clientID, c.descriptor) << c.stored;
        // Creating the manager already logs that Ghost's picture is "not packaged". Clearing the
        // log here means that the check below can be met only by a message logged from this point
        // on.
        m_warnings.clear();
        EXPECT_EQ(EquippedBall(), c.ball) << c.stored;
        // The && keeps a null text from reaching Warned. Rows without an expected message compare
        // false with false and so say nothing about the log.
        EXPECT_EQ(c.logged != nullptr && Warned(c.logged), c.logged != nullptr) << c.stored;
        Platform::Engine::Get().Reset();
    }

    SaveDataManager::Instance();
    Platform::Templates::Instantiate(TEST_THEME_MANAGER);
    EXPECT_TRUE(Warned("a second descriptor of client id 'Ocean'"));
    EXPECT_TRUE(Warned("the picture 'Sprites/Balls/Ghost' of 'Ghost' is not packaged"));
    EXPECT_FALSE(Warned("the picture 'Sprites/Balls/Ocean'"));
    // The first of a client id keeps the look-up; the default is the first flagged in list order.
    EXPECT_EQ(static_cast<const BallThemeAccessor*>(Themes()->GetItemInformation("Ocean"))->m_ball, "Prefabs/Balls/Ocean");
    EXPECT_EQ(Themes()->GetDefaultAccessorsOfCategory("balls")->clientID, "Character");
    EXPECT_EQ(Themes()->GetCurrentlyEquippeditemFromCatagory("hats")->clientID, "Cap");
    EXPECT_EQ(Themes()->GetCurrentlyEquippeditemFromCatagory("trails"), nullptr);
    EXPECT_EQ(Themes()->GetItemInformation(std::shared_ptr<InventoryItem>()), nullptr);
    // Five are in "balls": both Oceans, Flat, Ghost and Character. The duplicate is left out of
    // the look-up by client id but not out of the lists.
    EXPECT_EQ(Themes()->GetAllAccessorsOfCategory("balls").size(), 5u);
    EXPECT_EQ(Themes()->GetAllAccessors().size(), list.size());

    // Without a showable default no ball is answered, and nothing breaks.
    Platform::Engine::Get().Reset();
    // Registering under the same name replaces the earlier list. The sole item is now a default
    // without a ball template, so the fallback has nothing to show either.
    Platform::Templates::Register(TEST_THEME_MANAGER, [flat](Platform::SceneObject& root)
                                  {
                                      // Copied before the flag is set, because flat is shared with
                                      // the earlier list and must not change there.
                                      auto defaultFlat = std::make_shared<InventoryItemAccessor>(*flat);
                                      defaultFlat->isDefault = true;
                                      root.AddComponent<InventoryItemThemeManager>()->SetItemsList({defaultFlat});
                                  });
    SaveDataManager::Instance();
    Platform::Templates::Instantiate(TEST_THEME_MANAGER);
    EXPECT_EQ(EquippedBall(), "<none>");
}

// The steps are successive starts of one installation: the stored list and the pending grants
// carry over from one to the next, so a step cannot be moved or run alone.
TEST_F(ItemThemesTest, TheFirstStartGrantsAndEquipsTheDefaultBallOnlyOnce)
{
    struct Step
    {
        const char* name;
        std::function<void()> before; // run before the start
        std::string settings;
        // Stays at 1 in all steps. With no player to upload for, the grant of the first start
        // remains pending, and a second grant would raise the count to 2.
        int pendingGrants;             // pending +1s of the default ball after the start
        std::vector<std::string> equipEvents;
        std::vector<std::string> itemEquipped;
    };
    const std::string xpOff = R"("xpSystemSettings": {"xpSystemOn": false})";
    const std::string xpOn = R"("xpSystemSettings": {"xpSystemOn": true})";
    const std::vector<Step> steps = {
        {"a first start", [] {}, "", 1, {"character"}, {"Character"}},
        {"a later start", [] {}, xpOn, 1, {}, {}},
        // The settings turn the XP system off: every start clears the equipped entries and the
        // rule equips the ball again, but the player owns it: no second grant.
        {"a start with the XP system off", [] {}, xpOff, 1, {"character"}, {"Character"}},
        {"another start with it off", [] {}, xpOff, 1, {"character"}, {"Character"}},
        {"a start after the document was damaged",
         [] { SaveDataManager::SetString(THEMES, "\x01\x02 not a document"); }, xpOn, 1, {"character"}, {"Character"}},
        {"a start with Ocean equipped",
         [] { SaveDataManager::SetString(THEMES, R"({"m_currentTheme":[{"catagory":"balls","itemID":"Ocean"}]})"); },
         xpOn, 1, {}, {}},
    };
    for (const Step& step : steps)
    {
        SaveDataManager::Instance();
        // Runs once the store is up and before the theme manager exists, so a text planted here is
        // what the coming start finds.
        step.before();
        ASSERT_NE(Start(true, step.settings), nullptr) << step.name;
        int grants = 0;
        for (const MutationHistoryManager::Mutation& change : Log()->GetPendingMutations())
        {
            // The comparison binds more tightly than the conditional, so 1 is added for a change
            // of exactly +1 to "ball_character". The total size is checked as well, which rules
            // out a change to any other item.
            grants += change.objectKey == "ball_character" && change.amount == 1 ? 1 : 0;
        }
        EXPECT_EQ(grants, step.pendingGrants) << step.name;
        EXPECT_EQ(Log()->GetPendingMutations().size(), 1u) << step.name;
        EXPECT_EQ(EquipEvents(), step.equipEvents) << step.name;
        EXPECT_EQ(m_itemEquipped, step.itemEquipped) << step.name;
        EXPECT_TRUE(Themes()->DoesCatagoryExist("balls")) << step.name;
        // Steps that expect no equip event are left out, since the last one legitimately keeps
        // Ocean in the list.
        if (!step.equipEvents.empty())
        {
            EXPECT_EQ(SaveDataManager::GetString(THEMES), CHARACTER_EQUIPPED) << step.name;
        }
        EXPECT_TRUE(ZorblitThemeUtils::Instance()->IsItemUnlocked(*Themes()->GetItemInformation("Character"))) << step.name;
        EXPECT_TRUE(ZorblitThemeUtils::Instance()->IsItemEquipped(*Themes()->GetCurrentlyEquippeditemFromCatagory("balls")))
            << step.name;
        Close();
    }

    // While the game runs, a settings update that turns the XP system off clears the entries;
    // the default shows until something is equipped again.
    Start(true, xpOn);
    ZorblitThemeUtils::Instance()->EquipItem("Ocean");
    ASSERT_EQ(EquippedBall(), "Ocean");
    // Changes the cached settings object in place and then raises the update event, as no new
    // start is involved. The start-up rule therefore does not run again and nothing puts Character
    // back into the list.
    GameSettingsManager::Instance()->PeekGameSettings()->xpSystemSettings->xpSystemOn = false;
    Grovik::Utils::GrovikEvents::SendGameSettingsUpdatedEvent();
    EXPECT_FALSE(Themes()->DoesCatagoryExist("balls"));
    // The list is cleared in the store too, as an empty list. The ball shown below then comes from
    // the default flag of the descriptors and not from an entry.
    EXPECT_EQ(SaveDataManager::GetString(THEMES), R"({"m_currentTheme":[]})");
    EXPECT_EQ(EquippedBall(), "Character");
}

// A start without the item must leave no trace that the rule has run. If the failed attempt were
// stored as done, the player would never receive the default ball.
TEST_F(ItemThemesTest, WithoutADefaultBallInTheCatalogueTheRuleWaitsForALaterStart)
{
    ASSERT_NE(Start(false), nullptr);
    EXPECT_TRUE(Warned("no item \"Character\""));
    EXPECT_TRUE(Log()->GetPendingMutations().empty());
    EXPECT_FALSE(Themes()->DoesCatagoryExist("balls"));
    EXPECT_TRUE(m_itemEquipped.empty());
    EXPECT_EQ(EquippedBall(), "Character") << "the category's default shows";
    // Unknown client ids: logged, nothing changes.
    ZorblitThemeUtils::Instance()->EquipItem("Ocean");
    EXPECT_TRUE(Warned("no catalogue item with client id 'Ocean'"));
    EXPECT_FALSE(ZorblitThemeUtils::Instance()->IsItemUnlocked(*Themes()->GetItemInformation("Ocean")));
    EXPECT_FALSE(ZorblitThemeUtils::Instance()->IsItemEquipped(*Themes()->GetItemInformation("Ocean")));
    EXPECT_TRUE(EquipEvents().empty());
    Close();

    // The same rule now finds the item and does everything it could not do before: one grant, the
    // stored entry and the equip notice.
    Start(true);
    ASSERT_EQ(Log()->GetPendingMutations().size(), 1u);
    EXPECT_EQ(Log()->GetPendingMutations()[0].objectKey, "ball_character");
    EXPECT_EQ(SaveDataManager::GetString(THEMES), CHARACTER_EQUIPPED);
    EXPECT_EQ(m_itemEquipped, std::vector<std::string>{"Character"});
}

// The trial state machine, saved across runs: the trial ball stays through deaths and restarts
// and gives way to the ball worn before once the player moves on from a completed level.
TEST_F(ItemThemesTest, AFreeTrialLastsUntilThePlayerMovesOnFromACompletedLevel)
{
    Start();
    // The grant goes by the item's code, while equipping goes by its client id. Tangerine is
    // granted and then worn, so that the trial has a ball other than the default to return to.
    ASSERT_TRUE(Log()->DoInventoryTransaction(Item("Tangerine")->code.value_or(""), 1));
    ZorblitThemeUtils::Instance()->EquipItem("Tangerine");

    struct Step
    {
        const char* name;
        std::function<void()> action;
        const char* trial;
        const char* previous;
        const char* ball;
    };
    ZorblitThemeUtils* utils = nullptr;
    // Looks the service up anew for each action, because steps that restart the app end the old
    // one and a pointer kept from before would be stale.
    auto themes = [&utils] { return utils = ZorblitThemeUtils::Instance(); };
    // The steps build on each other. A second trial replaces Lava with Saturn but keeps Tangerine
    // as the ball to return to; had it stored the ball worn at that moment, the player would end
    // on Lava. Ending a trial when none runs changes nothing, and neither does a trial of a ball
    // that is not in the catalogue.
    const std::vector<Step> steps = {
        {"a trial starts", [&] { themes()->EquipTryTrialSkin("Lava", true); }, "Lava", "Tangerine", "Lava"},
        {"the player dies and plays again", [] {}, "Lava", "Tangerine", "Lava"},
        {"the app is closed without a save and started again",
         [&]
         {
             // Restart is called without Close, so the trial, the ball before it and the equipped
             // entry have to be in lasting storage by the time the trial call returns.
             Restart();
             Start();
         },
         "Lava", "Tangerine", "Lava"},
        {"a second trial during the trial", [&] { themes()->EquipTryTrialSkin("Saturn", true); }, "Saturn", "Tangerine",
         "Saturn"},
        {"a level completed", [&] { themes()->TryUnequipFreeTrialSkin(); }, "", "Tangerine", "Tangerine"},
        {"another level completed", [&] { themes()->TryUnequipFreeTrialSkin(); }, "", "Tangerine", "Tangerine"},
        {"a restart without a trial",
         [&]
         {
             Close();
             Start();
         },
         "", "Tangerine", "Tangerine"},
        {"a trial of a ball the catalogue lacks", [&] { themes()->EquipTryTrialSkin("Ghost", true); }, "", "Tangerine",
         "Tangerine"},
        {"a trial of the ball worn", [&] { themes()->EquipTryTrialSkin("Tangerine", true); }, "Tangerine", "Tangerine",
         "Tangerine"},
        {"its end", [&] { themes()->TryUnequipFreeTrialSkin(); }, "", "Tangerine", "Tangerine"},
    };
    for (const Step& step : steps)
    {
        m_itemEquipped.clear();
        step.action();
        EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::FREE_TRIAL_SKIN, "<none>"), step.trial) << step.name;
        EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::PREVIOUS_SKIN_BEFORE_TRIAL, "<none>"), step.previous)
            << step.name;
        EXPECT_EQ(EquippedBall(), step.ball) << step.name;
    }
    // The trial ball is equipped though it is not owned.
    EXPECT_FALSE(ZorblitThemeUtils::Instance()->IsItemUnlocked(*Themes()->GetItemInformation("Lava")));

    // A trial left behind with no ball to return to ends on the default ball.
    SaveDataManager::DeleteKey(ZorblitThemeUtils::PREVIOUS_SKIN_BEFORE_TRIAL);
    // Written straight to the store, without equipping Midnight. Tangerine is worn at this point,
    // so ending on Character shows that the default was equipped, and not that the worn ball was
    // simply left alone.
    SaveDataManager::SetString(ZorblitThemeUtils::FREE_TRIAL_SKIN, "Midnight");
    ZorblitThemeUtils::Instance()->TryUnequipFreeTrialSkin();
    EXPECT_EQ(EquippedBall(), "Character");
    EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::FREE_TRIAL_SKIN, "<none>"), "");
}

// A skin is reported when it is not yet in the stored list of used skins, and it is added to that
// list at the same time, so the list is what stops a second report.
TEST_F(ItemThemesTest, EachSkinStartedWithIsReportedToTheQuestsOnce)
{
    Start();
    ZorblitThemeUtils* utils = ZorblitThemeUtils::Instance();
    const std::vector<std::string> noEvents;
    auto reported = [] { return Quests::QuestSystem::Instance()->GetQueuedEvents(); };
    // Two games with the same skin: the first call reports it and stores it, the second finds
    // "Character" in the list and queues nothing.
    utils->GameStartedThemeCheck();
    utils->GameStartedThemeCheck();
    EXPECT_EQ(reported(), std::vector<std::string>{"PlayWithXSkins"});
    EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::USED_THEMES), R"({"m_usedThemesList":["Character"]})");

    // A skin on trial counts as used like an owned one, so the next check reports Lava.
    // UnlockTheme queues its own event and does not add to the list of used skins.
    utils->EquipTryTrialSkin("Lava", true);
    utils->GameStartedThemeCheck();
    utils->UnlockTheme();
    EXPECT_EQ(reported(), (std::vector<std::string>{"PlayWithXSkins", "PlayWithXSkins", "UnlockXSkins"}));
    EXPECT_EQ(SaveDataManager::GetString(ZorblitThemeUtils::USED_THEMES), R"({"m_usedThemesList":["Character","Lava"]})");

    Close();
    // Empties the quest queue before the new start. Without this, events left from the first run
    // could hide whether the second run reports anything.
    Quests::QuestSystem::ResetForTesting();
    Start();
    // The trial was not ended, so Lava is still worn after the restart, and it is already in the
    // list read back from the store.
    ZorblitThemeUtils::Instance()->GameStartedThemeCheck();
    EXPECT_EQ(reported(), noEvents) << "the trial ball was used in the run before";
    EXPECT_EQ(ZorblitThemeUtils::Instance()->GetUsedThemes().m_usedThemesList, (std::vector<std::string>{"Character", "Lava"}));
}
