/*
 * Holds the texts under which values are filed in an event's parameter table; like the shared
 * values, they are literals with no state behind them. A sender pairs one of these names with a
 * value in the JsonTable that the logging calls accept. No two constants here have the same text,
 * and a new one should keep to that, since two values under one name in a table could not be told
 * apart. The text is what goes into the table, while the identifier exists only in the source:
 * renaming a constant changes no event, but editing its text files the value under a different
 * parameter.
 */
#pragma once

namespace Core::Analytics
{

// The analytics parameter names of the framework.
class Params
{
public:
    // No instance can be made; being static constexpr, the members need no definition in a source
    // file, and the header can be included from any number of them.
    Params() = delete;

    static constexpr const char* SHIELD_USED = "shield_used";
    static constexpr const char* TOTAL_SCORE = "total_score";
    static constexpr const char* COMPETITION_ID = "competition_id";
    static constexpr const char* TEAM_ID = "team_id";
    static constexpr const char* SESSIONS = "sessions";
    static constexpr const char* TENS_MADE = "tens_made";
    static constexpr const char* UNDOS_USED = "undos_used";
    static constexpr const char* SHUFFLES_USED = "shuffles_used";
    static constexpr const char* BOMB_USED = "bomb_used";
    static constexpr const char* COMBOS_DONE = "combos_done";
    static constexpr const char* MULTILINE_DONE = "multiline_done";
    static constexpr const char* CLEARS_DONE = "clears_done";
    static constexpr const char* SCORE = "score";
    static constexpr const char* LEVEL_ID = "level_id";
    static constexpr const char* LEVEL_NUMBER = "level_number";
    static constexpr const char* TIME_STARTED = "time_started";
    static constexpr const char* REASON = "reason";
    static constexpr const char* LOCATION = "location";
    static constexpr const char* MESSAGE = "message";
    static constexpr const char* DICE = "dice";
    static constexpr const char* DICE_ID = "dice_id";
    static constexpr const char* MULTIPLIER = "multiplier";
    static constexpr const char* AMOUNT = "amount";
    static constexpr const char* COUNT = "count";
    // TOTAL and TOTAL_SCORE are separate names, "total" and "total_score"; a value filed under one
    // is not found under the other.
    static constexpr const char* TOTAL = "total";
    static constexpr const char* PRODUCT_ID = "product_id";
    static constexpr const char* COST = "cost";
    static constexpr const char* CHOICE = "choice";
    static constexpr const char* METHOD = "method";
    static constexpr const char* BALANCE = "balance";
    // A different key from BALANCE, so one table can hold both "balance" and "balance_string"
    // without either replacing the other.
    static constexpr const char* BALANCE_STRING = "balance_string";
    static constexpr const char* BALANCE_BEFORE = "balance_before";
    static constexpr const char* COIN_AMOUNT = "coin_amount";
    static constexpr const char* COIN_BONUS = "coin_bonus";
    static constexpr const char* ROTATES_USED = "rotates_used";
    static constexpr const char* COIN_BALANCE = "coin_balance";
    static constexpr const char* COINS_EARNED = "coins_earned";
    static constexpr const char* DAYS_REMAINING = "days_remaining";
    // A general text such as "id", "name", "level" or "type" does not say what it belongs to; only
    // the name of the event it travels with gives it a context.
    static constexpr const char* ID = "id";
    static constexpr const char* CAUSE = "cause";
    static constexpr const char* ENABLED = "enabled";
    static constexpr const char* NAME = "name";
    static constexpr const char* STARS = "stars";
    static constexpr const char* HIGH_STARS = "high_stars";
    static constexpr const char* HIGH_SCORE = "high_score";
    static constexpr const char* LEVEL = "level";
    static constexpr const char* PRICE = "price";
    // Not interchangeable with DOUBLED further down: this one files under "doubled_int", the other
    // under "doubled".
    static constexpr const char* DOUBLED_INT = "doubled_int";
    static constexpr const char* ACCEPTED_INT = "accepted_int";
    // The text is just "bonus", without the prefix of the identifier, and the next constant is
    // likewise just "day". Neither clashes with COIN_BONUS, whose text is "coin_bonus", but any
    // new parameter called "bonus" or "day" would share its key with these.
    static constexpr const char* DAILY_SPIN_BONUS = "bonus";
    static constexpr const char* DAILY_SPIN_DAY = "day";
    static constexpr const char* PRODUCT_ID_NEW = "product_id_new";
    static constexpr const char* PRODUCT_ID_OLD = "product_id_old";
    static constexpr const char* EQUIP = "equip";
    // Sent as "later_shown": the EQUIP part of the identifier is not in the text, so a search for
    // "equip_later_shown" finds nothing.
    static constexpr const char* EQUIP_LATER_SHOWN = "later_shown";
    static constexpr const char* XP_LEVEL = "xp_level";
    static constexpr const char* CAR_TYPE = "car_type";
    static constexpr const char* XP_AWARDED = "xp_awarded";
    static constexpr const char* STATUS = "status";
    static constexpr const char* NUM_LAPS = "num_laps";
    static constexpr const char* LAST_LAP = "last_lap";
    static constexpr const char* LAST_CHANCE_USED = "last_chance_used";
    static constexpr const char* SKIP_LEVEL_USED = "skip_level_used";
    static constexpr const char* HINT_USED = "hint_used";
    static constexpr const char* NEXT_OPTION = "next_option";
    static constexpr const char* SPEED = "speed";
    static constexpr const char* TIME_SPENT = "time_spent";
    static constexpr const char* TIME = "time";
    static constexpr const char* CURRENT_TIME = "current_time";
    static constexpr const char* TOTAL_BEATS = "total_beats";
    static constexpr const char* LAST_BEAT = "last_beat";
    static constexpr const char* BEAT_ID = "beat_id";
    static constexpr const char* SEE_SOLUTION = "see_solution";
    static constexpr const char* SLOW_DOWN = "slow_down";
    // Identifier and text differ here: the parameter is sent as "reboot_helper". Take the text,
    // not the identifier, when matching events.
    static constexpr const char* BOOT_SPEED_HELPER = "reboot_helper";
    static constexpr const char* HELPING_HAND = "helping_hand";
    static constexpr const char* UNLOCK_OFFERED = "unlock_offered";
    static constexpr const char* TYPE = "type";
    static constexpr const char* POSITION = "position";
    // The identifier is spelled differently from its text, which reads "no_consent_allowed".
    // Respelling the identifier touches only the code that uses it; the text has to stay as it is
    // for the parameter to keep its name.
    static constexpr const char* NO_CONSTENT_ALLOWED = "no_consent_allowed";
    static constexpr const char* VERSION = "version";
    static constexpr const char* VEHICLE_ID = "vehicle_id";
    static constexpr const char* ENEMY_ID = "enemy_id";
    static constexpr const char* HIGHEST_COMBO = "highest_combo";
    static constexpr const char* COINS_COLLECTED = "coins_collected";
    static constexpr const char* WHO = "who";
    static constexpr const char* VEHICLE_COST = "vehicle_cost";
    static constexpr const char* REWARD_TYPE = "reward_type";
    static constexpr const char* CURRENCY_TYPE = "currency_type";
    static constexpr const char* MISSION_ID = "mission_id";
    static constexpr const char* SCORE_BEFORE = "score_before";
    static constexpr const char* SCORE_AFTER = "score_after";
    static constexpr const char* WORLD_ID = "world_id";
    static constexpr const char* ABILITY_USED = "ability_used";
    static constexpr const char* TRAVEL_FROM = "travel_from";
    static constexpr const char* TRAVEL_TO = "travel_to";
    static constexpr const char* LEVEL_OF_UPGRADE = "level_of_upgrade";
    // Kept apart from LEVEL_OF_UPGRADE so that a level and its maximum can stand side by side in
    // one event.
    static constexpr const char* MAX_LEVEL_OF_UPGRADE = "max_level_of_upgrade";
    static constexpr const char* TIME_AFTER = "time_after";
    // Pairs with COIN_AMOUNT: a table can carry "coin_amount" and "coin_amount_after" together,
    // and the reader needs both to work out a difference.
    static constexpr const char* COIN_AMOUNT_AFTER = "coin_amount_after";
    static constexpr const char* OPPONENT = "opponent";
    static constexpr const char* RESULT = "result";
    static constexpr const char* CHARACTER_ID = "character_id";
    static constexpr const char* PERCENTAGE_COMPLETE = "percentage_complete";
    static constexpr const char* ACCUMULATIVE_WORLD_MERGES = "accumulative_world_merges";
    static constexpr const char* COMBINED_WORLD_MERGES = "combined_world_merges";
    // The "_to" names sit beside LEVEL_NUMBER and NAME, so an event can give two levels or two
    // names under distinct keys.
    static constexpr const char* LEVEL_NUMBER_TO = "level_number_to";
    static constexpr const char* NAME_TO = "name_to";
    static constexpr const char* CASH_STRING = "cash_string";
    static constexpr const char* COST_STRING = "cost_string";
    static constexpr const char* DOUBLED = "doubled";
    static constexpr const char* DELAY = "delay";
    static constexpr const char* ROWS = "rows";
    static constexpr const char* COLUMNS = "columns";
    static constexpr const char* SECONDS = "seconds";
};

} // namespace Core::Analytics
