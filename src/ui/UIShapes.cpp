#include "ui/UIShapes.h"

#include "services/AudioManager.h"
#include "services/UITextLookup.h"

#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <tuple>

namespace
{

using Platform::RectTransform;
using Platform::SceneObject;

// Writes a white rounded rectangle of the texture's size into rgba.
void PaintRoundedRect(std::span<uint8_t> rgba, int width, int height, float radius)
{
    // Opaque wherever the outline is at least half a pixel away, which is all but a band of
    // `radius` pixels along each side (a whole corner radius); only the band is worked out
    // pixel by pixel. The large popup cards are mostly inside.
    std::fill(rgba.begin(), rgba.end(), uint8_t{255});
    const float halfW = static_cast<float>(width) * 0.5f;
    const float halfH = static_cast<float>(height) * 0.5f;
    const auto edgePixel = [&](int x, int y, float py) {
        // Signed distance to the rounded outline from the pixel's centre; one unit of
        // coverage ramp keeps the edge smooth at any scale near 1.
        const float px = std::abs(static_cast<float>(x) + 0.5f - halfW) - (halfW - radius);
        // Beside a corner the distance is along one axis (what hypot gives with a 0 there).
        const float outside = px > 0.0f && py > 0.0f ? std::hypot(px, py) - radius
                                                     : std::max(px, 0.0f) + std::max(py, 0.0f) + std::min(std::max(px, py), 0.0f) - radius;
        const float coverage = std::clamp(0.5f - outside, 0.0f, 1.0f);
        rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3] =
            static_cast<uint8_t>(std::lround(coverage * 255.0f));
    };
    // Columns whose centre lies outside the straight part of the sides: px > 0 there.
    const int band = std::min(static_cast<int>(std::ceil(radius)), (width + 1) / 2);
    for (int y = 0; y < height; ++y)
    {
        const float py = std::abs(static_cast<float>(y) + 0.5f - halfH) - (halfH - radius);
        if (py > 0.0f)
        {
            for (int x = 0; x < width; ++x)
            {
                edgePixel(x, y, py);
            }
            continue;
        }
        for (int x = 0; x < band; ++x)
        {
            edgePixel(x, y, py);
            edgePixel(width - 1 - x, y, py);
        }
    }
}

// The pixels are painted when the texture is first drawn or read: start-up makes the cards of
// every popup and screen it builds, and most of them are not shown in a session.
std::shared_ptr<Platform::Sprite> MakeRoundedRect(int width, int height, float radius)
{
    auto texture = std::make_shared<Platform::Texture2D>(
        width, height, [radius](std::span<uint8_t> rgba, int w, int h) { PaintRoundedRect(rgba, w, h, radius); });
    texture->Apply();
    return Platform::Sprite::FromTexture(texture);
}

} // namespace

std::shared_ptr<Platform::Sprite> UIShapes::RoundedRect(glm::vec2 size, float radius)
{
    const int width = std::clamp(static_cast<int>(std::lround(size.x)), 1, 4096);
    const int height = std::clamp(static_cast<int>(std::lround(size.y)), 1, 4096);
    const float limit = static_cast<float>(std::min(width, height)) * 0.5f;
    const int corner = static_cast<int>(std::lround(std::clamp(std::isfinite(radius) ? radius : 0.0f, 0.0f, limit)));
    static std::map<std::tuple<int, int, int>, std::shared_ptr<Platform::Sprite>> made;
    std::shared_ptr<Platform::Sprite>& sprite = made[{width, height, corner}];
    if (!sprite)
    {
        sprite = MakeRoundedRect(width, height, static_cast<float>(corner));
    }
    return sprite;
}

std::shared_ptr<Platform::Sprite> UIShapes::Circle(float diameter)
{
    return RoundedRect({diameter, diameter}, diameter * 0.5f);
}

