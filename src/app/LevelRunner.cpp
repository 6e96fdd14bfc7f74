/*
 * Runs a state machine from two sides: game events, subscribed in OnStart, begin and end levels
 * and record results, while OnFrame acts on the state they leave. BeforeLevel leads to Playing,
 * then Results, then back again or to Done at the level limit. A frame deals with popups, the
 * pending lift and the rate prompt before it looks at the state, and returns early when one of
 * them needs the finger. The touch policy decides only the hold during play; presses on buttons
 * are worked out here from where they are drawn. Without a policy no pointer events are queued.
 */
#include "app/LevelRunner.h"

#include "app/AutoplayPolicy.h"
#include "ads/AdsManager.h"
#include "ads/CrossPromotionInterstitialPopup.h"
#include "ui/ScreenManager.h"
#include "platform/ui/RectTransform.h"
#include "core/PopupBase.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/BallTemplates.h"
#include "core/events/AdEvents.h"
#include "game/GameEvents.h"
#include "game/LevelManager.h"
#include "game/RingSpawner.h"
#include "game/ScoreManager.h"
#include "meta/BallThemeAccessor.h"
#include "meta/Category.h"
#include "meta/CustomiseScreen.h"
#include "meta/InventoryItemAccessor.h"
#include "meta/InventoryItemCell.h"
#include "meta/UnlockRequirement.h"
#include "meta/ZorblitCustomiseScreen.h"
#include "meta/ZorblitThemeUtils.h"
#include "ui/GameOverUI.h"
#include "ui/LevelCompleteUI.h"
#include "ui/ResultScreenTemplates.h"
#include "ui/Screen.h"
#include "ui/ScreenElements.h"
#include "core/PopupBase.h"
#include "services/RatePopUp.h"
#include "ui/ScreenManager.h"
#include "ui/StartScreen.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MediationSdk.h"
#include "platform/SceneObject.h"
#include "platform/SimulatedMediationSdk.h"
#include "platform/Time.h"

#include <cstdio>
#include <ostream>
#include <utility>

namespace
{

Screen* CurrentScreen()
{
    const ScreenManager* screens = ScreenManager::Instance();
    return screens != nullptr ? screens->GetCurrentScreen() : nullptr;
}

ScreenID CurrentScreenID()
{
    const Screen* screen = CurrentScreen();
    return screen != nullptr ? screen->GetScreenID() : ScreenID::NONE;
}

// Pointer 0 is also the id of the popup and prompt taps, so the runner acts as one finger: a press
// has to be lifted before the next one goes down.
void QueuePointer(Platform::PointerPhase phase, float x, float y)
{
    Platform::PointerEvent event;
    event.phase = phase;
    event.pointerId = 0;
    event.x = x;
    event.y = y;
    Platform::Input::QueuePointer(event);
}

// The steps of the customise screens' visit, in order.
enum VisitStep : int
{
    // The order carries meaning: steps up to XP_BACK go to VisitXPCustomiseScreen and later ones
    // to VisitSkinScreen. This step has to stay 0, the value m_visitStep starts with.
    XP_MENU,
    XP_CELL,
    XP_BACK,
    SKIN_MENU,
    SKIN_CELL,
    SKIN_TRIAL,
    SKIN_TRIAL_WAIT,
    SKIN_BACK,
    VISIT_DONE,
};

// Seconds a step of the visit waits for the screen it expects before the visit gives up.
constexpr double VISIT_STEP_LIMIT = 15.0;

// Where a cell is pressed: its card, when it has one.
const Platform::SceneObject* CellButton(const Platform::SceneObject& cell)
{
    const Platform::SceneObject* card = cell.FindChild("Card");
    return card != nullptr ? card : &cell;
}

// Accepts null, so a look-up that found nothing can be passed straight in.
bool OnScreen(const Platform::SceneObject* element)
{
    return element != nullptr && element->ActiveInHierarchy() && ScreenElements::CentreOnScreen(*element).has_value();
}

} // namespace

