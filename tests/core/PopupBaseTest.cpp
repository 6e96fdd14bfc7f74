/*
 * Opens, closes and destroys popups on a canvas built for each test, checking the active count,
 * the back key and the popup's lifetime after each step. Four registered templates stand for the
 * cases ShowPopup can meet: a popup alone, one with an animator, no popup, and a popup of another
 * type. Creation and the opening event write to one global journal, so SetUp has to clear it. The
 * count is read through a static method and belongs to no single popup, which is why TearDown
 * checks that it has come back to zero.
 */
#include "core/PopupBase.h"

#include "core/events/GeneralEvents.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/CanvasGroup.h"
#include "support/KernelFixture.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"
#include "ui/UIEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Events::GeneralEvents;

namespace
{

// Keys under which SetUp registers builder functions. The tests also ask for
// "Prefabs/PopUps/None", which must stay unregistered.
constexpr const char* PLAIN = "Prefabs/PopUps/TestPlain";
constexpr const char* ANIMATED = "Prefabs/PopUps/TestAnimated";
constexpr const char* EMPTY = "Prefabs/PopUps/TestEmpty";
constexpr const char* OTHER = "Prefabs/PopUps/TestOther";

// What happened, in order, across popups and events.
std::vector<std::string> g_journal;

// Records how the base class treats a popup: when it is created, whether its callback is there by
// then, and how often Close is reached.
class TestPopup : public PopupBase
{
public:
    // The callback is sampled here because ShowPopup hands it over only after the component
    // exists. A popup therefore can't rely on m_callback in its own OnCreate.
    void OnCreate() override
    {
        PopupBase::OnCreate();
        g_journal.push_back("created");
        m_callbackSetAtCreation = static_cast<bool>(m_callback);
    }
    // Counts before passing on, so a repeated close that the base ignores still shows. Tests read
    // m_closeCalls to see who was called and NumPopupsActive to see what took effect.
    void Close() override
    {
        ++m_closeCalls;
        PopupBase::Close();
    }
    // The callback can be empty, since ShowPopup may be given a path alone.
    void Answer(int result)
    {
        if (m_callback)
        {
            m_callback(result);
        }
    }

    int m_closeCalls = 0;
    bool m_callbackSetAtCreation = false;
};

// A valid popup that is not a TestPopup, so ShowPopup<TestPopup> finds nothing of the type it asks
// for.
class OtherPopup : public PopupBase
{
};

class PopupBaseTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        g_journal.clear();
        m_canvas = Platform::SceneObject::Create("Canvas");
        // Popups are parented to the root canvas, so it must be set before the first ShowPopup.
        ScreenManager::Instance()->SetRootCanvas(m_canvas);
        // The event outlives the test, so the id is kept for TearDown to unsubscribe with.
        m_opening = UIEvents::PopUpOpening.Subscribe([] { g_journal.push_back("opening"); });
        Platform::Templates::Register(PLAIN, [](Platform::SceneObject& root) { root.AddComponent<TestPopup>(); });
        // AddAnimator is the one difference from PLAIN, and it decides whether Close destroys the
        // popup at once or plays an outro first.
        Platform::Templates::Register(ANIMATED, [](Platform::SceneObject& root) {
            root.AddComponent<TestPopup>();
            PopupBase::AddAnimator(root);
        });
        Platform::Templates::Register(EMPTY, [](Platform::SceneObject&) {});
        Platform::Templates::Register(OTHER, [](Platform::SceneObject& root) { root.AddComponent<OtherPopup>(); });
    }
    void TearDown() override
    {
        for (const char* path : {PLAIN, ANIMATED, EMPTY, OTHER})
        {
            Platform::Templates::Unregister(path);
        }
        UIEvents::PopUpOpening.Unsubscribe(m_opening);
        // Some tests end with a popup still open, for example the first with a count of 1. The
        // count can be checked only after this call has destroyed the scene.
        KernelFixture::TearDown();
        EXPECT_EQ(PopupBase::NumPopupsActive(), 0) << "destroying the scene leaves no popup counted";
    }

    static void Back() { GeneralEvents::SendSystemBackPressedEvent(); }

    Platform::SceneObject* m_canvas = nullptr;
    Core::Events::SubscriptionId m_opening = Core::Events::NO_SUBSCRIPTION;
};

} // namespace

