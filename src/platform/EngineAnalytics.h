#pragma once

namespace Platform
{

// The engine's own usage analytics and performance reporting. This build sends neither: the
// switches are recorded, so that the app's consent state can be seen reaching them. Setting a
// switch never fails here; a platform where it can fails by throwing, which callers guard.
class EngineAnalytics
{
public:
    struct State
    {
        bool analyticsEnabled = false;
        bool deviceStatsEnabled = false;
        bool limitUserTracking = true;
        bool performanceReportingEnabled = false;
        // How many times the app set the switches.
        int updates = 0;
    };

    static void SetAnalytics(bool enabled, bool deviceStats, bool limitUserTracking);
    static void SetPerformanceReporting(bool enabled);
    static const State& Current();
    static void ResetForTesting();
};

} // namespace Platform
