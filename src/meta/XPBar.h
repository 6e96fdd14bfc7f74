#pragma once

#include "core/events/HubEvent.h"
#include "ui/Screen.h"

#include "platform/Routine.h"

#include <functional>
#include <string>

namespace Platform
{
class Animator;
class AudioSource;
class RectTransform;
class Text;
} // namespace Platform

// The XP bar: the player's XP level, the XP toward the next level and its threshold
// ("37/120"). New XP (XPSystemEvents XPUpdated, the new total) makes it fill toward the total by
// a fixed step per rendered frame ("xpBarValueToGivePerFrame", raised so the fill takes at most
// "xpBarMaxWaitTime" by the fixed-step reckoning; a step of 0 or less fills at once). At every
// step it asks XPManager for a level check; a level-up stops it, pushes the gift box half a
// second later (while the bar is visible), resets it for the new level and, once the gift box
// closes, fills on toward the XP carried over (only with "giveRemainingXpAfterLevelUp"; else the
// overflow is dropped). A threshold of 0 or less draws the bar empty as "0/0".
//
// The bar is drawn by the bar animator's clip "XPBar0to100Percent" (empty to full over its
// normalised time) played at speed 0. Template parts: the XP text and the bar animator are
// required; the level text, glow animator, tool tip and the looping fill sound may be absent.
class XPBar : public Screen
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/Widgets/XPBar";
    static constexpr float REWARD_SCREEN_DELAY = 0.5f;
    static constexpr const char* BAR_ANIM = "XPBar0to100Percent";
    static constexpr const char* ANIM_GLOW = "XPBarGlow";
    static constexpr const char* ANIM_NOT_GLOW = "XPBarNotGlow";
    static constexpr const char* ANIM_TOOL_TIP_REVEAL = "XPToolTipReveal";
    static constexpr const char* ANIM_TOOL_TIP_HIDE = "XPToolTipHide";
    static constexpr const char* TOOL_TIP_TEXT = "XPBar.ToolTipText";

    struct Parts
    {
        UIAnimator* toolTipAnim = nullptr;
        Platform::Text* xpText = nullptr;
        Platform::Text* xpBarText = nullptr;
        Platform::Text* levelText = nullptr;
        Platform::Animator* barAnim = nullptr;
        UIAnimator* flashingBarAnim = nullptr;
        std::string rewardScreen;
        Platform::AudioSource* audioSource = nullptr;
    };
    void SetParts(const Parts& parts);
    Parts GetParts() const;

    virtual void SetValues();
    virtual void SetText(float value);
    virtual void HandleXPUpdated(int xp);
    virtual void StopLoopingXPSound();
    virtual void ShowLevelUpDisplay();
    virtual void ResetBar();
    virtual void LevelUpEvent();
    virtual void UpdateToolTip();
    virtual std::string GetBarAnim() const { return BAR_ANIM; }

    void SetInitBar();
    void SetBarFlash(bool flash);
    void ShowToolTip(float duration);
    void ShowToolTip();
    void XPRewardScreenClosed();
    void ReturnToScreen();
    void InterruptBar(std::function<void()> callBack, bool popBackAfterDismiss);

    float GetRemaining() const { return m_target - m_barValue; }
    bool HasBarFinishedIncreasing() const { return m_target - m_barValue <= 0.0f; }
    bool GetHasLeveledUp() const { return m_hasLeveledUp; }
    float GetBarValue() const { return m_barValue; }
    float GetTarget() const { return m_target; }
    int GetBarMax() const { return m_barMax; }
    float GetNumPerFrame() const { return m_numPerFrame; }
    bool IsAllowedToLerp() const { return m_isAllowedToLerp; }
    // The fraction the bar is drawn at (0 to 1).
    float GetDrawnFraction() const { return m_drawnFraction; }
    Platform::Animator* GetBarAnimator() const;
    Platform::AudioSource* GetAudioSource() const;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;
    std::shared_ptr<Platform::Component> Clone() const override { return nullptr; }

private:
    void DrawBar(float fraction);
    static float Fraction(float value, int max);
    void StartLoopingXPSound();
    Platform::Routine LevelUpRoutine();
    Platform::Routine HideToolTipAfter(float duration);

    Platform::Ref<UIAnimator> m_toolTipAnim;
    Platform::Ref<Platform::Text> m_XPText;
    Platform::Ref<Platform::Text> m_xpBarText;
    Platform::Ref<Platform::Text> m_levelText;
    Platform::Ref<Platform::Animator> m_barAnim;
    Platform::Ref<UIAnimator> m_flashingBarAnim;
    std::string m_rewardScreen;
    Platform::Ref<Platform::AudioSource> m_audioSource;

    int m_barMax = 0;
    bool m_isAllowedToLerp = true;
    float m_barValue = 0.0f;
    float m_floatTempBarValue = 0.0f;
    float m_numPerFrame = 0.0f;
    float m_maxTime = 3.0f;
    float m_target = 0.0f;
    float m_xpBarSFXVolume = 1.0f;
    bool m_popBackAfterDismiss = false;
    bool m_hasLeveledUp = false;
    std::function<void()> m_barInterruptCallback;
    float m_drawnFraction = 0.0f;
    // Set while the gift box is being pushed: its close action may run before the reset.
    bool m_showingLevelUp = false;
    bool m_closedBeforeReset = false;
    Core::Events::SubscriptionId m_xpUpdated = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_levelUp = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_doubleXP = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_rewardClosed = Core::Events::NO_SUBSCRIPTION;
};
