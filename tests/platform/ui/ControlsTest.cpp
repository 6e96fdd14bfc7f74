#include "platform/ui/UIFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

using namespace Platform;

namespace
{

class ControlsTest : public UIFixture
{
protected:
    // A vertical list 400 x 300 at the screen's lower-left, holding content 400 x 1000
    // anchored at its top.
    ScrollView* List()
    {
        Canvas* canvas = MakeCanvas();
        RectTransform* view = Element("List", canvas->Object(), 0, 0, 400, 300);
        With<Image>(view);
        auto* scroll = With<ScrollView>(view);
        RectTransform* content = RectTransform::Create("Content", view->Object());
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        return scroll;
    }

    void Drag(glm::vec2 from, glm::vec2 to, int steps)
    {
        Pointer(PointerPhase::Down, from.x, from.y);
        Frames(1);
        for (int i = 1; i <= steps; ++i)
        {
            const glm::vec2 at = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
            Pointer(PointerPhase::Move, at.x, at.y);
            Frames(1);
        }
        Pointer(PointerPhase::Up, to.x, to.y);
        Frames(1);
    }
};

} // namespace

// A button clicks while interactable; the state tints its graphic without touching its own
// colour; a group above can lock it.
TEST_F(ControlsTest, ButtonClicksWhileInteractable)
{
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = Element("Panel", canvas->Object(), 0, 0, 400, 400);
    auto* group = With<CanvasGroup>(panel);
    RectTransform* rect = Element("Play", panel->Object(), 100, 100, 200, 80);
    auto* image = With<Image>(rect, glm::vec4(0, 0.5f, 1, 1));
    auto* button = With<Button>(rect);
    int clicks = 0;
    button->OnClick().AddListener([&] { ++clicks; });

    Pointer(PointerPhase::Down, 150, 120);
    Frames(1);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(image->Tint(), button->GetTints().pressed);
    EXPECT_EQ(image->Color(), glm::vec4(0, 0.5f, 1, 1));
    Pointer(PointerPhase::Up, 150, 120);
    Frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(image->Tint(), button->GetTints().normal);

    button->SetInteractable(false);
    Tap(150, 120);
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(true);
    group->SetInteractable(false);
    Frames(1);
    EXPECT_FALSE(button->IsInteractable()) << "read again every frame";
    EXPECT_EQ(image->Tint(), button->GetTints().disabled);
    Tap(150, 120);
    EXPECT_EQ(clicks, 1);
    group->SetInteractable(true);
    Tap(150, 120);
    EXPECT_EQ(clicks, 2);
}

// A toggle flips on each click and shows its check while on.
TEST_F(ControlsTest, ToggleFlipsAndShowsItsCheck)
{
    Canvas* canvas = MakeCanvas();
    RectTransform* rect = Element("Sound", canvas->Object(), 0, 0, 100, 100);
    With<Image>(rect);
    auto* check = With<Image>(Element("Check", rect->Object(), 10, 10, 80, 80));
    check->SetRaycastTarget(false);
    auto* toggle = With<Toggle>(rect);
    toggle->SetCheckGraphic(check);
    std::vector<bool> values;
    toggle->OnValueChanged().AddListener([&](bool on) { values.push_back(on); });
    EXPECT_FALSE(check->Enabled());
    Tap(50, 50);
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(check->Enabled());
    Tap(50, 50);
    toggle->SetIsOn(true, false);
    EXPECT_EQ(values, (std::vector<bool>{true, false}));
}

// Dragging moves the content; let go it glides on and slows down; pulled past its end it
// springs back; the wheel moves it; the normalised position follows.
TEST_F(ControlsTest, ScrollViewDragsGlidesSpringsBackAndTakesTheWheel)
{
    ScrollView* list = List();
    RectTransform* content = list->Content();
    Frames(1);
    EXPECT_NEAR(list->VerticalNormalizedPosition(), 1.0f, 1e-4f) << "starts at the top";
    EXPECT_TRUE(list->Viewport()->Object()->GetComponent<RectMask>() != nullptr) << "the view clips its content";

    Drag({200, 50}, {200, 250}, 10);
    const float afterDrag = content->AnchoredPosition().y;
    EXPECT_NEAR(afterDrag, 200.0f - EventSystem::DragThreshold(), 25.0f) << "follows the finger from the drag's start";
    EXPECT_GT(list->Velocity().y, 100.0f);
    Frames(30);
    EXPECT_GT(content->AnchoredPosition().y, afterDrag) << "glides on";
    const float speed = list->Velocity().y;
    Frames(30);
    EXPECT_LT(list->Velocity().y, speed) << "slows down";
    Frames(600);
    EXPECT_EQ(list->Velocity(), glm::vec2(0.0f));
    EXPECT_LE(content->AnchoredPosition().y, 700.0f + 0.5f) << "ends inside its travel";

    // Pulled down past its top: springs back to the top.
    list->SetVerticalNormalizedPosition(1.0f);
    EXPECT_NEAR(content->AnchoredPosition().y, 0.0f, 1e-3f);
    Drag({200, 250}, {200, 50}, 4);
    EXPECT_LT(content->AnchoredPosition().y, 0.0f);
    EXPECT_GT(content->AnchoredPosition().y, -190.0f) << "resists the pull";
    Frames(120);
    EXPECT_NEAR(content->AnchoredPosition().y, 0.0f, 0.5f);

    // The wheel: a turn toward the player moves the content up (shows what lies below).
    std::vector<float> positions;
    list->OnValueChanged().AddListener([&](glm::vec2 p) { positions.push_back(p.y); });
    PointerEvent wheel{PointerPhase::Scroll, 0, 200, 150, 0, -2};
    Input::QueuePointer(wheel);
    Frames(1);
    EXPECT_NEAR(content->AnchoredPosition().y, 2 * list->ScrollSensitivity(), 1e-3f);
    ASSERT_FALSE(positions.empty());
    EXPECT_NEAR(positions.back(), 1.0f - 80.0f / 700.0f, 1e-3f);

    // Snap to a normalised position; a horizontal drag on a vertical-only view moves nothing.
    list->SetVerticalNormalizedPosition(0.0f);
    EXPECT_NEAR(content->AnchoredPosition().y, 700.0f, 1e-3f);
    Drag({50, 150}, {350, 150}, 5);
    EXPECT_NEAR(content->AnchoredPosition().y, 700.0f, 1e-3f);
    EXPECT_NEAR(content->AnchoredPosition().x, 0.0f, 1e-3f);
}

