/*
 * Launches a shatter piece from OnCreate, which reads the piece's transform, so the piece must be
 * in place before it comes to life. A piece without a rigid body is not pushed.
 */
#include "game/RingShard.h"

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"

void RingShard::OnCreate()
{
    BaseBehaviour::OnCreate();
    m_body = GetComponentSafe<Platform::RigidBody>();

    Platform::Random& random = Platform::Random::Shared();
    if (m_applyForce)
    {
        if (m_turnOffForTapAndHold)
        {
            Object()->SetActive(false);
            return;
        }
        m_direction = glm::vec3(2.0f, 2.0f, 0.0f);
        // Exactly 0 counts as right: x -0.5 gives the direction (-2, 2, 0), x 0 gives (2, 2, 0).
        if (Object()->GetTransform().Position().x < 0.0f)
        {
            m_direction.x = -m_direction.x;
        }
        Platform::RigidBody* body = m_body.Get();
        if (body == nullptr)
        {
            return;
        }
        body->AddForce(m_direction * random.Range(FORCE_MIN, FORCE_MAX));
        body->AddTorque(m_direction * random.Range(FORCE_MIN_TORQUE, FORCE_MAX_TORQUE));
        return;
    }

    Platform::RigidBody* body = m_body.Get();
    if (body == nullptr)
    {
        return;
    }
    glm::vec3 local = Object()->GetTransform().LocalPosition();
    // One draw after the other, so one seed launches the pieces the same way on every build.
    const float push = random.Range(6000.0f, 8000.0f);
    const float lift = random.Range(50.0f, 75.0f);
    // The push grows with the distance from the parent's origin; a piece exactly there gets the
    // lift alone and no torque.
    body->AddForce(local * push + glm::vec3(0.0f, 1.0f, 0.0f) * lift);
    body->AddTorque(local * random.Range(-500.0f, 500.0f));
}
