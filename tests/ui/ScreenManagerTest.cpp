/*
 * Exercises the screen stack: push, replace, pop, models and canvas sizes, with and without
 * animated transitions. A transition has two halves, the old top's outro and the new screen's
 * intro, and ends when both are done; the screens taken off the stack are destroyed after that.
 * Tests register templates, run an operation, step frames until the transition ends, then compare
 * the stack, the live objects and a journal of the notices screens received. The journal is
 * cleared just before the step under test, so its content belongs to that step. Ref handles are
 * used where a screen is expected to be destroyed, since a raw pointer couldn't be checked
 * afterwards.
 */
#include "ScreenStackFixture.h"

#include "platform/Animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ScreenStackTest;
using Strings = std::vector<std::string>;

namespace
{

// Animation lengths in seconds, far enough apart that the order in which two halves end is
// certain.
constexpr float SHORT = 0.1f;
constexpr float LONG = 0.5f;

class ScreenManagerTest : public ScreenStackFixture
{
protected:
    // A, B, C and D without transition states; E, F, G and H with an intro and an outro of 0.25 s.
    void RegisterPlain()
    {
        Register("A", ScreenID::START_SCREEN);
        Register("B", ScreenID::GAMEPLAY_SCREEN);
        Register("C", ScreenID::SHOP_SCREEN);
        Register("D", ScreenID::RESULT_SCREEN);
    }
    void RegisterAnimated()
    {
        // The pair gives the intro length first and the outro length second.
        Register("E", ScreenID::START_SCREEN, {0.25f, 0.25f});
        Register("F", ScreenID::GAMEPLAY_SCREEN, {0.25f, 0.25f});
        Register("G", ScreenID::SHOP_SCREEN, {0.25f, 0.25f});
        Register("H", ScreenID::RESULT_SCREEN, {0.25f, 0.25f});
    }

    static Screen* Push(const std::string& name, bool behind = false) { return Screens()->PushScreen(PathOf(name), behind); }
    static Screen* ReplaceAll(const std::string& name) { return Screens()->ReplaceAllScreens(PathOf(name)); }

    static int SiblingIndexOf(const Screen* screen) { return screen->Object()->SiblingIndex(); }
};

} // namespace

