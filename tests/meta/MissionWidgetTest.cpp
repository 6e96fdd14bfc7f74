/*
 * Drives the mission widget and its handler through a bare start screen, from the quests in the
 * quest system to the texts, animations, analytics events and popups that result. A typical test
 * builds quests, starts some of them, reports progress, then pushes the screen, whose handler
 * picks a quest and shows it in a widget. Swaps are triggered by calling the widget's video
 * callback, by tapping its button or by letting a completed mission play out. Quest system, saved
 * index, templates and engine are shared state, so the fixture sets them up and clears them, and
 * the tests let frames pass before checking animated changes.
 */
#include "meta/MissionHandler.h"
#include "meta/MissionWidget.h"

#include "../ads/AdsFixture.h"
#include "core/PopupBase.h"
#include "ui/PopupNoConnection.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/MissionEvents.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "meta/SubQuest.h"
#include "meta/TargetValueMetadata.h"
#include "platform/Templates.h"
#include "platform/ui/Text.h"
#include "services/UITextLookup.h"
#include "support/TapCanvas.h"
#include "ui/UIAnimator.h"
#include "ui/UIEvents.h"
#include "ui/ZorblitScreenManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quests::MissionHandler;
using Quests::MissionWidget;
using Quests::Quest;
using Quests::QuestSystem;
using TestSupport::TapCanvas;
using VideoResult = Core::Ads::AdsManager::VideoResult;

namespace
{

using NoConnectionProbe = PopupNoConnection;

// Adds quests, the tap canvas and the needed UI templates to the ads fixture. The static helpers
// build quests and read the widgets back from the engine, so tests can look at what is on screen
// and not only at the handler's own view.
class MissionWidgetTest : public AdsFixture
{
protected:
    void SetUp() override
    {
        AdsFixture::SetUp();
        // The quest system is emptied before the templates are registered, and no screen is pushed
        // here: a test must add its quests first, because the handler picks its mission when the
        // screen comes up.
        QuestSystem::ResetForTesting();
        TapCanvas::Install();
        MissionWidget::RegisterTemplate();
        PopupNoConnection::RegisterTemplate();
        // The bare start screen carrying the missions.
        ZorblitScreenManager::RegisterScreenTemplate<::Screen>(
            ZorblitScreenManager::START_SCREEN, [](Platform::SceneObject& root, ::Screen&) { MissionHandler::AddToScreen(root); });
    }
    void TearDown() override
    {
        // Templates are registered by name outside the fixture object, so each one registered in
        // SetUp is taken out again here.
        Platform::Templates::Unregister(MissionWidget::MISSION_WIDGET_PREFAB);
        Platform::Templates::Unregister(PopupNoConnection::PREFAB_NAME);
        Platform::Templates::Unregister(ZorblitScreenManager::ScreenNames[ZorblitScreenManager::START_SCREEN]);
        AdsFixture::TearDown();
        QuestSystem::ResetForTesting();
        TapCanvas::Uninstall();
    }

