#include "app/AutoplayPolicy.h"

#include "game/BallTemplates.h"
#include "game/PlayerBall.h"
#include "game/RingSpawner.h"
#include "game/RingTemplates.h"
#include "game/Tags.h"

#include "platform/Physics.h"
#include "platform/SceneObject.h"

#include <cmath>

bool AutoplayPolicy::ShouldHold(const glm::vec3& ballPosition, float ballRadius)
{
    // Scan straight down from the ball's centre and from both sides of it, across the direction
    // the rings turn (round the column's axis), so a solid edge under the ball's rim counts.
    glm::vec3 radial(ballPosition.x, 0.0f, ballPosition.z);
    const float distance = std::sqrt(radial.x * radial.x + radial.z * radial.z);
    glm::vec3 side(1.0f, 0.0f, 0.0f);
    if (distance > 1e-4f)
    {
        side = glm::vec3(-radial.z / distance, 0.0f, radial.x / distance);
    }
    const glm::vec3 down(0.0f, -1.0f, 0.0f);
    const float length = ballRadius + LOOK_AHEAD;
    for (const float offset : {0.0f, -0.8f * ballRadius, 0.8f * ballRadius})
    {
        const auto hits = Platform::Physics::RayCastAll(ballPosition + side * offset, down, length,
                                                         RingTemplates::SEGMENT_LAYER_MASK);
        if (!hits.empty() && hits.front().object != nullptr && hits.front().object->CompareTag(Tags::TAG_RING_SOLID))
        {
            return false;
        }
    }
    return true;
}

bool AutoplayPolicy::FingerDown(const Play& play)
{
    RingSpawner* spawner = RingSpawner::Instance();
    Platform::SceneObject* ball = spawner != nullptr ? spawner->GetPlayerBallObject() : nullptr;
    if (ball == nullptr)
    {
        return false;
    }
    bool hold = ShouldHold(ball->GetTransform().Position(), BallTemplates::BALL_RADIUS);
    // Rings that turn too slowly (or not at all) may keep a solid segment under the ball:
    // after a while without progress, go for it.
    if (!hold && play.now - play.lastProgress > STUCK_AFTER)
    {
        hold = true;
    }
    // A held finger only smashes from its press on: a ball that bounced while the finger stayed
    // down needs the finger lifted and put down again.
    PlayerBall* playerBall = spawner->GetPlayerBall();
    if (hold && play.fingerDown && playerBall != nullptr && !playerBall->IsSmashing() &&
        play.now - play.fingerChanged > REPRESS_AFTER)
    {
        hold = false;
    }
    return hold;
}
