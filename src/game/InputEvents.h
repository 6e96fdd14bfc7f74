#pragma once

#include "core/events/HubEvent.h"

// The touch hub: a finger going down on or coming up from the full-screen touch area.
class InputEvents
{
public:
    InputEvents() = delete;

    enum class PressType
    {
        DOWN = 0,
        UP = 1,
    };

    using InputEvent = Core::Events::HubEvent<PressType>::Handler;

    static inline Core::Events::HubEvent<PressType> Input;

    static void SendInputEvent(PressType press) { Input.Send(press); }
};
