#include "platform/ui/UIFixture.h"

#include "platform/ui/LayoutGroup.h"

#include <cmath>

using namespace Platform;

namespace
{

class RectLayoutTest : public UIFixture
{
};

// The element's rectangle on screen, from its world corners.
UIRect OnScreen(const RectTransform& rect)
{
    const auto corners = rect.WorldCorners();
    return UIRect::FromMinMax(glm::vec2(corners[0]), glm::vec2(corners[2]));
}

} // namespace

// Anchors, pivot, size delta and anchored position combine into the rectangle inside a parent
// of 400 x 300 whose lower-left corner sits at (100, 200) on a canvas of scale 1.
TEST_F(RectLayoutTest, AnchorsPivotAndOffsetsPlaceTheRectangle)
{
    struct Case
    {
        const char* what;
        glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, position;
        UIRect expected; // on screen
    };
    const Case cases[] = {
        {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {250, 325, 100, 50}},
        {"lower-left corner, pivot there", {0, 0}, {0, 0}, {0, 0}, {40, 30}, {10, 20}, {110, 220, 40, 30}},
        {"upper-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {40, 30}, {-10, -20}, {450, 450, 40, 30}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {110, 220, 380, 260}},
        {"stretched across, fixed height at the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 60}, {0, 0}, {100, 440, 400, 60}},
        {"stretched and moved", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {5, -5}, {105, 195, 400, 300}},
        {"inverted anchors are empty, at the lower one", {0.8f, 0.5f}, {0.2f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {420, 325, 0, 50}},
        {"a negative size is empty", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, 50}, {0, 0}, {300, 325, 0, 50}},
        {"NaN and infinite settings count as 0", {NAN, 0.5f}, {0.5f, INFINITY}, {0.5f, 0.5f}, {NAN, 10}, {NAN, 0}, {100, 350, 200, 0}},
    };
    Canvas* canvas = MakeCanvas();
    RectTransform* parent = Element("Parent", canvas->Object(), 100, 200, 400, 300);
    for (const Case& c : cases)
    {
        RectTransform* rect = RectTransform::Create(c.what, parent->Object());
        rect->SetAnchors(c.anchorMin, c.anchorMax);
        rect->SetPivot(c.pivot);
        rect->SetSizeDelta(c.sizeDelta);
        rect->SetAnchoredPosition(c.position);
        Canvas::UpdateAll();
        ExpectRect(OnScreen(*rect), c.expected, c.what);
        const UIRect own = rect->Rect();
        EXPECT_TRUE(std::isfinite(own.x) && std::isfinite(own.width)) << c.what;
    }
}

// Offsets are the corners' distances from the anchors; setting them resizes and moves the
// element, and the anchored position and size delta read back consistently.
TEST_F(RectLayoutTest, OffsetsAndSizeRoundTrip)
{
    Canvas* canvas = MakeCanvas();
    RectTransform* parent = Element("Parent", canvas->Object(), 0, 0, 400, 300);
    RectTransform* rect = RectTransform::Create("Panel", parent->Object());
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetOffsetMin({10, 20});
    rect->SetOffsetMax({-30, -40});
    Canvas::UpdateAll();
    ExpectRect(OnScreen(*rect), {10, 20, 360, 240}, "offsets");
    EXPECT_NEAR(rect->OffsetMin().x, 10.0f, 1e-4f);
    EXPECT_NEAR(rect->OffsetMax().y, -40.0f, 1e-4f);

    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetSize({50, 60});
    EXPECT_NEAR(rect->Width(), 50.0f, 1e-4f);
    EXPECT_NEAR(rect->Height(), 60.0f, 1e-4f);
    // The pivot is the point the anchored position places.
    const UIRect before = OnScreen(*rect);
    rect->SetPivot({0, 1});
    ExpectRect(OnScreen(*rect), {before.x + 25, before.y - 30, 50, 60}, "pivot moved");
}

// The local position is what animations write: it moves the element and the anchored position
// reads it back; a parent that changes size carries its children's anchor points along.
TEST_F(RectLayoutTest, LocalPositionAndAnchoredPositionStayInStep)
{
    Canvas* canvas = MakeCanvas();
    RectTransform* parent = Element("Parent", canvas->Object(), 0, 0, 400, 300);
    RectTransform* child = RectTransform::Create("Child", parent->Object());
    child->SetAnchors({1, 1}, {1, 1});
    child->SetSizeDelta({20, 20});
    child->SetAnchoredPosition({-15, -15});
    Canvas::UpdateAll();
    ExpectRect(OnScreen(*child), {375, 275, 20, 20}, "placed");

    Transform& transform = child->Object()->GetTransform();
    transform.SetLocalPosition(transform.LocalPosition() + glm::vec3(0, -100, 0));
    EXPECT_NEAR(child->AnchoredPosition().y, -115.0f, 1e-4f) << "an animated move reads back";

    parent->SetSizeDelta({600, 500});
    Canvas::UpdateAll();
    EXPECT_NEAR(child->AnchoredPosition().y, -115.0f, 1e-4f) << "kept through the parent's resize";
    ExpectRect(OnScreen(*child), {575, 375, 20, 20}, "follows the corner");

    // Scale and rotation turn the element around its pivot.
    transform.SetLocalScale({2, 2, 1});
    ExpectRect(OnScreen(*child), {565, 365, 40, 40}, "scaled about its centre");

    // An element set up before it has a parent keeps its settings once it gets one.
    RectTransform* loose = RectTransform::Create("Loose", nullptr);
    loose->SetAnchors({0, 0}, {0, 0});
    loose->SetPivot({0, 0});
    loose->SetSizeDelta({10, 10});
    loose->SetAnchoredPosition({30, 40});
    loose->Object()->SetParent(parent->Object());
    ExpectRect(OnScreen(*loose), {30, 40, 10, 10}, "set up loose");

    // Another parent: the anchored position stays.
    RectTransform* other = Element("Other", canvas->Object(), 300, 300, 100, 100);
    child->Object()->SetParent(other->Object());
    EXPECT_NEAR(child->AnchoredPosition().y, -115.0f, 1e-4f);
    ExpectRect(OnScreen(*child), {365, 265, 40, 40}, "under the new parent");
}

// The scaler fits the portrait reference resolution to the screen by its height; the canvas
// covers the screen in canvas units.
TEST_F(RectLayoutTest, ScalerFitsTheReferenceResolutionByHeight)
{
    struct Case
    {
        int width, height;
        float match;
        float scale;
        glm::vec2 canvasSize;
    };
    const Case cases[] = {
        {750, 1334, 1.0f, 1.0f, {750, 1334}},
        {1125, 2001, 1.0f, 1.5f, {750, 1334}},
        {1280, 720, 1.0f, 720.0f / 1334.0f, {1280.0f * 1334.0f / 720.0f, 1334}},
        {1500, 1334, 0.0f, 2.0f, {750, 667}},
        {1500, 1334, 0.5f, std::sqrt(2.0f), {1500 / std::sqrt(2.0f), 1334 / std::sqrt(2.0f)}},
    };
    Canvas* canvas = MakeCanvas("Root", true);
    CanvasScaler* scaler = canvas->Object()->GetComponent<CanvasScaler>();
    EXPECT_EQ(scaler->ReferenceResolution(), glm::vec2(750, 1334));
    RectTransform* full = RectTransform::Create("Full", canvas->Object());
    full->Stretch();
    for (const Case& c : cases)
    {
        ScreenInfo::SetPixelSize(c.width, c.height);
        scaler->SetMatch(c.match);
        Canvas::UpdateAll();
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f) << what;
        EXPECT_NEAR(canvas->Size().x, c.canvasSize.x, 0.05f) << what;
        EXPECT_NEAR(canvas->Size().y, c.canvasSize.y, 0.05f) << what;
        ExpectRect(OnScreen(*full), {0, 0, static_cast<float>(c.width), static_cast<float>(c.height)}, what);
    }

    // A minimised window (0 by 0) lays out nothing and changes nothing.
    const float scale = canvas->ScaleFactor();
    ScreenInfo::SetPixelSize(0, 0);
    Canvas::UpdateAll();
    EXPECT_EQ(canvas->ScaleFactor(), scale);
    ExpectRect(OnScreen(*full), {0, 0, 1500, 1334}, "unchanged");
    EXPECT_TRUE(Canvas::RaycastAll({10, 10}).empty());
}

// Layout groups place their active children in sibling order from the upper-left.
TEST_F(RectLayoutTest, LayoutGroupsPlaceChildrenInOrder)
{
    Canvas* canvas = MakeCanvas();
    RectTransform* column = Element("Column", canvas->Object(), 0, 0, 200, 400);
    auto* vertical = With<VerticalLayoutGroup>(column);
    vertical->SetPadding({10, 10, 20, 0});
    vertical->SetSpacing(5);
    RectTransform* a = Element("A", column->Object(), 0, 0, 50, 30);
    RectTransform* hidden = Element("Hidden", column->Object(), 0, 0, 50, 30);
    hidden->Object()->SetActive(false);
    RectTransform* b = Element("B", column->Object(), 0, 0, 80, 40);
    Canvas::UpdateAll();
    ExpectRect(OnScreen(*a), {10, 350, 50, 30}, "first under the top padding");
    ExpectRect(OnScreen(*b), {10, 305, 80, 40}, "second, spacing below, the inactive one skipped");
    EXPECT_EQ(vertical->PreferredSize(), glm::vec2(100, 95));

    RectTransform* grid = Element("Grid", canvas->Object(), 300, 0, 250, 300);
    auto* cells = With<GridLayoutGroup>(grid);
    cells->SetCellSize({100, 50});
    cells->SetSpacing({10, 10});
    std::vector<RectTransform*> items;
    for (int i = 0; i < 5; ++i)
    {
        items.push_back(Element("Cell" + std::to_string(i), grid->Object(), 0, 0, 1, 1));
    }
    Canvas::UpdateAll();
    EXPECT_EQ(cells->Columns(), 2) << "as many as fit the width";
    ExpectRect(OnScreen(*items[0]), {300, 250, 100, 50}, "cell 0");
    ExpectRect(OnScreen(*items[1]), {410, 250, 100, 50}, "cell 1");
    ExpectRect(OnScreen(*items[4]), {300, 130, 100, 50}, "cell 4, third row");
    cells->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    cells->SetConstraintCount(3);
    // Moving a child changes its place in the grid.
    items[4]->Object()->SetAsFirstSibling();
    Canvas::UpdateAll();
    ExpectRect(OnScreen(*items[4]), {300, 250, 100, 50}, "moved first");
    ExpectRect(OnScreen(*items[2]), {300, 190, 100, 50}, "wrapped after three");
    EXPECT_EQ(cells->PreferredSize(), glm::vec2(320, 110));
}
