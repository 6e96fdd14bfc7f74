/*
 * Holds fixed texts that senders put in as the values of analytics parameters; there is no state
 * and nothing to call. Each constant is a pointer to a literal that lives as long as the program,
 * so it may be kept or passed on without copying. Compare one with another string by its text, for
 * instance through std::string, because == between two const char pointers compares addresses.
 */
#pragma once

namespace Core::Analytics
{

// Analytics parameter values shared by several senders.
class ParamValues
{
public:
    // Deleted because an object would hold nothing: the constants are reached through the class
    // name alone.
    ParamValues() = delete;

    static constexpr const char* GAME_OVER = "game_over";
    static constexpr const char* PAUSE = "pause";
    static constexpr const char* PAUSE_RETRY = "pause_retry";
    static constexpr const char* PAUSE_QUIT = "pause_quit";
    static constexpr const char* CONTINUE_NO_THANKS = "continue_no_thanks";
    static constexpr const char* ENDLESS = "endless";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* FAILED = "failed";
    static constexpr const char* RETRY = "retry";
    static constexpr const char* NEXT_LEVEL = "next_level";
    static constexpr const char* SKIP = "skip";
    static constexpr const char* AUTO_NEXT_LEVEL = "auto_next_level";
    static constexpr const char* AUTO_HOME = "auto_home";
    static constexpr const char* YES = "yes";
    static constexpr const char* NO = "no";
    // ON and OFF are texts just as YES and NO are, so a parameter given one of them carries a
    // string and not a boolean.
    static constexpr const char* ON = "on";
    static constexpr const char* OFF = "off";
    static constexpr const char* COSMETICS = "cosmetics";
    static constexpr const char* HOME = "home";
    static constexpr const char* CLOSED = "closed";
    // The text is "roll", not the past tense of the identifier; whatever matches on the sent value
    // has to look for "roll".
    static constexpr const char* ROLLED = "roll";
    static constexpr const char* LEVEL_FINISHED = "level_finished";
    static constexpr const char* LEVEL_SELECT = "level_select";
    static constexpr const char* SETTINGS = "settings";
    static constexpr const char* MENU = "menu";
    static constexpr const char* GAME = "game";
    static constexpr const char* VIDEO = "video";
    static constexpr const char* INTERACTIVE = "interactive";
    static constexpr const char* ALL = "all";
    static constexpr const char* PLAYER = "player";
    static constexpr const char* ENEMY = "enemy";
};

} // namespace Core::Analytics
