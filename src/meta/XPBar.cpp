/*
 * Animates the player's XP toward a new total and pauses for the gift box at a level-up. XP events
 * set m_target, and OnFrame moves m_barValue toward it, redraws and asks the XP manager for a
 * level check at each step. A level-up sets m_hasLeveledUp, which holds the fill while
 * LevelUpRoutine pushes the gift box and then resets the bar. The box's close action may run
 * before or after that reset, so two flags record the order. InterruptBar skips the animation and
 * may keep a callback until the box closes.
 */
#include "meta/XPBar.h"

#include "core/events/XPSystemEvents.h"
#include "core/utils/StringExtensions.h"
#include "meta/XPManager.h"
#include "meta/XPRewardScreen.h"
#include "services/AudioManager.h"
#include "services/TextManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIEvents.h"

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace
{

using Core::Events::XPSystemEvents;
using Core::XP::XPManager;

// Callers use the result without a null check, so the manager must exist before a bar is created.
XPManager* XP()
{
    return XPManager::Instance();
}

} // namespace

// The pointers are kept as Refs, which is why each use asks Get() and tests for null; the gift box
// is kept as a path and pushed by name.
void XPBar::SetParts(const Parts& parts)
{
    m_toolTipAnim = parts.toolTipAnim;
    m_XPText = parts.xpText;
    m_xpBarText = parts.xpBarText;
    m_levelText = parts.levelText;
    m_barAnim = parts.barAnim;
    m_flashingBarAnim = parts.flashingBarAnim;
    m_rewardScreen = parts.rewardScreen;
    m_audioSource = parts.audioSource;
}

XPBar::Parts XPBar::GetParts() const
{
    return {m_toolTipAnim.Get(),     m_XPText.Get(),        m_xpBarText.Get(),   m_levelText.Get(),
            m_barAnim.Get(),         m_flashingBarAnim.Get(), m_rewardScreen,    m_audioSource.Get()};
}

Platform::Animator* XPBar::GetBarAnimator() const
{
    return m_barAnim.Get();
}

Platform::AudioSource* XPBar::GetAudioSource() const
{
    return m_audioSource.Get();
}

// SetValues draws through the parts and reads the sound's volume, so the parts have to be set
// before this runs.
void XPBar::OnCreate()
{
    Screen::OnCreate();
    SetValues();
}

void XPBar::OnStart()
{
    Screen::OnStart();
    m_xpUpdated = XPSystemEvents::XPUpdated.Subscribe(this, [this](int xp) { HandleXPUpdated(xp); });
    m_levelUp = XPSystemEvents::LevelUp.Subscribe(this, [this] { LevelUpEvent(); });
    m_doubleXP = XPSystemEvents::DoubleXPLevelUp.Subscribe(this, [this](bool flash) { SetBarFlash(flash); });
    m_rewardClosed = UIEvents::XPRewardClosed.Subscribe(this, [this] { XPRewardScreenClosed(); });
    // Comes after the subscriptions, so that an event raised by this check reaches the handlers
    // above.
    XP()->CheckLevelUpSinceReturning();
}

// The handlers capture this, so they must be removed before the bar goes away.
void XPBar::OnDestroy()
{
    XPSystemEvents::XPUpdated.Unsubscribe(m_xpUpdated);
    XPSystemEvents::LevelUp.Unsubscribe(m_levelUp);
    XPSystemEvents::DoubleXPLevelUp.Unsubscribe(m_doubleXP);
    UIEvents::XPRewardClosed.Unsubscribe(m_rewardClosed);
    Screen::OnDestroy();
}

// For example 30 of 120 gives 0.25, and 150 of 120 is held at 1.
float XPBar::Fraction(float value, int max)
{
    // Without a threshold there is nothing to fill: the bar is drawn empty.
    return max > 0 ? std::clamp(value / static_cast<float>(max), 0.0f, 1.0f) : 0.0f;
}

void XPBar::DrawBar(float fraction)
{
    // Recorded even without an animator, so GetDrawnFraction still answers.
    m_drawnFraction = fraction;
    if (Platform::Animator* animator = m_barAnim.Get())
    {
        animator->SetSpeed(0.0f);
        animator->Play(GetBarAnim(), Platform::Animator::BASE_LAYER, fraction);
    }
}