LevelRunner* LevelRunner::Create(bool autoplay, std::optional<long long> levels, std::ostream& out)
{
    // A null policy is how the rest of the class knows that it follows a player and does not play
    // itself.
    return Create(autoplay ? std::make_unique<AutoplayPolicy>() : nullptr, levels, out);
}

LevelRunner* LevelRunner::Create(std::unique_ptr<TouchPolicy> policy, std::optional<long long> levels,
                                 std::ostream& out)
{
    Platform::SceneObject* object = Platform::SceneObject::Create("LevelRunner");
    object->SetPersistent(true);
    // The object stays inactive while the component is added and its fields are set, so it becomes
    // active with policy, limit and output in place.
    object->SetActive(false);
    auto* player = object->AddComponent<LevelRunner>();
    player->m_policy = std::move(policy);
    player->m_levels = levels;
    // Only the address is kept, so the stream has to outlive the runner.
    player->m_out = &out;
    object->SetActive(true);
    return player;
}

bool LevelRunner::AdOnScreen()
{
    // The simulated SDK is the one asked; with any other the cast gives null and the answer is
    // false, so the waits for ads hold nothing back.
    const auto* network = dynamic_cast<const Platform::SimulatedMediationSdk*>(&Platform::MediationSdk::Current());
    return network != nullptr && network->IsAdOnScreen();
}

void LevelRunner::OnStart()
{
    // A level can begin here or in OnFrame, when the game screen is found on top. BeginLevel
    // changes the state, so whichever comes second does nothing.
    m_startPressed = GameEvents::StartPressed.Subscribe(this, [this] {
        if (m_state == State::BeforeLevel)
        {
            BeginLevel();
        }
    });
    m_smashed = GameEvents::RingSmashed.Subscribe(this, [this](Ring*, bool) {
        ++m_ringsBroken;
        m_lastProgress = Platform::Time::TimeSinceStart();
    });
    // The first result of an attempt stands: a completion or game over that arrives when m_result
    // is already set is ignored. The move to Results is left to OnFrame.
    m_complete = GameEvents::LevelComplete.Subscribe(this, [this] {
        if (m_state == State::Playing && !m_result)
        {
            m_result = true;
        }
    });
    m_gameOver = GameEvents::GameOver.Subscribe(this, [this] {
        if (m_state == State::Playing && !m_result)
        {
            m_result = false;
        }
    });
    // Leaving the results for a new attempt (play again, next level, a free trial) ends the level.
    m_started = GameEvents::GameStarted.Subscribe(this, [this] {
        // EndLevel clears the result and leaves Results, so a second GameStarted does not count
        // the level twice.
        if (m_state == State::Results && m_result)
        {
            EndLevel(*m_result);
        }
    });
    // The attempt goes on with its start time, starting score and broken rings untouched, so the
    // level's line covers the play before and after the revive, and LEVEL_TIME_LIMIT counts both.
    m_continued = GameEvents::ContinueOneLastChance.Subscribe(this, [this] {
        if (m_state == State::Results)
        {
            ++m_revivesTaken;
            m_revivedThisLevel = true;
            m_result.reset();
            m_state = State::Playing;
        }
    });
    m_interstitial = Core::Events::AdEvents::InterstitialAdShown.Subscribe(this, [this](const std::string& location) {
        if (location == ZorblitGameSettingsManager::INTERSTITAL_GAMEOVER)
        {
            ++m_interstitialsShown;
        }
    });
}

void LevelRunner::OnDestroy()
{
    // The handlers capture this, so each subscription made in OnStart needs its removal here; an
    // event sent later would otherwise call into a destroyed runner.
    GameEvents::StartPressed.Unsubscribe(m_startPressed);
    GameEvents::RingSmashed.Unsubscribe(m_smashed);
    GameEvents::LevelComplete.Unsubscribe(m_complete);
    GameEvents::GameOver.Unsubscribe(m_gameOver);
    GameEvents::GameStarted.Unsubscribe(m_started);
    GameEvents::ContinueOneLastChance.Unsubscribe(m_continued);
    Core::Events::AdEvents::InterstitialAdShown.Unsubscribe(m_interstitial);
}

