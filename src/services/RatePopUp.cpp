/*
 * Runs the star-rating popup from its template to the player's way out. A star press sets
 * m_rating: a rating above the threshold settles at once, a low one after a delay in which it can
 * still be changed. Settling shows the main button and sets m_rated, which lets OnConfirmPressed
 * lead to the store or to a feedback mail. RateAppManager records the outcome. Once the store has
 * opened, m_leftFeedback disables both buttons and the popup closes by itself. BuildRatePopUp
 * creates the scene and connects it through SetParts.
 */
#include "services/RatePopUp.h"

#include "ads/Dispatcher.h"
#include "backend/PlayerHandler.h"
#include "core/utils/StringExtensions.h"
#include "game/GameSettingsManager.h"
#include "game/settings/GameSettings.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/AnimationClip.h"
#include "platform/AnimatorController.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/AudioManager.h"
#include "services/RateAppManager.h"
#include "services/TextManager.h"
#include "services/UITextLookup.h"
#include "ui/MicroMenuWidget.h"
#include "ui/PopupNoConnection.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"
#include "ui/UIShapes.h"

namespace
{

using Core::Localisation::TextManager;
using Core::Utils::StringExtensions;

bool IsOffline()
{
    return Platform::App::Reachability() == Platform::NetworkReachability::NotReachable;
}

} // namespace

// Replaces the parts of an earlier call. The stars must come in order, because index i stands for
// rating i + 1. A missing object, or one without a RectTransform, becomes an empty reference that
// the other methods skip.
void RatePopUp::SetParts(const Parts& parts)
{
    m_stars.clear();
    for (UIAnimator* star : parts.stars)
    {
        m_stars.emplace_back(star);
    }
    m_title = parts.title;
    m_content = parts.content;
    m_buttonText = parts.buttonText;
    const auto rectOf = [](Platform::SceneObject* object) {
        return object != nullptr ? object->GetComponent<Platform::RectTransform>() : nullptr;
    };
    m_button = rectOf(parts.button);
    m_closeButton = rectOf(parts.closeButton);
    m_lockInputLayer = rectOf(parts.lockInputLayer);
}

// Highest rating that still counts as low: with a threshold of 3, ratings 1 to 3 lead to the mail
// and 4 and up to the store. Without settings, the default of a fresh RatingsSettings applies.
int RatePopUp::ReviewThreshold()
{
    std::shared_ptr<GrovikObjects::GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    if (settings && settings->ratingsSettings)
    {
        return settings->ratingsSettings->ratingReviewThreshold;
    }
    return GrovikObjects::GameSettings::RatingsSettings().ratingReviewThreshold;
}

void RatePopUp::PlaySound(const char* clip)
{
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->PlayOneShot(clip, Core::Audio::AudioManager::CHANNEL_SFX, 1.0f);
    }
}

// Does nothing when the text was not supplied or no longer exists, so callers need no check.
void RatePopUp::SetText(const Platform::Ref<Platform::Text>& text, const std::string& value) const
{
    if (Platform::Text* target = text.Get())
    {
        target->SetText(value);
    }
}

bool RatePopUp::IsMainButtonShown() const
{
    Platform::RectTransform* button = m_button.Get();
    return button != nullptr && button->Object()->ActiveSelf();
}

Platform::SceneObject* RatePopUp::GetNotNowButton() const
{
    Platform::RectTransform* button = m_closeButton.Get();
    return button != nullptr ? button->Object() : nullptr;
}

bool RatePopUp::IsInputLocked() const
{
    Platform::RectTransform* layer = m_lockInputLayer.Get();
    return layer != nullptr && layer->Object()->ActiveSelf();
}

// The layer covers the popup while the store page opens. Each path that switches it on also
// switches it off before closing.
void RatePopUp::SetLockLayer(bool shown)
{
    if (Platform::RectTransform* layer = m_lockInputLayer.Get())
    {
        layer->Object()->SetActive(shown);
    }
}