// Draws from the XP manager's own level and XP, not from m_barValue. Callers that change the
// manager's XP must do so first.
void XPBar::SetInitBar()
{
    if (Platform::Text* level = m_levelText.Get())
    {
        level->SetText(std::to_string(XP()->GetLevel()));
    }
    DrawBar(Fraction(static_cast<float>(XP()->GetXP()), XP()->GetNextLevelXPForLevel()));
}

void XPBar::SetText(float value)
{
    Platform::Text* text = m_XPText.Get();
    if (text == nullptr)
    {
        return;
    }
    const int threshold = XP()->GetNextLevelXPForLevel();
    if (threshold <= 0)
    {
        text->SetText("0/0");
        return;
    }
    // The cast drops the decimals: 37.8 of 120 shows "37/120".
    text->SetText(std::to_string(static_cast<long long>(value)) + "/" + std::to_string(threshold));
}

void XPBar::SetValues()
{
    if (Platform::Animator* animator = m_barAnim.Get())
    {
        animator->SetSpeed(0.0f);
        // With no XP the bar's object is hidden; HandleXPUpdated shows it again.
        animator->Object()->SetActive(XP()->GetXP() != 0);
    }
    SetText(static_cast<float>(XP()->GetXP()));
    SetInitBar();
    m_barMax = XP()->GetNextLevelXPForLevel();
    const float xp = static_cast<float>(XP()->GetXP());
    // XP below the threshold is the starting point, so 37 of 120 starts at 37. XP at or above it
    // starts from 0. m_target is not set here, so this alone starts no fill.
    m_barValue = m_floatTempBarValue = xp < static_cast<float>(m_barMax) ? xp : 0.0f;
    if (Platform::AudioSource* source = m_audioSource.Get())
    {
        // OnFrame mutes the source by writing 0 to it and needs this value to restore the volume.
        m_xpBarSFXVolume = source->Volume();
    }
}

void XPBar::SetBarFlash(bool flash)
{
    if (UIAnimator* glow = m_flashingBarAnim.Get())
    {
        glow->PlayAnimation(flash ? ANIM_GLOW : ANIM_NOT_GLOW, {});
    }
}

void XPBar::UpdateToolTip()
{
    if (Platform::Text* text = m_xpBarText.Get())
    {
        // The bar value is cut to a whole number before subtracting, so the tool tip agrees with
        // the XP text: 37.8 of 120 leaves 83, not 82.
        const long long remaining = static_cast<long long>(m_barMax) - static_cast<long long>(m_barValue);
        text->SetText(Core::Utils::StringExtensions::FillPlaceholders(Core::Localisation::TextManager::Get(TOOL_TIP_TEXT),
                                                                      {std::to_string(remaining)}));
    }
}

void XPBar::ShowToolTip(float duration)
{
    ShowToolTip();
    StartRoutine(HideToolTipAfter(duration));
}

void XPBar::ShowToolTip()
{
    UpdateToolTip();
    if (UIAnimator* tip = m_toolTipAnim.Get())
    {
        tip->PlayAnimation(ANIM_TOOL_TIP_REVEAL, {});
    }
}

Platform::Routine XPBar::HideToolTipAfter(float duration)
{
    co_await Platform::WaitForSeconds{duration};
    // Looked up after the wait, since the tool tip may have been destroyed meanwhile.
    if (UIAnimator* tip = m_toolTipAnim.Get())
    {
        tip->PlayAnimation(ANIM_TOOL_TIP_HIDE, {});
    }
}

// Takes the new total, not the gain, and only prepares the fill; OnFrame does the moving.
void XPBar::HandleXPUpdated(int xp)
{
    if (Platform::Animator* animator = m_barAnim.Get())
    {
        animator->Object()->SetActive(true);
    }
    m_target = static_cast<float>(xp);
    const float d = m_target - m_barValue;
    // With nothing to fill, OnFrame would take its first branch, which reports no end. Listeners
    // are told from here instead.
    if (std::fabs(d) < 1e-4f)
    {
        XPSystemEvents::SendXPBarFinishedFilling(false);
    }
    const auto& settings = XP()->GetXPSettings();
    // Missing settings give a step of 0, which OnFrame treats as an instant fill.
    const float step = settings ? settings->xpBarValueToGivePerFrame : 0.0f;
    const float maxWait = settings ? settings->xpBarMaxWaitTime : 0.0f;
    m_numPerFrame = step;
    const float t = d * step * Platform::Time::FixedDeltaTime();
    m_maxTime = maxWait;
    // A wait of 0 or less sets no cap (it would divide by 0).
    if (maxWait > 0.0f && t > maxWait)
    {
        m_numPerFrame = t / maxWait;
    }
    // Restarts the running value from what is shown, so a new total arriving during a fill
    // continues without a jump.
    m_floatTempBarValue = m_barValue;
    if (d > 0.0f)
    {
        StartLoopingXPSound();
    }
}

