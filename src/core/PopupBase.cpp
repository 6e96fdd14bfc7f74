/*
 * Opens popups from templates, keeps count of the open ones and closes them with an animation.
 * Opening raises a static count before the object exists; the component found on it then receives
 * its callback and its back-key subscription. Closing marks the popup, gives its count back and
 * drops the subscription before the outro starts, and the object itself goes when the outro ends.
 * A popup destroyed without being closed gives its count back as well, and two flags on each popup
 * keep that from happening twice.
 */
#include "core/PopupBase.h"

#include "core/events/GeneralEvents.h"
#include "platform/AnimatorController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/CanvasGroup.h"
#include "services/AudioManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"
#include "ui/UIEvents.h"

#include <algorithm>
#include <memory>
#include <vector>

using Core::Events::GeneralEvents;

void PopupBase::AddAnimator(Platform::SceneObject& root, const std::string& panelPath)
{
    using Platform::CurveEase;
    auto controller = std::make_shared<Platform::AnimatorController>();
    Platform::AnimationClip intro(INTRO_TIME);
    // The fade ends before the growth does: with INTRO_TIME at 0.3, alpha reaches 1 at 0.18 s
    // while the panel keeps scaling until 0.3 s.
    intro.SetAlpha({{0.0f, 0.0f, CurveEase::EaseOut}, {0.6f * INTRO_TIME, 1.0f}});
    intro.SetScale({{0.0f, {0.8f, 0.8f, 1.0f}, CurveEase::BackOut}, {INTRO_TIME, {1.0f, 1.0f, 1.0f}}}, panelPath);
    controller->AddState(ANIM_INTRO, std::move(intro));
    Platform::AnimationClip outro(OUTRO_TIME);
    outro.SetAlpha(Platform::AnimationCurve::Between(1.0f, 0.0f, OUTRO_TIME));
    outro.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseIn}, {OUTRO_TIME, {0.85f, 0.85f, 1.0f}}}, panelPath);
    controller->AddState(ANIM_OUTRO, std::move(outro));
    if (root.GetComponent<Platform::CanvasGroup>() == nullptr)
    {
        root.AddComponent<Platform::CanvasGroup>();
    }
    UIAnimator::AddTo(root, std::move(controller));
}

Platform::SceneObject* PopupBase::OpenPopupObject(const std::string& path)
{
    if (!Platform::Templates::Exists(path))
    {
        Platform::Log::Warning("No popup template at path " + path);
        return nullptr;
    }
    // Counted before instantiation, so listeners of the opening event already find a popup active.
    // The pending mark can be dropped here because the count takes over from it.
    ++s_popupsActive;
    s_popupPending = false;
    UIEvents::SendPopUpOpening();

    ScreenManager* screens = ScreenManager::Instance();
    Platform::SceneObject* canvas = screens != nullptr ? screens->GetCanvas() : nullptr;
    // A new child goes last, so the popup draws above every screen and earlier popup.
    Platform::SceneObject* object = Platform::Templates::Instantiate(path, canvas);
    if (object == nullptr)
    {
        LowerCount();
    }
    return object;
}

void PopupBase::DiscardPopupObject(Platform::SceneObject* object, const std::string& path)
{
    Platform::Log::Error("The template at path " + path + " holds no popup of the requested type");
    Platform::Engine::Get().Destroy(object);
    // Attach has not run for this object, so m_counted is false and its OnDestroy would leave the
    // count alone; it has to be lowered here.
    LowerCount();
}

void PopupBase::LowerCount()
{
    if (s_popupsActive > 0)
    {
        --s_popupsActive;
    }
}

void PopupBase::Attach(Callback callback)
{
    m_callback = std::move(callback);
    m_counted = true;
    GeneralEvents::SystemBackPressed.Subscribe(this, &PopupBase::OnBackPressed);
}

void PopupBase::UnsubscribeBackKey()
{
    // Repeats until no subscription is left, so the second call, from OnDestroy after a Close,
    // finds nothing to remove.
    while (GeneralEvents::SystemBackPressed.Unsubscribe(this, &PopupBase::OnBackPressed))
    {
    }
}

void PopupBase::Close()
{
    if (m_closed)
    {
        return;
    }
    // Set before the steps below, so a nested or repeated Close stops at the check above and the
    // count drops once.
    m_closed = true;
    if (m_counted)
    {
        LowerCount();
    }
    UnsubscribeBackKey();

    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->PlayOneShot(AUDIO_CLOSE, Core::Audio::AudioManager::CHANNEL_SFX, 1.0f);
    }

    Platform::SceneObject* object = Object();
    if (object == nullptr || object->IsDestroyed())
    {
        return;
    }
    if (UIAnimator* animator = object->GetComponent<UIAnimator>())
    {
        // Something else may destroy the object during the outro. The weak reference lets the
        // callback notice that instead of using a dangling pointer.
        std::weak_ptr<Platform::SceneObject> weakObject = object->weak_from_this();
        animator->PlayAnimation(
            ANIM_OUTRO,
            [weakObject] {
                std::shared_ptr<Platform::SceneObject> target = weakObject.lock();
                if (target && !target->IsDestroyed())
                {
                    Platform::Engine::Get().Destroy(target.get());
                }
            },
            0.0f, false);
        return;
    }
    Platform::Engine::Get().Destroy(object);
}

void PopupBase::OnBackPressed()
{
    // With two popups open the count is 2 and neither reacts to the key.
    if (s_popupsActive == 1)
    {
        Close();
    }
}

void PopupBase::OnLateFrame()
{
    StayAbove();
}

void PopupBase::StayAbove()
{
    Platform::SceneObject* object = Object();
    Platform::SceneObject* parent = object != nullptr ? object->Parent() : nullptr;
    if (parent == nullptr || m_closed)
    {
        return;
    }
    const std::vector<Platform::SceneObject*>& siblings = parent->Children();
    const auto self = std::find(siblings.begin(), siblings.end(), object);
    // Looks at the siblings after this one: [popup, screen] becomes [screen, popup]. A later popup
    // causes no move, or two popups would trade places every frame. An object not found in the
    // list gives an empty range and stays put.
    const bool below = std::any_of(self == siblings.end() ? self : self + 1, siblings.end(),
                                   [](const Platform::SceneObject* later) { return later->GetComponent<PopupBase>() == nullptr; });
    if (below)
    {
        object->SetAsLastSibling();
    }
}

void PopupBase::OnDestroy()
{
    UnsubscribeBackKey();
    // Covers a popup destroyed without Close; otherwise the count would stay raised.
    if (m_counted && !m_closed)
    {
        m_closed = true;
        LowerCount();
    }
    Grovik::RequestBaseBehaviour::OnDestroy();
}