    // "Smash {0} rings": one accumulating target-value objective, paying `reward` coins.
    static std::shared_ptr<Quest> MakeQuest(const std::string& id, int target = 10, bool accumulates = true,
                                            int reward = 50, const std::string& event = "SmashRing")
    {
        auto quest = std::make_shared<Quest>(id, "Smash {0} rings");
        quest->AddSubquest("s").Add<Quests::ObjectiveTargetValue>("o", "", event, ">=", target, accumulates);
        // A reward of 0 adds no reward at all, which gives tests a quest with an empty reward list
        // and not one that pays zero.
        if (reward > 0)
        {
            quest->AddReward(Quests::Reward(reward, "coins", "currency"));
        }
        return quest;
    }
    // The quests added to the system; the first `active` of them started; then activated.
    static void Quests(const std::vector<std::shared_ptr<Quest>>& quests, size_t active)
    {
        QuestSystem& system = *QuestSystem::Instance();
        for (const auto& quest : quests)
        {
            system.AddQuest(quest);
        }
        // Quests beyond `active` stay in the waiting queue: with three quests and `active` 1, q1
        // is started and q2 and q3 wait. The second bound keeps a too large `active` within the
        // list.
        for (size_t i = 0; i < active && i < quests.size(); ++i)
        {
            system.StartQuest(quests[i]);
        }
        // Activation comes last, because events sent before it are only queued by name and their
        // values would be lost to the objectives.
        system.Initialize();
    }
    static void Report(const std::string& event, int value)
    {
        // The event goes to the whole system and not to one quest, so every started quest
        // listening for the same name moves forward together.
        QuestSystem::Instance()->SendQuestObjectiveEvent(event, std::any(Quests::TargetValueMetadata(value)));
    }
    static void StoreIndex(int index)
    {
        Core::Utils::SaveDataManager::SetInt(Core::Utils::BucketMission::CURRENT_QUEST_INDEX, index);
    }
    // The fallback -1 is not a valid list position, so a missing index cannot pass for a stored 0.
    static int StoredIndex() { return Core::Utils::SaveDataManager::GetInt(Core::Utils::BucketMission::CURRENT_QUEST_INDEX, -1); }

