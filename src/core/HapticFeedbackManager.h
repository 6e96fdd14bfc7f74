#pragma once

#include "core/MonoSingleton.h"

#include <functional>

namespace Platform
{
class SceneObject;
}

namespace Core
{

// Short vibration cues: a selection tick on UI presses, light, medium and heavy impacts and a
// notification cue with three outcomes. Owns the player's haptics switch (saved as
// "haptic_enabled"), reports its changes to analytics and mutes every cue while a full-screen
// ad is showing.
class HapticFeedbackManager : public MonoSingleton<HapticFeedbackManager>
{
public:
    static constexpr const char* HAPTIC_ENABLED_KEY = "haptic_enabled";
    static constexpr const char* DONT_TRIGGER_HAPTIC_TAG = "DontTriggerHaptic";

    enum class Type
    {
        SELECTION = 0,
        LIGHT_IMPACT = 1,
        MEDIUM_IMPACT = 2,
        HEAVY_IMPACT = 3,
    };

    // One feedback generator of the device, by id.
    class HapticFeedback
    {
    public:
        explicit HapticFeedback(int id);
        virtual ~HapticFeedback() = default;

        // Fires the cue unless the switch is off (then nothing at all happens) or a full-screen
        // ad is showing; then not prepared, or prepared again when stayPrepared.
        void Trigger(bool stayPrepared);
        void Prepare();
        void Release();

        int GetId() const { return m_id; }
        bool IsReleased() const { return m_isReleased; }
        bool IsPrepared() const { return m_isPrepared; }

    protected:
        void InstantiateFeedbackGenerator(int id);

        int m_id = 0;
        bool m_isReleased = false;
        bool m_isPrepared = false;
    };

    // The notification cue: generator 4 + the outcome.
    class HapticNotifier : public HapticFeedback
    {
    public:
        enum class Type
        {
            SUCCESS = 0,
            WARNING = 1,
            FAIL = 2,
        };

        explicit HapticNotifier(int id) : HapticFeedback(id) {}
        void Trigger(Type type, bool stayPrepared);
    };

    // The five cues, created on first use and kept for the run.
    static HapticFeedback& SELECTION_HAPTIC();
    static HapticFeedback& LIGHT_IMPACT_HAPTIC();
    static HapticFeedback& MEDIUM_IMPACT_HAPTIC();
    static HapticFeedback& HEAVY_IMPACT_HAPTIC();
    static HapticNotifier& NOTIFICATION_HAPTIC();
    static HapticFeedback& ForType(Type type);

    bool HapticEnabled() const { return m_hapticEnabled; }
    // Sends "haptic_toggled" with "status" on or off, sets the switch and, when save is true,
    // stores it.
    void SetHapticEnable(bool enable, bool save);
    static bool DeviceSupportsHaptic();

    // The UI layer tells which control its event system has selected (an interactive control,
    // or null); the selection tick asks it each frame the primary pointer goes down.
    using SelectedControlQuery = std::function<const Platform::SceneObject*()>;
    static void SetSelectedControlQuery(SelectedControlQuery query);

    // The selection tick on a press of a selected control.
    void OnFrame() override;

protected:
    void Init() override;

private:
    void ReadHapticSettingsFromBucket();
    void WriteHapticSettingsToBucket();

    bool m_hapticEnabled = true;
};

} // namespace Core
