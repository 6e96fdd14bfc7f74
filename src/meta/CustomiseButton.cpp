/*
 * Opens the customise screen on a press and, once per save, points the player to the button with
 * an overlay. OnStart leads through TryShow and a delayed invoke to ShowFTUEPart2, which creates
 * the overlay and has it make a copy of the button. Both buttons keep a weak handle to the same
 * overlay, so a press on either one removes it.
 */
#include "meta/CustomiseButton.h"

#include "ads/Dispatcher.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/XPManager.h"
#include "ui/CustomiseFTUE.h"
#include "ui/ScreenManager.h"
#include "ui/UIShapes.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"

namespace
{

using Core::Utils::BucketXP;
using Core::Utils::SaveDataManager;

// The weak handle alone is not enough: a destroyed object can still be held by a shared pointer
// elsewhere, so the destroyed flag is tested too. The lock ends on return, so callers use the raw
// pointer at once and do not store it.
Platform::SceneObject* Live(const std::weak_ptr<Platform::SceneObject>& held)
{
    auto object = held.lock();
    return object != nullptr && !object->IsDestroyed() ? object.get() : nullptr;
}

} // namespace

void CustomiseButton::SetParts(const Parts& parts)
{
    m_parts = parts;
}

void CustomiseButton::OnCreate()
{
    Core::BaseBehaviour::OnCreate();
    BindButton();
}

void CustomiseButton::OnStart()
{
    Core::BaseBehaviour::OnStart();
    // A button added after this component is bound now.
    BindButton();
    TryShow();
}

// Called from both OnCreate and OnStart; m_bound keeps a second call from adding a second
// listener, which would run each press twice.
void CustomiseButton::BindButton()
{
    Platform::Button* button = m_bound ? nullptr : GetComponent<Platform::Button>();
    if (button == nullptr)
    {
        return;
    }
    m_bound = true;
    // The listener belongs to the button and may outlive this component, so it holds a weak
    // reference and not this.
    Platform::Ref<CustomiseButton> self(this);
    button->OnClick().AddListener([self] {
        if (CustomiseButton* pressed = self.Get())
        {
            pressed->OnCustomisePressed();
        }
    });
}

void CustomiseButton::TryShow()
{
    if (SaveDataManager::GetBool(BucketXP::HAS_SEEN_FTUE, false) || m_parts.ftue.empty())
    {
        return;
    }
    Core::XP::XPManager* xp = Core::XP::XPManager::Instance();
    const auto& settings = xp != nullptr ? xp->GetXPSettings() : nullptr;
    // Without settings the threshold is 0. With a threshold of 3, a player at level 2 gets no
    // overlay and the flag stays false, so the check runs again at a later start.
    const int level = settings ? settings->forceFTUEAfterXLevels : 0;
    if (xp != nullptr && xp->GetLevel() >= level && ProjectCriteria())
    {
        ShowFTUE();
        // Stored now and not when the overlay appears: the copy of the button inside the overlay
        // runs TryShow at its own start and must find the flag set, or it would ask for another
        // overlay.
        SaveDataManager::SetBool(BucketXP::HAS_SEEN_FTUE, true);
    }
}

void CustomiseButton::ShowFTUE()
{
    // An invoke of this component: it goes with the button.
    Invoke(SHOW_FTUE_ACTION, [this] { ShowFTUEPart2(); }, FTUE_DELAY);
}

void CustomiseButton::ShowFTUEPart2()
{
    ScreenManager* screens = ScreenManager::Instance();
    Platform::SceneObject* canvas = screens != nullptr ? screens->GetCanvas() : nullptr;
    if (canvas == nullptr || !Platform::Templates::Exists(m_parts.ftue))
    {
        Platform::Log::Warning("CustomiseButton: no canvas or no overlay template '" + m_parts.ftue + "'; no first-time overlay");
        return;
    }
    Platform::SceneObject* overlay = Platform::Templates::Instantiate(m_parts.ftue, canvas);
    if (overlay == nullptr)
    {
        return;
    }
    // Recorded before Init, so that a press or OnDestroy can remove the overlay even when no copy
    // of the button comes out of it.
    SetFTUEObject(overlay);
    CustomiseFTUE* ftue = overlay->GetComponent<CustomiseFTUE>();
    Platform::SceneObject* copy = ftue != nullptr ? ftue->Init(Object(), overlay) : nullptr;
    if (CustomiseButton* copied = copy != nullptr ? copy->GetComponent<CustomiseButton>() : nullptr)
    {
        copied->SetFTUEObject(overlay);
    }
    else
    {
        Platform::Log::Warning("CustomiseButton: the overlay '" + m_parts.ftue + "' holds no copy of the button");
    }
}

void CustomiseButton::OnCustomisePressed()
{
    UIShapes::PlayButtonSound(AUDIO_MENU_SELECT);
    Core::Analytics::Dispatcher::SendEvent(COSMETICS_PRESSED_EVENT);
    if (Platform::SceneObject* overlay = Live(m_ftueObject))
    {
        Platform::SceneObject::Destroy(overlay);
    }
    m_ftueObject.reset();
    if (ScreenManager* screens = ScreenManager::Instance())
    {
        screens->PushScreen(m_parts.customiseScreenName, false);
    }
}

void CustomiseButton::SetFTUEObject(Platform::SceneObject* object)
{
    m_ftueObject = object != nullptr ? object->weak_from_this() : std::weak_ptr<Platform::SceneObject>();
}

bool CustomiseButton::FTUEIsPlaying() const
{
    return Live(m_ftueObject) != nullptr;
}

Platform::SceneObject* CustomiseButton::GetFTUEObject() const
{
    return Live(m_ftueObject);
}

void CustomiseButton::OnDestroy()
{
    // Drops an overlay still waiting for its delay, which would otherwise be created for a button
    // that is gone.
    CancelInvoke(SHOW_FTUE_ACTION);
    // The overlay points at this button: it goes with it (the screen that held it was left).
    if (Platform::SceneObject* overlay = Live(m_ftueObject))
    {
        Platform::SceneObject::Destroy(overlay);
    }
    Core::BaseBehaviour::OnDestroy();
}

// Copies the template content only. The copy starts unbound, so it adds a listener to its own
// Platform::Button, and it knows no overlay until SetFTUEObject is called on it.
std::shared_ptr<Platform::Component> CustomiseButton::Clone() const
{
    auto copy = std::make_shared<CustomiseButton>();
    copy->m_parts = m_parts;
    return copy;
}
