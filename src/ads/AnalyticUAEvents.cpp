/*
 * Detects that a player did something often enough, or for long enough, within a time window, and
 * sends an analytics event for it. Public operations pass through Milestone, which stops at
 * milestones already sent in this run or without a rule, then runs a counting or a period step.
 * The steps append the current time to a list in RunState; counting and period end also search for
 * a window that meets the rule and save the remaining stamps. In a rule, y is the count or the
 * milliseconds needed and x the window in milliseconds.
 */
#include "ads/AnalyticUAEvents.h"

#include "ads/Dispatcher.h"
#include "core/Date.h"
#include "core/JSON.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameSettingsManager.h"

#include "platform/Engine.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace Grovik
{

namespace
{

using Core::Utils::SaveDataManager;
using Keys = Core::Utils::BucketAnalyticsUAEvents;
using RuleBlock = GrovikObjects::GameSettings::UserAdquisitionsEventsSettings;
using RuleData = RuleBlock::UserAdquisitionEventData;

// The lists read or stamped in this run, and the milestones sent or found sent in it.
struct RunState
{
    uint64_t generation = 0;
    // Keyed by the milestone id for counts, and by the id plus SUFFIX_BEGIN or SUFFIX_END for
    // periods. A key that is present means the stored list has been loaded in this run.
    std::map<std::string, std::vector<int64_t>> lists;
    // Holds plain ids without the rule's numbers, so a rule that changes during the run does not
    // send the milestone again.
    std::set<std::string> sent;
};

// A new engine generation empties the state, after which lists and sent flags are read from the
// save data again.
RunState& Run()
{
    static RunState state;
    const uint64_t generation = Platform::Engine::Get().Generation();
    if (state.generation != generation)
    {
        state = RunState{};
        state.generation = generation;
    }
    return state;
}

// The rule of a milestone in the settings in hand, when it takes part.
std::optional<std::pair<int32_t, int32_t>> RuleOf(std::shared_ptr<RuleData> RuleBlock::*member)
{
    // Read anew at each call, so a milestone can gain or lose its rule while the game runs.
    std::shared_ptr<GrovikObjects::GameSettings> settings = GameSettingsManager::GetRunningGameSettings();
    if (!settings || !settings->userAdquisitionEventsSettings)
    {
        return std::nullopt;
    }
    const std::shared_ptr<RuleData>& data = (*settings->userAdquisitionEventsSettings).*member;
    // A zero or negative number switches the milestone off. It also keeps y positive for the casts
    // to size_t in the window scans.
    if (!data || data->Y <= 0 || data->X <= 0)
    {
        return std::nullopt;
    }
    return std::make_pair(data->Y, data->X);
}

// 5 and 3600000 give "5_3600000". The stored sent flag uses this key, so a changed rule looks at a
// different flag and can be sent in a later run.
std::string SubKey(int32_t y, int32_t x)
{
    return std::to_string(y) + "_" + std::to_string(x);
}

void ReplaceFirst(std::string& text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    if (at != std::string::npos)
    {
        text.replace(at, what.size(), with);
    }
}

// Removes the marked positions, highest first.
void RemoveMarked(std::vector<int64_t>& list, const std::vector<bool>& marked)
{
    // Erasing moves only the elements behind it, so going downwards keeps the lower marks in line
    // with their stamps. The shorter length bounds the walk.
    for (size_t i = std::min(list.size(), marked.size()); i-- > 0;)
    {
        if (marked[i])
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

} // namespace

// The underscores around the letters are replaced too: "SESSIONS_Y_IN_X_MS" with 5 and 100 becomes
// "SESSIONS5IN100MS". An id without the markers comes back unchanged.
std::string AnalyticUAEvents::EventName(const std::string& milestoneId, int32_t y, int32_t x)
{
    std::string name = milestoneId;
    ReplaceFirst(name, "_Y_", std::to_string(y));
    ReplaceFirst(name, "_X_", std::to_string(x));
    return name;
}

// All or nothing: one element that is not an integer empties the result. Skipping just that
// element would shift the later ones and break the pairing of starts and stops by index.
std::vector<int64_t> AnalyticUAEvents::LoadJson(const std::string& text)
{
    bool ok = false;
    JsonValue value = JSON::JsonDecode(text, ok);
    if (!ok || !value.IsList())
    {
        return {};
    }
    std::vector<int64_t> stamps;
    stamps.reserve(value.AsList().size());
    for (const JsonValue& element : value.AsList())
    {
        if (!element.IsInteger())
        {
            return {};
        }
        stamps.push_back(element.AsLong());
    }
    return stamps;
}

// Replaces whatever the run held under this id, so callers load only when the key is absent. The
// returned reference stays valid while other lists are added, as std::map does not move its
// elements.
AnalyticUAEvents::List& AnalyticUAEvents::LoadList(const std::string& listId)
{
    List& list = Run().lists[listId];
    list = LoadJson(SaveDataManager::GetString(Keys::ANALYTICS_UA_EVENTS_TIME_STAMPS, listId, ""));
    return list;
}

void AnalyticUAEvents::SaveList(const std::string& listId)
{
    JsonList values;
    for (int64_t stamp : Run().lists[listId])
    {
        values.emplace_back(stamp);
    }
    // If encoding fails, the previously stored list stays in place.
    if (std::optional<std::string> text = JSON::JsonEncode(JsonValue(std::move(values))))
    {
        SaveDataManager::SetString(Keys::ANALYTICS_UA_EVENTS_TIME_STAMPS, listId, *text);
    }
}

void AnalyticUAEvents::SendEvent(const std::string& id, const Rule& rule)
{
    RunState& run = Run();
    // Once per run, also when one scan finds a second window.
    if (run.sent.count(id) != 0)
    {
        return;
    }
    // The flag and the run's mark are set before the dispatch, so a call arriving here again
    // during it finds the milestone sent.
    SaveDataManager::SetBool(id, SubKey(rule.y, rule.x), true);
    run.sent.insert(id);
    Core::Analytics::Dispatcher::SendEvent(EventName(id, rule.y, rule.x));
}

// Tests whether y stamps from this position on lie within x of the first, a distance of exactly x
// included. With y 3 and x 100, the stamps 0, 60, 100 match and 0, 60, 101 do not.
bool AnalyticUAEvents::IsThereEnoughTimeStampsInTimeWindow(const List& stamps, size_t from, const Rule& rule)
{
    const size_t count = static_cast<size_t>(rule.y);
    // The first test keeps the unsigned subtraction in the second from wrapping around.
    if (from >= stamps.size() || stamps.size() - from < count)
    {
        return false;
    }
    for (size_t k = 1; k < count; ++k)
    {
        if (stamps[from + k] - stamps[from] > rule.x)
        {
            return false;
        }
    }
    return true;
}

// Scans for full windows, then removes used and outdated stamps. With y 2, x 50, the stamps 0, 40,
// 90, 95 and the time now 95, the pair 0 and 40 sends the event, 90 is passed over, 95 is too
// recent to drop, and 90 and 95 remain.
void AnalyticUAEvents::AnalyzeTimeStamps(const std::string& id, List& stamps, const Rule& rule)
{
    const int64_t now = Core::Utils::Date::GetEpochTimeMills();
    std::vector<bool> marked(stamps.size(), false);
    size_t i = 0;
    while (i < stamps.size())
    {
        if (IsThereEnoughTimeStampsInTimeWindow(stamps, i, rule))
        {
            SendEvent(id, rule);
            for (size_t k = i; k < i + static_cast<size_t>(rule.y); ++k)
            {
                marked[k] = true;
            }
            // The stamp right after the window is not looked at in this scan.
            i += static_cast<size_t>(rule.y) + 1;
            continue;
        }
        if (now - stamps[i] > rule.x)
        {
            marked[i] = true; // out of every window it could still open
        }
        ++i;
    }
    // Left until the scan is over, so that positions and marks agree throughout.
    RemoveMarked(stamps, marked);
}

// Answers how many periods from this position on are needed to collect y milliseconds, or 0 when
// the window or the lists end first. With y 50, x 100, starts 0 and 80 and stops 30 and 110, the
// total goes from 30 to 60 and the answer is 2.
size_t AnalyticUAEvents::IsThereEnoughTimeAccumulatedInTimeWindow(const List& starts, const List& stops, size_t from,
                                                                  const Rule& rule)
{
    int64_t total = 0;
    for (size_t j = from; j < starts.size() && j < stops.size(); ++j)
    {
        // Only a period's start has to lie in the window; its full length counts even when it ends
        // later.
        if (j > from && starts[j] - starts[from] > rule.x)
        {
            return 0;
        }
        total += stops[j] - starts[j];
        if (total >= rule.y)
        {
            return j - from + 1;
        }
    }
    return 0;
}

// The same scan over pairs: starts[n] and stops[n] form one period, so both lists must have equal
// length on entry. One set of marks is applied to both, which keeps the remaining pairs together.
void AnalyticUAEvents::AnalyzeTimePeriods(const std::string& id, List& starts, List& stops, const Rule& rule)
{
    const int64_t now = Core::Utils::Date::GetEpochTimeMills();
    std::vector<bool> marked(starts.size(), false);
    size_t i = 0;
    while (i < starts.size())
    {
        if (const size_t used = IsThereEnoughTimeAccumulatedInTimeWindow(starts, stops, i, rule))
        {
            SendEvent(id, rule);
            for (size_t k = i; k < i + used; ++k)
            {
                marked[k] = true;
            }
            i += used + 1;
            continue;
        }
        // Age is measured from the period's start, and only for a position that did not meet the
        // rule above.
        if (now - starts[i] > rule.x)
        {
            marked[i] = true;
        }
        ++i;
    }
    RemoveMarked(starts, marked);
    RemoveMarked(stops, marked);
}

void AnalyticUAEvents::SendEventGenericCount(const std::string& id, int32_t y, int32_t x)
{
    const Rule rule{y, x};
    RunState& run = Run();
    if (run.lists.count(id) == 0)
    {
        // The stored flag is looked at once per run, when the list is first touched.
        if (SaveDataManager::GetBool(id, SubKey(rule.y, rule.x), false))
        {
            run.sent.insert(id);
            return;
        }
        LoadList(id);
    }
    List& stamps = run.lists[id];
    stamps.push_back(Core::Utils::Date::GetEpochTimeMills());
    AnalyzeTimeStamps(id, stamps, rule);
    // Saved after the scan, so used and outdated stamps do not return in the next run.
    SaveList(id);
}

void AnalyticUAEvents::SendEventGenericPeriodStart(const std::string& id, int32_t y, int32_t x)
{
    RunState& run = Run();
    const std::string startId = id + SUFFIX_BEGIN;
    if (run.lists.count(startId) == 0)
    {
        // The sent flag belongs to the whole milestone and is stored under the plain id; just the
        // stamp lists carry a suffix.
        if (SaveDataManager::GetBool(id, SubKey(y, x), false))
        {
            run.sent.insert(id);
            return;
        }
        LoadList(startId);
    }
    // Stored with the period's end.
    run.lists[startId].push_back(Core::Utils::Date::GetEpochTimeMills());
}

void AnalyticUAEvents::SendEventGenericPeriodStop(const std::string& id, int32_t y, int32_t x)
{
    const Rule rule{y, x};
    RunState& run = Run();
    const std::string startId = id + SUFFIX_BEGIN;
    const std::string stopId = id + SUFFIX_END;
    if (run.lists.count(stopId) == 0)
    {
        LoadList(stopId);
    }
    // After a start in this run the list is already here, and loading it again would overwrite the
    // open start, which is held in memory alone.
    if (run.lists.count(startId) == 0)
    {
        LoadList(startId);
    }
    List& starts = run.lists[startId];
    List& stops = run.lists[stopId];
    stops.push_back(Core::Utils::Date::GetEpochTimeMills());
    // Equal sizes mean that each start has its stop. Two starts followed by one stop give 2 and 1
    // on fresh lists; no scan is made then, and both lists are saved empty.
    if (starts.size() == stops.size())
    {
        AnalyzeTimePeriods(id, starts, stops, rule);
    }
    else
    {
        // A broken pairing loses the open periods only.
        starts.clear();
        stops.clear();
    }
    SaveList(stopId);
    SaveList(startId);
}

namespace
{

// The entry of every public operation: a milestone sent in this run, or without a rule, does
// nothing.
void Milestone(const char* id, std::shared_ptr<RuleData> RuleBlock::*member,
               void (*step)(const std::string& id, int32_t y, int32_t x))
{
    if (Run().sent.count(id) != 0)
    {
        return;
    }
    // The pointer to member selects the milestone's own rule, so one function can serve all the
    // operations below.
    if (std::optional<std::pair<int32_t, int32_t>> rule = RuleOf(member))
    {
        step(id, rule->first, rule->second);
    }
}

} // namespace

// Begin and End must pass the same id and rule, since the two stamp lists are matched through that
// id. The names speak of hours, but the rule and the stamps are in milliseconds.
void AnalyticUAEvents::BeginYTimeSpentInXHours()
{
    Milestone(Keys::TIME_SPENT_IN_MILLISECONDS, &RuleBlock::YTimeSpentInXMilliseconds, &SendEventGenericPeriodStart);
}

void AnalyticUAEvents::EndYTimeSpentInXHours()
{
    Milestone(Keys::TIME_SPENT_IN_MILLISECONDS, &RuleBlock::YTimeSpentInXMilliseconds, &SendEventGenericPeriodStop);
}

void AnalyticUAEvents::TryToSendEventYSessionsInXHours()
{
    Milestone(Keys::SESSIONS_IN_MILLISECONDS, &RuleBlock::YSessionsInXMilliseconds, &SendEventGenericCount);
}

// Adds to its own list alone. The operations for single kinds of ads do not raise this count, so a
// caller that wants both has to call both.
void AnalyticUAEvents::TryToSendEventYAdsWatchedInXHours()
{
    Milestone(Keys::ADS_WATCHED_IN_MILLISECONDS, &RuleBlock::YAdsWatchedInXMilliseconds, &SendEventGenericCount);
}

void AnalyticUAEvents::TryToSendEventYInterAdsWatchedInXHours()
{
    Milestone(Keys::INTER_ADS_WATCHED_IN_MILLISECONDS, &RuleBlock::YInterAdsWatchedInXMilliseconds,
              &SendEventGenericCount);
}

void AnalyticUAEvents::TryToSendEventYRewardAdsWatchedInXHours()
{
    Milestone(Keys::REWARD_ADS_WATCHED_IN_MILLISECONDS, &RuleBlock::YRewardAdsWatchedInXMilliseconds,
              &SendEventGenericCount);
}

void AnalyticUAEvents::TryToSendEventYPlayableAdsWatchedInXHours()
{
    // This id comes from the class itself instead of Keys, yet it names the list and the sent flag
    // in the same way.
    Milestone(PLAYABLE_ADS_WATCHED_IN_MILLISECONDS, &RuleBlock::YPlayableAdsWatchedInXMilliseconds,
              &SendEventGenericCount);
}

void AnalyticUAEvents::TryToSendEventYAdsClickedInXHours()
{
    Milestone(Keys::ADS_CLICKED_IN_MILLISECONDS, &RuleBlock::YAdsClickedInXMilliseconds, &SendEventGenericCount);
}

} // namespace Grovik

namespace Core
{

// The operations in this namespace forward to the Grovik class and hold no state, so calls through
// either one share the same lists and sent marks.
void AnalyticUAEvents::BeginYTimeSpentInXHours()
{
    Grovik::AnalyticUAEvents::BeginYTimeSpentInXHours();
}

void AnalyticUAEvents::EndYTimeSpentInXHours()
{
    Grovik::AnalyticUAEvents::EndYTimeSpentInXHours();
}

void AnalyticUAEvents::TryToSendEventYSessionsInXHours()
{
    Grovik::AnalyticUAEvents::TryToSendEventYSessionsInXHours();
}

void AnalyticUAEvents::TryToSendEventYAdsWatchedInXHours()
{
    Grovik::AnalyticUAEvents::TryToSendEventYAdsWatchedInXHours();
}

void AnalyticUAEvents::TryToSendEventYInterAdsWatchedInXHours()
{
    Grovik::AnalyticUAEvents::TryToSendEventYInterAdsWatchedInXHours();
}

void AnalyticUAEvents::TryToSendEventYRewardAdsWatchedInXHours()
{
    Grovik::AnalyticUAEvents::TryToSendEventYRewardAdsWatchedInXHours();
}

void AnalyticUAEvents::TryToSendEventYPlayableAdsWatchedInXHours()
{
    Grovik::AnalyticUAEvents::TryToSendEventYPlayableAdsWatchedInXHours();
}

void AnalyticUAEvents::TryToSendEventYAdsClickedInXHours()
{
    Grovik::AnalyticUAEvents::TryToSendEventYAdsClickedInXHours();
}

} // namespace Core
