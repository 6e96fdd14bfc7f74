#pragma once

namespace Core
{

// Whether the device is offline. Offered to the game; nothing in the framework asks.
class NetworkSettings
{
public:
    static constexpr const char* NETWORK_STATUS_AIRPLANE_MODE_TRUE = "true";
    static constexpr const char* AIRPLANE_MODE_FUNCTION = "isAirplaneModeOn";

    virtual ~NetworkSettings() = default;

    // True when the internet is not reachable (carrier data and local networks count as online).
    virtual bool IsAirplaneMode();
};

} // namespace Core