TEST_F(PopupBaseTest, ShowPopupOpensAboveEverythingAndCounts)
{
    // An earlier child makes the order visible: the screen stays at index 0 and the popup must
    // land at index 1.
    Platform::SceneObject* screen = Platform::SceneObject::Create("Screen", m_canvas);
    std::vector<int> results;
    TestPopup* popup = PopupBase::ShowPopup<TestPopup>(PLAIN, [&results](int result) { results.push_back(result); });
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"opening", "created"})) << "the event comes before the popup exists";
    EXPECT_FALSE(popup->m_callbackSetAtCreation);
    EXPECT_EQ(popup->Object()->Parent(), m_canvas);
    ASSERT_EQ(m_canvas->Children().size(), 2u);
    EXPECT_EQ(m_canvas->Children()[0], screen);
    EXPECT_EQ(m_canvas->Children()[1], popup->Object()) << "the popup is the last child";
    EXPECT_EQ(PopupBase::NumPopupsActive(), 1);
    EXPECT_TRUE(PopupBase::IsTherePopupActive());
    EXPECT_TRUE(popup->IsCounted());

    popup->Answer(3);
    EXPECT_EQ(results, std::vector<int>{3}) << "the callback given is the popup's";
}

// The journal shows how far ShowPopup got. Without a template it stops before the opening event,
// giving 0 entries and 0 errors. With EMPTY or OTHER the event has gone out before the missing
// TestPopup is noticed, giving 1 and 1.
TEST_F(PopupBaseTest, MissingTemplateOrPopupChangesNothing)
{
    struct Case
    {
        const char* name;
        const char* path;
        bool raisesEvent;
    };
    const Case cases[] = {
        {"no template", "Prefabs/PopUps/None", false},
        {"a template without a popup", EMPTY, true},
        {"a template with another popup", OTHER, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_journal.clear();
        std::vector<std::string> errors;
        // The listener holds a reference to this iteration's errors, so it is removed before that
        // vector goes out of scope.
        const uint64_t listener = Platform::Log::AddListener([&errors](Platform::LogLevel level, const std::string& line) {
            if (level == Platform::LogLevel::Error)
            {
                errors.push_back(line);
            }
        });
        TestPopup* popup = PopupBase::ShowPopup<TestPopup>(c.path);
        Platform::Log::RemoveListener(listener);
        EXPECT_EQ(popup, nullptr);
        EXPECT_EQ(PopupBase::NumPopupsActive(), 0);
        EXPECT_FALSE(PopupBase::IsTherePopupActive());
        EXPECT_EQ(g_journal.size(), c.raisesEvent ? 1u : 0u);
        EXPECT_EQ(errors.size(), c.raisesEvent ? 1u : 0u) << "an unusable template is logged";
        // No frame has run since the failure, so a rejected object may still be listed as a child.
        // The check reads its destroyed flag instead of expecting an empty list.
        for (Platform::SceneObject* child : m_canvas->Children())
        {
            EXPECT_TRUE(child->IsDestroyed()) << "nothing is left on the canvas";
        }
    }
}

// Two popups are open so that a double decrement can't hide at zero: if the first popup's second
// close counted, the result would be 0 instead of 1.
TEST_F(PopupBaseTest, CloseActsOnceAndDestroysAPopupWithoutAnimator)
{
    TestPopup* popup = PopupBase::ShowPopup<TestPopup>(PLAIN);
    TestPopup* other = PopupBase::ShowPopup<TestPopup>(PLAIN);
    ASSERT_TRUE(popup != nullptr && other != nullptr);
    Platform::Ref<TestPopup> ref(popup);
    EXPECT_EQ(PopupBase::NumPopupsActive(), 2);

    popup->Close();
    EXPECT_EQ(ref.Get(), nullptr) << "gone in the frame of the close";
    EXPECT_EQ(PopupBase::NumPopupsActive(), 1);
    popup->Close();
    EXPECT_EQ(PopupBase::NumPopupsActive(), 1) << "a second close lowers nothing";

    other->Close();
    other->Close();
    EXPECT_EQ(PopupBase::NumPopupsActive(), 0);
    EXPECT_FALSE(PopupBase::IsTherePopupActive());
    Frames(1);
}

// The count goes 2, 1, 0. Back is ignored at 2, closes the remaining popup at 1 and reaches nobody
// at 0.
TEST_F(PopupBaseTest, BackKeyClosesOnlyTheOnlyOpenPopup)
{
    TestPopup* first = PopupBase::ShowPopup<TestPopup>(PLAIN);
    TestPopup* second = PopupBase::ShowPopup<TestPopup>(PLAIN);
    ASSERT_TRUE(first != nullptr && second != nullptr);

    Back();
    EXPECT_EQ(first->m_closeCalls + second->m_closeCalls, 0) << "two open popups: back does nothing";
    EXPECT_EQ(PopupBase::NumPopupsActive(), 2);

    first->Close(); // its own button
    Back();
    EXPECT_EQ(second->m_closeCalls, 1) << "the derived close runs";
    EXPECT_EQ(PopupBase::NumPopupsActive(), 0);

    Back();
    EXPECT_EQ(first->m_closeCalls, 1);
    EXPECT_EQ(second->m_closeCalls, 1) << "closed popups no longer hear the key";
}

TEST_F(PopupBaseTest, AnimatedPopupPlaysItsIntroAndLivesUntilItsOutroEnds)
{
    TestPopup* popup = PopupBase::ShowPopup<TestPopup>(ANIMATED);
    ASSERT_NE(popup, nullptr);
    Platform::Ref<TestPopup> ref(popup);
    // The group and the pose belong to the popup's object, so they may be read only while ref
    // still resolves.
    const auto* group = popup->GetComponent<Platform::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    const Platform::Transform& pose = popup->Object()->GetTransform();
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f) << "never shown for a frame before its intro";
    EXPECT_LT(pose.LocalScale().x, 1.0f);
    // The two extra frames carry the clock past the end of the intro whatever the rounding of the
    // steps.
    Platform::Engine::Get().Advance(PopupBase::INTRO_TIME + 2 * FRAME, FRAME);
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
    EXPECT_NEAR(pose.LocalScale().x, 1.0f, 1e-5f);
    // The animator goes on naming the intro as current after it has finished.
    EXPECT_EQ(popup->GetComponent<UIAnimator>()->GetCurrentAnim(), PopupBase::ANIM_INTRO);

    Back();
    EXPECT_EQ(popup->m_closeCalls, 1);
    EXPECT_EQ(PopupBase::NumPopupsActive(), 0) << "a closing popup no longer counts";
    EXPECT_NE(ref.Get(), nullptr) << "the outro is still to play";

    Back();
    EXPECT_EQ(popup->m_closeCalls, 1) << "the back key during the outro does not close again";
    // Six frames must fit inside OUTRO_TIME for the alpha to lie strictly between 0 and 1. Adding
    // a full OUTRO_TIME afterwards then passes the end for certain.
    Frames(6);
    ASSERT_NE(ref.Get(), nullptr) << "still fading out";
    EXPECT_LT(group->Alpha(), 1.0f);
    EXPECT_GT(group->Alpha(), 0.0f);
    Platform::Engine::Get().Advance(PopupBase::OUTRO_TIME, FRAME);
    EXPECT_EQ(ref.Get(), nullptr) << "destroyed at the end of the outro";
}

