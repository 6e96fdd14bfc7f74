#pragma once

#include "core/BaseBehaviour.h"

#include "platform/RigidBody.h"

#include <glm/glm.hpp>

// One piece of a ring's shatter effect, with a rigid body. When the piece comes to life it is
// launched once: a force and a torque acting for one physics step.
//   applyForce set (the default): the piece flies outward, away from the column (to the left
//     when its world x is below 0, else to the right), unless turnOffForTapAndHold is set, in
//     which case it hides itself instead;
//   applyForce cleared: it is pushed along its local position and upwards.
class RingShard : public Core::BaseBehaviour
{
public:
    static constexpr float FORCE_MIN = 120.0f;
    static constexpr float FORCE_MAX = 150.0f;
    static constexpr float FORCE_MIN_TORQUE = -2000.0f;
    static constexpr float FORCE_MAX_TORQUE = 3000.0f;

    RingShard() = default;
    RingShard(bool applyForce, bool turnOffForTapAndHold)
        : m_applyForce(applyForce), m_turnOffForTapAndHold(turnOffForTapAndHold)
    {
    }

    bool GetApplyForce() const { return m_applyForce; }
    bool GetTurnOffForTapAndHold() const { return m_turnOffForTapAndHold; }
    // The launch direction of the last outward launch.
    const glm::vec3& GetDirection() const { return m_direction; }

    void OnCreate() override;

private:
    bool m_applyForce = true;
    bool m_turnOffForTapAndHold = false;
    glm::vec3 m_direction{0.0f};
    Platform::Ref<Platform::RigidBody> m_body;
};
