/*
 * Fits one canvas to the screen's safe area by moving the top and bottom edges of its rectangle,
 * and shows or hides a background image. The setters store their value and apply it at once when
 * the component has started; OnStart applies what was set before that. TakeRect has to run before
 * UpdateSafeArea, which works on the rectangle cached there and changes nothing while it is empty.
 */
#include "ui/ZembraCanvas.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"

#include <algorithm>
#include <utility>

void ZembraCanvas::SetCanvas(Platform::Canvas* canvas)
{
    m_canvas = canvas;
    if (HasStarted())
    {
        TakeRect();
        UpdateSafeArea();
    }
}

void ZembraCanvas::SetBackgroundImage(Platform::Image* image)
{
    m_backgroundImage = image;
    if (HasStarted())
    {
        ShowBackground();
    }
}

void ZembraCanvas::SetBackgroundSprite(std::shared_ptr<Platform::Sprite> sprite)
{
    m_bgSprite = std::move(sprite);
    if (HasStarted())
    {
        ShowBackground();
    }
}

void ZembraCanvas::SetUseTopSafeArea(bool use)
{
    m_useTopSafeArea = use;
    UpdateSafeArea();
}

void ZembraCanvas::SetUseBottomSafeArea(bool use)
{
    m_useBottomSafeArea = use;
    UpdateSafeArea();
}

void ZembraCanvas::OnStart()
{
    Core::BaseBehaviour::OnStart();
    TakeRect();
    ShowBackground();
    UpdateSafeArea();
}

void ZembraCanvas::OnHierarchyChanged()
{
    UpdateSafeArea();
}

void ZembraCanvas::TakeRect()
{
    Platform::Canvas* canvas = m_canvas.Get();
    // Without a canvas the cached rectangle is cleared, so later fits stop at their null check.
    rect = canvas != nullptr ? &Platform::RectTransform::Ensure(*canvas->Object()) : nullptr;
}

void ZembraCanvas::ShowBackground()
{
    Platform::Image* image = m_backgroundImage.Get();
    if (image == nullptr)
    {
        return;
    }
    if (m_bgSprite)
    {
        image->SetSprite(m_bgSprite);
        image->Object()->SetActive(true);
    }
    else
    {
        image->Object()->SetActive(false);
    }
}

void ZembraCanvas::UpdateSafeArea()
{
    Platform::RectTransform* fitted = rect.Get();
    if (fitted == nullptr)
    {
        return;
    }
    fitted->SetAnchors(glm::vec2(0.0f), glm::vec2(1.0f));
    const float screenHeight = static_cast<float>(Platform::ScreenInfo::PixelHeight());
    if (!(screenHeight > 0.0f))
    {
        return;
    }
    // The insets are shares of the parent's height: read it laid out for the screen as it is now.
    Platform::Canvas* root = nullptr;
    // Each canvas met on the way up replaces the one before, so the outermost one is kept and laid
    // out.
    for (Platform::SceneObject* object = fitted->Object(); object != nullptr; object = object->Parent())
    {
        if (Platform::Canvas* canvas = object->GetComponent<Platform::Canvas>())
        {
            root = canvas;
        }
    }
    if (root != nullptr)
    {
        root->UpdateLayout();
    }
    const Platform::RectTransform* parent = fitted->ParentRect();
    const float height = parent != nullptr ? parent->Height() : fitted->Height();

    const Platform::UIRect area = Platform::ScreenInfo::SafeArea();
    const float bottom = std::clamp(area.y, 0.0f, screenHeight);
    // The lower limit is bottom, so the top edge cannot end up below the bottom edge.
    const float top = std::clamp(area.YMax(), bottom, screenHeight);
    if (bottom != area.y || top != area.YMax())
    {
        Platform::Log::Warning("The safe area (" + std::to_string(area.y) + " to " + std::to_string(area.YMax()) +
                               ") reaches outside the screen's " + std::to_string(screenHeight) + " pixels; clamped");
    }
    if (bottom > 0.0f && m_useBottomSafeArea)
    {
        // Pixels become parent units: 100 of 2000 pixels in a parent 1500 units tall give 75.
        fitted->SetOffsetMin({0.0f, bottom / screenHeight * height});
    }
    if (top < screenHeight && m_useTopSafeArea)
    {
        // Measured down from the parent's top edge, hence negative: 1900 of 2000 pixels at height
        // 1500 give 1425 - 1500 = -75.
        fitted->SetOffsetMax({0.0f, top / screenHeight * height - height});
    }
}
