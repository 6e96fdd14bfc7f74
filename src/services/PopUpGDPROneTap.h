#pragma once

#include "services/GDPRServer.h"
#include "core/PopupBase.h"

#include <array>
#include <memory>
#include <string>

class GDPRData;

namespace Platform
{
class Button;
class RectTransform;
class Text;
} // namespace Platform

namespace Core::GDPR
{

class GDPRToggleBox;

// The one-tap consent popup: an opening page with two switches (the privacy policy and the use
// of data for ads) and a let's-go button enabled while both are on, a learn-more page, two
// are-you-sure pages for a player who declines, and a privacy-settings page with its own
// switch. Every close records the privacy-policy acceptance with the policy switch's status.
// The answer is stored under the popup's own consent asset (the same version as the start-up
// driver's). The back key does nothing.
class PopUpGDPROneTap : public PopupBase
{
public:
    enum State
    {
        OPENING_PAGE = 0,
        LEARN_MORE_PAGE = 1,
        ARE_YOU_SURE_STAGE_1 = 2,
        ARE_YOU_SURE_STAGE_2 = 3,
    };
    static constexpr int NUM_PAGES = 4;
    static constexpr const char* PREFAB_NAME = "Prefabs/Popups/PopUpGDPROneTap";

    // The template, with the designer-set consent asset (it must outlive every popup).
    static void RegisterTemplate(const GDPRData* learnMoreData);

    void Configure();
    void OnPolicyTogglePressed(bool status);
    void OnGDPRTogglePressed(bool status);
    void OnAgreeButtonPressed();
    void OnLearnMorePressed();
    void OnISupportThisPressed();
    void OnIUnderstandPressed();
    void ShowPrivacySettings();
    void OnSavedPressed();
    void OnSettingsInfoBackPressed();
    void OnPrivacyPolicyPressed();
    void OnConfirmPressed() {}
    void OnBackPressed() override {}
    // Stores the answer under the asset's version and closes.
    void OnAgreePressed(bool agreed);
    void ClosePopup();
    // Page i is shown exactly when hideOverride is false and i is the state.
    void ConfigPages(bool hideOverride);

    State GetState() const { return m_currentState; }
    bool IsPageShown(int page) const;
    bool IsPrivacyPageShown() const;
    bool IsTitleShown() const;
    Platform::Text* Title() const { return m_title.Get(); }
    Platform::Button* LetsGoButton() const { return m_letsGoButton.Get(); }
    Platform::Button* LearnMoreButton() const { return m_learnMoreButton.Get(); }
    GDPRToggleBox* PolicyToggle() const { return m_policyToggle.Get(); }
    GDPRToggleBox* ConsentToggle() const { return m_gdprToggle.Get(); }
    GDPRToggleBox* PrivacyToggle() const { return m_privacyToggle.Get(); }

    void OnCreate() override;
    void OnDestroy() override;

    ~PopUpGDPROneTap() override;

private:
    static void Build(Platform::SceneObject& root, const GDPRData* learnMoreData);

    std::unique_ptr<GDPRServer> m_server;
    const GDPRData* m_dataLearnMore = nullptr;
    State m_currentState = OPENING_PAGE;
    bool m_policyAgreed = false;
    bool m_gdprAgreed = false;
    bool m_statusChanged = false;
    std::array<Platform::Ref<Platform::RectTransform>, NUM_PAGES> m_pages;
    Platform::Ref<Platform::RectTransform> m_privacyPage;
    Platform::Ref<Platform::Text> m_title;
    Platform::Ref<GDPRToggleBox> m_policyToggle;
    Platform::Ref<GDPRToggleBox> m_gdprToggle;
    Platform::Ref<GDPRToggleBox> m_privacyToggle;
    Platform::Ref<Platform::Button> m_letsGoButton;
    Platform::Ref<Platform::Button> m_learnMoreButton;
};

} // namespace Core::GDPR