void LevelRunner::SetFinger(bool down)
{
    // Play calls this every frame with the wanted state; only a change gets past here, so a long
    // hold is one Down and, later, one Up.
    if (!m_policy || down == m_fingerDown)
    {
        return;
    }
    m_fingerDown = down;
    m_fingerChanged = Platform::Time::TimeSinceStart();
    QueuePointer(down ? Platform::PointerPhase::Down : Platform::PointerPhase::Up,
                 static_cast<float>(Platform::Input::ScreenWidth()) * 0.5f,
                 static_cast<float>(Platform::Input::ScreenHeight()) * 0.5f);
}

bool LevelRunner::Press(const Platform::SceneObject& element)
{
    const std::optional<glm::vec2> centre = ScreenElements::CentreOnScreen(element);
    if (!centre)
    {
        return false;
    }
    // Only the Down is queued now. The place is remembered for the lift, which therefore lands on
    // the same spot even if the element has moved by then. An element without a centre on the
    // screen queues nothing.
    QueuePointer(Platform::PointerPhase::Down, centre->x, centre->y);
    m_pressUp = *centre;
    return true;
}

bool LevelRunner::ScreenSettled(float seconds)
{
    Screen* top = CurrentScreen();
    const double now = Platform::Time::TimeSinceStart();
    // A new top screen restarts the clock and is added to m_screensSeen, so this has to run in
    // frames that do nothing else too. A second call in the same frame with a longer time, as the
    // visit makes, just compares against the same start.
    if (top != m_top.Get())
    {
        m_top = top;
        m_topSince = now;
        if (top != nullptr)
        {
            m_screensSeen.push_back(top->Object()->Name());
        }
    }
    const ScreenManager* screens = ScreenManager::Instance();
    return top != nullptr && screens != nullptr && !screens->IsTransitionInProgress() && now - m_topSince >= seconds;
}

void LevelRunner::BeginLevel()
{
    const LevelManager* levels = LevelManager::Instance();
    const ScoreManager* score = ScoreManager::Instance();
    // Kept counting from 0; the lines written add 1, so index 4 is reported as level 5.
    m_levelIndex = levels != nullptr ? levels->GetLevel() : 0;
    // The level's points are the difference to this value: a start at 120 and an end at 150 are
    // reported as 30.
    m_scoreAtStart = score != nullptr ? score->score() : 0;
    m_ringsBroken = 0;
    m_result.reset();
    m_revivedThisLevel = false;
    m_levelStart = Platform::Time::TimeSinceStart();
    m_lastProgress = m_levelStart;
    m_state = State::Playing;
    // A level that begins while a free trial is pending is taken to be the trial's level. That
    // closes the visit, and the line names the ball equipped at this moment.
    if (m_trialStarted)
    {
        m_trialStarted = false;
        m_visitStep = VISIT_DONE;
        const ZorblitThemeUtils* themes = ZorblitThemeUtils::Instance();
        const BallThemeAccessor* ball = themes != nullptr ? themes->GetCurrentlyEquippedBall() : nullptr;
        const std::string line = "autoplay: visited the skin screen, free trial of " + m_visitItem + ", level " +
                                 std::to_string(m_levelIndex + 1) + " played with the ball " +
                                 (ball != nullptr ? ball->clientID : std::string("(none)"));
        *m_out << line << std::endl;
        Platform::Log::Info(line);
    }
    if (m_policy)
    {
        m_policy->LevelStarted(PlayState(m_levelStart));
    }
}

bool LevelRunner::StartScreenWaiting()
{
    auto* start = dynamic_cast<StartScreen*>(CurrentScreen());
    return start != nullptr && !start->HasStartedGame();
}

