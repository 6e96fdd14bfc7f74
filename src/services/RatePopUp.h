#pragma once

#include "core/PopupBase.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"
#include "platform/ui/RectTransform.h"

#include <string>
#include <vector>

namespace Platform
{
class RectTransform;
class Text;
}
class UIAnimator;

// The rate prompt: five stars, a title, a message, a main button and a not-now button.
//
// Stars may be pressed again until the rating settles. A rating above the review threshold
// settles at once and offers the store; one at or below it shows the low message and, 1.5 s
// later, settles and offers a feedback mail. The main button needs the internet (else the
// no-connection popup shows and this popup stays). A low rating opens the feedback mail and
// closes; a high one opens the store page, marks the app reviewed and closes at the next pause
// or resume of the app, or 2 s of real time later. When the store page cannot be opened the
// popup closes at once and the app is not marked reviewed. The not-now button closes: after a
// low rating the prompt never returns, otherwise the session count starts again.
class RatePopUp : public PopupBase
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Popups/RateUsPopup";

    static constexpr const char* SFX_POPUP_APPEARS = "AUDIO_SFX_POPUP_APPEARS";
    static constexpr const char* SFX_PRESSED_STAR = "AUDIO_SFX_PRESSED_STAR";
    static constexpr const char* SFX_NOT_NOW = "AUDIO_SFX_NOT_NOW";
    static constexpr const char* SFX_CONFIRM = "AUDIO_SFX_CONFIRM";
    static constexpr const char* SFX_LEAVE_FEEDBACK = "AUDIO_SFX_LEAVE_FEEDBACK";

    static constexpr const char* TEXT_TITLE = "RatingWidget.Title";
    static constexpr const char* TEXT_GAMENAME = "Generic.GameName";
    static constexpr const char* TEXT_PLEASERATE = "RatingWidget.PleaseRate";
    static constexpr const char* TEXT_FEEDBACK = "RatingWidget.Feedback";
    static constexpr const char* TEXT_RATE = "RatingWidget.Rate";
    static constexpr const char* RATING_LOW = "RatingWidget.Low";
    static constexpr const char* RATING_HIGH = "RatingWidget.HighPrize";
    static constexpr const char* RATING_THANKS = "RatingWidget.Thanks";
    static constexpr const char* RATING_DISMISS = "RatingWidget.Dismiss";
    static constexpr const char* TEXT_MAIL_RECIPIENT = "Feedback.EmailRecipient";
    static constexpr const char* TEXT_MAIL_SUBJECT = "Feedback.EmailSubject";
    static constexpr const char* TEXT_MAIL_BODY = "Feedback.EmailBody";

    static constexpr const char* ANIM_EMPTY = "Empty";
    static constexpr const char* ANIM_FILLEDIN = "FilledIn";
    static constexpr const char* ANIM_FILLEDLOOP = "FilledLoop";
    static constexpr const char* RATE_US_PRESSED_EVENT = "rate_us_pressed";

    static constexpr float STAR_DELAY = 0.1f;
    static constexpr float SHOW_BUTTON_DELAY = 1.5f;
    // How long the popup waits, after the store page opened, for the app to be paused.
    static constexpr float LEFT_APP_CLOSE_DELAY = 2.0f;
    static constexpr int NUM_STARS = 5;

    // The template's parts, set by the template.
    struct Parts
    {
        std::vector<UIAnimator*> stars;
        Platform::Text* title = nullptr;
        Platform::Text* content = nullptr;
        Platform::Text* buttonText = nullptr;
        Platform::SceneObject* button = nullptr;
        Platform::SceneObject* closeButton = nullptr;
        Platform::SceneObject* lockInputLayer = nullptr;
    };

    // Registers the packaged template at PREFAB_NAME.
    static void RegisterTemplate();
    void SetParts(const Parts& parts);

    // The feedback mail: "mailto:" + recipient + "?subject=" + subject + "&body=" + body, the
    // texts from the language file (recipient and subject with the game name, body with the
    // player id), subject and body query-escaped with blanks as "%20".
    static std::string BuildFeedbackMailUrl();

    // Star buttons, 1 to 5.
    void OnStarPressed(int number);
    virtual void OnConfirmPressed();
    void OnNotNowPressed();
    // Pops the top screen.
    void RewardScreenClose();

    int GetRating() const { return m_rating; }
    bool IsRated() const { return m_rated; }
    bool HasLeftForStore() const { return m_leftFeedback; }
    bool IsMainButtonShown() const;
    // The not-now button's object, or null.
    Platform::SceneObject* GetNotNowButton() const;
    bool IsInputLocked() const;

    void OnStart() override;
    void OnAppPause(bool paused) override;

private:
    static int ReviewThreshold();
    static void PlaySound(const char* clip);
    void SetText(const Platform::Ref<Platform::Text>& text, const std::string& value) const;
    // Settles the rating with the main button showing that text key, and reports it.
    void SettleRating(const char* buttonTextKey);
    Platform::Routine DelayedButtons();
    Platform::Routine CloseAfterLeaving();
    void OpenFeedbackMail();
    void SetLockLayer(bool shown);

    std::vector<Platform::Ref<UIAnimator>> m_stars;
    Platform::Ref<Platform::Text> m_title;
    Platform::Ref<Platform::Text> m_content;
    Platform::Ref<Platform::Text> m_buttonText;
    Platform::Ref<Platform::RectTransform> m_button;
    Platform::Ref<Platform::RectTransform> m_closeButton;
    Platform::Ref<Platform::RectTransform> m_lockInputLayer;

    int32_t m_rating = 0;
    bool m_rated = false;
    Platform::RoutineId m_delayedButtons = 0;
    bool m_nativeFeedbackOpened = false;
    bool m_leftFeedback = false;
    bool m_ratedGiveUnlock = false;
};
