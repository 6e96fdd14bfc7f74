/*
 * Matches fired triggers against the interests of registered observers and delivers each hit at
 * once or when its screen opens. FireTrigger records the latest value and passes the observers to
 * CheckTrigger, which notifies or queues; SetCurrentScreen later delivers what was queued for its
 * screen. New observers are checked against the recorded triggers, so they also learn of earlier
 * firings. A notification may call back into this class, which is why the loops use copies and
 * look observers up again. Observers are not owned.
 */
#include "ui/MenuObserver.h"

#include "core/savedata/Buckets.h"
#include "core/utils/PrimitiveUtils.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{

// A name's position is its trigger's numeric value, since GetTriggerFromString casts the index
// back; the order must follow the enum.
constexpr std::array<std::string_view, static_cast<size_t>(MenuObserver::Triggers::NUM_TRIGGERS)> TRIGGER_NAMES = {
    "NONE", "SESSIONS_SINCE_UPDATE", "TIMES_HIGHSCORE_BEATEN", "SESSIONS_SINCE_RATING_NOT_NOW", "COMPLETED_CHALLENGE",
};

// Trigger values are used as array indexes, so this check has to come before any such access.
bool IsTrigger(MenuObserver::Triggers trigger)
{
    const auto index = static_cast<int32_t>(trigger);
    return index >= 0 && index < static_cast<int32_t>(MenuObserver::Triggers::NUM_TRIGGERS);
}

} // namespace

// ---- set-up ----

void MenuObserver::Init()
{
    const bool open = Platform::Preferences::IsSharedOpen();
    // A negative stored count is treated as 0, and so is a count that cannot be read because no
    // preferences are open.
    int sessions = open ? std::max(Platform::Preferences::Shared().GetInt(SESSIONS_SINCE_UPDATE_KEY, 0), 0) : 0;
    // A stored 4 becomes 5, but the first session of a new version starts again at 1. The addition
    // stops at the largest int instead of wrapping to a negative count.
    sessions = Core::Utils::BucketUseStats::IsNewVersion() ? 1 : PrimitiveUtils::SaturatingAdd(sessions, 1);
    // Fired before saving, so observers hear the count even when it cannot be stored.
    FireTrigger(Triggers::SESSIONS_SINCE_UPDATE, static_cast<float>(sessions));
    if (!open)
    {
        Platform::Log::Debug("No preferences to keep the sessions since the last update in");
        return;
    }
    // Saved at once: a run that ends without a clean pause still counts.
    try
    {
        Platform::Preferences::Shared().SetInt(SESSIONS_SINCE_UPDATE_KEY, sessions);
        Platform::Preferences::Shared().Save();
    }
    catch (const Platform::StorageError& error)
    {
        Platform::Log::Error(std::string("Could not save the sessions since the last update: ") + error.what());
    }
}

// ---- observers ----

bool MenuObserver::Registered::IsGone() const
{
    // The flag is needed because an empty weak pointer alone could not tell a destroyed component
    // from an observer that never was one.
    if (!isComponent)
    {
        return false;
    }
    std::shared_ptr<Platform::Component> live = component.lock();
    return !live || live->IsDestroyed();
}

// Compares addresses without following them, so it can be asked about an observer that no longer
// exists. The result points into the vector and is valid only until the list changes.
const MenuObserver::Registered* MenuObserver::FindLive(const IDelegate* observerInterface) const
{
    for (const Registered& registered : m_observers)
    {
        if (registered.observer.observerInterface == observerInterface)
        {
            return registered.IsGone() ? nullptr : &registered;
        }
    }
    return nullptr;
}

void MenuObserver::DropGoneObservers()
{
    // Collected first because RemoveObserver erases from the very list being walked.
    std::vector<IDelegate*> gone;
    for (const Registered& registered : m_observers)
    {
        if (registered.IsGone())
        {
            gone.push_back(registered.observer.observerInterface);
        }
    }
    for (IDelegate* observerInterface : gone)
    {
        RemoveObserver(observerInterface);
    }
}

