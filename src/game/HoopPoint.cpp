/*
 * Builds the floating points label and runs its short life. The registered template wires a text
 * and an animator into a HoopPoint; whoever creates a label places it and then calls Config, which
 * sets the text, starts the animation and leaves the label to destroy itself at the end.
 */
#include "game/HoopPoint.h"

#include "platform/ui/Text.h"
#include "ui/UIAnimator.h"

#include "platform/AnimatorController.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/RectTransform.h"

#include <memory>
#include <string>

void HoopPoint::RegisterTemplate()
{
    using Platform::CurveEase;
    // Built on the first registration and then shared, as a const object, by the labels made from
    // the template.
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        auto made = std::make_shared<Platform::AnimatorController>();
        // At rest until Config: a pose that leaves the label where its maker puts it.
        made->AddState("Idle", Platform::AnimationClip(0.0f));
        Platform::AnimationClip rise(0.9f);
        // An offset from where the label was put (the state is relative).
        rise.SetPosition({{0.0f, glm::vec3(0.0f), CurveEase::EaseOut}, {0.9f, glm::vec3(0.0f, RISE, 0.0f)}});
        rise.SetScale({{0.0f, {0.5f, 0.5f, 1.0f}, CurveEase::BackOut}, {0.15f, {1.0f, 1.0f, 1.0f}}});
        // Stays opaque for the first half, up to 0.45 s, so the number can be read before it
        // fades.
        rise.SetAlpha({{0.0f, 1.0f}, {0.45f, 1.0f, CurveEase::EaseIn}, {0.9f, 0.0f}});
        made->AddState(ANIM_HOOPPOINT, std::move(rise));
        return made;
    }();
    Platform::Templates::Register(PREFAB_NAME, [](Platform::SceneObject& root) {
        Platform::RectTransform& rect = Platform::RectTransform::Ensure(root);
        rect.SetSizeDelta({320.0f, 90.0f});
        auto* text = root.AddComponent<Platform::Text>();
        text->SetFontSize(64);
        text->SetAlignment(Platform::TextAnchor::MiddleCenter);
        text->SetWrap(false);
        text->SetRaycastTarget(false);
        UIAnimator* anim = UIAnimator::AddTo(root, controller);
        UIAnimator::UIAnimState state;
        state.animationName = ANIM_HOOPPOINT;
        state.isPositionRelative = true;
        anim->SetAnimationList({state});
        // Comes last because SetParts needs both the animator and the text to exist.
        root.AddComponent<HoopPoint>()->SetParts(anim, text);
    });
}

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
    // The callback holds the label weakly: the animation may outlast it, for example when the
    // scene is torn down, and a strong reference would keep the object alive until the callback is
    // released.
    std::weak_ptr<Platform::SceneObject> label = Object() != nullptr ? Object()->weak_from_this()
                                                                     : std::weak_ptr<Platform::SceneObject>();
    auto destroyLabel = [label] {
        std::shared_ptr<Platform::SceneObject> object = label.lock();
        // An object can be destroyed while something still holds a shared pointer to it, so a
        // successful lock alone does not prove that it is still there to destroy.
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