RectTransform* UIShapes::Box(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size)
{
    RectTransform* rect = RectTransform::Create(name, parent);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

Platform::Image* UIShapes::Panel(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size,
                                 glm::vec4 colour, float radius)
{
    auto* image = Box(name, parent, position, size)->Object()->AddComponent<Platform::Image>(colour);
    image->SetSprite(RoundedRect(size, radius));
    image->SetRaycastTarget(false);
    return image;
}

Platform::Text* UIShapes::Label(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size,
                                const std::string& text, int fontSize, glm::vec4 colour)
{
    auto* label = Box(name, parent, position, size)->Object()->AddComponent<Platform::Text>(text);
    label->SetFontSize(fontSize);
    label->SetAlignment(Platform::TextAnchor::MiddleCenter);
    label->SetColor(colour);
    label->SetRaycastTarget(false);
    return label;
}

Platform::Button* UIShapes::TextButton(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size,
                                       glm::vec4 colour, const std::string& text, int fontSize, glm::vec4 textColour)
{
    Platform::Image* face = Panel(name, parent, position, size, colour, size.y * 0.5f);
    face->SetRaycastTarget(true);
    auto* button = face->Object()->AddComponent<Platform::Button>();
    button->SetTargetGraphic(face);
    if (!text.empty())
    {
        Label("Label", face->Object(), {0.0f, 0.0f}, size, text, fontSize, textColour);
    }
    return button;
}

Platform::Text* UIShapes::KeyLabel(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size, int fontSize,
                                   const std::string& key)
{
    Platform::Text* label = Label(name, parent, position, size, {}, fontSize);
    label->Object()->AddComponent<Core::Localisation::UITextLookup>(key);
    return label;
}

Platform::Button* UIShapes::ScreenHeader(SceneObject& root, float height, const std::string& titleKey)
{
    constexpr glm::vec4 band{0.0f, 0.0f, 0.0f, 0.22f};
    constexpr glm::vec4 plate{1.0f, 1.0f, 1.0f, 0.16f};
    RectTransform* header = RectTransform::Create("Header", &root);
    header->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    header->SetPivot({0.5f, 1.0f});
    header->SetSizeDelta({0.0f, height});
    header->SetAnchoredPosition({0.0f, 0.0f});
    header->Object()->AddComponent<Platform::Image>(band)->SetRaycastTarget(false);
    // The portrait reference resolution is 750 units wide: the button stands near its left edge.
    Platform::Button* back = TextButton("BackButton", header->Object(), {-375.0f + 85.0f, 0.0f}, {110.0f, 90.0f}, plate, {}, 0);
    Label("Glyph", back->Object(), {0.0f, 0.0f}, {110.0f, 90.0f}, "\u25C0", 46);
    KeyLabel("Title", header->Object(), {0.0f, 0.0f}, {400.0f, 90.0f}, 56, titleKey);
    return back;
}

Platform::SceneObject* UIShapes::PopupCard(SceneObject& root, glm::vec2 size, const std::string& title, glm::vec4 shade)
{
    RectTransform& rect = RectTransform::Ensure(root);
    rect.Stretch();
    RectTransform* shadeRect = RectTransform::Create("Shade", &root);
    shadeRect->Stretch();
    // The shade is a raycast target: touches around the card reach nothing behind it.
    shadeRect->Object()->AddComponent<Platform::Image>(shade);
    Platform::Image* card = Panel("Panel", &root, {0.0f, 0.0f}, size, CARD, CARD_CORNER);
    card->SetRaycastTarget(true);
    if (!title.empty())
    {
        Label("Title", card->Object(), {0.0f, size.y * 0.5f - 70.0f}, {size.x - 60.0f, 80.0f}, title, 46, DARK_INK);
    }
    return card->Object();
}

void UIShapes::PlayButtonSound(const std::string& clip)
{
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->PlayOneShot(clip, Core::Audio::AudioManager::CHANNEL_SFX, 1.0f);
    }
}
