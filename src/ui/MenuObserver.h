#pragma once

#include "core/MonoSingleton.h"
#include "core/utils/Operator.h"
#include "ui/ScreenID.h"

#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Decides when delayed prompts may appear: triggers fired by the game (sessions since the last
// update, high scores beaten, sessions since the player declined to rate, completed levels) are
// matched against the interests of registered observers. A met interest notifies its observer
// at once, or, when it names a screen that is not the current one, as soon as that screen
// becomes current (the screen stack reports every newly current screen).
//
// Nothing remembers that an interest was met: every matching fire notifies again or queues
// another waiting entry. Registering an observer that is already registered only replaces its
// interests (the triggers fired so far are not checked again); a new observer is checked at once
// against every trigger fired so far. A removed observer, and one whose component was
// destroyed, is never notified again, also not for entries that were waiting.
//
// At set-up the count of sessions since the last update is read from the platform preferences
// ("sessions_since_update"), restarted at 1 on the first run of a new app version or else
// raised by one, fired as SESSIONS_SINCE_UPDATE and stored again at once.
//
// Main thread only; Notify runs synchronously inside FireTrigger, RegisterInterests or
// SetCurrentScreen and may register, remove or fire in turn.
class MenuObserver : public Core::MonoSingleton<MenuObserver>
{
public:
    static constexpr const char* SESSIONS_SINCE_UPDATE_KEY = "sessions_since_update";

    enum class Triggers : int32_t
    {
        NONE = 0,
        SESSIONS_SINCE_UPDATE = 1,
        TIMES_HIGHSCORE_BEATEN = 2,
        SESSIONS_SINCE_RATING_NOT_NOW = 3,
        COMPLETED_CHALLENGE = 4,
        NUM_TRIGGERS = 5,
    };

    // A fired value, or in an interest the threshold a fired value must meet (-1: any value).
    struct Trigger
    {
        static constexpr float ANY_VALUE = -1.0f;

        Triggers trigger = Triggers::NONE;
        float value = ANY_VALUE;
        Core::Utils::Operator operation = Core::Utils::Operator::EQUAL;
    };

    struct Interest
    {
        // NONE: delivered whatever screen is current.
        ScreenID screen = ScreenID::NONE;
        Trigger trigger;
        // Handed back on notification.
        std::any data;
    };

    class IDelegate
    {
    public:
        virtual ~IDelegate() = default;
        virtual void Notify(const std::any& data) = 0;
    };

    struct Observer
    {
        std::string name;
        // Not owned. An observer that is a scene component is dropped once it is destroyed;
        // any other must be removed (RemoveObserver) before it goes.
        IDelegate* observerInterface = nullptr;
        std::vector<Interest> interests;
    };

    struct WaitingObserver
    {
        std::string name;
        IDelegate* observerInterface = nullptr;
        std::any data;
        ScreenID screen = ScreenID::NONE;
    };

    // Records the value for the kind and checks every registered observer against it. A kind
    // outside NONE to COMPLETED_CHALLENGE, or a value that is not a number, is logged and ignored.
    void FireTrigger(Triggers trigger, float value);
    // Registers the observer (or replaces the interests of the one with the same interface).
    // An observer without interface is logged and ignored.
    void RegisterInterests(const Observer& observer);
    // Removes the first observer with that interface and every entry waiting for it.
    void RemoveObserver(IDelegate* observerInterface);
    // The screen that has just become current; delivers the entries waiting for it, in the
    // order they were queued. A value outside the screen ids is logged and ignored.
    void SetCurrentScreen(ScreenID screenID);
    ScreenID GetCurrentScreen() const { return m_currentScreen; }

    // An interest whose trigger has that kind, operator and threshold.
    static Interest GenerateInterest(ScreenID screen, Triggers trigger, Core::Utils::Operator operation, int value,
                                     std::any data = {});
    // The kind NONE to COMPLETED_CHALLENGE of that name, else NONE.
    static Triggers GetTriggerFromString(const std::string& text);
    // The screen id NONE to MULTIPLAYER_GAMEOVER_SCREEN of that name, else NONE.
    static ScreenID GetScreenFromString(const std::string& text);
    // "==" or no text: EQUAL; "<": LESSTHAN; ">": GREATER; anything else EQUAL.
    static Core::Utils::Operator GetOperatorFromString(const std::string& text);
    // Whether a fired value meets an interest's threshold under its operator.
    static bool Matches(const Trigger& interest, float firedValue);

    // What is held, for tests and diagnostics.
    const std::optional<Trigger>& GetFiredTrigger(Triggers trigger) const;
    size_t GetObserverCount() const { return m_observers.size(); }
    size_t GetWaitingCount() const { return m_waitingObservers.size(); }

protected:
    void Init() override;

private:
    struct Registered
    {
        Observer observer;
        // Set when the interface is a scene component: its liveness.
        std::weak_ptr<Platform::Component> component;
        bool isComponent = false;
        bool IsGone() const;
    };

    void CheckTrigger(const Trigger& fired, const Registered& observer);
    // The registered observer with that interface, alive, or null.
    const Registered* FindLive(const IDelegate* observerInterface) const;
    void DropGoneObservers();
    static void Notify(IDelegate* observerInterface, const std::any& data);

    ScreenID m_currentScreen = ScreenID::NONE;
    std::array<std::optional<Trigger>, static_cast<size_t>(Triggers::NUM_TRIGGERS)> m_firedTriggers;
    std::vector<WaitingObserver> m_waitingObservers;
    std::vector<Registered> m_observers;
};
