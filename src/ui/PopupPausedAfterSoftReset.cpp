/*
 * Stops the game's clock and sound while the popup is up and restores both afterwards. OnCreate
 * sets the shared flag that TryToShow checks, OnStart saves and zeroes the two values, and Resume
 * puts them back from either OnClosePressed or OnDestroy. The m_paused member tells whether saved
 * values are still waiting to be restored.
 */
#include "ui/PopupPausedAfterSoftReset.h"

#include "ads/AdsManager.h"
#include "services/TextManager.h"
#include "ui/UIShapes.h"

#include "platform/Animator.h"
#include "platform/AudioOutput.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"

void PopupPausedAfterSoftReset::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, [](Platform::SceneObject& root) {
        using Core::Localisation::TextManager;
        auto* popup = root.AddComponent<PopupPausedAfterSoftReset>();
        Platform::SceneObject* card = UIShapes::PopupCard(root, {560.0f, 380.0f}, TextManager::Get("PopupPaused.Title"));
        // Two bars of a pause sign between the title and the button.
        UIShapes::Panel("BarLeft", card, {-26.0f, 10.0f}, {30.0f, 96.0f}, UIShapes::DARK_INK, 10.0f);
        UIShapes::Panel("BarRight", card, {26.0f, 10.0f}, {30.0f, 96.0f}, UIShapes::DARK_INK, 10.0f);
        Platform::Button* resume = UIShapes::TextButton("ResumeButton", card, {0.0f, -120.0f}, {320.0f, 96.0f},
                                                        UIShapes::POSITIVE, TextManager::Get("PopupPaused.Resume"), 40);
        UIShapes::Bind(*resume, popup, &PopupPausedAfterSoftReset::OnClosePressed);
        // Its animations run on real time: the game's clock stands still while it shows.
        PopupBase::AddAnimator(root, "Panel");
        if (auto* animator = root.GetComponent<Platform::Animator>())
        {
            animator->SetUpdateMode(Platform::Animator::UpdateMode::UnscaledTime);
        }
    });
}

void PopupPausedAfterSoftReset::TryToShow()
{
    // The instance is requested only once the manager is initialised; without it, s_showing alone
    // can refuse the popup.
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::IsInitialised() ? Core::Ads::AdsManager::Instance() : nullptr;
    if ((ads != nullptr && ads->AdStarted()) || s_showing)
    {
        return;
    }
    UIShapes::ShowPackagedPopup<PopupPausedAfterSoftReset>();
}

void PopupPausedAfterSoftReset::OnCreate()
{
    PopupBase::OnCreate();
    // Set at creation and not in OnStart, so a request that comes between the two already finds
    // the popup showing.
    s_showing = true;
}

void PopupPausedAfterSoftReset::OnStart()
{
    PopupBase::OnStart();
    // Both values must be read before they are zeroed. A time scale of 0.5 is saved and comes back
    // as 0.5; read after the write, it would be saved as 0 and the game would stay frozen.
    m_timeScale = Platform::Time::TimeScale();
    m_listenerVolume = Platform::AudioOutput::ListenerVolume();
    m_paused = true;
    Platform::Time::SetTimeScale(0.0f);
    Platform::AudioOutput::SetListenerVolume(0.0f);
}

void PopupPausedAfterSoftReset::Resume()
{
    // Closing and the later destruction both come here; the flag keeps the second call from
    // overwriting values changed since. A popup destroyed before OnStart has saved nothing and
    // skips this too.
    if (m_paused)
    {
        m_paused = false;
        Platform::AudioOutput::SetListenerVolume(m_listenerVolume);
        Platform::Time::SetTimeScale(m_timeScale);
    }
    s_showing = false;
}

void PopupPausedAfterSoftReset::OnClosePressed()
{
    if (IsClosed())
    {
        return;
    }
    // The volume first, so the click is heard.
    if (m_paused)
    {
        Platform::AudioOutput::SetListenerVolume(m_listenerVolume);
    }
    UIShapes::PlayButtonSound(MENU_SELECT_SFX);
    if (m_callback)
    {
        // The callback still runs with the clock at 0, since Resume follows it.
        m_callback(POP_UP_CLOSED);
    }
    Resume();
    Close();
}

void PopupPausedAfterSoftReset::OnBackPressed()
{
    OnClosePressed();
}

void PopupPausedAfterSoftReset::OnDestroy()
{
    Resume();
    PopupBase::OnDestroy();
}
