/*
 * Builds a small UI by hand, renders it in a real window and compares chosen pixels with the
 * colours of the elements expected there. It then sends SDL mouse events through the window and
 * checks that the button and the scroll view react. Layout runs in Frames, drawing in Picture, so
 * a change shows in a picture only after both. Positions read from the layout and the picture
 * count y from the bottom, while the mouse events count it from the top.
 */
#include "app/SuiteWindow.h"
#include "platform/GlRenderer.h"
#include "platform/Window.h"

#include "support/KernelFixture.h"

#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/ImageEncoding.h"
#include "platform/Input.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <SDL.h>

#include <cstdlib>
#include <fstream>

using namespace Platform;

namespace
{

// The colours lie far apart, so with a tolerance of 2 per channel a sampled pixel can match only
// one of them.
const glm::vec4 BACKDROP{0.1f, 0.1f, 0.15f, 1.0f};
const glm::vec4 RED{0.9f, 0.1f, 0.1f, 1.0f};
const glm::vec4 GREEN{0.1f, 0.8f, 0.2f, 1.0f};
const glm::vec4 BLUE{0.1f, 0.3f, 0.9f, 1.0f};
const glm::vec4 YELLOW{0.95f, 0.85f, 0.1f, 1.0f};
const glm::vec4 MAGENTA{0.8f, 0.1f, 0.7f, 1.0f};

// The UI in the window: a fixture canvas under the game's scaler at 1280 x 720, drawn by the
// OpenGL renderer over a camera's background, driven by the window's mouse events.
class UiWindowTest : public KernelFixture
{
protected:
    // Used both to open the window and to flip the mouse's y, so the two cannot drift apart.
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit UI window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        KernelFixture::SetUp();
        if (!Window::DisplayAvailable())
        {
            // Skipping ends SetUp here and leaves both pointers null; the test body is then not
            // run, but TearDown is.
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Font::ResetDefault();
        EventSystem::ResetForTesting();
        m_window = SuiteWindow::Get();
        m_renderer = SuiteWindow::Renderer();
        m_window->PumpEvents();
    }
    void TearDown() override
    {
        KernelFixture::TearDown();
        Font::ResetDefault();
        // The asset root is global, so it is pointed away from the built assets again for whatever
        // test follows.
        Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    // Both anchors are the same point, so the size delta is the element's full size whatever the
    // parent measures, and the position is an offset from that point in canvas units.
    static RectTransform* Element(const std::string& name, SceneObject* parent, glm::vec2 anchor, glm::vec2 position, glm::vec2 size)
    {
        RectTransform* rect = RectTransform::Create(name, parent);
        rect->SetAnchors(anchor, anchor);
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(position);
        return rect;
    }

    // Pushes a window event as the window system would and runs a frame with it.
    void Send(SDL_Event event)
    {
        // SDL copies the event into its queue, so passing the address of the parameter is fine.
        // The pump takes it out again, and the frame lets the UI respond before the caller checks
        // anything.
        SDL_PushEvent(&event);
        m_window->PumpEvents();
        Frames(1);
    }
    // SDL_Event is a union, so only the member that belongs to the type may be filled. Zeroing it
    // first leaves the mouse's device number at 0, an ordinary mouse and not one imitated from
    // touch.
    static SDL_Event Mouse(Uint32 type, int x, int y)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = x;
            event.motion.y = y;
        }
        else
        {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        return event;
    }

    std::unique_ptr<Texture2D> Picture()
    {
        Renderer::Current().RenderFrame();
        return m_renderer->ReadScreen();
    }

    // The pixel at the centre of an element's rectangle on screen, inset by a fraction.
    static glm::ivec2 Inside(const RectTransform& rect, glm::vec2 fraction = {0.5f, 0.5f})
    {
        // Corners 0 and 2 are the bottom left and the top right, so a fraction of {0.5, 0.8} lies
        // on the middle column, four fifths of the way up.
        const auto corners = rect.WorldCorners();
        const glm::vec2 min(corners[0]);
        const glm::vec2 max(corners[2]);
        return glm::ivec2(min + (max - min) * fraction);
    }

    // Borrowed from SuiteWindow, which keeps both alive until the suite's tear-down; nothing here
    // may delete them.
    Window* m_window = nullptr;
    GlRenderer* m_renderer = nullptr;
};

} // namespace

