/*
 * Drives scroll views and their helpers through simulated pointer input and frame steps, then
 * compares normalized positions, content offsets and recorded drag calls with worked-out values.
 * The fixture builds each list at a known size with inertia off, so movement comes from a drag or
 * a helper and from nothing left over. Probes placed on ancestors show which objects hear a drag
 * that starts on a nested list. The pure calculations, target position and drag threshold, are
 * checked from tables first and then once through a live component.
 */
#include "platform/ui/UIFixture.h"

#include "platform/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "ui/DragCorrector.h"
#include "ui/ScrollViewHelpers.h"
#include "ui/ScrollViewTouchPropagator.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// Records the drag notifications it gets.
class DragProbe : public Component,
                  public InitializePotentialDragHandler,
                  public BeginDragHandler,
                  public DragHandler,
                  public EndDragHandler
{
public:
    void OnInitializePotentialDrag(PointerEventData&) override { calls.push_back("potential"); }
    void OnBeginDrag(PointerEventData&) override { calls.push_back("begin"); }
    void OnDrag(PointerEventData&) override { calls.push_back("drag"); }
    void OnEndDrag(PointerEventData&) override { calls.push_back("end"); }
    // Kept in order of arrival, since the tests look at the first, second and last entries and not
    // just at how many there are.
    std::vector<std::string> calls;
};

