#pragma once

#include "platform/Component.h"
#include "platform/Routine.h"

namespace Platform
{
class MeshRenderer;
}

// The fade of a paint splat: one second after the splat appears it fades linearly from opaque
// to clear over one second, then its object is destroyed. Without a sprite the object is still
// destroyed on time.
class KillMe : public Platform::Component
{
public:
    static constexpr float HOLD_SECONDS = 1.0f;

    KillMe() = default;
    explicit KillMe(Platform::MeshRenderer* splat);

    // The splat's sprite (may be null).
    void SetSplat(Platform::MeshRenderer* splat);
    Platform::MeshRenderer* GetSplat() const { return m_splat.Get(); }

    void OnCreate() override;

private:
    Platform::Routine Fade();

    Platform::Ref<Platform::MeshRenderer> m_splat;
};
