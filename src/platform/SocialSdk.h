#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Platform
{

// The social-network SDK as the game sees it. This build has no network SDK to talk to: the
// layer initialises locally and records activations and app events so a person or a test can
// see what the game reported. Nothing is sent anywhere.
class SocialSdk
{
public:
    using InitCallback = std::function<void()>;
    // Called with true when the game is shown again, false when the SDK hides it.
    using HideCallback = std::function<void(bool isGameShown)>;

    // One parameter value of an app event.
    using AppEventValue = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string>;
    using AppEventParameters = std::map<std::string, AppEventValue>;
    struct AppEvent
    {
        std::string name;
        std::optional<double> valueToSum;
        std::optional<AppEventParameters> parameters;
    };
    // The newest app events kept in the log.
    static constexpr size_t MAX_LOGGED_APP_EVENTS = 256;

    static bool IsInitialized();
    // An empty hide callback keeps the one given before.
    static void Init(InitCallback onInit, HideCallback onHide = {});
    static void ActivateApp();
    static int ActivationCount();
    // Simulates the SDK covering the game (a login dialog) and uncovering it.
    static void SimulateHide(bool isGameShown);

    // Records one app event (oldest dropped beyond MAX_LOGGED_APP_EVENTS).
    static void LogAppEvent(const std::string& name, std::optional<double> valueToSum = std::nullopt,
                            std::optional<AppEventParameters> parameters = std::nullopt);
    static const std::deque<AppEvent>& AppEvents();

    static void ResetForTesting();
};

} // namespace Platform
