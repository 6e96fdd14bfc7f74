#include "ui/DebugMenuFixture.h"

#include "backend/GrovikEvents.h"
#include "backend/PlayerHandler.h"
#include "core/Application.h"
#include "core/savedata/SaveDataManager.h"
#include "ui/ABTestOptionItem.h"

#include "platform/Input.h"
#include "platform/ui/Canvas.h"

#include <climits>

namespace
{

using Events = Grovik::Utils::GrovikEvents;

const glm::vec4 BLACK{0.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 RED{1.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 GREEN{0.0f, 1.0f, 0.0f, 1.0f};

class DebugMenuTest : public DebugMenuFixture
{
};

// A menu of three pages, two of them under the same title.
class ThreePageMenu : public ZembraDebugMenu
{
public:
    void AddProjectPages() override
    {
        AddPage("Same", &BuildPage<ZembraDebugPage>);
        AddPage("Same", &BuildPage<ZembraDebugPage>);
        AddPage("Third", &BuildPage<ZembraDebugPage>);
    }
};

constexpr const char* THREE_PAGES = "Tests/DebugMenu/ThreePages";

} // namespace

// Without the developer switch the menu removes itself at its first frame: no page was built and
// its settings subscription is gone.
TEST_F(DebugMenuTest, NormalRunRemovesTheMenuAtItsFirstFrame)
{
    Start("");
    Frames(2);
    const size_t before = Events::GameSettingsUpdated.SubscriberCount();
    ZorblitDebug* menu = MakeMenu(false);
    ASSERT_NE(menu, nullptr);
    Platform::Ref<ZorblitDebug> alive(menu);
    EXPECT_GT(Events::GameSettingsUpdated.SubscriberCount(), before);
    Frames(1);
    EXPECT_EQ(alive.Get(), nullptr);
    EXPECT_EQ(Events::GameSettingsUpdated.SubscriberCount(), before);
    Frames(1);
    Events::SendGameSettingsUpdatedEvent();
}

// Each page built from its records: the title, what the grid shows in order (buttons, fields,
// text lines), the colours, and the templates hidden with the button and text lists emptied.
TEST_F(DebugMenuTest, PagesAreBuiltFromTheirRecords)
{
    Start("");
    ZorblitDebug* menu = MakeMenu(false);
    ASSERT_NE(menu, nullptr);
    menu->AddCorePages();
    menu->AddProjectPages();

    struct Case
    {
        std::string title;
        std::vector<std::string> shown;
        std::vector<glm::vec4> buttonColours;
    };
    const std::vector<Case> cases = {
        {"Core",
         {"text Version:1.1.5.992", "text PlayerID: " + Grovik::PlayerHandler::GetPlayerID(),
          "text Editor Version: " + Core::Utils::Application::GetApplicationVersion()},
         {}},
        {"Grovik", {"text Grovik debug: Example text"}, {}},
        {"XP System", {"button Unlock All Items", "button Give 100 XP"}, {RED, GREEN}},
        {"Ads",
         {"button LoadBanner", "button DestroyBanner", "button ShowInterstitial", "button ShowReward"},
         {RED, GREEN, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.92156863f, 0.015686275f, 1.0f}}},
        {"Debug Menu", {"button Button is visible"}, {WHITE}},
        {"Zorblit", {"button Doesn't Have Shield", "field Go To Level", "text Zorblit Debug Page"}, {WHITE}},
    };
    ASSERT_EQ(menu->Pages().size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& expected = cases[i];
        SCOPED_TRACE(expected.title);
        ZembraDebugPage* page = menu->GetPage(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Object()->Name(), expected.title);
        EXPECT_EQ(page->Object()->Parent()->Name(), "PageHolder");
        Platform::SceneObject* title = page->Object()->FindChild(ZembraDebugPage::TITLE_NAME);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetComponent<Platform::Text>()->GetText(), expected.title);
        EXPECT_EQ(Shown(*page), expected.shown);

        std::vector<glm::vec4> colours;
        for (Platform::SceneObject* child : page->GetGrid()->Object()->Children())
        {
            if (auto* button = child->GetComponent<ZembraDebugButton>(); button != nullptr && child->ActiveSelf())
            {
                colours.push_back(button->GetImage()->Color());
                EXPECT_EQ(button->GetLabel()->Color(), BLACK);
            }
            if (auto* text = child->GetComponent<ZembraDebugText>(); text != nullptr && child->ActiveSelf())
            {
                EXPECT_EQ(text->GetText()->Color(), BLACK);
                EXPECT_EQ(text->GetText()->FontSize(), 14);
                EXPECT_EQ(text->GetText()->Alignment(), Platform::TextAnchor::MiddleCenter);
            }
        }
        EXPECT_EQ(colours, expected.buttonColours);
        EXPECT_FALSE(page->GetButtonTemplate()->Object()->ActiveSelf());
        EXPECT_FALSE(page->GetTextTemplate()->Object()->ActiveSelf());
        EXPECT_FALSE(page->GetInputFieldTemplate()->Object()->ActiveSelf());
        EXPECT_TRUE(page->DebugButtons().empty());
        EXPECT_TRUE(page->DebugTexts().empty());
        EXPECT_NE(page->GetFpsText(), nullptr);
    }
    EXPECT_EQ(menu->GetDebugMenuDebugPage(), menu->GetPage(4));
    auto* field = Widget<ZembraDebugInputField>(*menu->GetPage(5), "");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetInputField()->GetContentType(), Platform::InputField::ContentType::IntegerNumber);
}

