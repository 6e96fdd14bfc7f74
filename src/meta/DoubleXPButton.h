#pragma once

#include "ads/AdsManager.h"
#include "core/BaseBehaviour.h"

#include "platform/Component.h"

#include <functional>

namespace Platform
{
class RectTransform;
}

namespace UI
{

// Offers the configured XP once more for a rewarded video ("double_xp"). Config decides the
// button's visibility: hidden without internet, without a video or when the amount would reach
// the next level; otherwise shown when the show roll (an integer in [1, 99] at most
// "xpDoubleButtonShowPercentage") passes, else left as it was. An amount of 0 or less changes
// nothing. A finished video grants the amount, runs the action and hides the button; a video
// that fails for want of internet shows the no-connection popup; any other answer grants nothing.
class DoubleXPButton : public Core::BaseBehaviour
{
public:
    static constexpr const char* LOCATION_DOUBLE_XP = "double_xp";
    static constexpr const char* AUDIO_DOUBLE_XP = "double_xp";
    static constexpr const char* DISPLAYED_EVENT = "double_xp_displayed";
    static constexpr const char* ACCEPTED_EVENT = "double_xp_accepted";

    void SetButton(Platform::RectTransform* button) { m_doubleXPButton = button; }
    Platform::RectTransform* GetButton() const { return m_doubleXPButton.Get(); }

    void Config(int xpToGive, std::function<void()> callBack);
    void OnDoubleXPPressed();
    bool IsShown() const;

    std::shared_ptr<Platform::Component> Clone() const override;
    void RemapReferences(const Platform::CloneMap& map) override;

private:
    void TryShowDoubleXpButton();
    bool CanShowDoubleXPButton() const;
    void OnVideoFinished(Core::Ads::AdsManager::VideoResult result);

    Platform::Ref<Platform::RectTransform> m_doubleXPButton;
    int m_xpToGive = 0;
    std::function<void()> m_videoCallback;
};

// Offers exactly the XP still missing to the next level for a rewarded video ("fill_xp") when
// the player is close to it: shown (and "video_to_level_up_offered" sent) when a video, the
// internet, a missing amount below "videoForLevelUpXPRange" and a pending amount that does not
// reach the level by itself all hold, and some XP is missing at all; hidden otherwise. A
// finished video grants what is missing at that moment.
class FillXPBarButton : public Core::BaseBehaviour
{
public:
    static constexpr const char* LOCATION_FILL_UP = "fill_xp";
    static constexpr const char* AUDIO_FILL_XP = "fill_xp";
    static constexpr const char* OFFERED_EVENT = "video_to_level_up_offered";
    static constexpr const char* ACCEPTED_EVENT = "video_to_level_up_accepted";

    void SetButton(Platform::RectTransform* button) { m_button = button; }
    Platform::RectTransform* GetButton() const { return m_button.Get(); }

    void Config(int xpToGive, std::function<void()> callBack);
    void OnPressed();
    bool IsShown() const;

    std::shared_ptr<Platform::Component> Clone() const override;
    void RemapReferences(const Platform::CloneMap& map) override;

private:
    void TryShowButton(int xpToGive);
    void AwardXP();
    void OnVideoFinished(Core::Ads::AdsManager::VideoResult result);

    Platform::Ref<Platform::RectTransform> m_button;
    std::function<void()> m_videoCallback;
};

} // namespace UI
