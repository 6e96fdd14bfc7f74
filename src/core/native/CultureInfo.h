#pragma once

#include <optional>
#include <string>

namespace Core::Native
{

// Culture names of the form language[-Script][-REGION] ("en", "en-GB", "zh-Hant-HK") and their
// native display names, for the languages the game can meet on a device.
class CultureInfo
{
public:
    // The culture of that name ("_" is not a separator here), or none when no such culture exists.
    static std::optional<CultureInfo> Find(const std::string& name);

    // The canonical name: language in lower case, script capitalised, region in upper case.
    const std::string& Name() const { return m_name; }
    // A bare language (or a language with a script), without a region.
    bool IsNeutral() const { return m_region.empty(); }
    // The culture without its last part ("zh-Hant-HK" -> "zh-Hant", "en-GB" -> "en"); a bare
    // language is its own parent.
    CultureInfo Parent() const;
    // The culture's name in its own language ("English", "Deutsch (Deutschland)").
    std::string NativeName() const;

private:
    std::string m_name;
    std::string m_language;
    std::string m_script;
    std::string m_region;
};

} // namespace Core::Native
