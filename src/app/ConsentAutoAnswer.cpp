/*
 * Works out which element of an open consent popup is due and queues a pointer press and lift at
 * its centre. Each frame either lifts the finger put down before or looks the target up afresh and
 * counts down to the next press. The target follows from the popup's current state, not from a
 * remembered step, so a tap that changed nothing is repeated after the next gap.
 */
#include "app/ConsentAutoAnswer.h"

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/ScreenPoint.h"
#include "services/GDPRToggleBox.h"
#include "services/PopUpGDPR.h"
#include "services/PopUpGDPROneTap.h"

#include "platform/ui/Button.h"

using Core::GDPR::GDPRToggleBox;
using Core::GDPR::PopUpGDPR;
using Core::GDPR::PopUpGDPROneTap;

namespace
{

// The first open popup of that type.
template <class T>
T* OpenPopup()
{
    for (T* popup : Platform::Engine::Get().FindComponentsOfType<T>())
    {
        if (!popup->IsClosed())
        {
            return popup;
        }
    }
    return nullptr;
}

// The first active object of that name below root, depth first.
Platform::SceneObject* ActiveDescendant(const Platform::SceneObject& root, const std::string& name)
{
    for (Platform::SceneObject* child : root.Children())
    {
        // An inactive child is skipped with its whole subtree, so a button of the same name in a
        // hidden view is not picked.
        if (!child->ActiveInHierarchy())
        {
            continue;
        }
        if (child->Name() == name)
        {
            return child;
        }
        if (Platform::SceneObject* found = ActiveDescendant(*child, name))
        {
            return found;
        }
    }
    return nullptr;
}

Platform::SceneObject* SwitchOf(GDPRToggleBox* toggle)
{
    return toggle != nullptr && toggle->SwitchButton() != nullptr ? toggle->SwitchButton()->Object() : nullptr;
}

} // namespace

ConsentAutoAnswer* ConsentAutoAnswer::Create()
{
    Platform::SceneObject* object = Platform::SceneObject::Create("ConsentAutoAnswer");
    object->SetPersistent(true);
    return object->AddComponent<ConsentAutoAnswer>();
}

Platform::SceneObject* ConsentAutoAnswer::NextTarget()
{
    if (PopUpGDPR* classic = OpenPopup<PopUpGDPR>())
    {
        // The revoke view is tested first because the tick state no longer matters there.
        // Otherwise an unticked popup yields the tick box, and once IsTicked turns true the next
        // lookup yields OK.
        const char* name = classic->IsShowingRevoke() ? "CloseButton" : classic->IsTicked() ? "OkButton" : "TickBox";
        return ActiveDescendant(*classic->Object(), name);
    }
    if (PopUpGDPROneTap* oneTap = OpenPopup<PopUpGDPROneTap>())
    {
        // A switch is a target only while its status is off, so one that is already on is left
        // alone.
        if (oneTap->PolicyToggle() != nullptr && !oneTap->PolicyToggle()->GetStatus())
        {
            return SwitchOf(oneTap->PolicyToggle());
        }
        if (oneTap->ConsentToggle() != nullptr && !oneTap->ConsentToggle()->GetStatus())
        {
            return SwitchOf(oneTap->ConsentToggle());
        }
        return oneTap->LetsGoButton() != nullptr ? oneTap->LetsGoButton()->Object() : nullptr;
    }
    return nullptr;
}

void ConsentAutoAnswer::Tap(const Platform::SceneObject& target)
{
    const std::optional<glm::vec2> point = Platform::ScreenPoint::CentreOf(target);
    // Without a point nothing is queued and the wait stays used up, so the next frame tries again.
    if (!point)
    {
        return;
    }
    const float x = point->x;
    const float y = point->y;
    Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, x, y});
    // The position is kept so that the lift lands where the press did, even if the element moves
    // or goes away in between.
    m_liftPending = true;
    m_liftX = x;
    m_liftY = y;
    ++m_taps;
    Platform::Log::Info("Autoplay taps " + target.Name() + " of the consent popup");
}

void ConsentAutoAnswer::OnFrame()
{
    // The lift comes before the lookup: if the press closed the popup there would be no target,
    // and the finger would stay down.
    if (m_liftPending)
    {
        Platform::Input::QueuePointer({Platform::PointerPhase::Up, 0, m_liftX, m_liftY});
        m_liftPending = false;
        m_wait = TAP_GAP;
        return;
    }
    Platform::SceneObject* target = NextTarget();
    if (target == nullptr)
    {
        // Keeping the wait full while nothing is open gives a new popup the whole gap before its
        // first tap.
        m_wait = TAP_GAP;
        return;
    }
    m_wait -= Platform::Time::UnscaledDeltaTime();
    if (m_wait <= 0.0f)
    {
        Tap(*target);
    }
}
