#include "platform/ui/UIFixture.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

#include <cmath>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// Writes every notification it gets into a shared log as "<object>:<event>".
class Recorder : public Component,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public PointerClickHandler,
                 public PointerEnterHandler,
                 public PointerExitHandler
{
public:
    explicit Recorder(std::vector<std::string>* log) : m_log(log) {}
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }

private:
    void Note(const std::string& what) { m_log->push_back(Object()->Name() + ":" + what); }
    std::vector<std::string>* m_log;
};

class Dragger : public Component,
                public InitializePotentialDragHandler,
                public BeginDragHandler,
                public DragHandler,
                public EndDragHandler
{
public:
    explicit Dragger(std::vector<std::string>* log) : m_log(log) {}
    void OnInitializePotentialDrag(PointerEventData&) override { m_log->push_back("potential"); }
    void OnBeginDrag(PointerEventData& data) override { m_log->push_back("begin " + Delta(data)); }
    void OnDrag(PointerEventData& data) override { m_log->push_back("drag " + Delta(data)); }
    void OnEndDrag(PointerEventData&) override { m_log->push_back("end"); }

private:
    static std::string Delta(const PointerEventData& data)
    {
        return std::to_string(static_cast<int>(data.delta.x)) + "," + std::to_string(static_cast<int>(data.delta.y));
    }
    std::vector<std::string>* m_log;
};

class EventRoutingTest : public UIFixture
{
protected:
    std::string Hit(float x, float y)
    {
        Canvas::UpdateAll();
        SceneObject* object = EventSystem::RaycastObject({x, y});
        return object != nullptr ? object->Name() : "-";
    }
};

} // namespace

// The top-most raycast target in drawing order takes the hit.
TEST_F(EventRoutingTest, HitTestFindsTheFrontMostRaycastTarget)
{
    Canvas* canvas = MakeCanvas();
    SceneObject* root = canvas->Object();
    // Back to front: a full-screen touch area, a panel with a button on it, a popup with a
    // dimmer in a group, a label that takes no hits, a rotated and a hidden element.
    With<Graphic>(Element("TouchArea", root, 0, 0, WIDTH, HEIGHT));
    RectTransform* panel = Element("Panel", root, 100, 100, 300, 300);
    With<Graphic>(panel);
    With<Graphic>(Element("Button", panel->Object(), 50, 50, 100, 40));
    RectTransform* popup = Element("Popup", root, 0, 600, WIDTH, 300);
    auto* group = With<CanvasGroup>(popup);
    With<Graphic>(Element("Dimmer", popup->Object(), 0, 0, WIDTH, 300));
    With<Graphic>(Element("Label", root, 500, 100, 100, 100))->SetRaycastTarget(false);
    RectTransform* turned = Element("Turned", root, 500, 1000, 100, 100);
    With<Graphic>(turned);
    turned->SetPivot({0.5f, 0.5f});
    turned->SetAnchoredPosition({550, 1050});
    turned->Object()->GetTransform().SetLocalEulerAngles({0, 0, 45});
    auto* hidden = With<Graphic>(Element("Hidden", root, 0, 1150, 100, 100));
    hidden->Object()->SetActive(false);
    auto* off = With<Graphic>(Element("Off", root, 200, 1150, 100, 100));
    off->SetEnabled(false);

    struct Case
    {
        float x, y;
        const char* expected;
    };
    const Case cases[] = {
        {10, 10, "TouchArea"},    // nothing above it
        {120, 120, "Panel"},      // the panel over the touch area
        {170, 170, "Button"},     // a child is drawn after its parent
        {360, 700, "Dimmer"},     // the popup's dimmer over everything before it
        {550, 150, "TouchArea"},  // a disabled raycast target lets the hit through
        {550, 1050, "Turned"},    // the centre of the rotated square
        {505, 1005, "TouchArea"}, // its corner turned away
        {595, 1050, "Turned"},    // a point the turn brought in
        {50, 1200, "TouchArea"},  // an inactive element takes nothing
        {250, 1200, "TouchArea"}, // nor a disabled graphic
        {-1, 10, "-"},            // off the screen
        {NAN, 10, "-"},
        {10, INFINITY, "-"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Hit(c.x, c.y), c.expected) << c.x << ", " << c.y;
    }
    EXPECT_EQ(Hit(150, 150), "Button") << "the lower-left edge belongs to the element";
    EXPECT_EQ(Hit(250, 150), "Panel") << "the upper-right edge does not";

    // A group that does not block hits lets them through to what lies under the popup.
    group->SetBlocksRaycasts(false);
    EXPECT_EQ(Hit(360, 700), "TouchArea");
    group->SetBlocksRaycasts(true);
    group->SetEnabled(false);
    EXPECT_EQ(Hit(360, 700), "Dimmer") << "a disabled group has no effect";
    // A disabled canvas takes nothing at all.
    canvas->SetEnabled(false);
    EXPECT_EQ(Hit(10, 10), "-");
}

