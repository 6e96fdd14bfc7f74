#include "game/Ring.h"

#include "game/RingTimer.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

void Ring::OnCreate()
{
    BaseBehaviour::OnCreate();
    // The clock exists before the first ring, so each frame it advances before any ring reads it.
    RingTimer::Instance();
}

void Ring::SetSpinTime(float spinTime)
{
    if (!std::isfinite(spinTime))
    {
        Platform::Log::Warning("Ring: a spin time that is not finite counts as 0");
        spinTime = 0.0f;
    }
    m_spinTime = spinTime;
    UpdateRotation();
}

void Ring::SetStartRotation(float degrees)
{
    if (!std::isfinite(degrees))
    {
        Platform::Log::Warning("Ring: a start rotation that is not finite counts as 0");
        degrees = 0.0f;
    }
    m_startRotation = degrees;
    UpdateRotation();
}

double Ring::AngleAt(double clockTime) const
{
    double turns = 0.0;
    if (m_spinTime != 0.0f && std::isfinite(clockTime))
    {
        turns = clockTime / static_cast<double>(m_spinTime);
        // Only the part of a turn matters; dropping the whole turns keeps the precision.
        turns -= std::floor(turns);
    }
    double angle = std::fmod(turns * 360.0 + static_cast<double>(m_startRotation), 360.0);
    if (angle < 0.0)
    {
        angle += 360.0;
    }
    return angle;
}

void Ring::UpdateRotation()
{
    Platform::SceneObject* object = Object();
    RingTimer* timer = RingTimer::Instance();
    if (object == nullptr || IsDestroyed() || timer == nullptr)
    {
        return;
    }
    double angle = AngleAt(timer->GetTime());
    if (!std::isfinite(angle))
    {
        return; // keep the last good angle
    }
    float radians = static_cast<float>(glm::radians(angle));
    object->GetTransform().SetRotation(glm::angleAxis(radians, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void Ring::OnFrame()
{
    BaseBehaviour::OnFrame();
    UpdateRotation();
}
