#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Platform
{

// Packaged assets: read-only files under the assets folder, addressed by relative path
// ("Configs/Localisation/Localisation_en"). A path may leave out the file's extension.
class Assets
{
public:
    static void SetRoot(const std::filesystem::path& root);
    static const std::filesystem::path& Root();

    // The file for a relative path, or nothing (also for absolute paths and paths leaving the root).
    static std::optional<std::filesystem::path> Resolve(const std::string& relativePath);
    static std::optional<std::string> ReadText(const std::string& relativePath);
    static bool Exists(const std::string& relativePath);
};

} // namespace Platform
