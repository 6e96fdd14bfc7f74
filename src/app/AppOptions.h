#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Command-line options of the zorblit executable.
struct AppOptions
{
    static constexpr int DEFAULT_WIDTH = 540;
    static constexpr int DEFAULT_HEIGHT = 960;
    static constexpr int MAX_SIDE = 16384;
    // Levels played by itself when no window can be opened and nothing else was asked for.
    static constexpr long long FALLBACK_AUTOPLAY_LEVELS = 5;

    // No window even when a display exists.
    bool headless = false;
    // The window's size (and the screen size a headless run reports) in pixels: portrait, as the
    // game is played on a phone held upright.
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
    bool sizeGiven = false;
    // Where the last frame goes as PNG at exit (needs the window); empty for none.
    std::filesystem::path screenshot;
    // Print the mean and 99th-percentile frame time at exit.
    bool stats = false;
    bool fast = false;
    // Plays the levels by itself through the real input events, one line per level on stdout.
    bool autoplay = false;
    // With autoplay: quit after this many levels were played (completed or lost).
    std::optional<long long> levels;
    // Print one line per clip started (time, mixer group, clip, gain) on stdout.
    bool audioTrace = false;
    bool help = false;
    std::optional<long long> frames;
    std::optional<double> seconds;
    std::filesystem::path dataDir;
    std::filesystem::path assetsDir;
    // Replaces the backend's base address of the current environment.
    std::string backendUrl;
    // A PEM file of CA certificates trusted in addition to the system's.
    std::filesystem::path caFile;
    // How the simulated ad network behaves (Platform::NamedMediationProfile).
    std::string adProfile = "default";
#if ZORBLIT_DEBUG_MENU
    // Keeps the debug menu with its pages (developer builds only).
    bool debugMenu = false;
#endif

    // Parses argv; on a bad option answers nothing and fills error.
    static std::optional<AppOptions> Parse(const std::vector<std::string>& args, std::string& error);
    static std::string Usage();
};
