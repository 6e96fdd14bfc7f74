/*
 * Turns pointer presses and releases on an invisible full-screen graphic into InputEvents,
 * dropping the position and the finger.
 */
#include "game/InputTouchArea.h"

#include "game/InputEvents.h"

#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

void InputTouchArea::OnPointerDown(Platform::PointerEventData& data)
{
    (void)data;
    InputEvents::SendInputEvent(InputEvents::PressType::DOWN);
}

void InputTouchArea::OnPointerUp(Platform::PointerEventData& data)
{
    (void)data;
    InputEvents::SendInputEvent(InputEvents::PressType::UP);
}

void InputTouchArea::OnCreate()
{
    NonDrawingGraphic::OnCreate();
    // Settled before stretching, so the rectangle has a canvas to fill.
    if (GetCanvas() == nullptr)
    {
        Object()->AddComponent<Platform::Canvas>();
    }
    GetRectTransform().Stretch();
}