TEST_F(UiWindowTest, FixtureCanvasDrawsEachElementInItsRectangleAndTakesTheMouse)
{
    auto* camera = SceneObject::CreateWith<Camera>("Main Camera");
    camera->SetBackgroundColor(BACKDROP);
    Canvas* canvas = SceneObject::CreateWith<Canvas>("Canvas");
    canvas->Object()->AddComponent<CanvasScaler>();
    SceneObject* root = canvas->Object();
    // On a 720 pixel high screen the 1334 high reference scales by 0.54: the canvas is 2370 wide.
    auto* picture = Element("Picture", root, {0.5f, 0.5f}, {-700, 300}, {300, 300})->Object()->AddComponent<Image>(RED);
    auto* bar = Element("Bar", root, {0.5f, 0.5f}, {-700, -100}, {600, 120})->Object()->AddComponent<Image>(GREEN);
    bar->SetType(Image::Type::Filled);
    bar->SetFillAmount(0.5f);
    auto* label = Element("Label", root, {0.5f, 0.5f}, {0, 450}, {900, 200})->Object()->AddComponent<Text>("Zorblit 123");
    label->SetFontSize(120);
    label->SetAlignment(TextAnchor::MiddleCenter);
    label->SetRaycastTarget(false);
    RectTransform* buttonRect = Element("Play", root, {0.5f, 0.5f}, {0, -400}, {500, 180});
    auto* buttonImage = buttonRect->Object()->AddComponent<Image>(BLUE);
    auto* button = buttonRect->Object()->AddComponent<Button>();
    int clicks = 0;
    button->OnClick().AddListener([&] { ++clicks; });
    RectTransform* viewRect = Element("List", root, {0.5f, 0.5f}, {700, 0}, {400, 600});
    viewRect->Object()->AddComponent<Image>(YELLOW);
    auto* list = viewRect->Object()->AddComponent<ScrollView>();
    list->SetHorizontal(false);
    // Clamped movement has no overshoot that springs back, so one frame after the wheel turn the
    // content's position can be compared exactly.
    list->SetMovement(ScrollView::MovementType::Clamped);
    RectTransform* content = RectTransform::Create("Content", viewRect->Object());
    // The content stretches over the view's width and hangs from its top edge, with its pivot
    // there too. Its anchored y is therefore 0 at the top and grows as the list scrolls down, up
    // to 1400 - 600 = 800.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 1400});
    // An item that starts inside the view and runs 300 units below it.
    auto* item = Element("Item", content->Object(), {0.5f, 1}, {0, -550}, {300, 700})->Object()->AddComponent<Image>(MAGENTA);
    list->SetContent(content);
    Frames(2);

    std::unique_ptr<Texture2D> shot = Picture();
    ASSERT_TRUE(shot);
    // Captures the pointer by reference, so after shot is replaced further down the same helpers
    // read the new picture.
    const auto at = [&](glm::ivec2 p) { return shot->GetPixel(p.x, p.y); };
    const auto expect = [&](glm::ivec2 p, const glm::vec4& color, const char* what) {
        const Color32 want = Color32::FromColor(glm::vec4(glm::vec3(color), 1.0f));
        const Color32 got = at(p);
        // Drivers may round a channel either way.
        EXPECT_TRUE(std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2)
            << what << " at " << p.x << ", " << p.y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
    };
    expect(Inside(picture->GetRectTransform()), RED, "image");
    expect(Inside(bar->GetRectTransform(), {0.25f, 0.5f}), GREEN, "filled half of the bar");
    expect(Inside(bar->GetRectTransform(), {0.75f, 0.5f}), BACKDROP, "empty half of the bar");
    expect(Inside(buttonImage->GetRectTransform()), BLUE, "button");
    // The sample is 120 units below the view's top, and the item begins at 200, so the view's own
    // colour shows. The next two samples lie 270 and 830 units down: the first is within the
    // view's 600, the second is past it and must be clipped.
    expect(Inside(*viewRect, {0.5f, 0.8f}), YELLOW, "the view above the item");
    expect(Inside(item->GetRectTransform(), {0.5f, 0.9f}), MAGENTA, "item inside the view");
    expect(Inside(item->GetRectTransform(), {0.5f, 0.1f}), BACKDROP, "item clipped below the view");
    expect({5, 5}, BACKDROP, "camera background");
    // The text: white strokes, smooth edges, dark between letters.
    const auto corners = label->GetRectTransform().WorldCorners();
    // Counts two kinds of pixels in the label's rectangle: nearly pure white for the strokes, and
    // mid greys for their smoothed edges. The backdrop's red is about 26, below the lower limit of
    // 60, so plain background counts as neither.
    int white = 0;
    int edge = 0;
    for (int y = static_cast<int>(corners[0].y); y < static_cast<int>(corners[2].y); ++y)
    {
        for (int x = static_cast<int>(corners[0].x); x < static_cast<int>(corners[2].x); ++x)
        {
            const Color32 p = shot->GetPixel(x, y);
            white += p.r > 240 && p.g > 240 && p.b > 240;
            edge += p.r > 60 && p.r < 200 && std::abs(p.r - p.g) < 8;
        }
    }
    EXPECT_GT(white, 1500) << "the label's strokes";
    EXPECT_GT(edge, 150) << "antialiased edges";
    // The picture for people to look at.
    SuiteWindow::Keep(*shot, "ui_window_test");

    // A click of the mouse on the button runs its handler (window y runs down).
    const glm::ivec2 centre = Inside(buttonImage->GetRectTransform());
    // The button's centre is 400 units below the middle: 360 - 400 * 0.54 is about 144 from the
    // bottom, which the window counts as 719 - 144 = 575 from the top.
    Send(Mouse(SDL_MOUSEBUTTONDOWN, centre.x, HEIGHT - 1 - centre.y));
    Send(Mouse(SDL_MOUSEBUTTONUP, centre.x, HEIGHT - 1 - centre.y));
    EXPECT_EQ(clicks, 1);

    // A wheel turn toward the player over the list scrolls it down.
    const glm::ivec2 over = Inside(*viewRect);
    // The wheel event is given no position, so the mouse must be moved over the list first.
    Send(Mouse(SDL_MOUSEMOTION, over.x, HEIGHT - 1 - over.y));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -3;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Send(wheel);
    EXPECT_NEAR(content->AnchoredPosition().y, 3 * list->ScrollSensitivity(), 1e-3f);
    EXPECT_LT(list->VerticalNormalizedPosition(), 1.0f);
    shot = Picture();
    // The sample point is still 120 units below the view's top, so the item, which began at 200,
    // must have moved up by more than 80 units to cover it.
    expect(Inside(*viewRect, {0.5f, 0.8f}), MAGENTA, "the item moved up into view");
    EXPECT_GT(m_renderer->LastFrameDrawCalls(), 0);
}
