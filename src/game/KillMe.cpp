/*
 * Runs a paint splat's hold, fade and removal as one routine started on creation, writing the
 * falling alpha to the splat's material each frame.
 */
#include "game/KillMe.h"

#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <glm/vec4.hpp>

#include <optional>

KillMe::KillMe(Platform::MeshRenderer* splat) : m_splat(splat) {}

void KillMe::SetSplat(Platform::MeshRenderer* splat)
{
    m_splat = splat;
}

void KillMe::OnCreate()
{
    StartRoutine(Fade(), "KillMe.Fade");
}

Platform::Routine KillMe::Fade()
{
    co_await Platform::WaitForSeconds{HOLD_SECONDS};

    glm::vec4 colour(1.0f);
    std::optional<glm::vec4> topColour;
    // Read only after the hold, so a splat given through SetSplat during that second is still
    // picked up.
    if (Platform::MeshRenderer* splat = m_splat.Get())
    {
        colour = splat->GetMaterial().GetColor(Platform::Material::COLOR).value_or(glm::vec4(1.0f));
        topColour = splat->GetMaterial().GetColor(Platform::Material::TOP_COLOR);
    }
    float timer = 0.0f;
    for (;;)
    {
        // Tested before the step, so the last alpha is shown for a frame. With frames of 0.25 s
        // the alpha goes 0.75, 0.5, 0.25, 0, and the fifth pass destroys the object.
        if (timer >= 1.0f)
        {
            Platform::SceneObject::Destroy(Object());
            co_return;
        }
        timer += Platform::Time::DeltaTime();
        // Linear from opaque to clear, whatever alpha the splat had.
        colour.a = 1.0f - timer;
        if (Platform::MeshRenderer* splat = m_splat.Get())
        {
            splat->GetMaterial().SetColor(Platform::Material::COLOR, colour);
            if (topColour)
            {
                topColour->a = colour.a;
                splat->GetMaterial().SetColor(Platform::Material::TOP_COLOR, *topColour);
            }
        }
        co_await Platform::NextFrame{};
    }
}