    MissionHandler* StartScreen()
    {
        ZorblitScreenManager::PushScreen(ZorblitScreenManager::START_SCREEN, false);
        // Gives the screen and its widget time to come up. Tests that must catch an animation
        // early push the screen themselves and run only 2 frames.
        Frames(30);
        auto handlers = Platform::Engine::Get().FindComponentsOfType<MissionHandler>();
        // Takes whichever handler the engine lists first, so it fits tests with one handler. With
        // none it returns null, which callers can assert on.
        return handlers.empty() ? nullptr : handlers.front();
    }
    static std::vector<MissionWidget*> LiveWidgets()
    {
        std::vector<MissionWidget*> live;
        for (MissionWidget* widget : Platform::Engine::Get().FindComponentsOfType<MissionWidget>())
        {
            // A widget that is playing its outro is still found by the engine, so it is filtered
            // out here. Without this, a swap would briefly count two widgets and at(0) could be
            // the old one.
            if (!widget->IsDestroyed() && !widget->IsLeaving())
            {
                live.push_back(widget);
            }
        }
        return live;
    }
    static std::string TextOf(MissionWidget& widget, const std::string& name)
    {
        Platform::SceneObject* object = TapCanvas::Find(*widget.Object(), name);
        auto* text = object != nullptr ? object->GetComponent<Platform::Text>() : nullptr;
        // The marker tells a missing object or text component from a text that is there but empty.
        return text != nullptr ? text->GetText() : std::string("<none>");
    }
    static bool Shown(MissionWidget& widget, const std::string& name)
    {
        Platform::SceneObject* object = TapCanvas::Find(*widget.Object(), name);
        return object != nullptr && object->ActiveSelf();
    }
    static size_t EventsNamed(const std::string& name)
    {
        size_t count = 0;
        for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
        {
            // Counts over the whole list of sent events, so a test that repeats an action clears
            // the analytics first.
            count += event.name == name ? 1 : 0;
        }
        return count;
    }
    static size_t NoConnectionPopups()
    {
        size_t count = 0;
        for (NoConnectionProbe* popup : Platform::Engine::Get().FindComponentsOfType<NoConnectionProbe>())
        {
            count += popup->IsDestroyed() ? 0 : 1;
        }
        return count;
    }
};

TEST_F(MissionWidgetTest, StartScreenShowsTheFirstActiveMission)
{
    auto first = MakeQuest("q1", 20);
    Quests({first, MakeQuest("q2"), MakeQuest("q3")}, 3);
    // Progress is reported before the screen exists, so the widget has to read 12 from the quest
    // when it is created.
    Report("SmashRing", 12);
    int created = 0;
    // Subscribed before the screen is pushed, as the widget is created while it comes up.
    auto id = UIEvents::MissionWidgetCreated.Subscribe([&created] { ++created; });

    MissionHandler* handler = StartScreen();
    ASSERT_NE(handler, nullptr);
    UIEvents::MissionWidgetCreated.Unsubscribe(id);
    const auto widgets = LiveWidgets();
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(widgets[0]->GetQuest(), first);
    // The target fills the name's placeholder; the progress may pass it.
    EXPECT_EQ(TextOf(*widgets[0], "Name"), "Smash 20 rings");
    EXPECT_EQ(TextOf(*widgets[0], "Progress"), "12/20");
    EXPECT_EQ(TextOf(*widgets[0], "Reward"), "50");
    // The 30 is added to the 12 already collected, so the total of 42 passes the target of 20.
    Report("SmashRing", 30);
    EXPECT_TRUE(first->IsComplete());
}

TEST_F(MissionWidgetTest, ProgressAndRewardTexts)
{
    struct Case
    {
        const char* what;
        bool accumulates;
        int reward;
        bool progressText;
        std::string name;
        std::string progress;
        bool progressShown;
        std::string rewardText;
    };
    // Where the widget has no progress text of its own, the progress is folded into the name, as
    // in "(7/10)". A one-shot objective shows no progress in either place.
    const std::vector<Case> cases = {
        {"accumulating, own progress text", true, 50, true, "Smash 10 rings", "7/10", true, "50"},
        {"accumulating, no progress text", true, 50, false, "Smash 10 rings (7/10)", "", false, "50"},
        {"one-shot hides the progress", false, 50, true, "Smash 10 rings", "", false, "50"},
        {"no rewards", true, 0, true, "Smash 10 rings", "7/10", true, ""},
    };
    auto quest = MakeQuest("q1");
    Quests({quest}, 1);
    Report("SmashRing", 7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // This quest is never added to the quest system, so Report would not reach it. Its 7 of 10
        // is fed straight to its subquest below.
        auto shown = MakeQuest(c.what, 10, c.accumulates, c.reward);
        if (c.accumulates)
        {
            shown->GetSubQuest(0)->CheckEvent("SmashRing", std::any(Quests::TargetValueMetadata(7)));
        }
        // The widget is made directly on the canvas without a handler, so only the texts are under
        // test.
        MissionWidget* widget = MissionWidget::CreateMissionWidget(shown, ScreenManager::Instance()->GetCanvas());
        ASSERT_NE(widget, nullptr);
        if (!c.progressText)
        {
            Platform::SceneObject* progress = TapCanvas::Find(*widget->Object(), "Progress");
            MissionWidget::Parts parts;
            parts.descText = TapCanvas::Find(*widget->Object(), "Name")->GetComponent<Platform::Text>();
            parts.rewardText = TapCanvas::Find(*widget->Object(), "Reward")->GetComponent<Platform::Text>();
            // The new parts leave the progress text unset, so the widget no longer knows that
            // object and the test has to hide it itself. Init must run again afterwards, since the
            // texts were already written with the old parts.
            widget->SetParts(parts);
            progress->SetActive(false);
            widget->Init(shown);
        }
        EXPECT_EQ(TextOf(*widget, "Name"), c.name);
        EXPECT_EQ(Shown(*widget, "Progress"), c.progressShown);
        if (c.progressShown)
        {
            // Compared only when shown, so the progress column of the hidden cases is not checked.
            EXPECT_EQ(TextOf(*widget, "Progress"), c.progress);
        }
        EXPECT_EQ(TextOf(*widget, "Reward"), c.rewardText);
        // Removed at once so that widgets of earlier cases do not pile up on the canvas.
        Platform::Engine::Get().Destroy(widget->Object());
    }
}

TEST_F(MissionWidgetTest, IndexModeSwapByEveryVideoResult)
{
    struct Case
    {
        VideoResult result;
        bool swapped;
    };
    // Finished comes first, so the three results that must not swap run against the widget left by
    // that swap. They share one screen and one set of quests.
    const std::vector<Case> cases = {
        {VideoResult::Finished, true},
        {VideoResult::Skipped, false},
        {VideoResult::Failed, false},
        {VideoResult::FailedNoInternet, false},
    };
    auto first = MakeQuest("q1");
    auto second = MakeQuest("q2");
    auto third = MakeQuest("q3", 10, true, 0);
    Quests({first, second, third}, 3);
    Report("SmashRing", 4);
    MissionHandler* handler = StartScreen();
    ASSERT_NE(handler, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.result));
        // Cleared per case, so the event count is exactly 1 after a swap and 0 otherwise.
        ClearAnalytics();
        MissionWidget* widget = LiveWidgets().at(0);
        // A copy of the shared pointer, so the quest can still be examined after its widget is
        // replaced.
        const auto before = widget->GetQuest();
        widget->SwapMissionVideoCallback(c.result);
        Frames(30);
        EXPECT_EQ(EventsNamed(MissionHandler::SWAP_MISSION_EVENT), c.swapped ? 1u : 0u);
        if (!c.swapped)
        {
            // The same widget object must still be there: a refused swap may not even rebuild it.
            EXPECT_EQ(LiveWidgets().at(0), widget);
            continue;
        }
        // The shown quest starts again from zero at the end of the active list, with its intro;
        // the next one in the list is shown.
        EXPECT_EQ(LastParam(MissionHandler::SWAP_MISSION_EVENT, "mission_id"), before->Id());
        EXPECT_EQ(LastParam(MissionHandler::SWAP_MISSION_EVENT, "amount"), "50");
        // All three quests are active, so no other one waits to take over. The handler is expected
        // to show the same quest again, now last in the active list.
        EXPECT_EQ(handler->GetShownQuest(), before);
        EXPECT_EQ(QuestSystem::Instance()->GetActiveQuests().back(), before);
        // The 4 reported before the swap must be gone, which shows that the quest was really
        // restarted.
        EXPECT_EQ(before->GetSubQuest(0)->GetFirstObjectiveOfType<Quests::ObjectiveTargetValue>()->AccumulateValue(), 0);
        EXPECT_EQ(StoredIndex(), 0);
        ASSERT_EQ(LiveWidgets().size(), 1u);
        EXPECT_NE(LiveWidgets().at(0), widget);
        EXPECT_EQ(LiveWidgets().at(0)->GetUIAnimator()->GetCurrentAnim(), MissionWidget::ANIM_INTRO);
    }
}

