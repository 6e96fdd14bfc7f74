/*
 * Plays haptic cues through the device's feedback generators, as long as the player's switch is on
 * and no full-screen ad is showing. Each cue is a function-local object holding a generator id and
 * its prepared and released state; all of them consult the manager's one switch, which is loaded
 * from the save data in Init. Once per frame the manager also plays the selection cue by itself
 * when a press lands on a selected control that is not tagged against it.
 */
#include "core/HapticFeedbackManager.h"

#include "ads/AdsManager.h"
#include "ads/Dispatcher.h"
#include "core/savedata/SaveDataManager.h"

#include "platform/HapticsDevice.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"

namespace Core
{

namespace
{

HapticFeedbackManager::SelectedControlQuery& SelectedControl()
{
    static HapticFeedbackManager::SelectedControlQuery query;
    return query;
}

bool SwitchOn()
{
    HapticFeedbackManager* manager = HapticFeedbackManager::Instance();
    return manager != nullptr && manager->HapticEnabled();
}

bool FullScreenAdShowing()
{
    // Without an ads manager no ad can be showing; none is created here.
    if (!Ads::AdsManager::IsInitialised())
    {
        return false;
    }
    Ads::AdsManager* ads = Ads::AdsManager::Instance();
    return ads != nullptr && ads->AdStarted();
}

bool PrimaryPointerWentDown()
{
    for (const Platform::PointerEvent& event : Platform::Input::PointerEvents())
    {
        // Only pointer 0 counts, so further fingers touching the screen do not add cues.
        if (event.phase == Platform::PointerPhase::Down && event.pointerId == 0)
        {
            return true;
        }
    }
    return false;
}

} // namespace

// Creates the generator without asking SwitchOn, so Init can build the cues without calling back
// into Instance() while the manager is still being set up.
HapticFeedbackManager::HapticFeedback::HapticFeedback(int id) : m_id(id)
{
    InstantiateFeedbackGenerator(id);
}

void HapticFeedbackManager::HapticFeedback::InstantiateFeedbackGenerator(int id)
{
    Platform::HapticsDevice::InstantiateFeedbackGenerator(id);
}

void HapticFeedbackManager::HapticFeedback::Trigger(bool stayPrepared)
{
    if (!SwitchOn())
    {
        return;
    }
    // A released cue gets its generator back on the next use, so callers need not recreate it
    // after Release.
    if (m_isReleased)
    {
        InstantiateFeedbackGenerator(m_id);
        m_isReleased = false;
    }
    // An ad suppresses only the pulse itself; the prepared state below is updated as usual.
    if (!FullScreenAdShowing())
    {
        Platform::HapticsDevice::TriggerFeedbackGenerator(m_id);
    }
    m_isPrepared = false;
    if (stayPrepared)
    {
        Prepare();
    }
}

void HapticFeedbackManager::HapticFeedback::Prepare()
{
    if (!SwitchOn())
    {
        return;
    }
    if (m_isReleased)
    {
        InstantiateFeedbackGenerator(m_id);
        m_isReleased = false;
    }
    Platform::HapticsDevice::PrepareFeedbackGenerator(m_id);
    m_isPrepared = true;
}

void HapticFeedbackManager::HapticFeedback::Release()
{
    // With the switch off the generator is kept and the cue does not count as released.
    if (!SwitchOn())
    {
        return;
    }
    Platform::HapticsDevice::ReleaseFeedbackGenerator(m_id);
    m_isReleased = true;
}

void HapticFeedbackManager::HapticNotifier::Trigger(Type type, bool stayPrepared)
{
    int baseId = m_id;
    // The base method works on m_id, so the id is shifted for this one call and then put back.
    // With base 4, a type of value 2 plays id 6; without the reset the next call would start from
    // 6.
    m_id = baseId + static_cast<int>(type);
    HapticFeedback::Trigger(stayPrepared);
    m_id = baseId;
}

HapticFeedbackManager::HapticFeedback& HapticFeedbackManager::SELECTION_HAPTIC()
{
    static HapticFeedback feedback(0);
    return feedback;
}

HapticFeedbackManager::HapticFeedback& HapticFeedbackManager::LIGHT_IMPACT_HAPTIC()
{
    static HapticFeedback feedback(1);
    return feedback;
}

HapticFeedbackManager::HapticFeedback& HapticFeedbackManager::MEDIUM_IMPACT_HAPTIC()
{
    static HapticFeedback feedback(2);
    return feedback;
}

HapticFeedbackManager::HapticFeedback& HapticFeedbackManager::HEAVY_IMPACT_HAPTIC()
{
    static HapticFeedback feedback(3);
    return feedback;
}

HapticFeedbackManager::HapticNotifier& HapticFeedbackManager::NOTIFICATION_HAPTIC()
{
    static HapticNotifier feedback(4);
    return feedback;
}

HapticFeedbackManager::HapticFeedback& HapticFeedbackManager::ForType(Type type)
{
    switch (type)
    {
    case Type::SELECTION:
        return SELECTION_HAPTIC();
    case Type::LIGHT_IMPACT:
        return LIGHT_IMPACT_HAPTIC();
    case Type::MEDIUM_IMPACT:
        return MEDIUM_IMPACT_HAPTIC();
    case Type::HEAVY_IMPACT:
        return HEAVY_IMPACT_HAPTIC();
    }
    // Reached only by a value outside the enumerators, which falls back to the selection cue.
    return SELECTION_HAPTIC();
}

void HapticFeedbackManager::Init()
{
    // The five cues exist from the first use of the manager.
    SELECTION_HAPTIC();
    LIGHT_IMPACT_HAPTIC();
    MEDIUM_IMPACT_HAPTIC();
    HEAVY_IMPACT_HAPTIC();
    NOTIFICATION_HAPTIC();
    ReadHapticSettingsFromBucket();
}

void HapticFeedbackManager::ReadHapticSettingsFromBucket()
{
    // Haptics are on until the player has saved another choice.
    m_hapticEnabled = Utils::SaveDataManager::GetBool(HAPTIC_ENABLED_KEY, true);
}

void HapticFeedbackManager::WriteHapticSettingsToBucket()
{
    Utils::SaveDataManager::SetBool(HAPTIC_ENABLED_KEY, m_hapticEnabled);
}

void HapticFeedbackManager::SetHapticEnable(bool enable, bool save)
{
    // Sent on every call, even if the value does not change.
    Analytics::Dispatcher::SendEvent("haptic_toggled", "status", JsonValue(std::string(enable ? "on" : "off")));
    m_hapticEnabled = enable;
    // Without save the choice holds in memory only, and the next read of the save data replaces
    // it.
    if (save)
    {
        WriteHapticSettingsToBucket();
    }
}

bool HapticFeedbackManager::DeviceSupportsHaptic()
{
    return Platform::HapticsDevice::IsSupported();
}

void HapticFeedbackManager::SetSelectedControlQuery(SelectedControlQuery query)
{
    SelectedControl() = std::move(query);
}

void HapticFeedbackManager::OnFrame()
{
    MonoSingleton<HapticFeedbackManager>::OnFrame();
    // With no query set there is no way to know the selected control, so no automatic cue plays.
    if (!m_hapticEnabled || !PrimaryPointerWentDown() || !SelectedControl())
    {
        return;
    }
    const Platform::SceneObject* selected = SelectedControl()();
    // A press with nothing selected stays silent, as does one on a control carrying the opt-out
    // tag.
    if (selected != nullptr && !selected->CompareTag(DONT_TRIGGER_HAPTIC_TAG))
    {
        SELECTION_HAPTIC().Trigger(false);
    }
}

} // namespace Core