class ScrollHelpersTest : public UIFixture
{
protected:
    // A view 400 x 300 at the screen's lower-left over content 1000 x 1000 anchored at its
    // top-left, scrolling along the axes asked for.
    template <class View = ScrollView>
    View* List(SceneObject* parent, const std::string& name, bool horizontal, bool vertical)
    {
        // The content hangs from the view's top-left corner and is larger both ways, which leaves
        // 1000 - 400 = 600 units of travel across and 1000 - 300 = 700 up and down.
        RectTransform* view = Element(name, parent, 0, 0, 400, 300);
        With<Image>(view);
        auto* scroll = With<View>(view);
        RectTransform* content = RectTransform::Create(name + "Content", view->Object());
        content->SetAnchors({0, 1}, {0, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta({1000, 1000});
        scroll->SetContent(content);
        scroll->SetHorizontal(horizontal);
        scroll->SetVertical(vertical);
        // With inertia on, the content could glide on after the release and blur the positions
        // compared after a drag.
        scroll->SetInertia(false);
        return scroll;
    }

    // Gives the press, each move and the release a frame of their own, so the event system sees
    // them one after another. Needs at least one point, because front() and back() are read
    // without a check; the release happens at the last point.
    void Drag(const std::vector<glm::vec2>& points)
    {
        Pointer(PointerPhase::Down, points.front().x, points.front().y);
        Frames(1);
        for (size_t i = 1; i < points.size(); ++i)
        {
            Pointer(PointerPhase::Move, points[i].x, points[i].y);
            Frames(1);
        }
        Pointer(PointerPhase::Up, points.back().x, points.back().y);
        Frames(1);
    }
};

} // namespace

TEST_F(ScrollHelpersTest, ASmoothScrollReachesItsCellAtTheSpeedFactorAndCallsBackOnce)
{
    Canvas* canvas = MakeCanvas();
    ScrollView* list = List(canvas->Object(), "Grid", false, true);
    auto* helpers = canvas->Object()->AddComponent<ScrollViewHelpers>();
    helpers->SetScrollView(list);
    int calls = 0;
    helpers->Config([&calls] { ++calls; }, 12.0f);
    helpers->SetScrollToSpeedFactor(2.0f);
    Frames(1);
    ASSERT_NEAR(list->VerticalNormalizedPosition(), 1.0f, 1e-4f);
    // Some leftover velocity, so that the zero expected after the scroll request proves the
    // request cleared it.
    list->SetVelocity({0.0f, 50.0f});

    helpers->ScrollToSiblingIndex(3, 10, 0.05f);
    // 3 / 10 + 0.05 = 0.35.
    EXPECT_NEAR(helpers->GetTargetPosition(), 0.35f, 1e-6f);
    EXPECT_EQ(list->Velocity(), glm::vec2(0.0f));
    Frames(15);
    // The way from 1.0 to 0.35 is 0.65 long. A factor of 2 covers it in half a second, so 15
    // frames of 1/60 s bring it to 1.0 - 0.325 = 0.675.
    EXPECT_NEAR(list->VerticalNormalizedPosition(), 0.675f, 0.01f) << "half way after a quarter second";
    EXPECT_TRUE(helpers->IsScrolling());
    Frames(15);
    EXPECT_FALSE(helpers->IsScrolling()) << "done after half a second";
    EXPECT_NEAR(list->VerticalNormalizedPosition(), 0.35f, 1e-3f);
    EXPECT_EQ(calls, 1);
    Frames(10);
    EXPECT_EQ(calls, 1) << "once";

    // Snapping and stopping never call back.
    helpers->ScrollToSiblingIndex(9, 10, 0.0f);
    // Five frames leave the scroll towards 0.9 under way, so the snap has to cancel it as well as
    // move the list to 0 / 4 + 1.0 = 1.0.
    Frames(5);
    helpers->SnapToSiblingIndex(0, 4, 1.0f);
    EXPECT_FALSE(helpers->IsScrolling());
    EXPECT_NEAR(list->VerticalNormalizedPosition(), 1.0f, 1e-3f);
    helpers->ScrollToSiblingIndex(2, 4, 0.0f);
    Frames(5);
    helpers->StopScrolling();
    // Read after the stop. The 30 frames that follow would be enough to finish a half-second
    // scroll, so one that was still running would show.
    const float stopped = list->VerticalNormalizedPosition();
    Frames(30);
    EXPECT_NEAR(list->VerticalNormalizedPosition(), stopped, 1e-4f);
    EXPECT_EQ(calls, 1);
}

TEST_F(ScrollHelpersTest, TargetsAreKeptInsideTheViewAndBadOnesAreRefused)
{
    struct Case
    {
        int index;
        int totalCells;
        float offset;
        // Empty when the request has to be refused.
        std::optional<float> target;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The target is index / cells + offset, kept within 0 to 1: 12 / 10 = 1.2 becomes 1 and -4 /
    // 10 becomes 0. With zero or fewer cells there is no division and the offset stands alone, so
    // 2 of -4 with 0.3 gives 0.3. Infinity is clamped to 1, but NaN gives no target.
    const std::vector<Case> cases = {
        {3, 10, 0.05f, 0.35f}, {12, 10, 0.0f, 1.0f},   {0, 7, 1.0f, 1.0f},  {-4, 10, 0.0f, 0.0f},
        {0, 0, 0.4f, 0.4f},    {5, 0, -3.0f, 0.0f},    {2, -4, 0.3f, 0.3f}, {1, 2, inf, 1.0f},
        {1, 2, std::nanf(""), std::nullopt},           {0, 0, std::nanf(""), std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.totalCells) + " + " + std::to_string(c.offset));
        const std::optional<float> target = ScrollViewHelpers::TargetPosition(c.index, c.totalCells, c.offset);
        // An assertion and not an expectation, because both optionals are read below once one of
        // them holds a value.
        ASSERT_EQ(target.has_value(), c.target.has_value());
        if (target)
        {
            EXPECT_NEAR(*target, *c.target, 1e-6f);
        }
    }

    Canvas* canvas = MakeCanvas();
    ScrollView* list = List(canvas->Object(), "Grid", false, true);
    auto* helpers = canvas->Object()->AddComponent<ScrollViewHelpers>();
    helpers->SetScrollView(list);
    Frames(1);
    // Away from both ends, so a NaN that got clamped to 0 or 1 would be seen as movement.
    list->SetVerticalNormalizedPosition(0.5f);
    helpers->ScrollToSiblingIndex(1, 2, std::nanf(""));
    helpers->SnapToSiblingIndex(1, 2, std::nanf(""));
    EXPECT_FALSE(helpers->IsScrolling());
    Frames(5);
    EXPECT_NEAR(list->VerticalNormalizedPosition(), 0.5f, 1e-4f) << "a target that is no number moves nothing";
}

// A drag across the inner view's direction belongs to the handlers above it for its whole length.
TEST_F(ScrollHelpersTest, CrossDragsGoToEveryHandlerAboveForTheirWholeLength)
{
    Canvas* canvas = MakeCanvas();
    auto* top = canvas->Object()->AddComponent<DragProbe>();
    ScrollView* outer = List(canvas->Object(), "Pages", true, false);
    auto* besideOuter = outer->Object()->AddComponent<DragProbe>();
    // The inner list scrolls vertically only and fills the outer view.
    auto* inner = List<ScrollViewTouchPropagator>(outer->Content()->Object(), "Column", false, true);
    // Pins the inner list to the top-left of the outer content, where it covers the outer view's
    // 400 x 300 area at rest. The drag points below therefore start on the inner list.
    RectTransform* innerRect = inner->GetComponent<RectTransform>();
    innerRect->SetAnchors({0, 1}, {0, 1});
    innerRect->SetPivot({0, 1});
    innerRect->SetAnchoredPosition({0, 0});
    Frames(1);
    // Taken after a frame has run, as the base that later offsets are compared with.
    const glm::vec2 outerStart = outer->Content()->AnchoredPosition();
    const glm::vec2 innerStart = inner->Content()->AnchoredPosition();

    // Mostly horizontal, then vertical: the ancestors have it all.
    Drag({{300, 150}, {280, 148}, {250, 146}, {245, 100}, {244, 40}});
    // The pointer travels 56 units to the left in all; asking for just 20 leaves slack for
    // movement used up before the drag begins.
    EXPECT_LT(outer->Content()->AnchoredPosition().x, outerStart.x - 20.0f) << "the outer view moved";
    EXPECT_EQ(inner->Content()->AnchoredPosition(), innerStart) << "the inner view did not";
    EXPECT_FALSE(inner->RoutesToParent()) << "cleared when the drag ended";
    // Every handler on every ancestor heard the whole drag, the potential drag first.
    for (const DragProbe* probe : {top, besideOuter})
    {
        // Potential, begin, at least one drag and end make four; the assertion also guards the
        // index below.
        ASSERT_GE(probe->calls.size(), 4u);
        EXPECT_EQ(probe->calls.front(), "potential");
        EXPECT_EQ(probe->calls[1], "begin");
        EXPECT_EQ(probe->calls.back(), "end");
    }

    // Along its own direction the inner view scrolls and nothing above hears the drag.
    top->calls.clear();
    // Two units across against 140 up. The probe still gets the potential drag, which is sent
    // before the direction is known.
    Drag({{200, 60}, {200, 80}, {201, 140}, {202, 200}});
    EXPECT_GT(inner->Content()->AnchoredPosition().y, innerStart.y + 50.0f);
    EXPECT_EQ(top->calls, std::vector<std::string>{"potential"});

    // As horizontal as vertical: the view keeps it.
    PointerEventData data;
    // Equal amounts on both axes, handed straight to the handler, since a pointer path would not
    // hit the tie reliably.
    data.delta = {5.0f, -5.0f};
    inner->OnBeginDrag(data);
    EXPECT_FALSE(inner->RoutesToParent());
    inner->OnEndDrag(data);
}

TEST_F(ScrollHelpersTest, TheDragThresholdFollowsTheScreensDensity)
{
    // Usable densities fit dpi * 10 / 210, cut to a whole number: 160 gives 7.6, so 7, and 480
    // gives 22.86, so 22. Zero, negative, NaN and 0.5 fall back to 10. In the last row 1.0e9 * 10
    // no longer fits 32 bits, though the result does.
    const std::vector<std::pair<float, int>> cases = {
        {160.0f, 7}, {320.0f, 15}, {420.0f, 20}, {480.0f, 22}, {210.9f, 10}, {0.0f, 10}, {-5.0f, 10}, {0.5f, 10},
        {std::nanf(""), 10}, {1.0e9f, 47619047},
    };
    for (const auto& [dpi, threshold] : cases)
    {
        EXPECT_EQ(DragCorrector::ThresholdFor(dpi), threshold) << dpi << " dpi";
    }
    // A base of 0 would divide by zero; the default base takes its place.
    EXPECT_EQ(DragCorrector::ThresholdFor(300.0f, 12, 0), 12 * 300 / DragCorrector::DEFAULT_BASE_PPI) << "a base dpi of 0";

    // Set before the component exists, because it reads the density when it starts, in the first
    // frame after its creation.
    ScreenInfo::SetDpi(480.0f);
    auto* corrector = SceneObject::CreateWith<DragCorrector>("Drag");
    EXPECT_EQ(EventSystem::DragThreshold(), EventSystem::DEFAULT_DRAG_THRESHOLD) << "acts when it starts";
    Frames(1);
    EXPECT_EQ(corrector->GetDragThreshold(), 22);
    EXPECT_EQ(EventSystem::DragThreshold(), 22);
}