// Without transition states every operation finishes before it returns; the screens it took off
// the stack are hidden at once and destroyed at the end of the frame.
TEST_F(ScreenManagerTest, EveryOperationWithoutStatesFinishesBeforeItReturns)
{
    RegisterPlain();
    // One row per operation: the screens pushed beforehand, the call, and the stack and journal it
    // should leave. The flag creates is false when no new screen object is made, as for a pop.
    struct Case
    {
        const char* name;
        Strings before;
        std::function<Screen*()> operation;
        Strings stack;
        Strings journal;
        bool creates = true;
    };
    // Only the old top is told it goes out: replacing A, B and C by D journals "C out" and nothing
    // for A or B. A stack level is an index from the bottom, so level 1 of A, B, C keeps A and
    // drops B and C; level 5 of a one-screen stack drops nothing and acts like a push.
    const std::vector<Case> cases = {
        {"first push", {}, [] { return Push("A"); }, {"A"}, {"A in", "A current"}},
        {"push", {"A"}, [] { return Push("B"); }, {"A", "B"}, {"A out", "B in", "B current"}},
        {"push behind", {"A"}, [] { return Push("B", true); }, {"A", "B"}, {"A out", "B in", "B current"}},
        {"replace", {"A", "B"}, [] { return Screens()->ReplaceScreen(PathOf("C"), false); }, {"A", "C"},
         {"B out", "C in", "C current"}},
        {"replace behind", {"A", "B"}, [] { return Screens()->ReplaceScreen(PathOf("C"), true); }, {"A", "C"},
         {"B out", "C in", "C current"}},
        {"replace all", {"A", "B", "C"}, [] { return ReplaceAll("D"); }, {"D"}, {"C out", "D in", "D current"}},
        {"replace all on an empty stack", {}, [] { return ReplaceAll("D"); }, {"D"}, {"D in", "D current"}},
        {"replace at level 1", {"A", "B", "C"}, [] { return Screens()->ReplaceScreenAtStackLevel(PathOf("D"), 1); },
         {"A", "D"}, {"C out", "D in", "D current"}},
        {"replace at a level above the stack", {"A"}, [] { return Screens()->ReplaceScreenAtStackLevel(PathOf("D"), 5); },
         {"A", "D"}, {"A out", "D in", "D current"}},
        {"pop", {"A", "B", "C"}, [] { return Screens()->PopScreen(); }, {"A", "B"}, {"C out", "B in", "B current"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetScene();
        for (const std::string& name : c.before)
        {
            ASSERT_NE(Push(name), nullptr);
        }
        // Lets the setup settle before the objects are counted and the journal is emptied.
        Frames(1);
        Journal().clear();
        const size_t objectsBefore = ScreenObjects().size();

        Screen* result = c.operation();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result, Screens()->GetCurrentScreen());
        EXPECT_EQ(Journal(), c.journal);
        EXPECT_EQ(StackNames(), c.stack);
        ExpectSettled(c.stack.back());
        EXPECT_EQ(MenuObserver::Instance()->GetCurrentScreen(), Screens()->GetCurrentScreen()->GetScreenID());

        // The removed screens are gone by the frame's end; a covered one stays, hidden.
        EXPECT_EQ(ScreenObjects().size(), objectsBefore + (c.creates ? 1 : 0));
        Frames(1);
        Strings left = ScreenObjects();
        // Object order need not match stack order, for example after a push behind. Each expected
        // stack is in alphabetical order, so sorting the names makes the two comparable; a new row
        // has to keep to that.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.stack);
    }
}

TEST_F(ScreenManagerTest, APairedTransitionAnimatesTheOldTopOutAndTheNewScreenIn)
{
    RegisterAnimated();
    Screen* e = Push("E");
    // Passes without running a frame: with no screen to leave, the first push is settled at once
    // despite E's animations.
    ExpectSettled("E");
    Journal().clear();

    Screen* f = Push("F");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Screens()->IsTransitionInProgress());
    EXPECT_EQ(ActiveScreens(), (Strings{"E", "F"})) << "both show while they animate";
    // The animators need frames to move into their transition states before the current animation
    // can be read.
    Frames(2);
    EXPECT_EQ(e->GetUIAnimator()->GetCurrentAnim(), "Outro");
    EXPECT_EQ(f->GetUIAnimator()->GetCurrentAnim(), "Intro");
    // Nobody is notified while the halves play; the notices come when the transition ends.
    EXPECT_TRUE(Journal().empty());

    // The lower bound shows the animations really ran; a transition cut short would end within a
    // few frames.
    EXPECT_GT(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }), 10);
    EXPECT_EQ(Journal(), (Strings{"E out", "F in", "F current"}));
    ExpectSettled("F");
    EXPECT_FALSE(e->IsDestroyed()) << "a covered screen is kept";
}

TEST_F(ScreenManagerTest, PushBehindDrawsTheNewScreenBehindAndPopReactivatesTheCoveredOne)
{
    RegisterAnimated();
    Screen* e = Push("E");
    Screen* f = Push("F", true);
    // Siblings are drawn in index order, so the lower index puts F underneath although it is the
    // top of the stack.
    EXPECT_LT(SiblingIndexOf(f), SiblingIndexOf(e)) << "drawn just behind the old top";
    ASSERT_GE(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }), 0);
    ExpectSettled("F");
    EXPECT_FALSE(e->Object()->ActiveSelf());

    Journal().clear();
    // Taken before the pop because f dangles once the screen is destroyed; the Ref reads as null
    // instead.
    const Platform::Ref<Screen> popped(f);
    // The return value is the uncovered screen, the new top, not the one removed.
    EXPECT_EQ(Screens()->PopScreen(), e);
    EXPECT_TRUE(e->Object()->ActiveSelf()) << "shown again for its intro";
    Frames(2);
    EXPECT_EQ(e->GetUIAnimator()->GetCurrentAnim(), "Intro") << "from the popped screen's id";
    ASSERT_GE(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }), 0);
    EXPECT_EQ(Journal(), (Strings{"F out", "E in", "E current"}));
    ExpectSettled("E");
    // The popped screen is destroyed at the end of a frame, so one more is run after the
    // transition ends.
    Frames(1);
    EXPECT_EQ(popped.Get(), nullptr);
}

