#pragma once

#include "core/BaseBehaviour.h"

#include <string>

class UIAnimator;

namespace Platform
{
class SceneObject;
class Text;
} // namespace Platform

// The start screen's small menu: the settings button and the skins button with its
// completed-missions badge, and the settings panel with the sound, music and haptics switches
// and the feedback e-mail button. Exactly one face of each switch shows, the one of its stored
// setting; the haptics switch shows only on a device with haptics. The feedback e-mail opens a
// "mailto:" URL whose texts come from the language file, the player id and the game's name put
// in place of "{0}" as plain text.
class MicroMenuWidget : public Core::BaseBehaviour
{
public:
    static constexpr const char* ANIM_MENUINTRO = "MenuIntro";
    static constexpr const char* ANIM_MENUOUTRO = "MenuOutro";
    static constexpr const char* ANIM_SETTINGSINTRO = "SettingsIntro";
    static constexpr const char* ANIM_SETTINGSOUTRO = "SettingsOutro";
    static constexpr const char* ANIM_SKINSBUTTONIDLE = "SkinsButtonIdle";
    static constexpr const char* ANIM_SKINBUTTONJIGGLE = "SkinButtonJiggle";
    static constexpr const char* ANIM_SKINBUTTONBUBBLE = "SkinButtonBubble";
    static constexpr const char* EMAIL_FEEDBACK_EVENT = "email_feedback_clicked";

    // Builds the menu under parent (stretched over it) with its parts and buttons; answers it.
    static MicroMenuWidget* Create(Platform::SceneObject& parent);

    // Template content.
    struct Parts
    {
        UIAnimator* menuAnimator = nullptr;
        UIAnimator* optionsAnimator = nullptr;
        Platform::SceneObject* audioToggleOn = nullptr;
        Platform::SceneObject* audioToggleOff = nullptr;
        Platform::SceneObject* musicToggleOn = nullptr;
        Platform::SceneObject* musicToggleOff = nullptr;
        Platform::SceneObject* hapticToggleOn = nullptr;
        Platform::SceneObject* hapticToggleOff = nullptr;
        Platform::SceneObject* hapticToggle = nullptr;
        Platform::SceneObject* notificationBadge = nullptr;
        Platform::SceneObject* notifcationPopUp = nullptr;
        Platform::SceneObject* notificationBubble = nullptr;
        Platform::Text* notificationNumber = nullptr;
        UIAnimator* skinButtonAnimator = nullptr;
    };
    void SetParts(const Parts& parts);
    const Parts& GetParts() const { return m_parts; }

    void Configure();
    void ConfigureMission();
    void CreateFeedbackEmail();
    // The text escaped as a form value, with "%20" for every space.
    static std::string MyEscapeURL(const std::string& url);

    void OnSettingsPressed();
    void OnClosedPressed();
    void OnBallsPressed();
    void OnSoundTogglePressed();
    void OnMusicTogglePressed();
    void OnHapticPressed();
    void OnEmailPressed();

    void OnStart() override;

private:
    static void ShowFaces(Platform::SceneObject* on, Platform::SceneObject* off, bool enabled);
    static void SetActive(Platform::SceneObject* object, bool active);
    static void PlayButtonSound(bool positive);

    // Children of the widget's object: they live as long as it does.
    Parts m_parts;
};
