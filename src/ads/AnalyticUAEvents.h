#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Grovik
{

// One-off analytics events sent when an install first reaches an engagement milestone named
// by the server's "userAdquisitionEventsSettings" block: Y occurrences within X milliseconds
// (sessions, ads watched, ads clicked...) or Y milliseconds of play within X milliseconds. The
// event's name is the milestone id with "_Y_" and "_X_" replaced by the numbers
// ("3SessionsIn86400000Milliseconds").
//
// Each occurrence is stamped (epoch ms) in a list kept in the save-data store under
// "analytics_UA_events_timeStamps" + list id; each new stamp tests the rule. A milestone is
// sent at most once per run, and at most once per install for a given rule (its sent flag:
// milestone id + "Y_X" is true). A rule takes part only when the settings name it with Y and X
// above 0; otherwise nothing is recorded. A stored list that is not a JSON array of integers
// reads as empty and is written anew with the next stamp.
//
// The in-memory lists and the set of milestones sent belong to the run: they start empty with
// each new engine generation, as singletons do.
class AnalyticUAEvents
{
public:
    static constexpr const char* SUFFIX_BEGIN = "Begin";
    static constexpr const char* SUFFIX_END = "End";
    static constexpr const char* PLAYABLE_ADS_WATCHED_IN_MILLISECONDS = "_Y_PlayableAdsWatchedIn_X_Milliseconds";

    // Opens a time-spent period (every resume); closes it (every pause).
    static void BeginYTimeSpentInXHours();
    static void EndYTimeSpentInXHours();
    // Counts one occurrence each.
    static void TryToSendEventYSessionsInXHours();
    static void TryToSendEventYAdsWatchedInXHours();
    static void TryToSendEventYInterAdsWatchedInXHours();
    static void TryToSendEventYRewardAdsWatchedInXHours();
    static void TryToSendEventYPlayableAdsWatchedInXHours();
    static void TryToSendEventYAdsClickedInXHours();

    // The event name of a milestone id for a rule.
    static std::string EventName(const std::string& milestoneId, int32_t y, int32_t x);
    // The stamps of a stored list; empty when absent or not a JSON array of integers.
    static std::vector<int64_t> LoadJson(const std::string& text);

private:
    struct Rule
    {
        int32_t y = 0;
        int32_t x = 0;
    };
    using List = std::vector<int64_t>;

    static void SendEventGenericCount(const std::string& id, int32_t y, int32_t x);
    static void SendEventGenericPeriodStart(const std::string& id, int32_t y, int32_t x);
    static void SendEventGenericPeriodStop(const std::string& id, int32_t y, int32_t x);
    static void AnalyzeTimeStamps(const std::string& id, List& stamps, const Rule& rule);
    static void AnalyzeTimePeriods(const std::string& id, List& starts, List& stops, const Rule& rule);
    static bool IsThereEnoughTimeStampsInTimeWindow(const List& stamps, size_t from, const Rule& rule);
    // How many periods from `from` on add up to Y within the window; 0 when they do not.
    static size_t IsThereEnoughTimeAccumulatedInTimeWindow(const List& starts, const List& stops, size_t from,
                                                          const Rule& rule);
    static void SendEvent(const std::string& id, const Rule& rule);
    static List& LoadList(const std::string& listId);
    static void SaveList(const std::string& listId);
};

} // namespace Grovik

namespace Core
{

// The milestones as the ads manager reports them: each call goes to Grovik::AnalyticUAEvents.
class AnalyticUAEvents
{
public:
    static void BeginYTimeSpentInXHours();
    static void EndYTimeSpentInXHours();
    static void TryToSendEventYSessionsInXHours();
    static void TryToSendEventYAdsWatchedInXHours();
    static void TryToSendEventYInterAdsWatchedInXHours();
    static void TryToSendEventYRewardAdsWatchedInXHours();
    static void TryToSendEventYPlayableAdsWatchedInXHours();
    static void TryToSendEventYAdsClickedInXHours();
};

} // namespace Core
