#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The identity of every full-screen view; each screen template carries one value.
enum class ScreenID : int32_t
{
    NONE = 0,
    START_SCREEN = 1,
    GAMEPLAY_SCREEN = 2,
    SHOP_SCREEN = 3,
    CHALLENGES_SCREEN = 4,
    ENDLESS_CUP_SELECTION_SCREEN = 5,
    CHALLENGES_MAP_SCREEN = 6,
    XP_REWARD_SCREEN = 7,
    RESULT_SCREEN = 8,
    MULTIPLAYER_LOBBY = 9,
    MULTIPLAYER_GAMEPLAY_SCREEN = 10,
    MULTIPLAYER_GAMEOVER_SCREEN = 11,
    NUM = 12,
};

// The names of the values NONE to MULTIPLAYER_GAMEOVER_SCREEN, by value.
inline constexpr std::array<std::string_view, static_cast<size_t>(ScreenID::NUM)> SCREEN_ID_NAMES = {
    "NONE",
    "START_SCREEN",
    "GAMEPLAY_SCREEN",
    "SHOP_SCREEN",
    "CHALLENGES_SCREEN",
    "ENDLESS_CUP_SELECTION_SCREEN",
    "CHALLENGES_MAP_SCREEN",
    "XP_REWARD_SCREEN",
    "RESULT_SCREEN",
    "MULTIPLAYER_LOBBY",
    "MULTIPLAYER_GAMEPLAY_SCREEN",
    "MULTIPLAYER_GAMEOVER_SCREEN",
};

// Whether the value names a screen (NONE to MULTIPLAYER_GAMEOVER_SCREEN); NUM and anything
// outside the enumeration do not.
inline constexpr bool IsScreenID(ScreenID id)
{
    return static_cast<int32_t>(id) >= 0 && static_cast<int32_t>(id) < static_cast<int32_t>(ScreenID::NUM);
}

// The value's name, or "INVALID" for a value outside the enumeration.
inline constexpr std::string_view ScreenIDName(ScreenID id)
{
    return IsScreenID(id) ? SCREEN_ID_NAMES[static_cast<size_t>(id)] : std::string_view("INVALID");
}