void LevelRunner::StartFromStartScreen()
{
    // What a tap on the start screen does.
    GameEvents::SendGameStartedEvent();
    // This is the call that begins the level, through the handler from OnStart; GameStarted before
    // it has no effect on the runner, whose state is still BeforeLevel.
    GameEvents::SendStartPressed();
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::GAME_SCREEN);
}

TouchPolicy::Play LevelRunner::PlayState(double now) const
{
    TouchPolicy::Play play;
    play.now = now;
    play.levelStart = m_levelStart;
    play.lastProgress = m_lastProgress;
    play.fingerDown = m_fingerDown;
    play.fingerChanged = m_fingerChanged;
    return play;
}

void LevelRunner::EndLevel(bool complete)
{
    const ScoreManager* score = ScoreManager::Instance();
    const RingSpawner* spawner = RingSpawner::Instance();
    // Read before the rebuilt level replaces the counts: the score of a death is still there when
    // the runner leaves the game-over screen, the rings are those of the level just played.
    const int points = score != nullptr ? score->score() - m_scoreAtStart : 0;
    const int built = spawner != nullptr ? spawner->GetTotalRings() : 0;
    const double seconds = Platform::Time::TimeSinceStart() - m_levelStart;
    char line[160];
    std::snprintf(line, sizeof line, "level %d %s score %d rings %d/%d time %.2fs", m_levelIndex + 1,
                  complete ? "complete" : "failed", points, m_ringsBroken, built, seconds);
    *m_out << line << std::endl;
    Platform::Log::Info(std::string("Level ended: ") + line);
    ++m_levelsPlayed;
    if (complete)
    {
        ++m_levelsCompleted;
    }
    m_result.reset();
    // Holds OnFrame back for half a second before the next state is acted on.
    m_wait = BETWEEN_LEVELS_DELAY;
    // Failed levels count towards the limit as well: with a limit of 3, the third end gives Done
    // whatever the results were. Without a limit the runner goes back to BeforeLevel each time.
    m_state = m_levels && m_levelsPlayed >= *m_levels ? State::Done : State::BeforeLevel;
}

void LevelRunner::PressOnResults()
{
    Screen* screen = CurrentScreen();
    const char* button = nullptr;
    if (dynamic_cast<LevelCompleteUI*>(screen) != nullptr)
    {
        button = ResultScreenTemplates::NEXT_LEVEL_BUTTON;
    }
    else if (auto* gameOver = dynamic_cast<GameOverUI*>(screen))
    {
        // m_revivedThisLevel is set when the revive is pressed and again when it is granted, so a
        // second game over in the same level goes to "play again" even if a revive is offered.
        button = gameOver->IsReviveOffered() && !m_revivedThisLevel ? ResultScreenTemplates::REVIVE_BUTTON
                                                                     : ResultScreenTemplates::PLAY_AGAIN_BUTTON;
    }
    Platform::SceneObject* target = button != nullptr ? ScreenElements::FindOnCurrentScreen(button) : nullptr;
    // m_pressed is set only after a press was queued, so a button that is not found or not on the
    // screen yet is tried again in the next frame.
    if (target != nullptr && Press(*target))
    {
        Platform::Log::Info(std::string("Autoplay: pressed ") + button + " on " + screen->Object()->Name());
        m_pressed = true;
        m_pressedAt = Platform::Time::TimeSinceStart();
        // This compares addresses, not text, which works because button was assigned from the same
        // constant above.
        m_revivedThisLevel = m_revivedThisLevel || button == ResultScreenTemplates::REVIVE_BUTTON;
    }
}

bool LevelRunner::Touched() const
{
    for (const Platform::PointerEvent& event : Platform::Input::PointerEvents())
    {
        // Only a new press counts; a finger that is still held or just lifted does not start a
        // level.
        if (event.phase == Platform::PointerPhase::Down)
        {
            return true;
        }
    }
    return false;
}