TEST_F(ScreenManagerTest, ReplaceAllAnimatesOnlyTheOldTopAndDestroysTheWholeStackAtTheEnd)
{
    RegisterAnimated();
    Push("E");
    Push("F");
    Push("G");
    ASSERT_GE(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }), 0);
    // A copy of the stack, made before ReplaceAll empties it, so the old screens can still be
    // reached by position: 0 is E at the bottom, 2 is G on top.
    const std::vector<Screen*> old = Screens()->GetScreenStack();
    std::vector<Platform::Ref<Screen>> refs(old.begin(), old.end());

    Screen* h = ReplaceAll("H");
    // All of E, F and G are queued for destruction, although G alone animates.
    EXPECT_EQ(Screens()->GetScreensToDestroyCount(), 3);
    Frames(2);
    EXPECT_EQ(old[2]->GetUIAnimator()->GetCurrentAnim(), "Outro");
    EXPECT_FALSE(old[0]->Object()->ActiveSelf());
    EXPECT_FALSE(old[1]->Object()->ActiveSelf()) << "the lower screens stay hidden";
    // Three old screens plus H.
    EXPECT_EQ(ScreenObjects().size(), 4u) << "nothing goes before the transition ends";

    ASSERT_GE(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }), 0);
    ExpectSettled("H");
    Frames(1);
    for (const Platform::Ref<Screen>& ref : refs)
    {
        EXPECT_EQ(ref.Get(), nullptr);
    }
    EXPECT_EQ(ScreenObjects(), Strings{"H"});
    EXPECT_EQ(Screens()->GetCurrentScreen(), h);
}

// A second transition settles the first: the first's halves no longer count, neither one it had
// finished nor one that ends when its screen is hidden, so the second waits for its own two.
TEST_F(ScreenManagerTest, ASecondReplaceAllSettlesTheFirstAndEndsWithOnlyItsScreen)
{
    // Runs twice, to cover a first transition whose outgoing half is already done and one with
    // both halves still playing.
    for (const bool firstOutDone : {true, false})
    {
        SCOPED_TRACE(firstOutDone ? "the first's outro had ended" : "the first's outro was still playing");
        ResetScene();
        // Registered anew in each pass because E's outro differs: 0.1 s in the first, where it
        // ends well before F's 0.5 s intro, and 0.5 s in the second, where both are still running
        // when interrupted.
        Register("E", ScreenID::START_SCREEN, {LONG, firstOutDone ? SHORT : LONG});
        Register("F", ScreenID::GAMEPLAY_SCREEN, {LONG, LONG});
        Register("G", ScreenID::RESULT_SCREEN, {SHORT, SHORT});
        Screen* e = Push("E");
        const Platform::Ref<Screen> eRef(e);
        Screen* f = ReplaceAll("F");
        const Platform::Ref<Screen> fRef(f);
        if (firstOutDone)
        {
            ASSERT_GE(FramesUntil([] { return Screens()->IsOutFinished(); }), 0);
        }
        else
        {
            Frames(3);
        }
        // Holds in both passes since F's intro is still playing, so the next call really
        // interrupts a transition.
        ASSERT_TRUE(Screens()->IsTransitionInProgress());
        Journal().clear();

        Screen* g = ReplaceAll("G");
        // F is told it came in but not that it is current, because G takes its place straight
        // away.
        EXPECT_EQ(Journal(), (Strings{"E out", "F in"})) << "the first transition is settled";
        EXPECT_FALSE(e->Object()->ActiveSelf()) << "its outgoing screen is hidden at once";
        EXPECT_TRUE(f->Object()->ActiveSelf()) << "its incoming screen leaves in the second";
        EXPECT_FALSE(Screens()->IsOutFinished()) << "no half of the first counts for the second";

        // G's short intro ends long before F's long outro: the second waits for both.
        ASSERT_GE(FramesUntil([] { return Screens()->IsInFinished(); }), 0);
        EXPECT_TRUE(Screens()->IsTransitionInProgress());
        // Cleared after G's intro has ended, and "G in" still arrives later: a finished half isn't
        // announced until the whole transition is.
        Journal().clear();
        EXPECT_GT(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }), 10);
        EXPECT_EQ(Journal(), (Strings{"F out", "G in", "G current"}));
        ExpectSettled("G");
        Frames(1);
        EXPECT_EQ(eRef.Get(), nullptr) << "screens queued by both go at the second finish";
        EXPECT_EQ(fRef.Get(), nullptr);
        EXPECT_EQ(Screens()->GetCurrentScreen(), g);
    }
}

