#pragma once

// The UI benchmarks' scene: 200 elements on a root canvas with the game's scaler, as screens
// hold them: panels of images with labels, buttons, a filled bar, and a clipped scroll view of
// cells in a grid.
#include "platform/Assets.h"
#include "platform/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <string>

namespace UiBench
{

inline constexpr int ELEMENTS = 200;

inline Platform::RectTransform* Box(const std::string& name, Platform::SceneObject* parent, glm::vec2 position, glm::vec2 size)
{
    Platform::RectTransform* rect = Platform::RectTransform::Create(name, parent);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return rect;
}

// Answers the number of UI components made (graphics and controls).
inline int Build()
{
    using namespace Platform;
    Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
    Canvas* canvas = SceneObject::CreateWith<Canvas>("Canvas");
    canvas->Object()->AddComponent<CanvasScaler>();
    SceneObject* root = canvas->Object();
    int made = 0;
    const glm::vec4 colours[] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.7f, 0.3f, 1}, {0.2f, 0.3f, 0.9f, 1}, {0.9f, 0.8f, 0.1f, 1}};
    // 20 panels of an image, a label and a button: 60 components, 40 of them texts and images.
    for (int i = 0; i < 20; ++i)
    {
        RectTransform* panel = Box("Panel" + std::to_string(i), root, {-300.0f + 60.0f * (i % 10), -500.0f + 100.0f * (i / 10)}, {120, 90});
        panel->Object()->AddComponent<Image>(colours[i % 4]);
        auto* label = Box("Label", panel->Object(), {0, 20}, {110, 40})->Object()->AddComponent<Text>("Level " + std::to_string(i + 1));
        label->SetFontSize(24);
        label->SetRaycastTarget(false);
        RectTransform* button = Box("Button", panel->Object(), {0, -25}, {80, 30});
        button->Object()->AddComponent<Image>(colours[(i + 1) % 4]);
        button->Object()->AddComponent<Button>();
        made += 4;
    }
    auto* bar = Box("Bar", root, {0, 400}, {500, 30})->Object()->AddComponent<Image>(colours[1]);
    bar->SetType(Image::Type::Filled);
    bar->SetFillAmount(0.6f);
    ++made;
    // The rest: cells of an image and a number in a scrolled grid.
    RectTransform* view = Box("List", root, {0, 0}, {600, 600});
    view->Object()->AddComponent<Image>(glm::vec4(0.15f, 0.15f, 0.2f, 1.0f));
    auto* scroll = view->Object()->AddComponent<ScrollView>();
    RectTransform* content = RectTransform::Create("Content", view->Object());
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 2000});
    auto* grid = content->Object()->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({140, 140});
    grid->SetSpacing({10, 10});
    scroll->SetContent(content);
    made += 3;
    for (int i = 0; made + 2 <= ELEMENTS; ++i)
    {
        RectTransform* cell = Box("Cell", content->Object(), {0, 0}, {140, 140});
        cell->Object()->AddComponent<Image>(colours[i % 4]);
        auto* number = Box("Number", cell->Object(), {0, 0}, {100, 50})->Object()->AddComponent<Text>(std::to_string(i));
        number->SetFontSize(32);
        number->SetRaycastTarget(false);
        made += 2;
    }
    return made;
}

} // namespace UiBench
