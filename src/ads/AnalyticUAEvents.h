#pragma once

namespace Grovik
{

// One-off analytics events sent when an install first reaches an engagement milestone named
// by the server ("Y sessions within X milliseconds", "Y milliseconds of play within X ...").
class AnalyticUAEvents
{
public:
    // Opens a time-spent period (every resume).
    static void BeginYTimeSpentInXHours();
    // Closes the current time-spent period (every pause).
    static void EndYTimeSpentInXHours();
    // Counts a session and sends the sessions milestone when it is due (every resume).
    static void TryToSendEventYSessionsInXHours();
};

} // namespace Grovik