// Kept alive, the menu builds its pages at start and shows the first; the toggle opens the panel;
// next and previous go round past both ends (three pages, two sharing a title, stay apart).
TEST_F(DebugMenuTest, PagesSwitchRoundPastBothEnds)
{
    Start("");
    Platform::Templates::Register(THREE_PAGES, [](Platform::SceneObject& root) {
        ZembraDebugMenu::BuildMenu(root, *root.AddComponent<ThreePageMenu>());
    });
    ZembraDebugMenu::SetKeepAlive(true);
    auto* menu = Platform::Templates::Instantiate(THREE_PAGES)->GetComponent<ThreePageMenu>();
    Frames(1);
    ASSERT_EQ(menu->Pages().size(), 8u);
    EXPECT_FALSE(menu->Panel()->ActiveSelf());
    TapNamed(*menu, "PanelToggle");
    ASSERT_TRUE(menu->Panel()->ActiveInHierarchy());

    auto shownPage = [&] {
        int shown = -1;
        for (size_t i = 0; i < menu->Pages().size(); ++i)
        {
            if (menu->GetPage(i)->Object()->ActiveSelf())
            {
                EXPECT_EQ(shown, -1) << "two pages shown";
                shown = static_cast<int>(i);
            }
        }
        return shown;
    };
    EXPECT_EQ(shownPage(), 0);
    // The core pages come first here; the three of the test follow at 5, 6 and 7.
    TapNamed(*menu, "PrevButton");
    EXPECT_EQ(shownPage(), 7);
    EXPECT_EQ(menu->GetPage(7)->Object()->Name(), "Third");
    TapNamed(*menu, "NextButton");
    EXPECT_EQ(shownPage(), 0);
    for (int i = 0; i < 6; ++i)
    {
        TapNamed(*menu, "NextButton");
    }
    EXPECT_EQ(shownPage(), 6);
    EXPECT_EQ(menu->GetPage(5)->Object()->Name(), "Same");
    EXPECT_EQ(menu->GetPage(6)->Object()->Name(), "Same");
    EXPECT_NE(menu->GetPage(5), menu->GetPage(6));

    TapNamed(*menu, "PanelToggle");
    EXPECT_FALSE(menu->Panel()->ActiveInHierarchy());
    Platform::Templates::Unregister(THREE_PAGES);
}

// A menu with exactly three pages (none of the core ones) goes from the first back to the last
// and from the last on to the first; without pages the buttons do nothing.
TEST_F(DebugMenuTest, ThreePagesWrapAtBothEnds)
{
    Start("");
    Platform::Templates::Register(THREE_PAGES, [](Platform::SceneObject& root) {
        ZembraDebugMenu::BuildMenu(root, *root.AddComponent<ThreePageMenu>());
    });
    auto* menu = Platform::Templates::Instantiate(THREE_PAGES)->GetComponent<ThreePageMenu>();
    menu->NextPagePressed();
    menu->PrevPagePressed();
    EXPECT_EQ(menu->CurrentPage(), 0);
    menu->AddProjectPages();
    menu->PrevPagePressed();
    EXPECT_EQ(menu->CurrentPage(), 2);
    EXPECT_TRUE(menu->GetPage(2)->Object()->ActiveSelf());
    EXPECT_FALSE(menu->GetPage(0)->Object()->ActiveSelf());
    menu->NextPagePressed();
    EXPECT_EQ(menu->CurrentPage(), 0);
    EXPECT_TRUE(menu->GetPage(0)->Object()->ActiveSelf());
    Platform::Templates::Unregister(THREE_PAGES);
}