TEST_F(ScreenManagerTest, APopDuringAPushGoesBackToTheCoveredScreen)
{
    RegisterAnimated();
    Screen* e = Push("E");
    Screen* f = Push("F");
    const Platform::Ref<Screen> fRef(f);
    // Stops partway through the push, before its 0.25 s animations have ended.
    Frames(5);
    ASSERT_TRUE(Screens()->IsTransitionInProgress());
    Journal().clear();

    EXPECT_EQ(Screens()->PopScreen(), e);
    // The push is settled before the pop begins, which is why F is reported in although it is
    // about to leave. "F current" is missing because F never becomes the settled top.
    EXPECT_EQ(Journal(), (Strings{"E out", "F in"}));
    EXPECT_TRUE(e->Object()->ActiveSelf()) << "the covered screen takes part again";
    ASSERT_GE(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }), 0);
    EXPECT_EQ(Journal(), (Strings{"E out", "F in", "F out", "E in", "E current"}));
    ExpectSettled("E");
    EXPECT_EQ(StackNames(), Strings{"E"});
    Frames(1);
    EXPECT_EQ(fRef.Get(), nullptr);
    EXPECT_EQ(MenuObserver::Instance()->GetCurrentScreen(), ScreenID::START_SCREEN);
}

// A half that can never report (its screen hidden, destroyed or without a playing animator)
// counts as done, so the stack never waits for good.
TEST_F(ScreenManagerTest, HangingHalvesCountAsDone)
{
    // The callback during breaks one half of a running transition, which then has to end within
    // withinFrames.
    struct Case
    {
        const char* name;
        std::function<void(Screen& outgoing, Screen& incoming)> during;
        int withinFrames;
    };
    // The 20-frame limit leaves room for the healthy half's 0.1 s but is far below the 10 s of the
    // broken one, so waiting for the animation would fail the test.
    const std::vector<Case> cases = {
        {"incoming destroyed", [](Screen&, Screen& in) { Platform::Engine::Get().Destroy(in.Object()); }, 20},
        {"outgoing hidden", [](Screen& out, Screen&) { out.Object()->SetActive(false); }, 20},
        {"outgoing's animator switched off", [](Screen& out, Screen&) { out.GetUIAnimator()->SetEnabled(false); }, 20},
        {"incoming's animator destroyed", [](Screen&, Screen& in) { Platform::Engine::Get().Destroy(in.GetUIAnimator()); }, 20},
    };
    // Lengths are chosen so that the half to be broken lasts 10 s and the other 0.1 s: E to F has
    // the long outro and short intro, G to E the short outro and long intro.
    Register("E", ScreenID::START_SCREEN, {10.0f, 10.0f});
    Register("F", ScreenID::GAMEPLAY_SCREEN, {0.1f, 10.0f});
    Register("G", ScreenID::SHOP_SCREEN, {10.0f, 0.1f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetScene();
        // The pair is picked by the row's name: names containing "outgoing" use E then F, the
        // others G then E. Renaming a row can therefore change which half is the long one.
        Screen* outgoing = Push(std::string(c.name).find("outgoing") != std::string::npos ? "E" : "G");
        Screen* incoming = Push(std::string(c.name).find("outgoing") != std::string::npos ? "F" : "E");
        Frames(2);
        ASSERT_TRUE(Screens()->IsTransitionInProgress());
        c.during(*outgoing, *incoming);
        EXPECT_GE(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }, c.withinFrames), 0);
        // Both flags are cleared once a transition has ended, so they can't count towards the
        // next.
        EXPECT_FALSE(Screens()->IsInFinished());
        EXPECT_FALSE(Screens()->IsOutFinished());
    }

    // A screen not active in the hierarchy (its canvas hidden) completes its halves at once.
    ResetScene();
    Push("E");
    m_canvas->SetActive(false);
    Push("G");
    // Checked without running a frame, although E's outro alone would last 10 s.
    EXPECT_FALSE(Screens()->IsTransitionInProgress());
    EXPECT_EQ(Screens()->GetCurrentScreen()->Object()->Name(), "G");
}

