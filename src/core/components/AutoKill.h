#pragma once

#include "platform/Component.h"

namespace Core
{

// Destroys its whole object m_killTime seconds of game time after the component starts. The
// countdown goes on if the object is deactivated meanwhile or this component is removed.
class AutoKill : public Platform::Component
{
public:
    static constexpr float DEFAULT_KILL_TIME = 3.0f;

    AutoKill() = default;
    explicit AutoKill(float killTime) : m_killTime(killTime) {}

    float KillTime() const { return m_killTime; }
    // Takes effect when set before the component starts.
    void SetKillTime(float seconds) { m_killTime = seconds; }

    void OnStart() override;

private:
    float m_killTime = DEFAULT_KILL_TIME;
};

} // namespace Core