void MenuObserver::RegisterInterests(const Observer& observer)
{
    if (observer.observerInterface == nullptr)
    {
        Platform::Log::Error("Menu observer " + observer.name + " has no interface to notify");
        return;
    }
    // Observers are matched by address, and a new one may be created where a destroyed one was.
    // Dropping the gone entries first keeps it from being taken for the old one.
    DropGoneObservers();
    for (Registered& registered : m_observers)
    {
        if (registered.observer.observerInterface == observer.observerInterface)
        {
            // Registering again replaces the interests only: recorded triggers are not checked
            // anew and entries already waiting stay queued.
            registered.observer.interests = observer.interests;
            return;
        }
    }
    Registered added;
    added.observer = observer;
    // A component's destruction is noticed through the weak pointer. Any other observer must call
    // RemoveObserver before it is destroyed, or its pointer would dangle here.
    if (auto* component = dynamic_cast<Platform::Component*>(observer.observerInterface))
    {
        added.component = component->weak_from_this();
        added.isComponent = true;
    }
    m_observers.push_back(added);
    // Runs after the observer is stored, because CheckTrigger gives up on one it cannot find in
    // the list. The local copy is passed since a notification may register others and move the
    // vector's elements.
    for (const std::optional<Trigger>& fired : m_firedTriggers)
    {
        if (fired)
        {
            CheckTrigger(*fired, added);
        }
    }
}

void MenuObserver::RemoveObserver(IDelegate* observerInterface)
{
    const auto it = std::find_if(m_observers.begin(), m_observers.end(), [&](const Registered& registered) {
        return registered.observer.observerInterface == observerInterface;
    });
    if (it == m_observers.end())
    {
        return;
    }
    m_observers.erase(it);
    // Its waiting entries go with it: a removed observer must hear nothing more.
    std::erase_if(m_waitingObservers,
                  [&](const WaitingObserver& waiting) { return waiting.observerInterface == observerInterface; });
}

void MenuObserver::Notify(IDelegate* observerInterface, const std::any& data)
{
    observerInterface->Notify(data);
}

// ---- triggers ----

bool MenuObserver::Matches(const Trigger& interest, float firedValue)
{
    // Tested before the operator, so an interest in any value matches whichever operator it
    // carries.
    if (interest.value == Trigger::ANY_VALUE)
    {
        return true;
    }
    // For an interest value of 3, a fired 3 matches EQUAL only and a fired 4 matches GREATER only.
    switch (interest.operation)
    {
    case Core::Utils::Operator::EQUAL:
        return firedValue == interest.value;
    case Core::Utils::Operator::GREATER:
        return firedValue > interest.value;
    case Core::Utils::Operator::LESSTHAN:
        return firedValue < interest.value;
    }
    return false;
}

// Keeps one value per trigger: after firing 3 and then 5, an observer that registers later is
// checked against 5 alone.
void MenuObserver::FireTrigger(Triggers trigger, float value)
{
    if (!IsTrigger(trigger) || !std::isfinite(value))
    {
        Platform::Log::Error("Menu observer trigger " + std::to_string(static_cast<int32_t>(trigger)) + " fired with " +
                             std::to_string(value) + " is ignored");
        return;
    }
    std::optional<Trigger>& recorded = m_firedTriggers[static_cast<size_t>(trigger)];
    if (recorded)
    {
        recorded->value = value;
    }
    else
    {
        recorded = Trigger{trigger, value, Core::Utils::Operator::EQUAL};
    }
    // A copy, because a notified observer may fire the same trigger again and change the record
    // during this round.
    const Trigger fired = *recorded;
    DropGoneObservers();
    // In registration order, each once, looked up again at every step: a notified observer may
    // register others (checked in turn) or remove some (skipped, without skipping the next).
    std::vector<const IDelegate*> visited;
    for (;;)
    {
        const auto next = std::find_if(m_observers.begin(), m_observers.end(), [&](const Registered& registered) {
            return std::find(visited.begin(), visited.end(), registered.observer.observerInterface) == visited.end();
        });
        if (next == m_observers.end())
        {
            break;
        }
        visited.push_back(next->observer.observerInterface);
        // Copied for the same reason: a callback that adds or removes observers would invalidate
        // the iterator and the interests being walked.
        const Registered observer = *next;
        CheckTrigger(fired, observer);
    }
}