// A frame finds the bar in one of three states: at its target, where the sound stops; filling; or
// held by a level-up or a reset, where nothing moves. The sound volume is updated in all three.
void XPBar::OnFrame()
{
    Screen::OnFrame();
    if (m_barValue >= m_target)
    {
        StopLoopingXPSound();
    }
    else if (m_isAllowedToLerp && !m_hasLeveledUp)
    {
        if (m_barMax <= 0)
        {
            // No threshold: nothing to fill toward and no level to reach; the bar stays empty.
            m_barValue = m_floatTempBarValue = 0.0f;
            // With value and target both 0 the next frame takes the first branch, so the end is
            // reported once.
            m_target = 0.0f;
            DrawBar(0.0f);
            SetText(0.0f);
            XPSystemEvents::SendXPBarFinishedFilling(false);
        }
        else
        {
            // A step of 0 or less would never move: the fill completes at once.
            m_floatTempBarValue = m_numPerFrame > 0.0f ? m_floatTempBarValue + m_numPerFrame : m_target;
            // The value stops at the threshold while the target keeps the excess. With a threshold
            // of 120 and a target of 150 the bar halts at 120, and ResetBar works out the
            // remaining 30 from the target.
            m_barValue = std::clamp(m_floatTempBarValue, 0.0f, static_cast<float>(m_barMax));
            DrawBar(Fraction(m_barValue, m_barMax));
            SetText(m_barValue);
            const bool goingToRewardScreen = XP()->CheckLevelUp(static_cast<int>(m_barValue));
            // A target beyond the threshold is not reached yet, so no end is reported at that
            // level-up; in the example above 30 is still open.
            if (m_target - m_barValue <= 0.0f)
            {
                XPSystemEvents::SendXPBarFinishedFilling(goingToRewardScreen);
            }
        }
    }
    if (Platform::AudioSource* source = m_audioSource.Get())
    {
        Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance();
        // A time scale of 0 silences the loop without stopping it, so it is heard again when time
        // resumes.
        const bool audible = audio != nullptr && audio->AudioEnabled() && audio->SFXEnabled() && Platform::Time::TimeScale() != 0.0f;
        source->SetVolume(audible ? m_xpBarSFXVolume : 0.0f);
    }
}

void XPBar::StartLoopingXPSound()
{
    Platform::AudioSource* source = m_audioSource.Get();
    // The playing test keeps a second XP gain from restarting the loop.
    if (source != nullptr && !source->IsPlaying())
    {
        source->SetLoop(true);
        source->Play();
    }
}

void XPBar::StopLoopingXPSound()
{
    Platform::AudioSource* source = m_audioSource.Get();
    if (source != nullptr && source->IsPlaying())
    {
        source->Stop();
    }
}

void XPBar::LevelUpEvent()
{
    // Set before the visibility test, so the fill halts even when the bar is hidden and no routine
    // starts.
    m_hasLeveledUp = true;
    if (Object()->ActiveInHierarchy())
    {
        StartRoutine(LevelUpRoutine());
    }
}

// The display comes before the reset, so during the delay the bar stays at its old level.
Platform::Routine XPBar::LevelUpRoutine()
{
    co_await Platform::WaitForSeconds{REWARD_SCREEN_DELAY};
    ShowLevelUpDisplay();
    ResetBar();
}

void XPBar::ShowLevelUpDisplay()
{
    m_showingLevelUp = true;
    m_closedBeforeReset = false;
    Screen* pushed = ScreenManager::Instance()->PushScreen(m_rewardScreen, false);
    XPRewardScreen* reward = pushed != nullptr ? pushed->Object()->GetComponent<XPRewardScreen>() : nullptr;
    if (reward == nullptr)
    {
        // Nothing will ever close: carry on as after a gift box that had nothing to give.
        Platform::Log::Error("XP bar: no gift box at " + m_rewardScreen);
        // The ResetBar that follows in LevelUpRoutine sees this flag and lets the fill run again,
        // since no close action will.
        m_closedBeforeReset = true;
        m_hasLeveledUp = false;
        return;
    }
    reward->SetBoxColour(XPRewardScreen::BoxColours::YELLOW);
    Platform::Ref<XPBar> self(this);
    reward->Config(
        [self] {
            if (XPBar* bar = self.Get())
            {
                bar->ReturnToScreen();
            }
        },
        nullptr, false, true);
}

