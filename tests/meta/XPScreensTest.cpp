/*
 * Plays the XP screens as a user would: the gift box that shows a prize, the bar that fills and
 * levels up, and the two buttons that offer XP for a video. Each test starts the game with a
 * settings text and, where it matters, a scripted video, then alternates taps with waits measured
 * in frames or seconds. Results are read from the visible buttons and texts, the inventory, saved
 * data, sent analytics and the event journal. The waits matter, because a tap that comes during a
 * fall, a video or an exit is ignored. Passes within a test are separated by an engine reset.
 */
#include "meta/XPFixture.h"

#include "meta/DoubleXPButton.h"
#include "meta/XPBar.h"
#include "meta/XPBarScreen.h"
#include "meta/XPRewardScreen.h"
#include "services/AudioManager.h"
#include "services/NotificationRefresher.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Utils::BucketXP;
using Core::Utils::SaveDataManager;
using Core::XP::XPManager;
using Step = Platform::MediationAdStep;

namespace
{

// Names the two test screens are registered under; they are added in SetUp and removed again in
// TearDown.
constexpr const char* BASE_SCREEN = "Tests/XP/BaseScreen";
constexpr const char* BAR_SCREEN = "Tests/XP/BarScreen";
// A video counts as watched by its Rewarded step, not by being closed: this script closes without
// one, and the next has it before Closed.
const std::vector<Platform::MediationScriptStep> SKIPPED_VIDEO = {{Step::Opened, 0.2f}, {Step::Closed, 0.3f}};
const std::vector<Platform::MediationScriptStep> FINISHED_VIDEO = {{Step::Opened, 0.2f}, {Step::Rewarded, 0.3f}, {Step::Closed, 0.1f}};
// The single entry applies to every level reached here, so each level costs 100. The text is left
// without braces so that tests can append further settings.
constexpr const char* LEVELS_OF_100 = R"("xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 100,
    "categoryChance": [{"category": "balls", "percentage": 100}]}])";

// Adds two screen templates, helpers that work the gift box through taps, and a count of how often
// its close action ran.
class XPScreensTest : public XPFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the templates registered here
        // live entirely inside its lifetime.
        XPFixture::SetUp();
        Platform::Templates::Register(BASE_SCREEN, [](Platform::SceneObject& root) {
            Platform::RectTransform::Ensure(root).Stretch();
            root.AddComponent<Screen>()->SetScreenID(ScreenID::SHOP_SCREEN);
        });
        Platform::Templates::Register(BAR_SCREEN, [](Platform::SceneObject& root) {
            Platform::RectTransform::Ensure(root).Stretch();
            auto* screen = root.AddComponent<XPBarScreen>();
            screen->SetScreenID(ScreenID::SHOP_SCREEN);
            // The screen gets the name of the bar's template, not a bar. Tests therefore run a few
            // frames after pushing it before they ask for the bar and check it for null.
            screen->SetXPBar(XPBar::PREFAB_NAME);
        });
    }
    void TearDown() override
    {
        Platform::Templates::Unregister(BASE_SCREEN);
        Platform::Templates::Unregister(BAR_SCREEN);
        XPFixture::TearDown();
    }

    // The gift box pushed over a plain screen and configured; its close action is counted.
    XPRewardScreen* OpenGiftBox(std::shared_ptr<GrovikObjects::InventoryItem> item = nullptr, bool freeEquip = false)
    {
        ScreenManager::Instance()->PushScreen(BASE_SCREEN, false);
        Screen* pushed = ScreenManager::Instance()->PushScreen(XPRewardScreen::PREFAB_NAME, false);
        auto* box = pushed != nullptr ? pushed->Object()->GetComponent<XPRewardScreen>() : nullptr;
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded and a null box is handled below.
        EXPECT_NE(box, nullptr);
        if (box != nullptr)
        {
            // A null item leaves the choice to the box, which then draws a gift from the level
            // settings. Config can run the close action before it returns, when there is no gift
            // to show.
            box->Config([this] { ++m_closed; }, std::move(item), freeEquip, true);
        }
        return box;
    }
    // Waits out the fall and taps the box open, then waits out the opening.
    void FallAndOpen(XPRewardScreen* box)
    {
        // The order is fixed: a tap during the fall is ignored, and the choices can only be read
        // once the opening has played.
        Seconds(1.0);
        Tap(GiftOf(box));
        Seconds(0.7);
    }
    static Platform::RectTransform* GiftOf(XPRewardScreen* box)
    {
        // The tap target is looked up by name directly below the animated box object, so renaming
        // or nesting it deeper makes this return null.
        return FindChild(box->GetParts().boxAnimator->Object(), "Gift");
    }
    static Platform::RectTransform* FindChild(Platform::SceneObject* parent, const std::string& name)
    {
        for (Platform::SceneObject* child : parent->Children())
        {
            if (child->Name() == name)
            {
                return child->GetComponent<Platform::RectTransform>();
            }
        }
        return nullptr;
    }
    // Checks the whole chain of parents, so a button that is active itself but sits in a hidden
    // group counts as hidden. A missing part counts as hidden too.
    static bool Shown(const Platform::RectTransform* part) { return part != nullptr && part->Object()->ActiveInHierarchy(); }
    // Which of reroll, no thanks, equip and later a player sees.
    static std::string Choices(XPRewardScreen* box)
    {
        const XPRewardScreen::Parts parts = box->GetParts();
        std::string seen;
        // The order of this list is the order of the words in the result, so a test can compare
        // the whole layout with one string such as "reroll equip later".
        for (const auto& [name, part] : std::vector<std::pair<const char*, Platform::RectTransform*>>{
                 {"reroll", parts.rerollButton}, {"nothanks", parts.noThanksButton}, {"equip", parts.equipButton}, {"later", parts.laterButton}})
        {
            if (Shown(part))
            {
                seen += seen.empty() ? name : std::string(" ") + name;
            }
        }
        return seen;
    }

    // Belongs to the fixture, so an engine reset does not clear it; tests that start more than
    // once set it back to 0 themselves.
    int m_closed = 0;
};

} // namespace

