#pragma once

#include <string>

namespace Core::Utils
{

// The application's version text and comparisons of dotted version texts.
class Application
{
public:
    // The version text of the app ("1.1.5.992").
    static std::string GetApplicationVersion();
    // The first `depth` dot-separated components of the version text, ".0" appended once per
    // missing component; at least the first component.
    static std::string GetApplicationVersion(int depth);
    // True when `version` comes before `versionToCompare`, comparing as many dot-separated
    // integer components as `versionToCompare` has. A component that is missing from either
    // text, or is not a number, counts as 0.
    static bool PrecedesVersion(const std::string& version, const std::string& versionToCompare);
};

} // namespace Core::Utils
