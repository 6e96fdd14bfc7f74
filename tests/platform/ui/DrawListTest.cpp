#include "platform/ui/UIFixture.h"

#include "platform/Camera.h"
#include "platform/ImageEncoding.h"
#include "platform/Log.h"
#include "platform/Texture.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <cmath>

using namespace Platform;

namespace
{

class DrawListTest : public UIFixture
{
};

// The screen bounds of an item's triangles.
UIRect VertexBounds(const UIDrawList& list, const UIDrawList::Item& item)
{
    glm::vec2 min(INFINITY);
    glm::vec2 max(-INFINITY);
    for (size_t i = item.firstVertex; i < item.firstVertex + item.vertexCount; ++i)
    {
        min = glm::min(min, glm::vec2(list.Vertices()[i].position));
        max = glm::max(max, glm::vec2(list.Vertices()[i].position));
    }
    return UIRect::FromMinMax(min, max);
}

} // namespace

// Items come in hierarchy order with their rectangle, colour, texture and clip; groups fade
// their subtree; masks clip it and leave out what lies wholly outside.
TEST_F(DrawListTest, ItemsCarryRectangleColourTextureAndClip)
{
    Canvas* canvas = MakeCanvas("Root", true);
    ScreenInfo::SetPixelSize(750 * 2, 1334 * 2); // scale 2
    SceneObject* root = canvas->Object();
    auto* background = With<Image>(Element("Background", root, 0, 0, 750, 1334), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    RectTransform* panel = Element("Panel", root, 100, 100, 200, 200);
    auto* group = With<CanvasGroup>(panel);
    group->SetAlpha(0.5f);
    With<RectMask>(panel);
    auto* tile = With<Image>(Element("Tile", panel->Object(), 150, 150, 100, 100), glm::vec4(1, 0, 0, 0.8f));
    With<Image>(Element("Outside", panel->Object(), 300, 0, 50, 50));
    auto texture = std::make_shared<Texture2D>(4, 2);
    tile->SetSprite(Sprite::FromTexture(texture));

    UIDrawList list = Draw();
    ASSERT_EQ(list.Items().size(), 2u) << "the one outside its mask is left out";
    const UIDrawList::Item& back = list.Items()[0];
    EXPECT_EQ(back.name, "Background");
    EXPECT_EQ(back.kind, UIDrawList::Kind::Rect);
    EXPECT_EQ(back.graphic, background);
    ExpectRect(back.rect, {0, 0, 1500, 2668}, "background in pixels");
    EXPECT_FALSE(back.clipped);
    EXPECT_EQ(back.texture, nullptr);

    const UIDrawList::Item& front = list.Items()[1];
    EXPECT_EQ(front.kind, UIDrawList::Kind::Image);
    EXPECT_EQ(front.texture, texture);
    ExpectRect(front.rect, {500, 500, 200, 200}, "tile");
    EXPECT_NEAR(front.color.a, 0.4f, 1e-5f) << "its alpha times the group's";
    EXPECT_EQ(front.color.r, 1.0f);
    ASSERT_TRUE(front.clipped);
    ExpectRect(front.clip, {200, 200, 400, 400}, "the panel's rectangle");
    EXPECT_EQ(front.vertexCount, 6u);
    EXPECT_NEAR(list.Vertices()[front.firstVertex].color.a, 0.4f, 1e-5f);

    // A faded-out group draws nothing.
    group->SetAlpha(0.0f);
    EXPECT_EQ(Draw().Items().size(), 1u);
}

// A filled image shows its fill amount of itself from the origin; amounts outside 0..1 show
// it empty or full.
TEST_F(DrawListTest, FillAmountCutsTheImage)
{
    Canvas* canvas = MakeCanvas();
    auto* bar = With<Image>(Element("Bar", canvas->Object(), 100, 100, 200, 20));
    bar->SetType(Image::Type::Filled);
    struct Case
    {
        float amount;
        Image::FillMethod method;
        int origin;
        UIRect expected; // empty width: nothing drawn
    };
    const Case cases[] = {
        {0.25f, Image::FillMethod::Horizontal, 0, {100, 100, 50, 20}},
        {0.25f, Image::FillMethod::Horizontal, 1, {250, 100, 50, 20}},
        {0.5f, Image::FillMethod::Vertical, 0, {100, 100, 200, 10}},
        {1.7f, Image::FillMethod::Horizontal, 0, {100, 100, 200, 20}},
        {-0.3f, Image::FillMethod::Horizontal, 0, {}},
        {NAN, Image::FillMethod::Horizontal, 0, {}},
    };
    for (const Case& c : cases)
    {
        bar->SetFillAmount(c.amount);
        bar->SetFillMethod(c.method);
        bar->SetFillOrigin(c.origin);
        EXPECT_GE(bar->FillAmount(), 0.0f);
        EXPECT_LE(bar->FillAmount(), 1.0f);
        const UIDrawList list = Draw();
        const std::string what = std::to_string(c.amount);
        if (c.expected.width == 0.0f)
        {
            EXPECT_TRUE(list.Items().empty()) << what;
            continue;
        }
        ASSERT_EQ(list.Items().size(), 1u) << what;
        ExpectRect(VertexBounds(list, list.Items()[0]), c.expected, what);
        ExpectRect(list.Items()[0].rect, {100, 100, 200, 20}, what + ": the element's rectangle stays");
    }
}

// A sprite that does not decode leaves the image empty, with one log line; its rectangle and
// its hits stay.
TEST_F(DrawListTest, ASpriteThatDoesNotDecodeLeavesTheImageEmpty)
{
    Canvas* canvas = MakeCanvas();
    auto* image = With<Image>(Element("Icon", canvas->Object(), 10, 10, 64, 64));
    std::vector<std::string> lines;
    const uint64_t listener = Log::AddListener([&](LogLevel level, const std::string& text) {
        if (level >= LogLevel::Warning)
        {
            lines.push_back(text);
        }
    });
    image->SetSprite(Sprite::Decode("not a picture", "Sprites/broken.png"));
    EXPECT_FALSE(image->LoadSprite("Sprites/nowhere.png"));
    Log::RemoveListener(listener);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_TRUE(image->IsSpriteMissing());
    EXPECT_TRUE(Draw().Items().empty());
    EXPECT_EQ(EventSystem::RaycastObject({20, 20}), image->Object());
    EXPECT_EQ(image->GetRectTransform().Width(), 64.0f);

    // A real PNG decodes into the sprite's texture.
    Texture2D picture(3, 2);
    picture.Fill(Color32{0, 255, 0, 255});
    const std::vector<uint8_t> png = ImageEncoding::EncodePng(picture);
    image->SetSprite(Sprite::Decode(std::string(png.begin(), png.end()), "green"));
    ASSERT_NE(image->GetSprite(), nullptr);
    EXPECT_EQ(image->GetSprite()->texture->GetPixel(2, 1), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(Draw().Items().size(), 1u);
}

// A camera canvas fills its camera's view at its plane distance: its elements project to the
// same pixels an overlay would give them, are hit there, and draw through that camera.
TEST_F(DrawListTest, CameraCanvasDrawsAndHitsThroughItsCamera)
{
    auto* camera = SceneObject::CreateWith<Camera>("Main Camera");
    camera->SetFieldOfView(60.0f);
    Canvas* canvas = MakeCanvas("Root", true);
    canvas->SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    canvas->SetPlaneDistance(10.0f);
    RectTransform* rect = RectTransform::Create("Panel", canvas->Object());
    rect->SetAnchors({0.25f, 0.25f}, {0.75f, 0.5f});
    rect->SetSizeDelta({0, 0});
    With<Image>(rect, glm::vec4(0, 1, 0, 1));

    const UIDrawList list = Draw();
    ASSERT_EQ(list.Items().size(), 1u);
    const UIDrawList::Item& item = list.Items()[0];
    EXPECT_EQ(item.camera, camera);
    const float w = static_cast<float>(WIDTH);
    const float h = static_cast<float>(HEIGHT);
    EXPECT_NEAR(item.rect.x, 0.25f * w, 0.5f);
    EXPECT_NEAR(item.rect.y, 0.25f * h, 0.5f);
    EXPECT_NEAR(item.rect.width, 0.5f * w, 0.5f);
    EXPECT_NEAR(item.rect.height, 0.25f * h, 0.5f);
    EXPECT_NEAR(list.Vertices()[item.firstVertex].position.z, 10.0f, 1e-3f) << "on the plane, in world space";
    EXPECT_EQ(EventSystem::RaycastObject({0.5f * w, 0.4f * h}), rect->Object());
    EXPECT_EQ(EventSystem::RaycastObject({0.5f * w, 0.6f * h}), nullptr);

    // Without a live camera it falls back to the screen.
    camera->SetEnabled(false);
    EXPECT_EQ(Draw().Items()[0].camera, nullptr);
}
