/*
 * Counts sessions and collects met conditions to decide when to ask for a rating, and keeps the
 * outcome on disk. Init loads the state, counts this session and waits for the game settings;
 * their first arrival registers the interests, whose notifications fill the groups until the popup
 * is attempted. RatePopUp reports back through SetAppReviewed or SetAppRatedPositiveNotNow and
 * reaches the store through OpenReview. Registration depends on m_appReviewed, so the state has to
 * be loaded before the subscription is made.
 */
#include "services/RateAppManager.h"

#include "backend/GrovikEvents.h"
#include "core/JSON.h"
#include "core/JsonValue.h"
#include "core/PopupBase.h"
#include "core/utils/FileUtils.h"
#include "core/utils/Operator.h"
#include "game/GameSettingsManager.h"
#include "game/settings/GameSettings.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "services/RatePopUp.h"

namespace
{

// Falls back to a default-constructed block when the settings or their ratings part are missing,
// so RegisterInterests can read the thresholds without a null check.
std::shared_ptr<GrovikObjects::GameSettings::RatingsSettings> RatingsSettings()
{
    std::shared_ptr<GrovikObjects::GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    if (settings && settings->ratingsSettings)
    {
        return settings->ratingsSettings;
    }
    return std::make_shared<GrovikObjects::GameSettings::RatingsSettings>();
}

} // namespace

std::filesystem::path RateAppManager::SettingsFile()
{
    return Platform::App::DataPath() / SAVE_FILE;
}

void RateAppManager::Init()
{
    // The stored count is read first, then raised, saved and fired. With no file the default of
    // 1000 becomes 1001; after a dismissal, which stores 0, the next start gives 1.
    LoadSettings();
    ++m_sessionsSinceRatingNotNow;
    WriteOutSettings();
    if (MenuObserver* observer = MenuObserver::Instance())
    {
        observer->FireTrigger(MenuObserver::Triggers::SESSIONS_SINCE_RATING_NOT_NOW,
                              static_cast<float>(m_sessionsSinceRatingNotNow));
    }
    m_settingsSubscription =
        Grovik::Utils::GrovikEvents::GameSettingsUpdated.Subscribe(this, [this] { HandleGameSettingsUpdated(); });
}

void RateAppManager::LoadSettings()
{
    const std::filesystem::path file = SettingsFile();
    std::error_code ec;
    // The error_code form does not throw; a failed lookup counts as a missing file and leaves the
    // defaults.
    if (!std::filesystem::exists(file, ec))
    {
        return;
    }
    const std::optional<std::string> text = Utils::FileUtils::ReadTextFile(file.string());
    const JsonValue settings = text ? JSON::JsonDecode(*text) : JsonValue();
    const JsonTable* table = settings.TryTable();
    if (table == nullptr)
    {
        Platform::Log::Warning("Rate settings in " + file.string() + " are not a JSON object: defaults kept");
        return;
    }
    // Each key is checked on its own, so one bad value does not cost the other two.
    if (const JsonValue* value = table->Find(APP_REVIEWED); value != nullptr && value->IsBool())
    {
        m_appReviewed = value->AsBool();
    }
    if (const JsonValue* value = table->Find(APP_RATED_POSITIVE); value != nullptr && value->IsBool())
    {
        m_appRatedPositiveNotNow = value->AsBool();
    }
    if (const JsonValue* value = table->Find(SESSIONS_SINCE_RATING_NOT_NOW_KEY); value != nullptr && value->IsInt())
    {
        m_sessionsSinceRatingNotNow = value->AsInt(m_sessionsSinceRatingNotNow);
    }
}

bool RateAppManager::WriteOutSettings() const
{
    // The value types must match the IsBool and IsInt tests in LoadSettings, or the key is ignored
    // at the next start.
    const JsonTable settings = {{APP_REVIEWED, m_appReviewed},
                                {APP_RATED_POSITIVE, m_appRatedPositiveNotNow},
                                {SESSIONS_SINCE_RATING_NOT_NOW_KEY, m_sessionsSinceRatingNotNow}};
    const std::optional<std::string> text = JSON::JsonEncode(JsonValue(settings));
    const std::filesystem::path file = SettingsFile();
    // The writer replaces the file only once the new text is complete, so a crash mid-save
    // leaves the previous state.
    if (!text || !Utils::FileUtils::WriteTextFile(file.string(), *text))
    {
        Platform::Log::Warning("Rate settings could not be written to " + file.string());
        return false;
    }
    return true;
}

void RateAppManager::HandleGameSettingsUpdated()
{
    // Unsubscribing makes this a one-time step: later settings updates do not register the
    // interests again.
    Grovik::Utils::GrovikEvents::GameSettingsUpdated.Unsubscribe(m_settingsSubscription);
    m_settingsSubscription = Core::Events::NO_SUBSCRIPTION;
    if (!m_appReviewed)
    {
        RegisterInterests();
    }
}