TEST_F(MissionWidgetTest, SwapOfAQuestWithoutRewardsReportsAmountZero)
{
    Quests({MakeQuest("q1", 10, true, 0)}, 1);
    StartScreen();
    // No frames run before the checks, so the event has to be sent within the callback itself.
    LiveWidgets().at(0)->SwapMissionVideoCallback(VideoResult::Finished);
    EXPECT_EQ(LastParam(MissionHandler::SWAP_MISSION_EVENT, "amount"), "0");
    EXPECT_EQ(LastParam(MissionHandler::SWAP_MISSION_EVENT, "mission_id"), "q1");
}

TEST_F(MissionWidgetTest, WaitingQuestsStartAtTheStoredIndex)
{
    struct Case
    {
        int stored;
        const char* started;
        int storedAfter;
    };
    // An index past the waiting list (the server's set shrank) goes back to 0.
    const std::vector<Case> cases = {{2, "q3", 2}, {0, "q1", 0}, {7, "q1", 0}, {-3, "q1", 0}};
    // Three quests wait, so valid positions are 0 to 2. Both 7 and -3 fall outside and end at q1,
    // with 0 written back; 2 is used as it stands.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // Each case needs a new start screen, so the engine and quest system are reset. The tap
        // canvas is installed again afterwards, and the index is stored before the handler can
        // read it.
        Platform::Engine::Get().Reset();
        QuestSystem::ResetForTesting();
        TapCanvas::Install();
        StoreIndex(c.stored);
        // Ids of their own per case: the quests of earlier cases stay stored as active.
        const std::string run = std::to_string(c.stored) + "_";
        // None of the quests is started, so the handler has to start one itself.
        Quests({MakeQuest(run + "q1"), MakeQuest(run + "q2"), MakeQuest(run + "q3")}, 0);
        MissionHandler* handler = StartScreen();
        ASSERT_NE(handler, nullptr);
        ASSERT_NE(handler->GetShownQuest(), nullptr);
        EXPECT_EQ(handler->GetShownQuest()->Id(), run + c.started);
        EXPECT_TRUE(handler->GetShownQuest()->IsActive());
        // Being shown takes the "new" mark off the quest, not only its waiting state.
        EXPECT_FALSE(handler->GetShownQuest()->IsNew());
        EXPECT_EQ(StoredIndex(), c.storedAfter);
        ASSERT_EQ(LiveWidgets().size(), 1u);
        EXPECT_EQ(LiveWidgets().at(0)->GetUIAnimator()->GetCurrentAnim(), MissionWidget::ANIM_INTRO);
    }
}