void RatePopUp::OnStart()
{
    PopupBase::OnStart();
    SetText(m_title, StringExtensions::FillPlaceholder(TextManager::Get(TEXT_TITLE), TextManager::Get(TEXT_GAMENAME)));
    SetText(m_content, TextManager::Get(TEXT_PLEASERATE));
    // The template creates the main button active, so it is hidden here until SettleRating shows
    // it.
    if (Platform::RectTransform* button = m_button.Get())
    {
        button->Object()->SetActive(false);
    }
    PlaySound(SFX_POPUP_APPEARS);
}

void RatePopUp::OnStarPressed(int number)
{
    // A settled rating is final. Before that, another star may be pressed and the steps below
    // start over.
    if (m_rated || number < 1 || number > NUM_STARS)
    {
        return;
    }
    PlaySound(SFX_PRESSED_STAR);
    m_rating = number;
    for (size_t i = 0; i < m_stars.size(); ++i)
    {
        UIAnimator* star = m_stars[i].Get();
        if (star == nullptr)
        {
            continue;
        }
        // Each star goes back to empty first, so a second press replays the filling from the left
        // and clears stars above a lower rating.
        star->PlayAnimation(ANIM_EMPTY, nullptr);
        if (static_cast<int>(i) < m_rating)
        {
            // The star may be gone by the time its delay has passed, so the callback holds a Ref
            // and checks it.
            Platform::Ref<UIAnimator> ref(star);
            InvokeNamed("Star" + std::to_string(i), [ref] {
                if (UIAnimator* filled = ref.Get())
                {
                    filled->PlayAnimation(ANIM_FILLEDIN, nullptr);
                }
            }, static_cast<float>(i) * STAR_DELAY);
        }
        else
        {
            // Stops fillings still waiting from an earlier, higher press: after 4 and then 2, the
            // calls for "Star2" and "Star3" must not light those stars.
            CancelInvokeNamed("Star" + std::to_string(i));
        }
    }
    // A high rating needs no time for second thoughts. A delay still running from an earlier low
    // press is stopped first, or it would later settle the rating again with the feedback text.
    if (m_rating > ReviewThreshold())
    {
        SetText(m_content, TextManager::Get(RATING_HIGH));
        if (m_delayedButtons != 0)
        {
            StopRoutine(m_delayedButtons);
            m_delayedButtons = 0;
        }
        SettleRating(TEXT_RATE);
    }
    else
    {
        SetText(m_content, TextManager::Get(RATING_LOW));
        // Each low press restarts the delay, so the button appears only after the player has
        // stopped changing the rating.
        if (m_delayedButtons != 0)
        {
            StopRoutine(m_delayedButtons);
        }
        m_delayedButtons = StartRoutine(DelayedButtons());
    }
}

Platform::Routine RatePopUp::DelayedButtons()
{
    co_await Platform::WaitForSeconds{SHOW_BUTTON_DELAY};
    // The routine is ending, so its id is cleared; 0 means that no delay is running.
    m_delayedButtons = 0;
    SettleRating(TEXT_FEEDBACK);
}

// Reached once per popup, since m_rated blocks further star presses and a high rating stops the
// waiting routine. The event therefore carries the final choice: pressing 2 and then 5 within the
// delay sends "5" alone.
void RatePopUp::SettleRating(const char* buttonTextKey)
{
    SetText(m_buttonText, TextManager::Get(buttonTextKey));
    if (Platform::RectTransform* button = m_button.Get())
    {
        button->Object()->SetActive(true);
    }
    m_rated = true;
    Core::Analytics::Dispatcher::SendEvent(RATE_US_PRESSED_EVENT, "rating", JsonValue(std::to_string(m_rating)));
}