// The toggle is white until the settings arrive, then red for the group "a" in either case and
// green for any other, labelled with the group as it stands.
TEST_F(DebugMenuTest, ToggleColourFollowsTheABGroup)
{
    Start("");
    ZorblitDebug* menu = MakeMenu(false);
    ASSERT_NE(menu, nullptr);
    menu->SetToggleColour();
    EXPECT_EQ(menu->PanelToggle()->Color(), WHITE);

    struct Case
    {
        std::string settings;
        glm::vec4 colour;
        std::string label;
    };
    const Case cases[] = {
        {R"({"abGroup": "A"})", RED, "A"},
        {R"({"abGroup": "a"})", RED, "a"},
        {R"({"abGroup": "b"})", GREEN, "b"},
        {R"({"abGroup": "aa"})", GREEN, "aa"},
        // Without the group the document holds its own default group.
        {"{}", GREEN, "default"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        ApplySettings(c.settings, true);
        EXPECT_TRUE(menu->HasReceivedGameSettings());
        EXPECT_EQ(menu->PanelToggle()->Color(), c.colour);
        EXPECT_EQ(menu->PanelText()->GetText(), c.label);
        EXPECT_TRUE(menu->PanelText()->Enabled());
    }
}

// "Button is visible", pressed by the pointer, hides the toggle (transparent, no label) and
// shows "Button invisible"; pressed again it restores both. The hidden toggle still takes presses.
TEST_F(DebugMenuTest, DebugMenuPageHidesAndRestoresTheToggle)
{
    Start("");
    ApplySettings(R"({"abGroup": "b"})");
    ZorblitDebug* menu = MakeMenu(true);
    Frames(1);
    Events::SendGameSettingsUpdatedEvent();
    TapNamed(*menu, "PanelToggle");
    for (int i = 0; i < 4; ++i)
    {
        TapNamed(*menu, "NextButton");
    }
    DebugMenuDebugPage* page = menu->GetDebugMenuDebugPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Object()->ActiveInHierarchy());
    ZembraDebugButton* button = page->GetButtonVisibleButton();
    ASSERT_NE(button, nullptr);

    Tap(RectOf(button));
    EXPECT_FALSE(DebugMenuDebugPage::IsButtonVisible());
    EXPECT_EQ(button->GetLabel()->GetText(), "Button invisible");
    EXPECT_EQ(menu->PanelToggle()->Color(), glm::vec4(0.0f));
    EXPECT_FALSE(menu->PanelText()->Enabled());
    TapNamed(*menu, "PanelToggle");
    EXPECT_FALSE(menu->Panel()->ActiveInHierarchy()) << "the hidden toggle still closes the panel";
    EXPECT_EQ(menu->PanelToggle()->Color(), glm::vec4(0.0f));
    TapNamed(*menu, "PanelToggle");

    Tap(RectOf(button));
    EXPECT_TRUE(DebugMenuDebugPage::IsButtonVisible());
    EXPECT_EQ(button->GetLabel()->GetText(), "Button visible");
    EXPECT_EQ(menu->PanelToggle()->Color(), GREEN);
    EXPECT_TRUE(menu->PanelText()->Enabled());
}