// Moves the bar to the new level and carries over or drops the XP beyond the old threshold. It
// holds the fill until the gift box closes, unless the box has already closed or the excess is
// dropped.
void XPBar::ResetBar()
{
    m_floatTempBarValue = 0.0f;
    m_isAllowedToLerp = false;
    // Uses the old threshold, so it must run before m_barMax is replaced below. A target of 150
    // with a threshold of 120 leaves 30.
    m_target -= static_cast<float>(m_barMax);
    const auto& settings = XP()->GetXPSettings();
    if (m_target < 0.0f)
    {
        // A level-up can arrive with a target below the threshold: 100 minus 120 would give -20,
        // and the bar has no negative range.
        m_target = 0.0f;
    }
    else if (!settings || settings->giveRemainingXpAfterLevelUp)
    {
        XP()->LeftOverXP(static_cast<int>(m_target));
    }
    else
    {
        m_isAllowedToLerp = true;
        m_target = 0.0f;
    }
    m_barMax = XP()->GetNextLevelXPForLevel();
    SetText(m_barValue);
    // Follows LeftOverXP, so the bar is drawn from the manager's state after the carry-over.
    SetInitBar();
    m_barValue = 0.0f;
    if (m_closedBeforeReset)
    {
        // The gift box closed before this reset (it had nothing to give): fill on at once.
        m_isAllowedToLerp = true;
        m_hasLeveledUp = false;
        if (m_barValue < m_target)
        {
            StartLoopingXPSound();
        }
    }
    m_showingLevelUp = false;
    m_closedBeforeReset = false;
}

// Restarts from 0 so the carried-over XP fills visibly from the start of the new level, and
// releases both holds on the fill.
void XPBar::XPRewardScreenClosed()
{
    SetBarFlash(false);
    m_barValue = 0.0f;
    SetText(0.0f);
    m_isAllowedToLerp = true;
    SetInitBar();
    m_hasLeveledUp = false;
}

void XPBar::ReturnToScreen()
{
    // Still set means ResetBar has not run yet, so it is told to resume the fill itself.
    if (m_showingLevelUp)
    {
        m_closedBeforeReset = true;
    }
    m_hasLeveledUp = false;
    // At the cap the manager's XP is changed first, then text and bar are redrawn from it.
    if (XP()->HasUserHitLevelCap())
    {
        XP()->SetXPToLevelCap();
        SetText(static_cast<float>(XP()->GetXP()));
        SetInitBar();
    }
    if (m_barValue < m_target)
    {
        m_isAllowedToLerp = true;
        StartLoopingXPSound();
    }
    // An ordinary level-up has no callback, so the gift box is popped. After InterruptBar the pop
    // depends on popBackAfterDismiss, and with false the screens are left to the callback.
    if (m_popBackAfterDismiss || !m_barInterruptCallback)
    {
        ScreenManager::Instance()->PopScreen();
    }
    if (m_barInterruptCallback)
    {
        // Moved out and cleared before the call, because InterruptBar refuses to work while a
        // callback is stored and this one may call it again.
        std::function<void()> callback = std::move(m_barInterruptCallback);
        m_barInterruptCallback = nullptr;
        callback();
    }
}

// Ends the fill early. If the target brings a level-up, the callback waits for the gift box to
// close; otherwise it runs at once. While a level-up or an earlier callback is pending the request
// is ignored and callBack is not run.
void XPBar::InterruptBar(std::function<void()> callBack, bool popBackAfterDismiss)
{
    if (m_barInterruptCallback || m_hasLeveledUp)
    {
        return;
    }
    SetBarFlash(false);
    m_popBackAfterDismiss = popBackAfterDismiss;
    m_isAllowedToLerp = false;
    if (XP()->CheckLevelUp(static_cast<int>(m_target)))
    {
        m_barInterruptCallback = std::move(callBack);
    }
    else if (callBack)
    {
        callBack();
    }
    // The inner max keeps the upper bound from falling below 0, as std::clamp requires ordered
    // bounds.
    m_floatTempBarValue = std::clamp(m_target, 0.0f, static_cast<float>(std::max(m_barMax, 0)));
    DrawBar(Fraction(m_target, m_barMax));
    SetText(m_target);
    m_isAllowedToLerp = true;
}
