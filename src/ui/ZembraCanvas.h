#pragma once

#include "core/BaseBehaviour.h"
#include "platform/Component.h"
#include "platform/ui/Sprite.h"

#include <memory>

namespace Platform
{
class Canvas;
class Image;
class RectTransform;
} // namespace Platform

// The root canvas's keeper of the screen's safe area and of the canvas background.
//
// The canvas it fits (a canvas nested in the root one, which every screen and popup stands in)
// spans its parent, minus the parts of the screen a notch or a rounded corner covers: the bottom
// inset applies when the safe area starts above the screen's bottom edge, the top inset when it
// ends below the top edge, each on its own and each only while its switch is on; horizontal
// insets are never applied. Insets are in the parent's units, in proportion to the screen's
// pixel height; a safe area reaching outside the screen is clamped to it, and a screen of no
// height changes nothing. The background image shows the background sprite, or is hidden
// without one.
//
// It fits the canvas when it starts, whenever the canvas hierarchy changes and whenever one of
// its settings changes; it does not follow later safe-area changes on its own.
class ZembraCanvas : public Core::BaseBehaviour
{
public:
    // Designer settings; each change fits the canvas again.
    void SetCanvas(Platform::Canvas* canvas);
    Platform::Canvas* GetCanvas() const { return m_canvas.Get(); }
    void SetBackgroundImage(Platform::Image* image);
    void SetBackgroundSprite(std::shared_ptr<Platform::Sprite> sprite);
    void SetUseTopSafeArea(bool use);
    void SetUseBottomSafeArea(bool use);
    bool UsesTopSafeArea() const { return m_useTopSafeArea; }
    bool UsesBottomSafeArea() const { return m_useBottomSafeArea; }

    // Fits the canvas to the safe area now (nothing before the canvas is known).
    void UpdateSafeArea();

    void OnStart() override;
    void OnHierarchyChanged() override;

private:
    void TakeRect();
    void ShowBackground();

    Platform::Ref<Platform::Canvas> m_canvas;
    Platform::Ref<Platform::Image> m_backgroundImage;
    std::shared_ptr<Platform::Sprite> m_bgSprite;
    bool m_useTopSafeArea = true;
    bool m_useBottomSafeArea = true;
    Platform::Ref<Platform::RectTransform> rect;
};