bool LevelRunner::ClosePromotionPopup()
{
    ScreenManager* screens = ScreenManager::IsInitialised() ? ScreenManager::Instance() : nullptr;
    Platform::SceneObject* canvas = screens != nullptr ? screens->GetCanvas() : nullptr;
    auto* popup = canvas != nullptr ? canvas->GetComponentInChildren<CrossPromotionInterstitialPopup>() : nullptr;
    Platform::SceneObject* panel = popup != nullptr && !popup->IsClosed() ? popup->Object()->FindChild("Panel") : nullptr;
    Platform::SceneObject* button = panel != nullptr ? panel->FindChild("CloseButton") : nullptr;
    auto* rect = button != nullptr ? button->GetComponent<Platform::RectTransform>() : nullptr;
    // Any missing link in the chain above ends up here as null and means that no popup is open.
    // Clearing both fields gives the next popup its full viewing time and a tap that begins with a
    // press.
    if (rect == nullptr)
    {
        m_popupSeen = -1.0;
        m_popupPressed = false;
        return false;
    }
    const double now = Platform::Time::TimeSinceStart();
    if (m_popupSeen < 0.0)
    {
        m_popupSeen = now;
    }
    if (now - m_popupSeen < PROMOTION_VIEW_TIME)
    {
        return true;
    }
    const auto corners = rect->WorldCorners();
    Platform::PointerEvent event;
    // The flag splits the tap over two calls: false queues the press, true the lift in the next
    // frame.
    event.phase = m_popupPressed ? Platform::PointerPhase::Up : Platform::PointerPhase::Down;
    event.pointerId = 0;
    // Corners 0 and 2 lie opposite each other, so their average is the centre: x values of 100 and
    // 180 give 140.
    event.x = (corners[0].x + corners[2].x) * 0.5f;
    event.y = (corners[0].y + corners[2].y) * 0.5f;
    Platform::Input::QueuePointer(event);
    if (m_popupPressed)
    {
        *m_out << "promotion popup: close button tapped" << std::endl;
    }
    // If the popup is still open after the lift, the next frame begins another tap without a new
    // wait, because m_popupSeen is kept.
    m_popupPressed = !m_popupPressed;
    return true;
}

void LevelRunner::OnFrame()
{
    // While a promotion popup is open nothing below runs, so m_wait, which is counted down by
    // frames, stands still.
    if (m_policy && ClosePromotionPopup())
    {
        return;
    }
    // The lift goes out before anything below can queue a new press, so the Down and Up of one
    // press fall in different frames and two presses do not overlap.
    if (m_pressUp)
    {
        QueuePointer(Platform::PointerPhase::Up, m_pressUp->x, m_pressUp->y);
        m_pressUp.reset();
    }
    if (AnswerRatePrompt())
    {
        return;
    }
    // A popup (the consent question at a first start) is answered before the next level.
    if (m_state != State::Playing && PopupBase::IsTherePopupActive())
    {
        return;
    }
    // Asked before the wait below, so that the top screen is tracked in waiting frames too.
    // Results need 2 x 0.5 = 1 second of stillness; in the other states it is enough that no
    // transition is in progress.
    const bool settled = ScreenSettled(m_state == State::Results ? 2.0f * BETWEEN_LEVELS_DELAY : 0.0f);
    if (m_wait > 0.0f)
    {
        m_wait -= Platform::Time::DeltaTime();
        return;
    }
    const double now = Platform::Time::TimeSinceStart();
    switch (m_state)
    {
    case State::BeforeLevel:
        if (CurrentScreenID() == ScreenID::GAMEPLAY_SCREEN)
        {
            // Started by the start screen, or straight from the game-over screen (a free trial).
            BeginLevel();
        }
        else if (VisitCustomiseScreens())
        {
            return;
        }
        else if (StartScreenWaiting())
        {
            // The press reaches the start screen through the touch area; the level begins when
            // the screen reports it started.
            if (m_policy && settled && !AdOnScreen() && !m_fingerDown)
            {
                SetFinger(true);
            }
        }
        else if (CurrentScreenID() == ScreenID::START_SCREEN && settled && !AdOnScreen() && (m_policy || Touched()))
        {
            StartFromStartScreen();
        }
        return;
    case State::Playing:
        if (m_result)
        {
            // The hold of the level ends before any button is pressed, and clearing m_pressed
            // allows this stay in Results a press of its own.
            SetFinger(false);
            m_pressed = false;
            m_state = State::Results;
            return;
        }
        if (m_policy)
        {
            Play(now);
        }
        return;
    case State::Results:
        // When a player is in control the state stays here until GameStarted ends the level or a
        // revive resumes it.
        if (!m_policy || AdOnScreen())
        {
            return;
        }
        if (!m_pressed && settled)
        {
            PressOnResults();
        }
        else if (m_pressed && now - m_pressedAt > REVIVE_TIME_LIMIT && dynamic_cast<GameOverUI*>(CurrentScreen()) != nullptr)
        {
            // A revive whose video did not pay: the screen waits for a button.
            Platform::Log::Warning("Autoplay: the revive was not granted, playing again");
            // The first flag makes PressOnResults choose "play again", the second lets it run in
            // the next settled frame.
            m_revivedThisLevel = true;
            m_pressed = false;
        }
        return;
    case State::Done:
        // Quits once the interstitial tried at the last level's end is gone.
        if (++m_quitFrames > 2 && !AdOnScreen() && !Platform::App::QuitRequested())
        {
            Platform::App::RequestQuit();
        }
        return;
    }
}