void MenuObserver::CheckTrigger(const Trigger& fired, const Registered& observer)
{
    for (const Interest& interest : observer.observer.interests)
    {
        if (interest.trigger.trigger != fired.trigger || !Matches(interest.trigger, fired.value))
        {
            continue;
        }
        IDelegate* observerInterface = observer.observer.observerInterface;
        if (FindLive(observerInterface) == nullptr)
        {
            return; // removed by an earlier notification
        }
        // NONE stands for no particular screen and is delivered at once; any other screen must be
        // the current one.
        if (interest.screen == ScreenID::NONE || interest.screen == m_currentScreen)
        {
            Notify(observerInterface, interest.data);
        }
        else
        {
            // Each matching firing adds an entry, so two firings while the screen is closed give
            // two notifications when it opens.
            m_waitingObservers.push_back(WaitingObserver{observer.observer.name, observerInterface, interest.data, interest.screen});
        }
    }
}

void MenuObserver::SetCurrentScreen(ScreenID screenID)
{
    if (!IsScreenID(screenID))
    {
        Platform::Log::Error("Screen id " + std::to_string(static_cast<int32_t>(screenID)) + " is outside the screen ids");
        return;
    }
    // Set before the deliveries, so a trigger fired from within one is already judged against the
    // new screen.
    m_currentScreen = screenID;
    if (m_waitingObservers.empty())
    {
        return;
    }
    // Taken out before any is delivered: a notification may queue new entries.
    std::vector<WaitingObserver> due;
    std::erase_if(m_waitingObservers, [&](const WaitingObserver& waiting) {
        if (waiting.screen != screenID)
        {
            return false;
        }
        due.push_back(waiting);
        return true;
    });
    for (const WaitingObserver& waiting : due)
    {
        // An earlier delivery in this loop may have removed this observer; RemoveObserver clears
        // the waiting list but not this local one.
        if (FindLive(waiting.observerInterface) != nullptr)
        {
            Notify(waiting.observerInterface, waiting.data);
        }
    }
}

const std::optional<MenuObserver::Trigger>& MenuObserver::GetFiredTrigger(Triggers trigger) const
{
    // Gives an invalid trigger something lasting to refer to, as the function returns a reference.
    static const std::optional<Trigger> NONE;
    return IsTrigger(trigger) ? m_firedTriggers[static_cast<size_t>(trigger)] : NONE;
}

// ---- parsing ----

MenuObserver::Interest MenuObserver::GenerateInterest(ScreenID screen, Triggers trigger, Core::Utils::Operator operation,
                                                      int value, std::any data)
{
    Interest interest;
    interest.screen = screen;
    // Comparison is done in floats, which hold whole numbers exactly up to 16777216; larger values
    // may be rounded and match a neighbour.
    interest.trigger = Trigger{trigger, static_cast<float>(value), operation};
    interest.data = std::move(data);
    return interest;
}

// The match is exact, including case. Unknown text gives NONE, the same answer as the text "NONE".
MenuObserver::Triggers MenuObserver::GetTriggerFromString(const std::string& text)
{
    for (size_t i = 0; i < TRIGGER_NAMES.size(); ++i)
    {
        if (TRIGGER_NAMES[i] == text)
        {
            return static_cast<Triggers>(i);
        }
    }
    return Triggers::NONE;
}

ScreenID MenuObserver::GetScreenFromString(const std::string& text)
{
    for (size_t i = 0; i < SCREEN_ID_NAMES.size(); ++i)
    {
        if (SCREEN_ID_NAMES[i] == text)
        {
            return static_cast<ScreenID>(i);
        }
    }
    // CheckTrigger treats NONE as no particular screen, so an interest built from an unknown name
    // is not held back for any screen.
    return ScreenID::NONE;
}

Core::Utils::Operator MenuObserver::GetOperatorFromString(const std::string& text)
{
    if (text == "<")
    {
        return Core::Utils::Operator::LESSTHAN;
    }
    if (text == ">")
    {
        return Core::Utils::Operator::GREATER;
    }
    // Any other text, not just an equals sign, means equality.
    return Core::Utils::Operator::EQUAL;
}