TEST_F(MissionWidgetTest, RandomModeDrawsAnotherQuestOrRestartsTheOnlyOne)
{
    // The setting is applied before the screen is pushed, so the handler already works in random
    // mode when it first picks a quest.
    ApplySettings(R"({"questSettings": {"shouldQuestsBeRandom": true}})");
    ASSERT_TRUE(MissionHandler::ShouldQuestsBeRandom());
    auto only = MakeQuest("q1");
    auto waiting = MakeQuest("q2");
    Quests({only, waiting}, 1);
    MissionHandler* handler = StartScreen();
    ASSERT_EQ(handler->GetShownQuest(), only);

    // One other quest waits: it is drawn, never the swapped-away one.
    LiveWidgets().at(0)->SwapMissionVideoCallback(VideoResult::Finished);
    EXPECT_EQ(handler->GetShownQuest(), waiting);
    // The quest swapped away is no longer active, so it has to be started by hand below to empty
    // the waiting list.
    EXPECT_FALSE(only->IsActive());

    // Nothing else waits once q1 is started too: the shown quest starts again by itself.
    QuestSystem::Instance()->StartQuest(only);
    // Gives the shown quest some progress, so that the 0 checked below proves a restart.
    Report("SmashRing", 3);
    // The first swap has run no frames yet. LiveWidgets leaves out a widget on its way out, so
    // at(0) is the one showing q2.
    LiveWidgets().at(0)->SwapMissionVideoCallback(VideoResult::Finished);
    Frames(30);
    EXPECT_EQ(handler->GetShownQuest(), waiting);
    EXPECT_TRUE(waiting->IsActive());
    EXPECT_EQ(waiting->GetSubQuest(0)->GetFirstObjectiveOfType<Quests::ObjectiveTargetValue>()->AccumulateValue(), 0);
    EXPECT_EQ(LiveWidgets().size(), 1u);
}

TEST_F(MissionWidgetTest, CompletedMissionPlaysCompleteThenSwaps)
{
    auto quest = MakeQuest("q1", 5);
    Quests({quest}, 1);
    Report("SmashRing", 5);
    ASSERT_TRUE(quest->IsComplete());
    // -1 is never paid, so it tells "not raised" from a reward of 0.
    int rewarded = -1;
    auto id = Quests::MissionEvents::MissionRewarded.Subscribe([&rewarded](int amount) { rewarded = amount; });
    ClearAnalytics();

    ZorblitScreenManager::PushScreen(ZorblitScreenManager::START_SCREEN, false);
    // Kept to 2 frames so that "Complete" is still playing when it is checked; StartScreen would
    // run 30.
    Frames(2);
    ASSERT_EQ(LiveWidgets().size(), 1u);
    EXPECT_EQ(LiveWidgets().at(0)->GetUIAnimator()->GetCurrentAnim(), MissionWidget::ANIM_COMPLETE);
    Quests::MissionEvents::MissionRewarded.Unsubscribe(id);
    EXPECT_EQ(rewarded, 50);
    // The quest's reward is named "coins", while the analytics event carries the singular.
    EXPECT_EQ(LastParam(MissionWidget::MISSION_COMPLETE_EVENT, "reward_type"), "coin");
    // The name as the quest has it, placeholder and all.
    EXPECT_NE(LastParam(MissionWidget::MISSION_COMPLETE_EVENT, "name").find("{0}"), std::string::npos);

    // At the end of "Complete" the quest is swapped: back to active from zero, shown anew.
    Frames(90);
    EXPECT_TRUE(quest->IsActive());
    EXPECT_FALSE(quest->IsComplete());
    ASSERT_EQ(LiveWidgets().size(), 1u);
    // No other quest exists, so the swap brings the same one back.
    EXPECT_EQ(LiveWidgets().at(0)->GetQuest(), quest);
    EXPECT_EQ(LiveWidgets().at(0)->GetUIAnimator()->GetCurrentAnim(), MissionWidget::ANIM_INTRO);
}

