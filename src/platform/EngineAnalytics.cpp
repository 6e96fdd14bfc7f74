/*
 * Keeps the analytics switches in one process-wide record that the setters overwrite and Current
 * reads back.
 */
#include "platform/EngineAnalytics.h"

namespace Platform
{

namespace
{

EngineAnalytics::State& Mutable()
{
    static EngineAnalytics::State state;
    return state;
}

} // namespace

void EngineAnalytics::SetAnalytics(bool enabled, bool deviceStats, bool limitUserTracking)
{
    State& state = Mutable();
    state.analyticsEnabled = enabled;
    state.deviceStatsEnabled = deviceStats;
    state.limitUserTracking = limitUserTracking;
    // Counts calls, not changes: setting equal values again still adds one, while
    // SetPerformanceReporting leaves the count alone.
    ++state.updates;
}

void EngineAnalytics::SetPerformanceReporting(bool enabled)
{
    Mutable().performanceReportingEnabled = enabled;
}

const EngineAnalytics::State& EngineAnalytics::Current()
{
    return Mutable();
}

void EngineAnalytics::ResetForTesting()
{
    Mutable() = State();
}

} // namespace Platform
