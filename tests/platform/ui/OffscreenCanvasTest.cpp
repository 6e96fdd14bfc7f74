/*
 * Draws a canvas through a camera into a small render texture and compares its pixels with what
 * the screen shows. SetUp builds the camera, the target and the canvas; the tests add elements,
 * call Render() and read colours back. Elements have to be in place before Render(), since that
 * call fills the target. ReadScreen() gives a separate picture, which holds screen canvases but
 * not the one behind this camera.
 */
#include "platform/ui/UIFixture.h"

#include "platform/Camera.h"
#include "platform/HeadlessRenderer.h"
#include "platform/Renderer.h"
#include "platform/Texture.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRasterizer.h"

#include <memory>

using namespace Platform;

namespace
{

// A camera rendering into a target of 60 x 40 pixels, with a canvas drawn through it.
class OffscreenCanvasTest : public UIFixture
{
protected:
    static constexpr int TARGET_WIDTH = 60;
    static constexpr int TARGET_HEIGHT = 40;

    void SetUp() override
    {
        UIFixture::SetUp();
        SceneObject* eye = SceneObject::Create("Eye");
        eye->GetTransform().SetPosition({0.0f, -5000.0f, 0.0f});
        m_camera = eye->AddComponent<Camera>();
        m_camera->SetOrthographic(true);
        m_camera->SetFarClipPlane(2000.0f);
        m_camera->SetBackgroundColor({0.0f, 0.0f, 1.0f, 1.0f});
        // The tests call Render() themselves, which works on a disabled camera too.
        m_camera->SetEnabled(false);
        m_target = std::make_shared<RenderTexture>(TARGET_WIDTH, TARGET_HEIGHT, 24);
        m_camera->SetTargetTexture(m_target);
        SceneObject* canvasObject = SceneObject::Create("Offscreen", eye);
        m_canvas = canvasObject->AddComponent<Canvas>();
        m_canvas->SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
        m_canvas->SetWorldCamera(m_camera);
        // The canvas plane has to stay within the far clip distance: 1000 against 2000.
        m_canvas->SetPlaneDistance(1000.0f);
    }

    Camera* m_camera = nullptr;
    // Shared with the camera, so a test can read or release the texture while the camera still
    // points at it.
    std::shared_ptr<RenderTexture> m_target;
    Canvas* m_canvas = nullptr;
};

} // namespace

// The canvas is laid out in the target's pixels and its images and texts are drawn into the
// target in software; it takes no hit from the screen, and the screen's picture leaves it out.
TEST_F(OffscreenCanvasTest, CameraCanvasDrawsIntoItsTargetInSoftware)
{
    SceneObject* root = m_canvas->Object();
    With<Image>(Element("Red", root, 0, 0, 60, 40), glm::vec4(1, 0, 0, 1));
    With<Image>(Element("Green", root, 0, 0, 10, 10), glm::vec4(0, 1, 0, 1));
    With<Image>(Element("HalfWhite", root, 50, 30, 10, 10), glm::vec4(1, 1, 1, 0.5f));
    auto picture = std::make_shared<Texture2D>(2, 1);
    picture->SetPixel(0, 0, {255, 255, 0, 255});
    picture->SetPixel(1, 0, {0, 255, 255, 255});
    picture->Apply();
    auto* pictured = With<Image>(Element("Picture", root, 20, 10, 20, 10));
    pictured->SetSprite(Sprite::FromTexture(picture));
    auto* label = With<Text>(Element("Label", root, 0, 20, 60, 20), "WW");
    label->SetFontSize(18);
    label->SetColor({0, 0, 0, 1});

    m_camera->Render();
    // One canvas unit is one target pixel here, so the 60 x 40 red image covers the whole blue
    // background.
    EXPECT_EQ(m_canvas->Size(), glm::vec2(TARGET_WIDTH, TARGET_HEIGHT));
    EXPECT_EQ(m_target->GetPixel(30, 5), (Color32{255, 0, 0, 255})) << "the background image";
    EXPECT_EQ(m_target->GetPixel(5, 5), (Color32{0, 255, 0, 255}));
    // Same column as the half-white square but at the bottom: red here shows that rows count
    // upwards and the picture is not flipped.
    EXPECT_EQ(m_target->GetPixel(55, 5), (Color32{255, 0, 0, 255}));
    // Blending gives 0.5 * 255 + 0.5 * 0 = 127.5 for green, while red stays 255 because both
    // layers have it full.
    const Color32 half = m_target->GetPixel(55, 35);
    EXPECT_NEAR(half.r, 255, 1);
    EXPECT_NEAR(half.g, 128, 2) << "white at half alpha over red";
    // The two texels stretch over x 20 to 39 and meet at 30, so samples at 21 and 38 stay well
    // clear of the seam.
    EXPECT_EQ(m_target->GetPixel(21, 15), (Color32{255, 255, 0, 255})) << "the picture's left texel";
    EXPECT_EQ(m_target->GetPixel(38, 15), (Color32{0, 255, 255, 255})) << "and its right one";
    int dark = 0;
    for (int y = 20; y < 40; ++y)
    {
        for (int x = 0; x < 60; ++x)
        {
            const Color32 pixel = m_target->GetPixel(x, y);
            // The blue background would also pass this test; the count means glyphs only because
            // the red image lies under the whole label.
            dark += pixel.r < 60 && pixel.g < 60 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20) << "the glyphs drew";

    ScreenInfo::SetPixelSize(WIDTH, HEIGHT);
    // The point (5, 5) lies inside both the red and the green image, so an empty result means the
    // canvas was left out, not missed.
    EXPECT_TRUE(Canvas::RaycastAll({5.0f, 5.0f}).empty()) << "an off-screen canvas is under no pointer";
    std::unique_ptr<Texture2D> screen = Renderer::Current().ReadScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Width(), WIDTH);
    EXPECT_EQ(screen->GetPixel(5, 5), (Color32{0, 0, 0, 255})) << "and on no screen";
}

// The screen's picture holds the screen canvases' UI over black; a mask clips what it draws.
TEST_F(OffscreenCanvasTest, ScreenPictureAndClipping)
{
    Canvas* screenCanvas = MakeCanvas("Screen");
    RectTransform* panel = Element("Panel", screenCanvas->Object(), 100, 100, 50, 50);
    With<RectMask>(panel);
    // The image spans x 100 to 300 but its masked parent ends at 150, so x = 170 is inside the
    // image and outside the mask. The sample at y = 160 is above both.
    With<Image>(Element("Wide", panel->Object(), 0, 0, 200, 50), glm::vec4(1, 1, 1, 1));
    std::unique_ptr<Texture2D> screen = Renderer::Current().ReadScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetPixel(120, 120), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(screen->GetPixel(170, 120), (Color32{0, 0, 0, 255})) << "clipped by the panel's mask";
    EXPECT_EQ(screen->GetPixel(120, 160), (Color32{0, 0, 0, 255}));

    // The released target draws nothing any more.
    m_target->Release();
    m_camera->Render();
    // The camera still holds the released texture; empty pixels show that rendering did not
    // allocate it again.
    EXPECT_TRUE(m_target->Pixels().empty());
}