bool LevelRunner::AnswerRatePrompt()
{
    if (!m_policy)
    {
        return false;
    }
    RatePopUp* prompt = nullptr;
    for (RatePopUp* popup : Platform::Engine::Get().FindComponentsOfType<RatePopUp>())
    {
        if (!popup->IsDestroyed() && !popup->IsClosed())
        {
            prompt = popup;
            break;
        }
    }
    Platform::SceneObject* button = prompt != nullptr ? prompt->GetNotNowButton() : nullptr;
    // With no open prompt, or one without that button, the wait and the tap are reset for the next
    // prompt.
    if (button == nullptr)
    {
        m_promptSeen = -1.0;
        m_promptPressed = false;
        return false;
    }
    // The game's finger lets go first, so that the press lands on the prompt alone.
    SetFinger(false);
    // Unscaled time keeps this wait independent of the game's time scale; m_promptSeen must be
    // compared with the same clock.
    const double now = Platform::Time::UnscaledTimeSinceStart();
    if (m_promptSeen < 0.0)
    {
        m_promptSeen = now;
    }
    if (now - m_promptSeen < PopupBase::INTRO_TIME + 0.2)
    {
        return true;
    }
    // The canvases are updated first, because the tap goes where the button's corners are at this
    // moment.
    Platform::Canvas::UpdateAll();
    const auto corners = button->GetComponent<Platform::RectTransform>()->WorldCorners();
    Platform::PointerEvent event;
    event.phase = m_promptPressed ? Platform::PointerPhase::Up : Platform::PointerPhase::Down;
    event.pointerId = 0;
    event.x = (corners[0].x + corners[2].x) * 0.5f;
    event.y = (corners[0].y + corners[2].y) * 0.5f;
    Platform::Input::QueuePointer(event);
    m_promptPressed = !m_promptPressed;
    // The flag has just been flipped, so false means that the lift was queued and the tap is
    // finished.
    if (!m_promptPressed && m_out != nullptr)
    {
        *m_out << "Autoplay: rate prompt answered not now" << std::endl;
    }
    return true;
}

void LevelRunner::Play(double now)
{
    if (now - m_levelStart > LEVEL_TIME_LIMIT)
    {
        // The column offers no way out of a stuck level: the runner plays it again.
        Platform::Log::Warning("Autoplay: the level did not end in time");
        SetFinger(false);
        // Result and state are set before PlayAgain is called, so that a GameStarted sent from
        // there finds a failed result in Results and ends the level with it.
        m_result = false;
        m_state = State::Results;
        if (LevelManager* levels = LevelManager::Instance())
        {
            levels->PlayAgain(true);
        }
        return;
    }
    SetFinger(m_policy->FingerDown(PlayState(now)));
}

