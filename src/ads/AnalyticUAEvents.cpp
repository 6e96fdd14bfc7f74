#include "ads/AnalyticUAEvents.h"

namespace Grovik
{

// Each milestone takes part only when the settings document names its rule; until settings
// arrive no rule exists, so nothing is recorded and nothing is sent.

void AnalyticUAEvents::BeginYTimeSpentInXHours()
{
}

void AnalyticUAEvents::EndYTimeSpentInXHours()
{
}

void AnalyticUAEvents::TryToSendEventYSessionsInXHours()
{
}

} // namespace Grovik
