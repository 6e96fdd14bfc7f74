#pragma once

#include "core/BaseBehaviour.h"

// The first-play state: a new player is in it until the first level is completed.
class FTUE : public Core::BaseBehaviour
{
public:
    static constexpr const char* FTUE_COMPLETE = "FTUE_COMPLETE";

    // The saved "FTUE_COMPLETE" (false when absent).
    static bool GetDone();
};
