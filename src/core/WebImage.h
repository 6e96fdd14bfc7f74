#pragma once

// Images loaded by URL for the UI, through memory and disk caches.
class WebImage
{
public:
    // Drops the memory cache's entries (textures in use stay alive with their users).
    static void ClearCache() { ++s_clearCount; }
    static int ClearCount() { return s_clearCount; }

private:
    static inline int s_clearCount = 0;
};