TEST_F(MissionWidgetTest, CompleteCutShortByHidingStillSwapsAndTheWidgetComesBack)
{
    auto quest = MakeQuest("q1", 5);
    Quests({quest}, 1);
    Report("SmashRing", 5);
    ZorblitScreenManager::PushScreen(ZorblitScreenManager::START_SCREEN, false);
    Frames(2);
    MissionHandler* handler = Platform::Engine::Get().FindComponentsOfType<MissionHandler>().front();
    ASSERT_EQ(LiveWidgets().at(0)->GetUIAnimator()->GetCurrentAnim(), MissionWidget::ANIM_COMPLETE);

    // Hiding the handler stops "Complete" before its end. The swap must not depend on the
    // animation finishing, or the quest would stay complete and block the mission slot.
    handler->Object()->SetActive(false);
    Frames(2);
    EXPECT_TRUE(LiveWidgets().empty());
    // The quest is active again while the screen is still hidden, so the restart does not wait for
    // the next enable.
    EXPECT_TRUE(quest->IsActive());

    handler->Object()->SetActive(true);
    Frames(2);
    ASSERT_EQ(LiveWidgets().size(), 1u);
    EXPECT_EQ(LiveWidgets().at(0)->GetQuest(), quest);
    // A second enable makes no second widget.
    handler->Object()->SetActive(false);
    // Turned off and on with no frame in between, so the handler has to cope with a widget that
    // has had no time to leave.
    handler->Object()->SetActive(true);
    Frames(2);
    EXPECT_EQ(LiveWidgets().size(), 1u);
}

TEST_F(MissionWidgetTest, OnlyTheOwnerOfTheWidgetSwaps)
{
    auto first = MakeQuest("q1");
    auto second = MakeQuest("q2");
    Quests({first, second}, 2);
    // A second handler on an object of its own shows the same first active quest as the start
    // screen, so both widgets could answer one swap.
    Platform::SceneObject* otherScreen = Platform::SceneObject::Create("Other", ScreenManager::Instance()->GetCanvas());
    Platform::RectTransform::Ensure(*otherScreen);
    MissionHandler* other = MissionHandler::AddToScreen(*otherScreen);
    // The returned handler is ignored, since with two in the engine it could be either. The loop
    // below picks the one that is not `other`.
    StartScreen();
    MissionHandler* handler = nullptr;
    for (MissionHandler* found : Platform::Engine::Get().FindComponentsOfType<MissionHandler>())
    {
        handler = found != other ? found : handler;
    }
    ASSERT_NE(handler, nullptr);
    ASSERT_EQ(LiveWidgets().size(), 2u);
    ASSERT_EQ(other->GetShownQuest(), first);

    handler->GetWidget()->SwapMissionVideoCallback(VideoResult::Finished);
    Frames(30);
    // Exactly one event shows that the other handler did not react to a swap of a widget it does
    // not own.
    EXPECT_EQ(EventsNamed(MissionHandler::SWAP_MISSION_EVENT), 1u);
    EXPECT_EQ(other->GetShownQuest(), first);
    // Both quests are active and none waits, so this handler also ends up on q1 again, through a
    // restart.
    EXPECT_EQ(handler->GetShownQuest(), first);
    EXPECT_EQ(LiveWidgets().size(), 2u);
}