bool LevelRunner::VisitPress(const Platform::SceneObject* element, int next)
{
    // The step moves on only when the press was queued. On false nothing changes, so the caller
    // can try again in a later frame.
    if (!OnScreen(element) || !Press(*element))
    {
        return false;
    }
    Platform::Log::Info("Autoplay: pressed " + element->Name() + " on " + CurrentScreen()->Object()->Name());
    // Both the pause before the next press and the limit for giving up are measured from here.
    m_visitPressed = Platform::Time::TimeSinceStart();
    m_visitStep = next;
    return true;
}

bool LevelRunner::VisitCustomiseScreens()
{
    // The start screen is required only for the first step; once begun, the visit goes on while
    // its own screens are on top. False hands the frame back to OnFrame.
    if (!m_policy || m_visitStep == VISIT_DONE || m_levelsPlayed < VISIT_AFTER_LEVELS ||
        (m_visitStep == XP_MENU && !StartScreenWaiting()))
    {
        return false;
    }
    const double now = Platform::Time::TimeSinceStart();
    // True without a press means that the visit is waiting: for the last press to be lifted, for
    // an ad to go, or for the screen to have been still for a second.
    if (m_pressUp || AdOnScreen() || !ScreenSettled(VISIT_STEP_DELAY) || now - m_visitPressed < VISIT_STEP_DELAY)
    {
        return true;
    }
    const bool going = m_visitStep <= XP_BACK ? VisitXPCustomiseScreen() : VisitSkinScreen();
    if (!going && m_visitStep != VISIT_DONE && now - m_visitPressed > VISIT_STEP_LIMIT)
    {
        // A screen that did not come or a button that is not drawn: the run goes on without it.
        Platform::Log::Warning("Autoplay: the visit of the customise screens stopped at step " + std::to_string(m_visitStep));
        m_visitStep = VISIT_DONE;
        return false;
    }
    return m_visitStep != VISIT_DONE;
}

bool LevelRunner::VisitXPCustomiseScreen()
{
    if (m_visitStep == XP_MENU)
    {
        return VisitPress(ScreenElements::FindOnCurrentScreen("CustomiseButton"), XP_CELL);
    }
    Screen* top = CurrentScreen();
    auto* screen = top != nullptr ? top->Object()->GetComponent<CustomiseScreen>() : nullptr;
    // Until the customise screen is on top this answers false, and the step is tried again up to
    // VISIT_STEP_LIMIT.
    if (screen == nullptr)
    {
        return false;
    }
    if (m_visitStep == XP_CELL)
    {
        m_visitItem.clear();
        for (const Platform::Ref<Category>& row : screen->GetCategories())
        {
            if (row.Get() == nullptr)
            {
                continue;
            }
            for (const Platform::Ref<InventoryItemCell>& cell : row->GetCells())
            {
                const InventoryItemCell* item = cell.Get();
                // VisitPress comes last in the test, so a cell is pressed only after it has
                // qualified. One that is outside the screen gives false and the search moves on to
                // the next.
                if (item != nullptr && item->GetItemInfo() != nullptr && item->GetState() == InventoryItemCellBase::CellState::UNLOCKED &&
                    VisitPress(CellButton(*item->Object()), XP_BACK))
                {
                    m_visitItem = item->GetItemInfo()->clientID;
                    return true;
                }
            }
        }
        // Nothing owned to equip: straight back.
        m_visitStep = XP_BACK;
        // Counts as a press although none was made, so the back button gets the usual pause and
        // the limit starts afresh.
        m_visitPressed = Platform::Time::TimeSinceStart();
        return true;
    }
    if (!VisitPress(ScreenElements::Find(*screen->Object(), "BackButton"), SKIN_MENU))
    {
        return false;
    }
    const std::string line = "autoplay: visited the customise screen, " + (m_visitItem.empty() ? std::string("nothing to equip") : "equipped " + m_visitItem);
    *m_out << line << std::endl;
    Platform::Log::Info(line);
    return true;
}