void RatePopUp::OnConfirmPressed()
{
    // Needs a settled rating, and does nothing once the store has been opened.
    if (IsClosed() || !m_rated || m_leftFeedback)
    {
        return;
    }
    PlaySound(SFX_CONFIRM);
    // Tested before anything is recorded or closed, so this popup stays open behind the notice and
    // the player can confirm again.
    if (IsOffline())
    {
        PopupBase::ShowPopup<PopupNoConnection>(PopupNoConnection::PREFAB_NAME);
        return;
    }
    RateAppManager* manager = RateAppManager::Instance();
    if (m_rating <= ReviewThreshold())
    {
        OpenFeedbackMail();
        // A low rating stops the asking for good, whatever the mail program does.
        if (manager != nullptr)
        {
            manager->SetAppReviewed();
        }
        Close();
        return;
    }
    // Locked before the store opens, so no further press reaches the buttons during the switch.
    SetLockLayer(true);
    // A missing manager counts as not opened, which is why the code after the failure branch can
    // use the pointer without a test. No callback is passed, because this popup tracks the visit
    // in m_leftFeedback.
    const bool opened = manager != nullptr && manager->OpenReview(nullptr);
    if (!opened)
    {
        // Nothing left the app: the player was not taken to the store, so ask again later.
        Platform::Log::Warning("The store page could not be opened");
        SetLockLayer(false);
        Close();
        return;
    }
    // Recorded before the wait, so the outcome is on disk even if the game is ended while the
    // player is in the store.
    manager->SetAppReviewed();
    m_leftFeedback = true;
    StartRoutine(CloseAfterLeaving());
}

Platform::Routine RatePopUp::CloseAfterLeaving()
{
    // A desktop browser does not always pause the app: close in any case.
    co_await Platform::WaitForSecondsRealtime{LEFT_APP_CLOSE_DELAY};
    SetLockLayer(false);
    Close();
}

void RatePopUp::OnAppPause(bool paused)
{
    (void)paused;
    // Acts on both pausing and resuming, whichever comes first after the store was opened. Other
    // pauses leave the popup alone.
    if (m_leftFeedback && !IsClosed())
    {
        SetLockLayer(false);
        Close();
    }
}

std::string RatePopUp::BuildFeedbackMailUrl()
{
    const std::string gameName = TextManager::Get(TEXT_GAMENAME);
    const std::string recipient = StringExtensions::FillPlaceholder(TextManager::Get(TEXT_MAIL_RECIPIENT), gameName);
    const std::string subject = StringExtensions::FillPlaceholder(TextManager::Get(TEXT_MAIL_SUBJECT), gameName);
    const std::string body =
        StringExtensions::FillPlaceholder(TextManager::Get(TEXT_MAIL_BODY), Grovik::PlayerHandler::GetPlayerID());
    // Subject and body are escaped because an "&" in the translated text would otherwise begin a
    // new field of the mail address.
    return "mailto:" + recipient + "?subject=" + MicroMenuWidget::MyEscapeURL(subject) + "&body=" + MicroMenuWidget::MyEscapeURL(body);
}

void RatePopUp::OpenFeedbackMail()
{
    PlaySound(SFX_LEAVE_FEEDBACK);
    if (!Platform::App::OpenMailURL(BuildFeedbackMailUrl()))
    {
        Platform::Log::Warning("The feedback mail could not be opened");
    }
}

void RatePopUp::OnNotNowPressed()
{
    if (IsClosed() || m_leftFeedback)
    {
        return;
    }
    PlaySound(SFX_NOT_NOW);
    if (RateAppManager* manager = RateAppManager::Instance())
    {
        // A low rating ends the asking for good even when the player declines the mail, and also
        // while the button delay is still running. With a threshold of 3, a 2 ends it; no star at
        // all or a 4 starts the session count again.
        if (m_rating > 0 && m_rating <= ReviewThreshold())
        {
            manager->SetAppReviewed();
        }
        else
        {
            manager->SetAppRatedPositiveNotNow();
        }
    }
    Close();
}

// Takes a screen off the screen manager's stack; the popup itself is not closed here.
void RatePopUp::RewardScreenClose()
{
    if (ScreenManager* screens = ScreenManager::Instance())
    {
        screens->PopScreen();
    }
}