TEST_F(PopupBaseTest, DestroyingAnOpenPopupUncountsIt)
{
    TestPopup* destroyed = PopupBase::ShowPopup<TestPopup>(PLAIN);
    TestPopup* closing = PopupBase::ShowPopup<TestPopup>(ANIMATED);
    ASSERT_TRUE(destroyed != nullptr && closing != nullptr);
    // Taken with both popups open, so the later check is relative and doesn't depend on who else
    // listens to the back key.
    const size_t listeners = GeneralEvents::SystemBackPressed.SubscriberCount();
    EXPECT_EQ(PopupBase::NumPopupsActive(), 2);

    Platform::Engine::Get().Destroy(destroyed->Object());
    EXPECT_EQ(PopupBase::NumPopupsActive(), 1);
    EXPECT_EQ(GeneralEvents::SystemBackPressed.SubscriberCount(), listeners - 1) << "unhooked from the back key";

    closing->Close();
    EXPECT_EQ(PopupBase::NumPopupsActive(), 0);
    // The close already took this popup off the count, so a second decrement on destruction would
    // give -1.
    Platform::Engine::Get().Destroy(closing->Object()); // before its outro ended
    EXPECT_EQ(PopupBase::NumPopupsActive(), 0) << "a closed popup is not uncounted again";
    Frames(2);
}

// CreateWith bypasses ShowPopup, so the placed popup never raised the count and its close must not
// lower it. With the count still at 1, Back treats the other popup as the only one open.
TEST_F(PopupBaseTest, PopupNotOpenedByShowPopupIsNeverCounted)
{
    TestPopup* counted = PopupBase::ShowPopup<TestPopup>(PLAIN);
    ASSERT_NE(counted, nullptr);
    TestPopup* placed = Platform::SceneObject::CreateWith<TestPopup>("PlacedPopup");
    EXPECT_FALSE(placed->IsCounted());

    placed->Close();
    EXPECT_EQ(PopupBase::NumPopupsActive(), 1) << "its close leaves the other popup counted";
    Back();
    EXPECT_EQ(counted->m_closeCalls, 1);
    EXPECT_EQ(PopupBase::NumPopupsActive(), 0);
}

// IsTherePopupActive is true for a pending mark as well as for a count above zero. A popup that
// really opens clears the mark, so closing it leaves neither.
TEST_F(PopupBaseTest, PendingPopupCountsAsActiveUntilOneOpens)
{
    PopupBase::LogPendingPopup();
    EXPECT_TRUE(PopupBase::IsTherePopupActive());
    EXPECT_EQ(PopupBase::NumPopupsActive(), 0);

    PopupBase::ShowPopup<TestPopup>("Prefabs/PopUps/None");
    EXPECT_TRUE(PopupBase::IsTherePopupActive()) << "a missing template does not clear the mark";

    TestPopup* popup = PopupBase::ShowPopup<TestPopup>(PLAIN);
    ASSERT_NE(popup, nullptr);
    popup->Close();
    EXPECT_FALSE(PopupBase::IsTherePopupActive());
}