bool LevelRunner::VisitSkinScreen()
{
    if (m_visitStep == SKIN_MENU)
    {
        // After the press on the back button the start screen has to be on top again before its
        // next button is looked for.
        return StartScreenWaiting() && VisitPress(ScreenElements::FindOnCurrentScreen("SkinsButton"), SKIN_CELL);
    }
    auto* screen = dynamic_cast<ZorblitCustomiseScreen*>(CurrentScreen());
    if (screen == nullptr)
    {
        return false;
    }
    UnlockRequirement* panel = screen->GetParts().unlockRequirement;
    switch (m_visitStep)
    {
    case SKIN_CELL:
    {
        // A free trial when a video is ready for it, as a player who sees the button lit would.
        Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
        const bool trial = ads != nullptr && panel != nullptr && Platform::App::Reachability() != Platform::NetworkReachability::NotReachable &&
                           ads->CanShowUserRequestedAd(UnlockRequirement::REWARD_FOR_FREE_TRIAL);
        // Two passes over the same cells: locked skins first, skipped when no trial can be had,
        // then owned ones. A locked skin is therefore preferred wherever it stands in the list.
        for (const bool locked : {true, false})
        {
            if (locked && !trial)
            {
                continue;
            }
            for (const Platform::Ref<ZorblitCustomiseCell>& ref : screen->GetCells())
            {
                const ZorblitCustomiseCell* cell = ref.Get();
                const auto& data = cell != nullptr ? cell->GetCellData() : nullptr;
                if (data == nullptr || data->itemAccessor == nullptr)
                {
                    continue;
                }
                // In the first pass a skin that asks for reward videos is left out. The pass also
                // sets the next step: a locked cell leads to the trial button, an owned one
                // straight back.
                const bool wanted = locked ? cell->GetCellState() == ZorblitCustomiseCell::CellState::LOCKED && data->RewardVideoRequirement() <= 0
                                           : cell->GetCellState() == ZorblitCustomiseCell::CellState::UNLOCKED;
                if (wanted && VisitPress(CellButton(*cell->Object()), locked ? SKIN_TRIAL : SKIN_BACK))
                {
                    m_visitItem = data->itemAccessor->clientID;
                    return true;
                }
            }
        }
        m_visitItem.clear();
        m_visitStep = SKIN_BACK;
        m_visitPressed = Platform::Time::TimeSinceStart();
        return true;
    }
    case SKIN_TRIAL:
        if (panel != nullptr && VisitPress(panel->GetParts().freeTrial, SKIN_TRIAL_WAIT))
        {
            // BeginLevel reads this to tell the trial's level from an ordinary one.
            m_trialStarted = true;
            return true;
        }
        // The skin's mission is complete: no trial is offered, nothing was equipped.
        m_visitItem.clear();
        m_visitStep = SKIN_BACK;
        return true;
    case SKIN_TRIAL_WAIT:
        // The video's end goes to the game; a video that did not pay leaves the screen.
        if (Platform::Time::TimeSinceStart() - m_visitPressed < 5.0 * VISIT_STEP_DELAY)
        {
            return true;
        }
        Platform::Log::Warning("Autoplay: the free trial of " + m_visitItem + " was not granted");
        // Without this, the next ordinary level would be reported as the trial's.
        m_trialStarted = false;
        m_visitItem.clear();
        m_visitStep = SKIN_BACK;
        return true;
    case SKIN_BACK:
    {
        // The press also sets VISIT_DONE, which keeps the visit from being made again in this run.
        if (!VisitPress(ScreenElements::Find(*screen->Object(), "BackButton"), VISIT_DONE))
        {
            return false;
        }
        const std::string line = "autoplay: visited the skin screen, " + (m_visitItem.empty() ? std::string("nothing to equip") : "equipped " + m_visitItem);
        *m_out << line << std::endl;
        Platform::Log::Info(line);
        return true;
    }
    default:
        return false;
    }
}
