#include "game/InputTouchArea.h"

#include "game/InputEvents.h"
#include "platform/Input.h"

#include <memory>

void InputTouchArea::OnPointerDown()
{
    InputEvents::SendInputEvent(InputEvents::PressType::DOWN);
}

void InputTouchArea::OnPointerUp()
{
    InputEvents::SendInputEvent(InputEvents::PressType::UP);
}

void InputTouchArea::OnEnable()
{
    BaseBehaviour::OnEnable();
    if (m_listener != 0)
    {
        return;
    }
    // Pointer events of one frame are delivered from a copy of the listener list, so a handler
    // may destroy this area while later events of the frame are still on their way.
    std::weak_ptr<Platform::Component> self = weak_from_this();
    m_listener = Platform::Input::AddPointerListener([this, self](const Platform::PointerEvent& event) {
        auto alive = self.lock();
        if (!alive || alive->IsDestroyed() || m_listener == 0)
        {
            return;
        }
        if (event.phase == Platform::PointerPhase::Down)
        {
            OnPointerDown();
        }
        else if (event.phase == Platform::PointerPhase::Up)
        {
            OnPointerUp();
        }
    });
}

void InputTouchArea::OnDisable()
{
    StopListening();
    BaseBehaviour::OnDisable();
}

void InputTouchArea::OnDestroy()
{
    StopListening();
    BaseBehaviour::OnDestroy();
}

void InputTouchArea::StopListening()
{
    if (m_listener != 0)
    {
        Platform::Input::RemovePointerListener(m_listener);
        m_listener = 0;
    }
}
