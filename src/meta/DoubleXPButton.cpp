/*
 * Drives two offers that trade a rewarded video for XP: one grants a configured amount, the other
 * whatever the next level still needs. Config weighs the XP manager, the ad's availability and the
 * connection, sets the button's visibility and keeps the callback. A press plays its feedback and
 * requests the video, and the result returns to OnVideoFinished. A finished video grants the XP,
 * runs the callback and hides the button, in that order.
 */
#include "meta/DoubleXPButton.h"

#include "ads/Dispatcher.h"
#include "ui/PopupNoConnection.h"
#include "meta/XPManager.h"
#include "meta/XPRewardScreen.h"
#include "services/AudioManager.h"

#include "platform/App.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace UI
{

namespace
{

using Core::Ads::AdsManager;
using Core::Analytics::Dispatcher;
using VideoResult = Core::Ads::AdsManager::VideoResult;

void Show(const Platform::Ref<Platform::RectTransform>& button, bool shown)
{
    if (Platform::RectTransform* rect = button.Get())
    {
        rect->Object()->SetActive(shown);
    }
}

// A button that was never set or is gone counts as not shown.
bool Shown(const Platform::Ref<Platform::RectTransform>& button)
{
    const Platform::RectTransform* rect = button.Get();
    return rect != nullptr && rect->Object()->ActiveSelf();
}

// The press sound, the accepted event, the sound again (both in the same frame).
void PressFeedback(const char* clip, const char* acceptedEvent)
{
    Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance();
    if (audio != nullptr)
    {
        audio->PlayOneShot(clip, 2, 1.0f);
    }
    Dispatcher::SendEvent(acceptedEvent);
    if (audio != nullptr)
    {
        audio->PlayOneShot(clip, 2, 1.0f);
    }
}

// Can be null, so callers test it before reading a field.
const GrovikObjects::GameSettings::XPSystemSettings* Settings()
{
    return Core::XP::XPManager::Instance()->GetXPSettings().get();
}

} // namespace

// The amount is stored first because the visibility check reads the member. It is read again when
// a video finishes, so a Config call made in between changes what that video grants.
void DoubleXPButton::Config(int xpToGive, std::function<void()> callBack)
{
    m_xpToGive = xpToGive;
    TryShowDoubleXpButton();
    m_videoCallback = std::move(callBack);
}

// Without settings the roll never passes. With a percentage of 30, a roll of 30 passes and 31
// fails.
bool DoubleXPButton::CanShowDoubleXPButton() const
{
    const int roll = Core::XP::XPManager::Instance()->GetRandom().Range(1, 100);
    const auto* settings = Settings();
    return settings != nullptr && settings->xpDoubleButtonShowPercentage >= static_cast<float>(roll);
}

void DoubleXPButton::TryShowDoubleXpButton()
{
    if (m_xpToGive <= 0)
    {
        return;
    }
    // Rolled before the other conditions, so each call with a positive amount draws one number
    // whatever they answer.
    const bool rollPassed = CanShowDoubleXPButton();
    if (!Platform::App::IsInternetReachable() || !AdsManager::Instance()->CanShowUserRequestedAd(LOCATION_DOUBLE_XP) ||
        Core::XP::XPManager::Instance()->WillLevelUp(m_xpToGive))
    {
        Show(m_doubleXPButton, false);
        return;
    }
    if (rollPassed)
    {
        Dispatcher::SendEvent(DISPLAYED_EVENT);
        Show(m_doubleXPButton, true);
    }
}

void DoubleXPButton::OnDoubleXPPressed()
{
    PressFeedback(AUDIO_DOUBLE_XP, ACCEPTED_EVENT);
    // The button may be gone when the result arrives; the callback then gets null from the Ref and
    // does nothing.
    Platform::Ref<DoubleXPButton> self(this);
    AdsManager::Instance()->ShowUserRequestedAd(
        [self](VideoResult result) {
            if (DoubleXPButton* button = self.Get())
            {
                button->OnVideoFinished(result);
            }
        },
        LOCATION_DOUBLE_XP);
}

void DoubleXPButton::OnVideoFinished(VideoResult result)
{
    if (result == VideoResult::FailedNoInternet)
    {
        PopupNoConnection::Show();
        return;
    }
    if (result != VideoResult::Finished)
    {
        return;
    }
    Core::XP::XPManager::Instance()->GiveXP(m_xpToGive);
    if (m_videoCallback)
    {
        m_videoCallback();
    }
    // Hidden after the callback, so a callback that shows the button again still ends with it
    // hidden.
    Show(m_doubleXPButton, false);
}

bool DoubleXPButton::IsShown() const
{
    return Shown(m_doubleXPButton);
}

// Carries over only the button reference, which is the original's until RemapReferences runs. The
// copy has amount 0 and no callback, so it needs its own Config.
std::shared_ptr<Platform::Component> DoubleXPButton::Clone() const
{
    auto copy = std::make_shared<DoubleXPButton>();
    copy->m_doubleXPButton = m_doubleXPButton;
    return copy;
}

void DoubleXPButton::RemapReferences(const Platform::CloneMap& map)
{
    map.Remap(m_doubleXPButton);
}

void FillXPBarButton::Config(int xpToGive, std::function<void()> callBack)
{
    TryShowButton(xpToGive);
    m_videoCallback = std::move(callBack);
}

void FillXPBarButton::TryShowButton(int xpToGive)
{
    Core::XP::XPManager* xp = Core::XP::XPManager::Instance();
    const int64_t required = xp->GetXPRequiredToLevelUp();
    // With 100 required, 30 pending and a range of 80, 70 is missing and the range test passes; a
    // range of 70 fails, as the test is strict. A pending amount above the requirement clamps to
    // 0. Without settings the range is 0, which no missing amount is below.
    const float missing = std::max(0.0f, static_cast<float>(required - xpToGive));
    const auto* settings = Settings();
    const float range = settings != nullptr ? static_cast<float>(settings->videoForLevelUpXPRange) : 0.0f;
    // Nothing missing (no level entry, or already at the threshold): there is nothing to fill.
    const bool offered = required > 0 && AdsManager::Instance()->CanShowUserRequestedAd(LOCATION_FILL_UP) && missing < range &&
                         Platform::App::IsInternetReachable() && !xp->WillLevelUp(xpToGive);
    if (offered)
    {
        Dispatcher::SendEvent(OFFERED_EVENT);
    }
    Show(m_button, offered);
}

void FillXPBarButton::OnPressed()
{
    PressFeedback(AUDIO_FILL_XP, ACCEPTED_EVENT);
    Platform::Ref<FillXPBarButton> self(this);
    AdsManager::Instance()->ShowUserRequestedAd(
        [self](VideoResult result) {
            if (FillXPBarButton* button = self.Get())
            {
                button->OnVideoFinished(result);
            }
        },
        LOCATION_FILL_UP);
}

void FillXPBarButton::OnVideoFinished(VideoResult result)
{
    if (result == VideoResult::FailedNoInternet)
    {
        PopupNoConnection::Show();
        return;
    }
    if (result == VideoResult::Finished)
    {
        AwardXP();
    }
}

void FillXPBarButton::AwardXP()
{
    // What is missing now; GiveXP ignores 0 or less, so a player already there loses nothing.
    Core::XP::XPManager::Instance()->GiveXP(Core::XP::XPManager::Instance()->GetXPRequiredToLevelUp());
    if (m_videoCallback)
    {
        m_videoCallback();
    }
    Show(m_button, false);
}

bool FillXPBarButton::IsShown() const
{
    return Shown(m_button);
}

// The callback is not copied, so the copy grants XP but notifies nobody until Config runs on it.
std::shared_ptr<Platform::Component> FillXPBarButton::Clone() const
{
    auto copy = std::make_shared<FillXPBarButton>();
    copy->m_button = m_button;
    return copy;
}

void FillXPBarButton::RemapReferences(const Platform::CloneMap& map)
{
    map.Remap(m_button);
}

} // namespace UI