// The template: a shaded backdrop, a white card with a coloured header, five star glyphs,
// the main button (hidden until the rating settles) and a "not now" text button.
namespace
{

using Platform::RectTransform;
using Platform::SceneObject;

const glm::vec4 SHADE{0.0f, 0.0f, 0.0f, 0.6f};
const glm::vec4 CARD{0.98f, 0.98f, 0.98f, 1.0f};
const glm::vec4 HEADER{0.373f, 0.157f, 0.918f, 1.0f};
const glm::vec4 INK{0.16f, 0.16f, 0.22f, 1.0f};
const glm::vec4 LIGHT_INK{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 MUTED_INK{0.45f, 0.45f, 0.52f, 1.0f};
const glm::vec4 BUTTON{0.18f, 0.76f, 0.37f, 1.0f};
const glm::vec4 STAR_EMPTY{0.82f, 0.82f, 0.86f, 1.0f};
const glm::vec4 STAR_FILLED{1.0f, 0.76f, 0.05f, 1.0f};
// Fully transparent, for images that should take touches without being seen: the star areas, the
// "not now" area and the input lock.
const glm::vec4 CLEAR{0.0f, 0.0f, 0.0f, 0.0f};
constexpr const char* STAR_GLYPH = "\xE2\x98\x85";
constexpr float STAR_FILL_TIME = 0.25f;

Platform::Text* Label(SceneObject* parent, glm::vec2 position, glm::vec2 size, const std::string& text, int fontSize,
                      const glm::vec4& colour)
{
    Platform::Text* label = UIShapes::Label("Label", parent, position, size, text, fontSize, colour);
    label->SetWrap(true);
    return label;
}

// The image gives the button its touch area, so it is added even when its colour is CLEAR.
Platform::SceneObject* PressArea(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size,
                                 const glm::vec4& colour, std::function<void()> onClick)
{
    RectTransform* rect = UIShapes::Box(name, parent, position, size);
    rect->Object()->AddComponent<Platform::Image>(colour);
    rect->Object()->AddComponent<Platform::Button>()->OnClick().AddListener(std::move(onClick));
    return rect->Object();
}

std::shared_ptr<const Platform::AnimatorController> StarController()
{
    using Platform::CurveEase;
    // Built at the first call and shared by all stars, since the clips hold no state of a single
    // star.
    static std::shared_ptr<const Platform::AnimatorController> shared = [] {
        auto controller = std::make_shared<Platform::AnimatorController>();
        // A clip of length zero with one key each for colour and scale, so playing it undoes a
        // finished or half-played filling at once.
        Platform::AnimationClip empty(0.0f);
        empty.SetColor({{0.0f, STAR_EMPTY}}, "Glyph");
        empty.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}}}, "Glyph");
        controller->AddState(RatePopUp::ANIM_EMPTY, std::move(empty));
        Platform::AnimationClip filled(STAR_FILL_TIME);
        // With a fill time of 0.25 seconds, the colour is complete after 0.1, while the scale
        // grows from 0.6 to 1 over the whole time and overshoots a little on the way. "Glyph" has
        // to match the child name given in BuildRatePopUp.
        filled.SetColor({{0.0f, STAR_EMPTY}, {0.4f * STAR_FILL_TIME, STAR_FILLED}}, "Glyph");
        filled.SetScale({{0.0f, {0.6f, 0.6f, 1.0f}, CurveEase::BackOut}, {STAR_FILL_TIME, {1.0f, 1.0f, 1.0f}}}, "Glyph");
        controller->AddState(RatePopUp::ANIM_FILLEDIN, std::move(filled));
        return controller;
    }();
    return shared;
}

