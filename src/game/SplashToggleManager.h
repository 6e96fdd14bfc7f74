#pragma once

#include <string>

// The gameplay variant switch. Only one variant exists: "B", hold to smash.
class SplashToggleManager
{
public:
    SplashToggleManager() = delete;

    static constexpr const char* VIEW_HOLD_TO_SMASH = "B";

    static std::string GetView() { return VIEW_HOLD_TO_SMASH; }
};
