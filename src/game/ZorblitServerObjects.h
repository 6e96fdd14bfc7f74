#pragma once

// The game's server-object types in the backend's type registry.
class ZorblitServerObjects
{
public:
    ZorblitServerObjects() = delete;

    // The framework's content documents of this folder: "level_order" and "palette_order".
    // The backend client's own list registers them in its place; this is for callers that
    // build the registry without it.
    static void RegisterFrameworkContentTypes();
    // The game's four, after the framework's list: builds the plain document's table (read by
    // deferred parses), then registers "game", "zorblit_level_chunk", "zorblit_level" and
    // "palette".
    static void RegisterGameTypes();
};