void BuildRatePopUp(SceneObject& root)
{
    using Core::Localisation::TextManager;
    RectTransform::Ensure(root).Stretch();
    auto* popup = root.AddComponent<RatePopUp>();
    // Click handlers hold this Ref, so a click that arrives after the popup is gone does nothing.
    Platform::Ref<RatePopUp> self(popup);
    const auto call = [self](void (RatePopUp::*method)()) {
        return [self, method] {
            if (RatePopUp* pressed = self.Get())
            {
                (pressed->*method)();
            }
        };
    };

    RectTransform* shade = RectTransform::Create("Shade", &root);
    shade->Stretch();
    shade->Object()->AddComponent<Platform::Image>(SHADE);

    // The popups' rounded card; the header band follows its top corners and ends square.
    Platform::Image* card = UIShapes::Panel("Panel", &root, {0.0f, 20.0f}, {470.0f, 560.0f}, CARD, UIShapes::CARD_CORNER);
    card->SetRaycastTarget(true);
    RectTransform* panel = &card->GetRectTransform();
    // The band's centre at 225 plus half its height of 110 gives 280, half the card's 560, so
    // their top edges meet.
    RectTransform* header =
        &UIShapes::Panel("Header", panel->Object(), {0.0f, 225.0f}, {470.0f, 110.0f}, HEADER, UIShapes::CARD_CORNER)
             ->GetRectTransform();
    // Covers the lower half of the band with a square panel: 55 is half of 110, and a centre of
    // -27.5 spans -55 to 0. Without it the band's lower corners would be round.
    UIShapes::Panel("HeaderBase", header->Object(), {0.0f, -27.5f}, {470.0f, 55.0f}, HEADER, 0.0f);

    RatePopUp::Parts parts;
    parts.title = Label(header->Object(), {0.0f, 0.0f}, {430.0f, 100.0f}, "", 36, LIGHT_INK);
    parts.content = Label(panel->Object(), {0.0f, 100.0f}, {410.0f, 110.0f}, "", 26, INK);

    constexpr float STAR_STEP = 84.0f;
    for (int i = 0; i < RatePopUp::NUM_STARS; ++i)
    {
        const int number = i + 1;
        SceneObject* star = PressArea("Star" + std::to_string(number), panel->Object(),
                                      {(static_cast<float>(i) - 2.0f) * STAR_STEP, -10.0f}, {80.0f, 90.0f}, CLEAR,
                                      [self, number] {
                                          if (RatePopUp* pressed = self.Get())
                                          {
                                              pressed->OnStarPressed(number);
                                          }
                                      });
        Platform::Text* glyph = Label(star, {0.0f, 0.0f}, {80.0f, 90.0f}, STAR_GLYPH, 72, STAR_EMPTY);
        // The animation clips find their target by this name; under the label's first name the
        // star would not change.
        glyph->Object()->SetName("Glyph");
        // Added in loop order, which SetParts and OnStarPressed rely on to match index and rating.
        parts.stars.push_back(UIAnimator::AddTo(*star, StarController()));
    }

    Platform::Button* main = UIShapes::TextButton("MainButton", panel->Object(), {0.0f, -145.0f}, {320.0f, 84.0f}, BUTTON,
                                                  TextManager::Get(RatePopUp::TEXT_RATE), 34, LIGHT_INK);
    main->OnClick().AddListener(call(&RatePopUp::OnConfirmPressed));
    parts.button = main->Object();
    // Relies on TextButton naming its text child "Label". The result is used unchecked, so a
    // change of that name must be made here too.
    parts.buttonText = main->Object()->FindChild("Label")->GetComponent<Platform::Text>();
    parts.closeButton = PressArea("NotNowButton", panel->Object(), {0.0f, -235.0f}, {260.0f, 64.0f}, CLEAR,
                                  call(&RatePopUp::OnNotNowPressed));
    Label(parts.closeButton, {0.0f, 0.0f}, {250.0f, 60.0f}, TextManager::Get(RatePopUp::RATING_DISMISS), 28, MUTED_INK);

    // Above everything, taking every touch while the store page opens.
    RectTransform* lock = RectTransform::Create("LockInput", &root);
    lock->Stretch();
    lock->Object()->AddComponent<Platform::Image>(CLEAR);
    // Hidden from the start, or it would block the stars; SetLockLayer switches it on.
    lock->Object()->SetActive(false);
    parts.lockInputLayer = lock->Object();

    // Called once every part exists, since SetParts looks up the rectangles at this moment.
    popup->SetParts(parts);
    // "Panel" must stay the card's name, as the animator is given its target by name.
    PopupBase::AddAnimator(root, "Panel");
}

} // namespace

// Has to run before RateAppManager shows the popup, which asks for the template by this same name.
void RatePopUp::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, BuildRatePopUp);
}
