#pragma once

#include "app/TouchPolicy.h"
#include "core/BaseBehaviour.h"
#include "core/events/HubEvent.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Screen;

namespace Platform
{
class SceneObject;
}

// Follows the level flow the screens drive and reports each level's end; with a touch policy it
// also plays, as a player would, through real pointer events only.
//
// A level is played from the moment the game screen is on top. It ends at the level-complete
// screen, or at the game-over screen once the player leaves it other than by a revive (play
// again, the countdown running out, a free trial); a revive goes on with the same level. Each
// level's end writes one line to the output:
//   level <number> <complete|failed> score <points> rings <broken>/<built> time <seconds>s
//
// Playing by itself (a policy): it starts each level by a press on the start screen (the
// press stays down as the level's first hold), moves the finger through the real touch input
// as the policy says and, on a results screen that has settled,
// presses its buttons at their place on the screen: "next level" after a completion, the revive
// once per level when it is offered, "play again" otherwise. While an ad is on screen it waits.
// After `levels` levels (when given) it asks the app to quit once no ad is on screen any more.
//
// Once per run, on the start screen after VISIT_AFTER_LEVELS levels, it visits the customise
// screens from the menu, each by presses where their buttons are drawn: the XP item customise
// screen (an owned item not equipped is pressed to equip it, if there is one), back, then the
// skin screen. There, when a rewarded video is ready at the free-trial placement, it presses the
// first locked skin that a mission unlocks and the panel's free-trial button, which plays the
// video and goes to the game on that skin; otherwise it presses the first owned skin not
// equipped (if any) and goes back. Each visit writes one line:
//   autoplay: visited the customise screen, equipped <item>|nothing to equip
//   autoplay: visited the skin screen, equipped <skin>|nothing to equip
//   autoplay: visited the skin screen, free trial of <skin>, level <n> played with the ball <ball>
// (the last once the trial's level has begun).
// Autoplay is the AutoplayPolicy, which plays as a player watching the column.
//
// Without a start screen of its own (a bare template) a touch (the runner's own, when it plays)
// makes the start screen's calls.
class LevelRunner : public Core::BaseBehaviour
{
public:
    // Seconds after the boot before the first level can start, and that a screen has been on top
    // and still before the runner presses on it.
    static constexpr float START_DELAY = 0.5f;
    static constexpr float BETWEEN_LEVELS_DELAY = 0.5f;
    // Seconds the runner watches a promotion popup before it taps its close button.
    static constexpr float PROMOTION_VIEW_TIME = 1.5f;
    // Playing by itself: a level that has not ended after this many seconds counts as failed.
    static constexpr float LEVEL_TIME_LIMIT = 240.0f;
    // Playing by itself: seconds a revive may take (its video included) before it counts as
    // refused and the runner plays again.
    static constexpr float REVIVE_TIME_LIMIT = 30.0f;
    // Playing by itself: levels played before the customise screens are visited, and seconds a
    // screen of the visit stays still before each press on it.
    static constexpr long long VISIT_AFTER_LEVELS = 2;
    static constexpr float VISIT_STEP_DELAY = 1.0f;

    static LevelRunner* Create(bool autoplay, std::optional<long long> levels, std::ostream& out);
    // Plays by itself with that policy (none: follows the player's touches).
    static LevelRunner* Create(std::unique_ptr<TouchPolicy> policy, std::optional<long long> levels,
                               std::ostream& out);

    long long LevelsPlayed() const { return m_levelsPlayed; }
    long long LevelsCompleted() const { return m_levelsCompleted; }
    long long RevivesTaken() const { return m_revivesTaken; }
    // Interstitials of "interstitial_gameover" that were on screen, and whether an ad (of any
    // kind) is on screen now.
    long long InterstitialsShown() const { return m_interstitialsShown; }
    static bool AdOnScreen();
    bool WaitingForInterstitial() const { return AdOnScreen(); }
    // The screens that have been on top, in order, by template name ("StartScreen",
    // "GameScreen", "GameOverScreen", ...), each once per visit.
    const std::vector<std::string>& ScreensSeen() const { return m_screensSeen; }


    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    enum class State
    {
        BeforeLevel,
        Playing,
        Results,
        Done,
    };

    bool Touched() const;
    // With a policy: taps the close button of an open cross-promotion popup once it has shown
    // for a while, as a player would. True while such a popup is open.
    bool ClosePromotionPopup();
    // The start screen is on top and waits for its tap.
    static bool StartScreenWaiting();
    // A level has started: its bookkeeping and the policy.
    void BeginLevel();
    // Makes the start screen's calls, for a start screen without its own.
    void StartFromStartScreen();
    void EndLevel(bool complete);
    void Play(double now);
    void PressOnResults();
    void SetFinger(bool down);
    // Presses the element where it is on the screen: a pointer down now, up the next frame.
    bool Press(const Platform::SceneObject& element);
    TouchPolicy::Play PlayState(double now) const;
    // Tracks the top screen; answers whether it has been on top, settled, for `seconds`.
    bool ScreenSettled(float seconds);
    // A rate prompt on screen is answered "not now" by a tap on that button (a press in one
    // frame, the lift in the next), once its opening animation is over. True while it is.
    bool AnswerRatePrompt();
    // The customise screens' visit (see above), a press at a time. True while it goes on.
    bool VisitCustomiseScreens();
    bool VisitXPCustomiseScreen();
    bool VisitSkinScreen();
    // The visit's press on an element and the step it goes to.
    bool VisitPress(const Platform::SceneObject* element, int next);

    std::unique_ptr<TouchPolicy> m_policy;
    std::optional<long long> m_levels;
    std::ostream* m_out = nullptr;
    State m_state = State::BeforeLevel;
    float m_wait = START_DELAY;
    std::optional<bool> m_result;
    int m_levelIndex = 0;
    int m_scoreAtStart = 0;
    int m_ringsBroken = 0;
    double m_levelStart = 0.0;
    double m_lastProgress = 0.0;
    bool m_fingerDown = false;
    double m_fingerChanged = 0.0;
    bool m_revivedThisLevel = false;
    bool m_pressed = false;
    double m_pressedAt = 0.0;
    // The press in progress: its place, lifted the frame after it went down.
    std::optional<glm::vec2> m_pressUp;
    Platform::Ref<Screen> m_top;
    double m_topSince = 0.0;
    std::vector<std::string> m_screensSeen;
    long long m_levelsPlayed = 0;
    long long m_levelsCompleted = 0;
    long long m_revivesTaken = 0;
    long long m_interstitialsShown = 0;
    // When the open promotion popup was first seen (negative: none open), and whether its close
    // button is pressed now.
    double m_popupSeen = -1.0;
    bool m_popupPressed = false;
    int m_quitFrames = 0;
    // The same for an open rate prompt.
    double m_promptSeen = -1.0;
    bool m_promptPressed = false;
    // The visit's step (0: not begun; see the .cpp), when it last pressed, and the skin or item
    // it pressed.
    int m_visitStep = 0;
    double m_visitPressed = 0.0;
    std::string m_visitItem;
    bool m_trialStarted = false;
    Core::Events::SubscriptionId m_smashed = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_startPressed = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_complete = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_gameOver = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_started = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_continued = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_interstitial = Core::Events::NO_SUBSCRIPTION;
};