// "Go To Level" makes the entry the current level index and stores it; anything but a whole
// number from 0 to one below the int's maximum sets 0. The field takes it through the pointer and typing.
TEST_F(DebugMenuTest, GoToLevelSetsTheEnteredIndex)
{
    Start("");
    LevelManager* levels = LevelManager::Instance();
    const std::pair<std::string, int> cases[] = {
        {"99999999999", 0}, {"2147483647", 0}, {"2147483646", INT_MAX - 1}, {"x", 0}, {"", 0}, {"-3", 0},
        {"12x", 0}, {"0", 0}, {"12", 12},
    };
    for (const auto& [entry, index] : cases)
    {
        SCOPED_TRACE(entry);
        levels->SetLevelComplete(7);
        ZorblitDebugPage::GoToLevel(entry);
        EXPECT_EQ(levels->GetLevel(), index);
        EXPECT_EQ(Core::Utils::SaveDataManager::GetInt(LevelManager::CURRENT_LEVEL, -1), index);
    }

    ZorblitDebug* menu = MakeMenu(true);
    Frames(1);
    TapNamed(*menu, "PanelToggle");
    TapNamed(*menu, "PrevButton");
    ZembraDebugPage* page = menu->GetPage(menu->Pages().size() - 1);
    ASSERT_EQ(page->Object()->Name(), "Zorblit");
    auto* field = Widget<ZembraDebugInputField>(*page, "");
    ASSERT_NE(field, nullptr);
    Tap(RectOf(field));
    ASSERT_TRUE(field->GetInputField()->IsFocused());
    Platform::Input::QueueText("12");
    Frames(1);
    Platform::Input::QueueKeyDown(Platform::Key::Return);
    Frames(1);
    Platform::Input::QueueKeyUp(Platform::Key::Return);
    EXPECT_EQ(levels->GetLevel(), 12);
    EXPECT_EQ(Core::Utils::SaveDataManager::GetInt(LevelManager::CURRENT_LEVEL, -1), 12);

    // The shield switch relabels itself; nothing else reads the flag.
    auto* shield = static_cast<ZorblitDebugPage*>(page)->GetShieldButton();
    Tap(RectOf(shield));
    EXPECT_TRUE(ZorblitDebugPage::HasShield());
    EXPECT_EQ(shield->GetLabel()->GetText(), "Has Shield");
    Tap(RectOf(shield));
    EXPECT_FALSE(ZorblitDebugPage::HasShield());
    EXPECT_EQ(shield->GetLabel()->GetText(), "Doesn't Have Shield");
}

// The frame-rate line shows the smoothed frame time and rate, 0 fps before any frame was timed;
// a page whose template has no line does nothing each frame.
TEST_F(DebugMenuTest, FrameRateLine)
{
    EXPECT_EQ(ZembraDebugPage::FrameRateLine(0.0f), "0.0 ms (0 fps)");
    EXPECT_EQ(ZembraDebugPage::FrameRateLine(0.02f), "20.0 ms (50 fps)");

    Start("");
    ZorblitDebug* menu = MakeMenu(true);
    Frames(1);
    menu->ShowHideDebug();
    ZembraDebugPage* page = menu->GetPage(0);
    ASSERT_NE(page, nullptr);
    Platform::Text* line = page->GetFpsText();
    ASSERT_NE(line, nullptr);
    // Frames of 1/60 s smooth the time up towards 16.7 ms.
    Frames(10);
    EXPECT_GT(page->GetDeltaTime(), 0.0f);
    EXPECT_LT(page->GetDeltaTime(), static_cast<float>(FRAME));
    EXPECT_EQ(line->GetText(), ZembraDebugPage::FrameRateLine(page->GetDeltaTime()));

    // A page template without the line.
    Platform::Templates::Register("Tests/DebugMenu/Bare", [](Platform::SceneObject& root) {
        Platform::SceneObject::Create(ZembraDebugPage::TITLE_NAME, &root)->AddComponent<Platform::Text>("");
    });
    Platform::SceneObject* bare = Platform::Templates::Instantiate("Tests/DebugMenu/Bare");
    auto* plain = bare->AddComponent<ZembraDebugPage>();
    plain->Config("Plain");
    EXPECT_EQ(plain->GetFpsText(), nullptr);
    EXPECT_EQ(plain->GetGrid(), nullptr);
    Frames(5);
    EXPECT_EQ(plain->GetDeltaTime(), 0.0f);
    EXPECT_EQ(bare->Name(), "Plain");
    EXPECT_EQ(bare->FindChild(ZembraDebugPage::TITLE_NAME)->GetComponent<Platform::Text>()->GetText(), "Plain");
    Platform::Templates::Unregister("Tests/DebugMenu/Bare");
}

// An AB-test option shows its code; selecting it hands the code on and turns it green.
TEST_F(DebugMenuTest, ABTestOptionItemSelects)
{
    Platform::SceneObject* object = Platform::SceneObject::Create("Option");
    auto* background = object->AddComponent<Platform::Image>();
    auto* text = Platform::SceneObject::Create("Text", object)->AddComponent<Platform::Text>("");
    auto* item = object->AddComponent<ABTestOptionItem>();
    item->SetParts(background, text);
    std::vector<std::string> chosen;
    item->Initialise(ViewABTest::GROUP_TWISTED_NAME, [&](const std::string& code) { chosen.push_back(code); });
    EXPECT_EQ(text->GetText(), "B");
    item->OnSelected();
    EXPECT_EQ(chosen, std::vector<std::string>{"B"});
    EXPECT_EQ(background->Color(), GREEN);
    item->Deselect();
    EXPECT_EQ(background->Color(), WHITE);
}