TEST_F(ScreenManagerTest, RefusedOperationsLeaveTheStackAsItWas)
{
    RegisterPlain();
    // A template that builds an object but adds no Screen to it, for the row where the path exists
    // and the content doesn't fit. It is registered directly, not through the fixture's Register,
    // so its path is added to m_registered by hand.
    Platform::Templates::Register(PathOf("NoScreen"), [](Platform::SceneObject&) {});
    m_registered.push_back(PathOf("NoScreen"));
    struct Case
    {
        const char* name;
        Strings before;
        std::function<Screen*()> operation;
        const char* logged;
    };
    // Each operation must return null, and logged is a fragment of the error it should write. The
    // fragments "holds 1" and "holds 0" come from the stack size, as a pop needs a second screen
    // to go back to.
    const std::vector<Case> cases = {
        {"replace on an empty stack", {}, [] { return Screens()->ReplaceScreen(PathOf("A"), false); }, "stack is empty"},
        {"pop the only screen", {"A"}, [] { return Screens()->PopScreen(); }, "holds 1"},
        {"pop an empty stack", {}, [] { return Screens()->PopScreen(); }, "holds 0"},
        {"no template at the path", {"A"}, [] { return Push("Missing"); }, "No screen template at path Prefabs/Test/Missing"},
        {"replace all by no template", {"A"}, [] { return ReplaceAll("Missing"); }, "No screen template"},
        {"a template without a screen", {"A"}, [] { return Push("NoScreen"); }, "holds no screen"},
        {"a negative stack level", {"A", "B"}, [] { return Screens()->ReplaceScreenAtStackLevel(PathOf("C"), -1); },
         "No screen stack level -1"},
        {"no model", {"A"}, [] { return Screens()->PushScreen(static_cast<Screen*>(nullptr), false); }, "No model screen"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetScene();
        for (const std::string& name : c.before)
        {
            Push(name);
        }
        Frames(1);
        // Counts all engine objects, not just screens, so an instance built from the template
        // without a screen and then left in the scene would be noticed.
        const size_t objects = Platform::Engine::Get().ObjectCount();
        const uint64_t generation = Screens()->GetTransitionGeneration();
        // Emptied so that a message from the setup or an earlier row can't satisfy the check for
        // this operation.
        m_errors.clear();

        EXPECT_EQ(c.operation(), nullptr);
        EXPECT_TRUE(Logged(c.logged)) << (m_errors.empty() ? "nothing logged" : m_errors.back());
        EXPECT_EQ(StackNames(), c.before);
        EXPECT_EQ(Screens()->GetTransitionGeneration(), generation) << "no transition ran";
        // A rejected instance may be destroyed at the end of the frame, so the count is compared
        // after one has passed.
        Frames(1);
        EXPECT_EQ(Platform::Engine::Get().ObjectCount(), objects) << "nothing was left behind";
    }
}

TEST_F(ScreenManagerTest, ScreenIdsOutsideTheEnumerationAreRefused)
{
    Register("A", ScreenID::START_SCREEN);
    Screen* a = Push("A");
    a->SetScreenID(static_cast<ScreenID>(42));
    EXPECT_EQ(a->GetScreenID(), ScreenID::START_SCREEN);
    // NUM is refused too, so the upper bound is exclusive. In both cases the screen keeps its
    // previous id.
    a->SetScreenID(ScreenID::NUM);
    EXPECT_EQ(a->GetScreenID(), ScreenID::START_SCREEN);
    EXPECT_TRUE(Logged("Screen id 42 is outside the screen ids"));

    // Covers the lower bound, on the observer this time: it keeps the START_SCREEN it got when A
    // was pushed.
    MenuObserver::Instance()->SetCurrentScreen(static_cast<ScreenID>(-3));
    EXPECT_EQ(MenuObserver::Instance()->GetCurrentScreen(), ScreenID::START_SCREEN);
}

TEST_F(ScreenManagerTest, ModelsMakeFreshScreensOfTheirTemplate)
{
    Register("E", ScreenID::XP_REWARD_SCREEN, {0.1f, 0.1f});
    Register("A", ScreenID::START_SCREEN);
    Push("A");

    Screen* model = Screens()->GetScreenModel(PathOf("E"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Screens()->GetScreenModel(PathOf("E")), model) << "built once";
    EXPECT_EQ(model->GetScreenID(), ScreenID::XP_REWARD_SCREEN);
    EXPECT_FALSE(model->Object()->ActiveInHierarchy()) << "a model stays dormant";
    EXPECT_EQ(Screens()->GetScreenModel(PathOf("Missing")), nullptr);

    // Pushing a model puts a fresh instance under the canvas and leaves the model dormant, so the
    // same model can serve again.
    Screen* pushed = Screens()->PushScreen(model, false);
    ASSERT_NE(pushed, nullptr);
    EXPECT_NE(pushed, model);
    EXPECT_EQ(pushed->Object()->Parent(), m_canvas);
    EXPECT_EQ(pushed->GetScreenID(), ScreenID::XP_REWARD_SCREEN);
    // At least one frame is needed, so the push left a transition running and the new instance has
    // the template's animations.
    ASSERT_GE(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }), 1) << "it animates in";
    EXPECT_EQ(Screens()->PopScreen()->GetScreenID(), ScreenID::START_SCREEN);
    ASSERT_GE(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }), 0);
    ExpectSettled("A");

    // A live screen as a model: its object is copied with the screen and its animations, and
    // the copy plays its own animator.
    Platform::SceneObject* object = Platform::SceneObject::Create("Model");
    // Stays inactive throughout; the copy made from it has to be switched on for its intro to
    // play, while the last check shows this object was not.
    object->SetActive(false);
    Platform::RectTransform::Ensure(*object);
    object->AddComponent<Screen>()->SetScreenID(ScreenID::SHOP_SCREEN);
    auto controller = std::make_shared<Platform::AnimatorController>();
    controller->AddState("Idle", Platform::AnimationClip(0.0f));
    controller->AddState("Intro", Platform::AnimationClip(0.2f));
    UIAnimator* modelAnimator = UIAnimator::AddTo(*object, controller);
    UIAnimator::UIAnimState intro;
    intro.animationName = "Intro";
    intro.screenTransitionType = UIAnimator::ScreenTransitionType::INTRO;
    // START_SCREEN is the id of A, the top when the copy replaces it, so this intro belongs to
    // exactly that transition.
    intro.toScreenID = ScreenID::START_SCREEN;
    modelAnimator->SetAnimationList({intro});
    Screen* copy = Screens()->ReplaceAllScreens(object->GetComponent<Screen>());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Object()->Parent(), m_canvas);
    EXPECT_EQ(copy->GetScreenID(), ScreenID::SHOP_SCREEN);
    ASSERT_NE(copy->GetUIAnimator(), nullptr);
    // A copy that still pointed at the model's animator would wait on an object that is inactive
    // and never plays.
    EXPECT_NE(copy->GetUIAnimator(), modelAnimator);
    EXPECT_GE(FramesUntil([] { return !Screens()->IsTransitionInProgress(); }), 10) << "its intro plays";
    ExpectSettled("Model");
    EXPECT_FALSE(object->ActiveSelf()) << "the model itself is left alone";
}