TEST_F(MissionWidgetTest, WaitForOutroCreatesTheNextWidgetAfterTheOldOneLeft)
{
    Quests({MakeQuest("q1")}, 1);
    MissionHandler* handler = StartScreen();
    // Set after the first widget is up, so it affects only the swap that follows.
    handler->SetWaitForOutro(true);
    MissionWidget* old = handler->GetWidget();
    old->SwapMissionVideoCallback(VideoResult::Finished);
    Frames(2);
    EXPECT_TRUE(LiveWidgets().empty());
    // The old widget can still be read here because its outro has not ended after 2 frames.
    // Together with the empty live list, this shows that the new one is held back.
    EXPECT_EQ(old->GetUIAnimator()->GetCurrentAnim(), MissionWidget::ANIM_OUTRO);
    Frames(30);
    ASSERT_EQ(LiveWidgets().size(), 1u);
    EXPECT_NE(LiveWidgets().at(0), old);
    // Either the old widget is out of the engine's list or it is marked destroyed. The second half
    // is evaluated only if the count is not 1, so `old` is not read once only the new widget is
    // left.
    EXPECT_TRUE(Platform::Engine::Get().FindComponentsOfType<MissionWidget>().size() == 1u ||
                old->IsDestroyed());
}

TEST_F(MissionWidgetTest, SwapButtonByPointerNeedsTheInternetAndAVideo)
{
    auto quest = MakeQuest("q1");
    Quests({quest}, 1);
    MissionHandler* handler = StartScreen();
    Core::Ads::AdsManager* ads = Ads();
    // Gives the ads manager time to load a video; the assertion after it confirms that one is
    // ready, so a later refusal can only come from the connection.
    Seconds(3);
    ASSERT_TRUE(ads->CanShowUserRequestedAd(MissionWidget::REWARD_FOR_SWAP_MISSION));
    // Taken once and tapped twice. This works because the offline tap leaves the widget, and so
    // its button, in place.
    Platform::SceneObject& button = *TapCanvas::Find(*handler->GetWidget()->Object(), "SwapButton");

    // Offline: the no-connection popup with its own body; the mission stays.
    Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
    TapCanvas::Tap(button);
    EXPECT_EQ(NoConnectionPopups(), 1u);
    EXPECT_EQ(handler->GetShownQuest(), quest);
    for (NoConnectionProbe* popup : Platform::Engine::Get().FindComponentsOfType<NoConnectionProbe>())
    {
        popup->Close();
    }
    // Lets the closed popup go away before the button is tapped again.
    Frames(30);
    Platform::App::ClearReachabilityOverride();
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);

    // Online with a video: watched to its end, the mission is swapped.
    ClearAnalytics();
    MissionWidget* before = handler->GetWidget();
    TapCanvas::Tap(button);
    // Long enough for the video to play to its end and for the swap that follows.
    Seconds(12);
    EXPECT_EQ(EventsNamed(MissionHandler::SWAP_MISSION_EVENT), 1u);
    EXPECT_NE(handler->GetWidget(), before);
}

TEST_F(MissionWidgetTest, NoVideoToShowSaysSo)
{
    // The network profile is chosen before Ads() is first called in this test, so the manager
    // starts with a network that has no video to give.
    UseNetwork(*Platform::NamedMediationProfile("nofill"));
    Quests({MakeQuest("q1")}, 1);
    MissionHandler* handler = StartScreen();
    Ads();
    Seconds(3);
    // The connection is set as present, so the popup can only be due to the missing video.
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    TapCanvas::Tap(*TapCanvas::Find(*handler->GetWidget()->Object(), "SwapButton"));
    ASSERT_EQ(NoConnectionPopups(), 1u);
    bool said = false;
    for (auto* lookup : Platform::Engine::Get().FindComponentsOfType<Core::Localisation::UITextLookup>())
    {
        // Compares the text key and not the translated text, so the check does not depend on the
        // language. One match among all text lookups is enough.
        said = said || lookup->GetStringKey() == MissionWidget::NO_AD_TO_SHOW;
    }
    EXPECT_TRUE(said) << "the popup's body does not say that no video is available";
}

} // namespace
