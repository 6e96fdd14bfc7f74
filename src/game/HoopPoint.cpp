#include "game/HoopPoint.h"

#include "platform/ui/Text.h"
#include "ui/UIAnimator.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"

#include <memory>
#include <string>

void HoopPoint::SetParts(UIAnimator* anim, Platform::Text* pointText)
{
    m_anim = anim;
    m_pointText = pointText;
}

Platform::Text* HoopPoint::GetPointText() const
{
    return m_pointText.Get();
}

void HoopPoint::Config(int points)
{
    if (Platform::Text* text = m_pointText.Get())
    {
        text->SetText("+" + std::to_string(points));
    }
    std::weak_ptr<Platform::SceneObject> label = Object() != nullptr ? Object()->weak_from_this()
                                                                     : std::weak_ptr<Platform::SceneObject>();
    auto destroyLabel = [label] {
        std::shared_ptr<Platform::SceneObject> object = label.lock();
        if (object && !object->IsDestroyed())
        {
            Platform::Engine::Get().Destroy(object.get());
        }
    };
    if (UIAnimator* anim = m_anim.Get())
    {
        anim->PlayAnimation(ANIM_HOOPPOINT, destroyLabel, 0.0f, false);
    }
    else
    {
        // Nothing to wait for.
        destroyLabel();
    }
}
