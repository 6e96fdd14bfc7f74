/*
 * Runs a screen's half of a transition and sees to it that whoever waits for the half is told of
 * its end. StartTransition plays a state and keeps the callback; the animator's report, the check
 * in OnFrame, OnDisable and OnDestroy all settle it through CompletePendingHalf, so the first to
 * arrive wins and the rest find nothing pending. A serial number separates the present half from
 * earlier ones whose reports come late. The remaining code forwards to the stack, observer and
 * audio singletons, each skipped while it does not exist, clones the screen and creates widgets
 * from templates.
 */
#include "ui/Screen.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Templates.h"
#include "platform/ui/CanvasGroup.h"
#include "services/AudioManager.h"
#include "ui/MenuObserver.h"
#include "ui/ScreenManager.h"

#include <string>
#include <typeinfo>
#include <utility>

void Screen::SetScreenID(ScreenID screenID)
{
    if (!IsScreenID(screenID))
    {
        Platform::Log::Error("Screen id " + std::to_string(static_cast<int32_t>(screenID)) + " is outside the screen ids" +
                             (Object() != nullptr ? " (" + Object()->Name() + ")" : std::string()));
        return;
    }
    m_screenID = screenID;
}

UIAnimator* Screen::GetUIAnimator() const
{
    if (UIAnimator* animator = m_uiAnimator.Get())
    {
        return animator;
    }
    return GetComponent<UIAnimator>();
}

void Screen::OnCreate()
{
    Grovik::RequestBaseBehaviour::OnCreate();
    if (m_uiAnimator.Get() == nullptr)
    {
        m_uiAnimator = GetComponent<UIAnimator>();
    }
}

// PopScreen works on the top of the stack, which need not be this screen, and it refuses to remove
// the last one.
void Screen::OnBackPressed()
{
    if (ScreenManager* screens = ScreenManager::Instance())
    {
        screens->PopScreen();
    }
}

void Screen::OnBlackClicked()
{
    OnBackPressed();
}

void Screen::SendScreenEvent()
{
    if (MenuObserver* observer = MenuObserver::Instance())
    {
        observer->SetCurrentScreen(m_screenID);
    }
}

void Screen::PlayAudioClip(const std::string& name)
{
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->PlayOneShot(name, Core::Audio::AudioManager::CHANNEL_SFX, 1.0f);
    }
}

void Screen::StartTransitionOut(ScreenID targetScreenID, Callback finishedCallback)
{
    StartTransition(UIAnimator::ScreenTransitionType::OUTRO, targetScreenID, std::move(finishedCallback));
}

void Screen::StartTransitionIn(ScreenID previousScreenID, Callback finishedCallback)
{
    StartTransition(UIAnimator::ScreenTransitionType::INTRO, previousScreenID, std::move(finishedCallback));
}

void Screen::StartTransition(UIAnimator::ScreenTransitionType type, ScreenID otherScreenID, Callback finishedCallback)
{
    // A half still pending here is dropped, as the animator drops its callback for the new state.
    const uint64_t serial = ++m_halfSerial;
    m_pendingHalf = nullptr;
    // Set before looking for a state, so a screen with no outro to play stops taking touches too.
    SetTakesTouches(type == UIAnimator::ScreenTransitionType::INTRO);

    UIAnimator* animator = GetUIAnimator();
    const UIAnimator::UIAnimState* state = nullptr;
    if (animator != nullptr && animator->IsActiveAndEnabled() && Object() != nullptr && Object()->ActiveInHierarchy())
    {
        state = animator->GetAnimStateFromScreenID(otherScreenID, type);
    }
    if (state == nullptr)
    {
        // Nothing can play, or nothing is authored for that screen: the half is done.
        if (finishedCallback)
        {
            // Runs before StartTransition returns; nothing is pending by now, so the callback may
            // start another half.
            finishedCallback();
        }
        return;
    }
    // A filled m_pendingHalf is what marks a half as pending, so a missing callback is replaced by
    // one that does nothing.
    m_pendingHalf = finishedCallback ? std::move(finishedCallback) : Callback([] {});
    m_pendingAnimator = animator;
    std::weak_ptr<Platform::Component> weak = weak_from_this();
    animator->PlayAnimationInternal(
        state,
        [weak, serial] {
            std::shared_ptr<Platform::Component> self = weak.lock();
            auto* screen = static_cast<Screen*>(self.get());
            // If half 4 was playing when half 5 began, a late report carries 4, finds 5 and is
            // ignored.
            if (screen != nullptr && !screen->IsDestroyed() && screen->m_halfSerial == serial)
            {
                screen->CompletePendingHalf();
            }
        },
        0.0f);
}

void Screen::CompletePendingHalf()
{
    if (!m_pendingHalf)
    {
        return;
    }
    // Taken out of the member before the call, because the callback may start a new half here and
    // fill the member again.
    Callback callback = std::move(m_pendingHalf);
    m_pendingHalf = nullptr;
    m_pendingAnimator.Reset();
    // The animator may still report the half just settled; the raised serial makes that report
    // stale.
    ++m_halfSerial;
    callback();
}

void Screen::SetTakesTouches(bool takesTouches)
{
    if (Platform::CanvasGroup* group = GetComponent<Platform::CanvasGroup>())
    {
        group->SetBlocksRaycasts(takesTouches);
    }
}

void Screen::OnFrame()
{
    Grovik::RequestBaseBehaviour::OnFrame();
    if (!m_pendingHalf)
    {
        return;
    }
    // An animator destroyed or switched off under a pending half would never report its end.
    UIAnimator* animator = m_pendingAnimator.Get();
    if (animator == nullptr || !animator->IsActiveAndEnabled())
    {
        CompletePendingHalf();
    }
}

void Screen::OnDisable()
{
    // Whoever waits for this screen's half must not wait for a screen that no longer plays.
    CompletePendingHalf();
    Grovik::RequestBaseBehaviour::OnDisable();
}

void Screen::OnDestroy()
{
    CompletePendingHalf();
    Grovik::RequestBaseBehaviour::OnDestroy();
}

std::shared_ptr<Platform::Component> Screen::Clone() const
{
    // The exact type is compared: a subclass without its own Clone would otherwise be copied as a
    // plain Screen and lose its behaviour.
    if (typeid(*this) != typeid(Screen))
    {
        return nullptr;
    }
    auto copy = std::make_shared<Screen>();
    CopyScreenSettingsTo(*copy);
    return copy;
}

// The pending half and its serial are left out, so a copy starts with no transition running.
void Screen::CopyScreenSettingsTo(Screen& copy) const
{
    copy.m_screenID = m_screenID;
    copy.m_uiAnimator = m_uiAnimator;
}

void Screen::RemapReferences(const Platform::CloneMap& map)
{
    // The copy plays its own animator: one that was not copied along is not the copy's.
    UIAnimator* original = m_uiAnimator.Get();
    UIAnimator* mapped = map.Map(original);
    // Once empty, the reference makes GetUIAnimator look on the copy's own object.
    m_uiAnimator = mapped != original ? mapped : nullptr;
}

Platform::SceneObject* Screen::InstantiateWidget(const std::string& name)
{
    const std::string path = WIDGETS_PATH + name;
    if (!Platform::Templates::Exists(path))
    {
        Platform::Log::Error("No widget template at path " + path);
        return nullptr;
    }
    return Platform::Templates::Instantiate(path, Object());
}

void Screen::DiscardWidget(Platform::SceneObject* widget, const std::string& name)
{
    Platform::Log::Error("The widget template " + std::string(WIDGETS_PATH) + name + " holds no component of the requested type");
    Platform::Engine::Get().Destroy(widget);
}