TEST_F(ScreenManagerTest, CanvasSizesAndWidgets)
{
    EXPECT_EQ(Screens()->GetCanvasRefResolution(), glm::vec2(750.0f, 1334.0f));
    // The resolution is read after an update, since it depends on the computed layout; the
    // reference resolution above is available without one.
    Platform::Canvas::UpdateAll();
    EXPECT_EQ(Screens()->GetCanvasResolution(), glm::vec2(750.0f, 1334.0f));
    // A canvas nested in the root one answers the root's scaler.
    Platform::RectTransform* inner = Platform::RectTransform::Create("Inner", m_canvas);
    inner->Stretch();
    // Raises the bottom edge by 100, so the nested canvas is 1334 - 100 = 1234 high and still 750
    // wide. The reference resolution stays that of the root.
    inner->SetOffsetMin({0.0f, 100.0f});
    inner->Object()->AddComponent<Platform::Canvas>();
    Screens()->SetRootCanvas(inner->Object());
    EXPECT_EQ(Screens()->GetCanvasRefResolution(), glm::vec2(750.0f, 1334.0f));
    Platform::Canvas::UpdateAll();
    EXPECT_EQ(Screens()->GetCanvasResolution(), glm::vec2(750.0f, 1234.0f));

    Register("A", ScreenID::START_SCREEN);
    Screen* a = Push("A");
    m_registered.push_back("Prefabs/Widgets/Badge");
    Platform::Templates::Register("Prefabs/Widgets/Badge", [](Platform::SceneObject& root) { root.AddComponent<Platform::CanvasGroup>(); });
    // The widget is asked for by its short name and found under Prefabs/Widgets/, then attached to
    // the screen itself.
    auto* badge = a->LoadWidgetFromResources<Platform::CanvasGroup>("Badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->Object()->Parent(), a->Object());
    // The template exists but its root carries just a CanvasGroup, so the instance is made and
    // then refused.
    EXPECT_EQ(a->LoadWidgetFromResources<Platform::Canvas>("Badge"), nullptr) << "no component of that type";
    EXPECT_EQ(a->LoadWidgetFromResources<Platform::CanvasGroup>("Nope"), nullptr);
    // The refused instance goes by the end of the frame, which leaves the first badge as the one
    // child.
    Frames(1);
    EXPECT_EQ(a->Object()->Children().size(), 1u) << "the refused widget is gone";
}
