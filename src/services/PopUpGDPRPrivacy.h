#pragma once

#include "services/GDPRServer.h"
#include "core/PopupBase.h"

#include <array>
#include <memory>

namespace Platform
{
class Button;
class RectTransform;
} // namespace Platform

namespace Core::GDPR
{

class GDPRToggleBox;

// The privacy settings: one switch for the use of data for ads, starting at the stored answer.
// Confirming with it on stores consent; with it off the player goes through two are-you-sure
// pages before a refusal is stored. While open the game is paused and silent; the time scale
// and the listener volume it found come back when it finishes or, whatever removes it, when it
// is destroyed (once). A finished answer reaches the consent manager at once. The back key
// does nothing.
class PopUpGDPRPrivacy : public PopupBase
{
public:
    enum State
    {
        MAIN_PAGE = 0,
        ARE_YOU_SURE_STAGE_1 = 1,
        ARE_YOU_SURE_STAGE_2 = 2,
    };
    static constexpr int NUM_PAGES = 3;
    static constexpr const char* PREFAB_NAME = "Prefabs/Popups/PopUpGDPRPrivacy";

    static void RegisterTemplate();

    void OnTogglePressed(bool status);
    void OnConfrimPressed();
    void OnFixMySettingsPressed();
    void OnIUnderstandPressed();
    // Stores the answer under the start-up driver's consent version and closes.
    void OnConfrimPressed(bool agreed);
    void OnPrivacyPolicyPressed();
    void OnBackPressed() override {}
    // Page i is shown exactly when i is the state.
    void ConfigPages();

    State GetState() const { return m_currentState; }
    bool IsPageShown(int page) const;
    GDPRToggleBox* Toggle() const { return m_toggle.Get(); }

    void OnCreate() override;
    void OnDestroy() override;

    ~PopUpGDPRPrivacy() override;

private:
    static void Build(Platform::SceneObject& root);
    void RestoreTimeAndVolume();

    std::unique_ptr<GDPRServer> m_server;
    bool m_agreed = false;
    bool m_statusChanged = false;
    State m_currentState = MAIN_PAGE;
    float m_timeScaleWhenEntering = 1.0f;
    float m_volumeWhenEntering = 1.0f;
    bool m_restored = true;
    std::array<Platform::Ref<Platform::RectTransform>, NUM_PAGES> m_pages;
    Platform::Ref<GDPRToggleBox> m_toggle;
    Platform::Ref<Platform::Button> m_confirmButton;
};

} // namespace Core::GDPR