// Clamped content never leaves its travel.
TEST_F(ControlsTest, ClampedScrollViewStaysInside)
{
    ScrollView* list = List();
    list->SetMovement(ScrollView::MovementType::Clamped);
    Frames(1);
    Drag({200, 250}, {200, 50}, 4);
    EXPECT_NEAR(list->Content()->AnchoredPosition().y, 0.0f, 1e-3f);
    Input::QueuePointer({PointerPhase::Scroll, 0, 200, 150, 0, -100});
    Frames(1);
    EXPECT_NEAR(list->Content()->AnchoredPosition().y, 700.0f, 1e-3f);
}

// A pressed input field takes typed text; an integer field only digits; Return ends the edit
// with the text.
TEST_F(ControlsTest, InputFieldTakesTypedTextUntilTheEditEnds)
{
    Canvas* canvas = MakeCanvas();
    RectTransform* rect = Element("Field", canvas->Object(), 0, 0, 300, 60);
    With<Image>(rect);
    auto* label = With<Text>(Element("Label", rect->Object(), 0, 0, 300, 60));
    label->SetRaycastTarget(false);
    auto* hint = With<Text>(Element("Hint", rect->Object(), 0, 0, 300, 60), "level");
    hint->SetRaycastTarget(false);
    auto* field = With<InputField>(rect);
    field->SetTextComponent(label);
    field->SetPlaceholder(hint);
    field->SetContentType(InputField::ContentType::IntegerNumber);
    field->SetCharacterLimit(4);
    std::vector<std::string> ended;
    field->OnEndEdit().AddListener([&](const std::string& text) { ended.push_back(text); });
    EXPECT_TRUE(hint->Enabled());

    Tap(10, 10);
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(Input::TextInputWanted());
    EXPECT_FALSE(hint->Enabled());
    Input::QueueText("-1a2\xc3\xa9");
    Frames(1);
    EXPECT_EQ(field->GetText(), "-12");
    Input::QueueText("345");
    Frames(1);
    EXPECT_EQ(field->GetText(), "-123") << "four characters at most";
    Input::QueueKeyDown(Key::Backspace);
    Frames(1);
    EXPECT_EQ(field->GetText(), "-12");
    Input::QueueKeyUp(Key::Backspace);
    Input::QueueKeyDown(Key::Return);
    Frames(1);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(Input::TextInputWanted());
    EXPECT_EQ(ended, (std::vector<std::string>{"-12"}));
    EXPECT_EQ(label->GetText(), "-12");

    // A standard field takes any printable text; a press elsewhere ends the edit too.
    field->SetContentType(InputField::ContentType::Standard);
    field->SetCharacterLimit(0);
    Tap(10, 10);
    Input::QueueText(" caf\xc3\xa9\t!");
    Frames(1);
    Tap(600, 600);
    EXPECT_EQ(ended.back(), "-12 caf\xc3\xa9!");
}

// An event trigger runs its entries for the events they name, on a button's object too.
TEST_F(ControlsTest, EventTriggerRunsItsEntries)
{
    Canvas* canvas = MakeCanvas();
    RectTransform* rect = Element("Button", canvas->Object(), 0, 0, 100, 100);
    With<Image>(rect);
    auto* button = With<Button>(rect);
    auto* trigger = With<EventTrigger>(rect);
    std::vector<std::string> log;
    trigger->AddTrigger(EventTrigger::EventType::PointerDown, [&](PointerEventData&) { log.push_back("down"); });
    trigger->AddTrigger(EventTrigger::EventType::PointerExit, [&](PointerEventData&) { log.push_back("exit"); });
    trigger->AddTrigger(EventTrigger::EventType::PointerUp, [&](PointerEventData&) { log.push_back("up"); });
    button->OnClick().AddListener([&] { log.push_back("click"); });
    Tap(50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click", "exit"}));
}
