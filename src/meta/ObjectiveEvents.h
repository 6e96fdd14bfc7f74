#pragma once

#include <cstdint>
#include <string_view>

namespace Quests
{

// Names of the quest objective events the game reports, each with an int value (see
// QuestSystem::SendQuestObjectiveEvent) unless noted.
class ObjectiveEvents
{
public:
    ObjectiveEvents() = delete;

    // Rings smashed by one hold, at the end of each smash.
    static constexpr const char* BREAK_X_HOOPS = "BreakXHoops";
    // The same number, right after BreakXHoops.
    static constexpr const char* BREAK_X_HOOPS_AT_ONCE = "BreakXHoopsAtOnce";
    // The running score before a restart resets it.
    static constexpr const char* SCORE_X = "ScoreX";
    // 0, at a level completion in which no smash broke more than one ring.
    static constexpr const char* FINISH_WITH_NO_COMBOS = "FinishWithNoCombos";
    // The smashes of the run, at level completion.
    static constexpr const char* COMPLETE_WITH_X_TAPS = "CompleteWithXTaps";
    // Levels completed without dying, this one included.
    static constexpr const char* COMPLETE_X_LEVELS_ONE_RUN = "CompleteXLevelsOneRun";
    // 1 per completed level.
    static constexpr const char* COMPLETE_X_LEVELS = "CompleteXLevels";
    // 1 per shield put on that is not the automatic one.
    static constexpr const char* USE_X_SHIELDS = "UseXShields";
    // 1 per game started.
    static constexpr const char* PLAY_X_GAMES = "PlayXGames";
    // Game overs since the last level completion.
    static constexpr const char* GET_X_GAMEOVER_IN_A_LEVEL = "GetXGameOverInALevel";
    // 1 per revive granted.
    static constexpr const char* USE_X_REVIVES = "UseXRevives";
    // 1 per day played.
    static constexpr const char* PLAY_X_DAYS = "PlayXDays";
    // 1 per game started with a ball skin never played before.
    static constexpr const char* PLAY_WITH_X_SKINS = "PlayWithXSkins";
    // 1 per skin unlocked.
    static constexpr const char* UNLOCK_X_SKINS = "UnlockXSkins";
    // Without a value, when a delay action's time has passed.
    static constexpr const char* TIME_FINISHED = "TimerFinished";
    // Never reported.
    static constexpr const char* TEST_OBJECTIVE = "TestObjective";

    // Every name above, in this order.
    static constexpr const char* ALL[] = {
        BREAK_X_HOOPS,      BREAK_X_HOOPS_AT_ONCE, SCORE_X,           FINISH_WITH_NO_COMBOS,
        COMPLETE_WITH_X_TAPS, COMPLETE_X_LEVELS_ONE_RUN, COMPLETE_X_LEVELS, USE_X_SHIELDS,
        PLAY_X_GAMES,       GET_X_GAMEOVER_IN_A_LEVEL, USE_X_REVIVES,   PLAY_X_DAYS,
        PLAY_WITH_X_SKINS,  UNLOCK_X_SKINS,        TIME_FINISHED,     TEST_OBJECTIVE,
    };
    // Whether the name is one of the above.
    static bool IsKnown(std::string_view name)
    {
        for (const char* known : ALL)
        {
            if (name == known)
            {
                return true;
            }
        }
        return false;
    }

    // Game overs since the last level completion: the game-over screen adds 1 at each game over,
    // the level-complete screen sets it back to 0.
    static inline int32_t GameOverCountPerLevel = 0;
};

} // namespace Quests