// The gift box, from the fall to the close, for each way out.
TEST_F(XPScreensTest, GiftBoxPressPaths)
{
    // One row is one way out of the box, with everything that has to differ between taking the
    // item and equipping it.
    struct Case
    {
        const char* what;
        bool equip;
        std::vector<std::string> events;
        std::vector<std::string> equipParams;
        bool badge;
        const char* item;
        const char* name;
        const char* rarity;
    };
    // One item per case: what the change log granted stays across the starts of a test.
    const Case cases[] = {
        {"take it for later", false, {"prize_awarded"}, {"0"}, true, "Lava", "Lava", "Rare Balls"},
        {"equip it", true, {"prize_awarded", "prize_awarded", "costmetics_changed"}, {"0", "1"}, false, "Gold", "Gold Rush", "Epic Balls"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        XPManager* xp = Start(LEVELS_OF_100);
        SaveDataManager::SetLong(BucketXP::NUMBER_OF_PRIZE_UNLOCKS, 5); // the later button is offered
        XPRewardScreen* box = OpenGiftBox(Item(c.item));
        // The title is the display name and not the id: "Gold" is shown as "Gold Rush".
        EXPECT_EQ(box->GetParts().cupName->GetText(), c.name);
        EXPECT_EQ(box->GetParts().chanceText->GetText(), c.rarity);
        Tap(GiftOf(box)); // still falling: ignored
        EXPECT_FALSE(box->HasOpened());
        FallAndOpen(box);
        ASSERT_TRUE(box->HasOpened());
        EXPECT_EQ(Choices(box), "reroll equip later");

        // A second press while the first plays out grants nothing more.
        Platform::RectTransform* press = c.equip ? box->GetParts().equipButton : box->GetParts().laterButton;
        Tap(press);
        Tap(press);
        EXPECT_EQ(Sent({"prize_awarded", "costmetics_changed"}), c.events);
        // Equipping sends "prize_awarded" twice, first with "0" for the grant and then with "1"
        // for the equip, while the item is still granted once. Anything that counts prizes by this
        // event has to look at the parameter.
        EXPECT_EQ(Params("prize_awarded", "equip"), c.equipParams);
        EXPECT_EQ(Params("prize_awarded", "product_id").front(), c.item);
        EXPECT_EQ(Params("prize_awarded", "later_shown").front(), "1");
        EXPECT_EQ(Params("prize_awarded", "xp_level").front(), "1");
        EXPECT_EQ(Quantity(c.item), 1);
        // The count goes from 5 to 6 despite the double press and the doubled event.
        EXPECT_EQ(SaveDataManager::GetLong(BucketXP::NUMBER_OF_PRIZE_UNLOCKS, 0), 6);
        // An item put away for later leaves a notification under its id; one that was equipped
        // does not.
        EXPECT_EQ(Core::Notifications::NotificationRefresher::Instance()->GetLocalNotifications().count(c.item), c.badge ? 1u : 0u);
        EXPECT_EQ(InventoryItemThemeManager::Instance()->IsItemEquipped(Item(c.item)), c.equip);
        // The item, the count and the events are already in place before the exit plays, while the
        // close action waits for its end. Code run on close can rely on the item being owned.
        EXPECT_EQ(m_closed, 0);
        Seconds(0.5); // the exit
        EXPECT_EQ(m_closed, 1);
        std::vector<std::string> expected = {"XPRewardOpened"};
        if (c.equip)
        {
            expected.push_back("XPRewardEquip balls");
        }
        expected.push_back("XPRewardClosed");
        // The whole journal is compared, so an extra event, or the equip arriving after the close,
        // fails as well.
        EXPECT_EQ(m_journal, expected);
        EXPECT_TRUE(Sent({"prize_reroll"}).empty());
        (void)xp;
        Platform::Engine::Get().Reset();
        // Without this the second pass would start at 1 and its check for 0 would fail.
        m_closed = 0;
    }
}

TEST_F(XPScreensTest, GiftBoxLayoutFollowsThePrizeCountAndTheTwoStageSetting)
{
    struct Case
    {
        const char* what;
        std::string settings;
        int64_t prizesTaken;
        bool online;
        std::string choices;
    };
    // The count holds prizes already taken, so the box on screen is the next one. With a delay of
    // 3, a count of 2 is the third prize and has no later button; a count of 3 is the fourth and
    // has it.
    const Case cases[] = {
        {"third prize: equip only", R"(, "delayLaterButtonForXLevels": 3)", 2, true, "reroll equip"},
        {"fourth prize: later too", R"(, "delayLaterButtonForXLevels": 3)", 3, true, "reroll equip later"},
        {"two stages: reroll or no thanks", R"(, "twoStageUnlockReroll": true)", 0, true, "reroll nothanks"},
        {"two stages offline: one stage", R"(, "twoStageUnlockReroll": true)", 0, false, "equip later"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(std::string(LEVELS_OF_100) + c.settings);
        SaveDataManager::SetLong(BucketXP::NUMBER_OF_PRIZE_UNLOCKS, c.prizesTaken);
        XPRewardScreen* box = OpenGiftBox();
        // The connection drops after Config and before the box is opened, yet the offline row
        // expects the one-stage layout. The buttons therefore have to be chosen no earlier than
        // the opening.
        Offline(!c.online);
        FallAndOpen(box);
        EXPECT_EQ(Choices(box), c.choices);
        if (std::string(c.choices) == "reroll nothanks")
        {
            // Declining the reroll is the first stage; it uncovers the second, with the real
            // choices.
            Tap(box->GetParts().noThanksButton);
            EXPECT_EQ(Choices(box), "equip later");
        }
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPScreensTest, RerollShowsAnotherItemOnceAndIsGivenBackWhenTheVideoIsNotWatched)
{
    // Watched: a different ball in a closed box; the reroll is not offered again.
    Start(LEVELS_OF_100, true, FINISHED_VIDEO);
    XPRewardScreen* box = OpenGiftBox();
    FallAndOpen(box);
    // Copied now, because the box holds a different item after the reroll.
    const std::string first = *box->GetItem()->clientID;
    ASSERT_EQ(Choices(box), "reroll equip later");
    Tap(box->GetParts().rerollButton);
    Tap(box->GetParts().equipButton); // blocked until the video has answered
    EXPECT_TRUE(Sent({"prize_awarded"}).empty());
    // Long enough for the delayed request and all steps of the scripted video.
    Seconds(1.5);
    EXPECT_TRUE(box->WasRerolled());
    // The new item arrives in a closed box, which has to fall and be tapped open again before the
    // choices return.
    EXPECT_FALSE(box->HasOpened());
    const std::string second = *box->GetItem()->clientID;
    EXPECT_NE(first, second);
    Seconds(1.0);
    Tap(GiftOf(box));
    Seconds(0.7);
    EXPECT_EQ(Choices(box), "equip later");
    Tap(box->GetParts().equipButton);
    Seconds(0.5);
    EXPECT_EQ(m_closed, 1);
    // Comparing with a one-element list also proves that the event was sent exactly once.
    EXPECT_EQ(Params("prize_reroll", "product_id_old"), std::vector<std::string>{first});
    EXPECT_EQ(Params("prize_reroll", "product_id_new"), std::vector<std::string>{second});
    EXPECT_EQ(Params("prize_reroll", "equip"), std::vector<std::string>{"1"});
    // The first item was only shown. Granting happens on the final press, so a rerolled item never
    // enters the inventory.
    EXPECT_EQ(Quantity(first), 0);
    EXPECT_EQ(Quantity(second), 1);
    Platform::Engine::Get().Reset();

    // Skipped: the same item, the reroll may be tried again once the box is reopened.
    m_closed = 0;
    Start(LEVELS_OF_100, true, SKIPPED_VIDEO);
    box = OpenGiftBox(Item("Ocean"));
    FallAndOpen(box);
    Tap(box->GetParts().rerollButton);
    Seconds(4.0);
    EXPECT_FALSE(box->WasRerolled());
    EXPECT_EQ(*box->GetItem()->clientID, "Ocean");
    // After a skipped video the box is closed again around the same item, so its buttons are
    // hidden until the next tap.
    EXPECT_FALSE(Shown(box->GetParts().rerollButton));
    Seconds(1.5); // another video loads
    Tap(GiftOf(box));
    Seconds(0.7);
    // Unlike after a watched video, the reroll is offered again, because the attempt was not used
    // up.
    EXPECT_EQ(Choices(box), "reroll equip later");
    Platform::Engine::Get().Reset();

    // The screen goes before the delayed video request: nothing is asked for afterwards.
    Start(LEVELS_OF_100);
    box = OpenGiftBox(Item("Ocean"));
    FallAndOpen(box);
    Tap(box->GetParts().rerollButton);
    // The flag is set by the press itself, before the video has an outcome, and is taken back if
    // the video is skipped. During a video it does not yet mean that the item changed.
    EXPECT_TRUE(box->WasRerolled());
    // Cleared after the press, so that any ad event found below must come from after the screen
    // was destroyed.
    ClearAnalytics();
    Platform::SceneObject::Destroy(box->Object());
    Seconds(1.0);
    EXPECT_TRUE(AdAnalytics().empty());
    Platform::Engine::Get().Reset();

    // Offline: the no-connection popup opens and nothing else changes.
    Start(LEVELS_OF_100);
    box = OpenGiftBox(Item("Ocean"));
    FallAndOpen(box);
    Offline(true);
    // The number is taken before the press, so the check does not depend on popups that were
    // already open.
    const int popups = PopupBase::NumPopupsActive();
    Tap(box->GetParts().rerollButton);
    EXPECT_EQ(PopupBase::NumPopupsActive(), popups + 1) << "the no-connection popup";
    EXPECT_FALSE(box->WasRerolled());
    // The box stays open with its item, so the player can still choose.
    EXPECT_TRUE(box->HasOpened());
}

TEST_F(XPScreensTest, NoGiftRunsTheCloseActionAtOnceAndShowsNothing)
{
    Start(R"("xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 100}])");
    XPRewardScreen* box = OpenGiftBox();
    // No time has passed yet, so the close action ran inside Config itself. A caller has to be
    // ready for it before Config returns.
    EXPECT_EQ(m_closed, 1);
    EXPECT_EQ(box->GetItem(), nullptr);
    Seconds(1.0);
    Tap(GiftOf(box));
    EXPECT_FALSE(box->HasOpened());
    // The opened event is still sent, but no closed event follows it.
    EXPECT_EQ(m_journal, std::vector<std::string>{"XPRewardOpened"});
}

TEST_F(XPScreensTest, EquipVideoSkippedGivesTheChoicesBackAndFailedEquipsAnyway)
{
    // The number in each row serves twice: as the count of close actions and as the quantity owned
    // after the video, since both happen together or not at all.
    for (const auto& [what, script, closed, item] :
         std::vector<std::tuple<const char*, std::vector<Platform::MediationScriptStep>, int, std::string>>{
             {"skipped", SKIPPED_VIDEO, 0, "Mint"}, {"finished", FINISHED_VIDEO, 1, "Saturn"}})
    {
        SCOPED_TRACE(what);
        m_closed = 0;
        Start(std::string(LEVELS_OF_100) + R"(, "watchVideoToEquip": true)", true, script);
        XPRewardScreen* box = OpenGiftBox(Item(item));
        // The icon is set by Config, before the box has been opened.
        EXPECT_TRUE(box->GetParts().equipButtonVideoIcon->Object()->ActiveSelf());
        FallAndOpen(box);
        Tap(box->GetParts().equipButton);
        Seconds(4.0);
        EXPECT_EQ(m_closed, closed);
        EXPECT_EQ(Quantity(item), closed);
        // After a skip nothing was granted and the box is still up, so the player needs another
        // way out.
        if (closed == 0)
        {
            // Usable again: "later" takes the item.
            EXPECT_FALSE(box->IsUnlockAnimPlaying());
            Tap(box->GetParts().laterButton);
            Seconds(0.5);
            EXPECT_EQ(m_closed, 1);
            EXPECT_EQ(Quantity(item), 1);
        }
        Platform::Engine::Get().Reset();
    }
    // A free equip never asks for a video.
    m_closed = 0;
    Start(std::string(LEVELS_OF_100) + R"(, "watchVideoToEquip": true)");
    // The last argument makes the equip free and outweighs "watchVideoToEquip".
    XPRewardScreen* box = OpenGiftBox(Item("Gold"), true);
    EXPECT_FALSE(box->GetParts().equipButtonVideoIcon->Object()->ActiveSelf());
    FallAndOpen(box);
    Tap(box->GetParts().equipButton);
    // Only the exit is waited for; a video would not fit into this time.
    Seconds(0.5);
    EXPECT_EQ(m_closed, 1);
}

// The bar fills from a new XP total, levels up, shows the gift box and fills on.
TEST_F(XPScreensTest, BarFillsLevelsUpAndCarriesOverOnlyWhenAsked)
{
    struct Case
    {
        const char* what;
        const char* carry;
        std::vector<int> levelsAfterEachBox; // the level and XP seen after each gift box closes
        int finalLevel;
        int finalXP;
    };
    const Case cases[] = {
        // 250 over thresholds of 100: 100 (level 2), then 100 more (level 3), then 50 left.
        {"carried over", "true", {}, 3, 50},
        {"dropped", "false", {}, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        XPManager* xp = Start(std::string(LEVELS_OF_100) + R"(, "xpBarValueToGivePerFrame": 10, "giveRemainingXpAfterLevelUp": )" + c.carry);
        Screen* screen = ScreenManager::Instance()->PushScreen(BAR_SCREEN, false);
        Frames(3);
        // The cast holds because the template registered in SetUp puts an XPBarScreen on the root
        // of this screen.
        XPBar* bar = static_cast<XPBarScreen*>(screen)->GetXPBar();
        ASSERT_NE(bar, nullptr);
        xp->GiveXP(250);
        // Nine frames of 10 XP bring the bar to 90, one step short of the threshold.
        Frames(9);
        EXPECT_EQ(bar->GetBarValue(), 90.0f);
        EXPECT_EQ(bar->GetParts().xpText->GetText(), "90/100");
        Frames(1);
        // The tenth frame reaches 100 and raises the level. The test never calls CheckLevelUp, so
        // it is the bar that triggers it.
        EXPECT_EQ(xp->GetLevel(), 2);
        EXPECT_TRUE(bar->GetHasLeveledUp());
        Frames(5);
        EXPECT_EQ(bar->GetBarValue(), 100.0f); // still while the level-up shows
        Seconds(0.6);
        ASSERT_NE(dynamic_cast<XPRewardScreen*>(ScreenManager::Instance()->GetCurrentScreen()), nullptr) << "the gift box is up";
        // With carry-over the manager keeps 250 - 100 = 150, otherwise 0. This is settled before
        // the gift box is answered.
        EXPECT_EQ(xp->GetXP(), std::string(c.carry) == "true" ? 150 : 0);
        auto* box = dynamic_cast<XPRewardScreen*>(ScreenManager::Instance()->GetCurrentScreen());
        FallAndOpen(box);
        Tap(box->GetParts().equipButton);
        // Covers the exit of the box and, with carry-over, the next fill to 100 together with the
        // second level-up.
        Seconds(3.0);
        if (std::string(c.carry) == "true")
        {
            // The second level-up and its gift box.
            box = dynamic_cast<XPRewardScreen*>(ScreenManager::Instance()->GetCurrentScreen());
            // 150 is again past the threshold, so a second box has to be up; after it 150 - 100 =
            // 50 is left, which is too little for a third.
            ASSERT_NE(box, nullptr);
            FallAndOpen(box);
            Tap(box->GetParts().equipButton);
            Seconds(3.0);
        }
        EXPECT_EQ(dynamic_cast<XPRewardScreen*>(ScreenManager::Instance()->GetCurrentScreen()), nullptr);
        EXPECT_EQ(xp->GetLevel(), c.finalLevel);
        EXPECT_EQ(xp->GetXP(), c.finalXP);
        EXPECT_EQ(bar->GetBarValue(), static_cast<float>(c.finalXP));
        EXPECT_EQ(bar->GetParts().xpText->GetText(), std::to_string(c.finalXP) + "/100");
        EXPECT_EQ(bar->GetParts().levelText->GetText(), std::to_string(c.finalLevel));
        // The drawn width follows the same value as the text: 50 of 100 is a fraction of 0.5.
        EXPECT_NEAR(bar->GetDrawnFraction(), c.finalXP / 100.0f, 1e-5f);
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPScreensTest, BarStepCasesNeverFreezeOrDivideByZero)
{
    struct Case
    {
        const char* what;
        std::string settings;
        int give;
        int framesToFull;
        float numPerFrame;
        std::string text;
    };
    // The frame counts follow from 60 XP over the step: 60 / 4 = 15 and 60 / 5 = 12. A step of 0
    // can never reach the target by adding, so the bar has to jump there in a single frame, and so
    // does a bar without a threshold.
    const Case cases[] = {
        // d x step x 0.02 = 60 x 5 x 0.02 = 6 s > 1.5 s: the step grows to 6 / 1.5 = 4.
        {"capped by the wait", std::string(LEVELS_OF_100) + R"(, "xpBarValueToGivePerFrame": 5, "xpBarMaxWaitTime": 1.5)", 60, 15, 4.0f, "60/100"},
        {"no wait: no cap", std::string(LEVELS_OF_100) + R"(, "xpBarValueToGivePerFrame": 5, "xpBarMaxWaitTime": 0)", 60, 12, 5.0f, "60/100"},
        {"step of 0: at once", std::string(LEVELS_OF_100) + R"(, "xpBarValueToGivePerFrame": 0)", 60, 1, 0.0f, "60/100"},
        {"no level list: empty, 0/0", R"("xpBarValueToGivePerFrame": 5)", 60, 1, 5.0f, "0/0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        XPManager* xp = Start(c.settings, false);
        Screen* screen = ScreenManager::Instance()->PushScreen(BAR_SCREEN, false);
        Frames(3);
        XPBar* bar = static_cast<XPBarScreen*>(screen)->GetXPBar();
        ASSERT_NE(bar, nullptr);
        m_journal.clear();
        xp->GiveXP(c.give);
        // The step is already known when GiveXP returns, before the first frame has moved the bar.
        EXPECT_FLOAT_EQ(bar->GetNumPerFrame(), c.numPerFrame);
        Frames(c.framesToFull - 1);
        // Rows that finish in a single frame have no frame before the last one to look at.
        if (c.framesToFull > 1)
        {
            EXPECT_FALSE(bar->HasBarFinishedIncreasing());
        }
        Frames(1);
        EXPECT_TRUE(bar->HasBarFinishedIncreasing());
        EXPECT_EQ(m_journal.back(), "Finished false");
        EXPECT_EQ(bar->GetParts().xpText->GetText(), c.text);
        // A threshold of 0 has to draw an empty bar; dividing by it would give no usable width.
        EXPECT_EQ(bar->GetDrawnFraction(), c.text == "0/0" ? 0.0f : 0.6f);
        // A total equal to what the bar shows finishes at once and moves nothing.
        m_journal.clear();
        const int shown = static_cast<int>(bar->GetBarValue());
        // The event is sent directly because GiveXP refuses an amount of 0 and would send nothing,
        // while the bar still has to cope with a repeated total.
        Core::Events::XPSystemEvents::SendXPEarnedEvent(shown);
        // Both entries are there before any frame has run. Whoever waits for the finish is
        // answered even when there is nothing to animate.
        EXPECT_EQ(m_journal, (std::vector<std::string>{"XPUpdated " + std::to_string(shown), "Finished false"}));
        Frames(3);
        EXPECT_EQ(bar->GetBarValue(), static_cast<float>(shown));
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPScreensTest, VideoButtonsShowOnlyWhenTheirOfferMakesSense)
{
    struct Case
    {
        const char* what;
        std::string settings;
        int xp;        // the player's XP (threshold 100)
        int amount;    // what the screen configures
        bool online;
        // Gives both buttons a known state before Config, which is how "left as it was" can be
        // told from being shown or hidden on purpose.
        bool shownBefore;
        bool doubleShown;
        bool fillShown;
        // Differs from doubleShown: a button that was merely left visible does not send the event.
        // The default lets the other rows leave the field out.
        bool displayed = false; // "double_xp_displayed" sent
    };
    // Ends right after the key, so each row completes it with its own percentage.
    const std::string base = std::string(LEVELS_OF_100) + R"(, "videoForLevelUpXPRange": 50, "xpDoubleButtonShowPercentage": )";
    // The fill button looks at what is missing after the amount: 100 - 60 - 30 = 10 is within the
    // range of 50, while 100 - 0 - 30 = 70 is too far. With 60 + 40 = 100 the level is reached
    // anyway, so neither button is offered.
    const Case cases[] = {
        {"roll always passes; 10 missing", base + "99", 60, 30, true, false, true, true, true},
        {"roll never passes: left as it was (hidden)", base + "0", 60, 30, true, false, false, true},
        {"roll never passes: left as it was (shown)", base + "0", 60, 30, true, true, true, true},
        {"amount reaches the level", base + "99", 60, 40, true, true, false, false},
        {"too far from the level to fill", base + "99", 0, 30, true, false, true, false, true},
        {"offline", base + "99", 60, 30, false, true, false, false},
        {"no amount: left as it was; 40 missing", base + "99", 60, 0, true, true, true, true},
        {"at the threshold already: nothing to fill", base + "99", 100, 0, true, true, true, false},
        {"no level list: nothing to fill", R"("videoForLevelUpXPRange": 50, "xpDoubleButtonShowPercentage": 99)", 60, 30, true, false,
         true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(c.settings);
        SaveDataManager::SetInt(BucketXP::EXPERIENCE, c.xp);
        XPManager::Instance()->Load();
        auto* twice = Platform::Templates::Instantiate(XPTemplates::DOUBLE_XP_BUTTON, m_canvas)->GetComponent<UI::DoubleXPButton>();
        auto* fill = Platform::Templates::Instantiate(XPTemplates::FILL_XP_BUTTON, m_canvas)->GetComponent<UI::FillXPBarButton>();
        twice->GetButton()->Object()->SetActive(c.shownBefore);
        fill->GetButton()->Object()->SetActive(c.shownBefore);
        // The connection is set before Config, where both buttons decide whether to show.
        Offline(!c.online);
        twice->Config(c.amount, {});
        fill->Config(c.amount, {});
        EXPECT_EQ(twice->IsShown(), c.doubleShown);
        EXPECT_EQ(fill->IsShown(), c.fillShown);
        EXPECT_EQ(Sent({"double_xp_displayed"}).size(), c.displayed ? 1u : 0u);
        // The fill offer is reported whenever the button ends up visible, even if it was visible
        // before; the double button above is stricter.
        EXPECT_EQ(Sent({"video_to_level_up_offered"}).size(), c.fillShown ? 1u : 0u);
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPScreensTest, VideoButtonsGrantAfterAWatchedVideoOnly)
{
    for (const auto& [what, script, granted] : std::vector<std::tuple<const char*, std::vector<Platform::MediationScriptStep>, bool>>{
             {"watched", FINISHED_VIDEO, true}, {"skipped", SKIPPED_VIDEO, false}})
    {
        SCOPED_TRACE(what);
        Start(std::string(LEVELS_OF_100) + R"(, "videoForLevelUpXPRange": 50, "xpDoubleButtonShowPercentage": 99)", true, script);
        SaveDataManager::SetInt(BucketXP::EXPERIENCE, 20);
        XPManager::Instance()->Load();
        auto* twice = Platform::Templates::Instantiate(XPTemplates::DOUBLE_XP_BUTTON, m_canvas)->GetComponent<UI::DoubleXPButton>();
        int actions = 0;
        twice->Config(30, [&] { ++actions; });
        ASSERT_TRUE(twice->IsShown());
        Tap(twice->GetButton());
        // Accepting is reported on the tap, so the event is sent even if the video is then
        // skipped.
        EXPECT_EQ(Sent({"double_xp_accepted"}).size(), 1u);
        Seconds(4.0);
        // The configured 30 is granted on top of the 20 held, giving 50. After a skip the XP stays
        // at 20 and the action does not run.
        EXPECT_EQ(XPManager::Instance()->GetXP(), granted ? 50 : 20);
        EXPECT_EQ(actions, granted ? 1 : 0);
        // A used offer disappears, while a skipped one stays so that the player can try again.
        EXPECT_EQ(twice->IsShown(), !granted);

        // The fill grants what is missing when the video ends, not when the button appeared.
        Seconds(1.5);
        SaveDataManager::SetInt(BucketXP::EXPERIENCE, 70);
        XPManager::Instance()->Load();
        auto* fill = Platform::Templates::Instantiate(XPTemplates::FILL_XP_BUTTON, m_canvas)->GetComponent<UI::FillXPBarButton>();
        fill->Config(0, [&] { ++actions; });
        ASSERT_TRUE(fill->IsShown());
        Tap(fill->GetButton());
        // XP changes while the video is running. At the tap 30 was missing, now it is 20, so the
        // total has to end at 100; granting the earlier 30 would give 110.
        XPManager::Instance()->GiveXP(10);
        Seconds(4.0);
        EXPECT_EQ(XPManager::Instance()->GetXP(), granted ? 100 : 80);
        EXPECT_EQ(fill->IsShown(), !granted);
        Platform::Engine::Get().Reset();
    }
}

TEST_F(XPScreensTest, BarWithoutAGiftFillsOnAndItsSoundFollowsTheSwitches)
{
    // No category to draw from: every gift box closes at once, and the bar carries on by itself.
    XPManager* xp = Start(R"("xpLevelSettings": [{"levelNumber": 1, "xpToComplete": 100}], "xpBarValueToGivePerFrame": 10,
                            "giveRemainingXpAfterLevelUp": true)",
                          false);
    Screen* screen = ScreenManager::Instance()->PushScreen(BAR_SCREEN, false);
    Frames(3);
    XPBar* bar = static_cast<XPBarScreen*>(screen)->GetXPBar();
    ASSERT_NE(bar, nullptr);
    Platform::AudioSource* sound = bar->GetAudioSource();
    ASSERT_NE(sound, nullptr);
    xp->GiveXP(250);
    Frames(1);
    EXPECT_FLOAT_EQ(sound->Volume(), 1.0f);
    // The switch is changed in the middle of a fill and takes effect with the next frame, so the
    // bar has to set the volume while it runs and not only when the sound starts.
    Core::Audio::AudioManager::Instance()->SetSFXEnable(false, false, false);
    Frames(1);
    EXPECT_FLOAT_EQ(sound->Volume(), 0.0f);
    Core::Audio::AudioManager::Instance()->SetSFXEnable(true, false, false);
    // A stopped clock silences the fill as well. The scale is put back to 1 below, as the rest of
    // the fill needs time to run.
    Platform::Time::SetTimeScale(0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(sound->Volume(), 0.0f);
    Platform::Time::SetTimeScale(1.0f);

    Seconds(5.0);
    // 250 XP pays for two levels of 100 and leaves 50. Both level-ups get past their empty gift
    // boxes without a tap.
    EXPECT_EQ(xp->GetLevel(), 3);
    EXPECT_EQ(xp->GetXP(), 50);
    // The flag holds the bar still during a level-up, so it has to be cleared again even when no
    // box was shown, or the bar would stay stuck at 100.
    EXPECT_FALSE(bar->GetHasLeveledUp());
    EXPECT_TRUE(bar->HasBarFinishedIncreasing());
    EXPECT_EQ(bar->GetParts().xpText->GetText(), "50/100");
    EXPECT_FALSE(sound->IsPlaying());
    // No gift box is left lying over the screen that holds the bar.
    EXPECT_EQ(ScreenManager::Instance()->GetCurrentScreen(), screen);
    // The text shows the whole part of the value.
    bar->SetText(37.9f);
    // 37.9 is cut to 37, not rounded to 38, so the text never shows a point that has not been
    // fully reached.
    EXPECT_EQ(bar->GetParts().xpText->GetText(), "37/100");
}
