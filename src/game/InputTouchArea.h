#pragma once

#include "ui/NonDrawingGraphic.h"

#include "platform/ui/PointerEventData.h"

// The full-screen touch area: an invisible hit target stretched over its canvas, at the back
// of the root canvas, so a screen's button or a popup's dimmer takes its own press and the
// area gets only the touches nothing above it takes. Every finger that goes down on it raises
// InputEvents DOWN and raises UP when it is lifted (wherever). No position is passed and
// fingers are not told apart. Without a canvas above it, it stands on a canvas of its own.
class InputTouchArea : public NonDrawingGraphic, public Platform::PointerDownHandler, public Platform::PointerUpHandler
{
public:
    void OnPointerDown(Platform::PointerEventData& data) override;
    void OnPointerUp(Platform::PointerEventData& data) override;

    void OnCreate() override;
    std::shared_ptr<Platform::Component> Clone() const override { return CloneOf(*this); }
};
