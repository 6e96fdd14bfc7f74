#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Command-line options of the zorblit executable.
struct AppOptions
{
    bool headless = true;
    bool fast = false;
    bool help = false;
    std::optional<long long> frames;
    std::optional<double> seconds;
    std::filesystem::path dataDir;
    std::filesystem::path assetsDir;

    // Parses argv; on a bad option answers nothing and fills error.
    static std::optional<AppOptions> Parse(const std::vector<std::string>& args, std::string& error);
    static std::string Usage();
};