// A press goes to the nearest handler up the hierarchy; a click needs the lift over the
// pressed element; a press on nothing reaches nothing.
TEST_F(EventRoutingTest, PressAndClickFindHandlersOnAncestors)
{
    std::vector<std::string> log;
    Canvas* canvas = MakeCanvas();
    With<Graphic>(Element("Back", canvas->Object(), 0, 0, 300, 300));
    RectTransform* button = Element("Button", canvas->Object(), 400, 400, 200, 100);
    With<Recorder>(button, &log);
    // The label on the button is what the pointer hits; the button handles it.
    With<Graphic>(Element("Label", button->Object(), 10, 10, 100, 50));

    Tap(420, 420);
    EXPECT_EQ(log, (std::vector<std::string>{"Button:enter", "Button:down", "Button:up", "Button:click", "Button:exit"}));

    log.clear();
    Pointer(PointerPhase::Down, 420, 420);
    Frames(1);
    Pointer(PointerPhase::Move, 100, 100);
    Pointer(PointerPhase::Up, 100, 100);
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Button:enter", "Button:down", "Button:exit", "Button:up"}))
        << "lifted elsewhere: released, not clicked";

    log.clear();
    Tap(700, 1200);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(EventSystem::IsPointerOverUI());

    // A mouse moving without a button enters and leaves.
    Pointer(PointerPhase::Hover, 450, 450);
    Pointer(PointerPhase::Hover, 650, 450);
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Button:enter", "Button:exit"}));
}

// The drag threshold decides between a click and a drag: below it the press stays a press,
// from it on the drag begins (and the press is released unclicked); a threshold of 0 drags at
// the first move.
TEST_F(EventRoutingTest, DragThresholdSeparatesClicksFromDrags)
{
    struct Case
    {
        int threshold;
        glm::vec2 move;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {10, {6, 7}, {"Item:down", "potential", "Item:up", "Item:click"}},
        {10, {6, 8}, {"Item:down", "potential", "begin 6,8", "Item:up", "drag 6,8", "drag 4,0", "end"}},
        {0, {1, 0}, {"Item:down", "potential", "begin 1,0", "Item:up", "drag 1,0", "drag 4,0", "end"}},
    };
    EXPECT_EQ(EventSystem::DragThreshold(), 10) << "the default";
    for (const Case& c : cases)
    {
        Engine::Get().Reset();
        std::vector<std::string> log;
        Canvas* canvas = MakeCanvas();
        // A list that drags, holding an item that takes presses.
        RectTransform* list = Element("List", canvas->Object(), 0, 0, 400, 400);
        With<Dragger>(list, &log);
        RectTransform* item = Element("Item", list->Object(), 0, 0, 400, 100);
        With<Graphic>(item);
        With<Recorder>(item, &log);
        EventSystem::SetDragThreshold(c.threshold);
        Pointer(PointerPhase::Down, 50, 50);
        Frames(1);
        Pointer(PointerPhase::Move, 50 + c.move.x, 50 + c.move.y);
        Frames(1);
        if (c.expected.size() > 4)
        {
            Pointer(PointerPhase::Move, 54 + c.move.x, 50 + c.move.y);
            Frames(1);
        }
        Pointer(PointerPhase::Up, 54 + c.move.x, 50 + c.move.y);
        Frames(1);
        std::vector<std::string> seen;
        for (const std::string& entry : log)
        {
            if (entry.find("enter") == std::string::npos && entry.find("exit") == std::string::npos)
            {
                seen.push_back(entry);
            }
        }
        EXPECT_EQ(seen, c.expected) << "threshold " << c.threshold;
    }
    EventSystem::SetDragThreshold(-3);
    EXPECT_EQ(EventSystem::DragThreshold(), 0);
}