void RateAppManager::RegisterInterests()
{
    MenuObserver* observer = MenuObserver::Instance();
    if (observer == nullptr)
    {
        return;
    }
    // Emptied before the interests are handed over, so a notification that arrives during
    // registration is not wiped out.
    m_triggers = {};
    const auto ratings = RatingsSettings();
    using Triggers = MenuObserver::Triggers;
    // The comparison is "greater than", so the setting is lowered by one to make the setting
    // itself enough: a setting of 5 becomes "greater than 4", which a fired 5 meets. The group
    // travels as an int, the exact type Notify unpacks.
    const auto interest = [this](Triggers trigger, int32_t setting, int group) {
        return MenuObserver::GenerateInterest(m_popupScreen, trigger, Core::Utils::Operator::GREATER, setting - 1,
                                              std::any(group));
    };
    MenuObserver::Observer entry;
    entry.name = Object() != nullptr ? Object()->Name() : std::string("RateAppManager");
    entry.observerInterface = this;
    // The last two interests share group 2, so either a beaten high score or a completed challenge
    // meets it.
    entry.interests = {
        interest(Triggers::SESSIONS_SINCE_UPDATE, ratings->ratingSessionsSinceUpdate, 0),
        interest(Triggers::SESSIONS_SINCE_RATING_NOT_NOW, ratings->ratingsessionsSinceNotNow, 1),
        interest(Triggers::TIMES_HIGHSCORE_BEATEN, ratings->ratingTimesHighScoreBeaten, 2),
        interest(Triggers::COMPLETED_CHALLENGE, ratings->ratingChallenges, 2),
    };
    m_interestsRegistered = true;
    observer->RegisterInterests(entry);
}

void RateAppManager::SetPopupScreen(ScreenID screen)
{
    if (screen == m_popupScreen)
    {
        return;
    }
    // Before registration, storing the screen is enough, because RegisterInterests reads it later.
    m_popupScreen = screen;
    // Registered for the old screen: register afresh, so that the triggers fired so far are
    // checked again for the new one and nothing keeps waiting for the old one.
    if (m_interestsRegistered && !m_appReviewed)
    {
        if (MenuObserver* observer = MenuObserver::Instance())
        {
            // The old entry has to go first, or this object would be registered for both screens.
            observer->RemoveObserver(this);
        }
        RegisterInterests();
    }
}

void RateAppManager::Notify(const std::any& data)
{
    // any_cast gives null unless the held type is exactly int. The range test then protects the
    // array index below.
    const int* group = std::any_cast<int>(&data);
    if (group == nullptr || *group < 0 || *group >= NUM_GROUPS)
    {
        Platform::Log::Warning("Rate prompt notified without a condition group");
        return;
    }
    // A met group stays met while the others are missing: with groups 0 and 2 set, a notification
    // for group 1 completes the set, in whatever order they came.
    m_triggers[static_cast<size_t>(*group)].triggered = true;
    for (const TriggerGroup& trigger : m_triggers)
    {
        if (!trigger.triggered)
        {
            return;
        }
    }
    SendShowRateAppEvent();
    m_triggers = {};
}

void RateAppManager::SendShowRateAppEvent()
{
    if (PopupBase::IsTherePopupActive())
    {
        return;
    }
    PopupBase::ShowPopup<RatePopUp>(RatePopUp::PREFAB_NAME);
}

void RateAppManager::SetAppReviewed()
{
    m_appReviewed = true;
    WriteOutSettings();
}

void RateAppManager::SetAppRatedPositiveNotNow()
{
    // Init adds one at each start, so with a setting of 3 this condition is met again at the third
    // start from now.
    m_sessionsSinceRatingNotNow = 0;
    m_appRatedPositiveNotNow = true;
    WriteOutSettings();
}

std::string RateAppManager::GetStoreUrl()
{
    std::shared_ptr<GrovikObjects::GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    if (!settings || !settings->links)
    {
        return {};
    }
    const GrovikObjects::GameSettings::Links& links = *settings->links;
    // The reference points into the settings block, which the local shared pointer keeps alive
    // until value_or makes the copy. A platform that is neither Android nor iPhone uses the
    // general link.
    const std::optional<std::string>& url = Platform::App::IsAndroid()   ? links.appstoreAndroidURL
                                            : Platform::App::IsIPhone() ? links.appstoreIOSURL
                                                                        : links.appstoreURL;
    return url.value_or(std::string());
}

bool RateAppManager::OpenReview(std::function<void()> leftFeedbackCallback)
{
    m_leftFeedbackCallback = std::move(leftFeedbackCallback);
    return OpenReviewPage();
}

bool RateAppManager::OpenReviewPage()
{
    if (!GoToRateUsPage())
    {
        // Dropped on failure, so a later successful opening does not run a callback from this
        // attempt.
        m_leftFeedbackCallback = nullptr;
        return false;
    }
    // Moved to a local and the member cleared before the call, so the callback can itself start a
    // new OpenReview without its new callback being erased. The explicit null is needed because a
    // moved-from function has no defined content.
    if (std::function<void()> callback = std::move(m_leftFeedbackCallback))
    {
        m_leftFeedbackCallback = nullptr;
        callback();
    }
    return true;
}

bool RateAppManager::GoToRateUsPage()
{
    const std::string url = GetStoreUrl();
    if (url.empty())
    {
        Platform::Log::Warning("No store link for this platform in the game settings");
        return false;
    }
    return Platform::App::OpenURL(url);
}

void RateAppManager::PopupClosed(int buttonIndex)
{
    (void)buttonIndex;
    WriteOutSettings();
}

bool RateAppManager::IsGroupTriggered(int group) const
{
    return group >= 0 && group < NUM_GROUPS && m_triggers[static_cast<size_t>(group)].triggered;
}
