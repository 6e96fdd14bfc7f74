/*
 * Reads the build's version text and works on dotted versions by cutting them at the dots.
 * Shortening joins the text components back together, while comparison turns each pair into
 * integers, so "1.10" ranks above "1.9". On both paths a missing component counts as 0 instead of
 * failing.
 */
#include "core/Application.h"

#include "core/EmbededVersion.h"

#include <charconv>
#include <vector>

namespace Core::Utils
{

namespace
{

// Returns at least one component: empty text gives one empty part, and "1..2" gives "1", "" and
// "2".
std::vector<std::string> SplitDots(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t dot = text.find('.', start);
        if (dot == std::string::npos)
        {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// A component as an integer; anything that is not a whole number in range counts as 0.
long long ComponentValue(const std::vector<std::string>& parts, size_t index)
{
    if (index >= parts.size())
    {
        return 0;
    }
    const std::string& part = parts[index];
    size_t begin = part.find_first_not_of(" \t");
    size_t end = part.find_last_not_of(" \t");
    if (begin == std::string::npos)
    {
        return 0;
    }
    const char* first = part.data() + begin;
    const char* last = part.data() + end + 1;
    // from_chars accepts a minus sign but no plus, so a plus is stepped over first.
    if (*first == '+')
    {
        ++first;
    }
    long long value = 0;
    auto result = std::from_chars(first, last, value);
    // The whole part must be consumed, so "5b" counts as 0 and not as 5.
    if (result.ec != std::errc() || result.ptr != last)
    {
        return 0;
    }
    return value;
}

} // namespace

std::string Application::GetApplicationVersion()
{
    return ::Utils::EmbededVersion::Version;
}

std::string Application::GetApplicationVersion(int depth)
{
    std::vector<std::string> parts = SplitDots(GetApplicationVersion());
    if (depth < 1)
    {
        depth = 1;
    }
    std::string result;
    for (int i = 0; i < depth; ++i)
    {
        if (i > 0)
        {
            result += ".";
        }
        result += static_cast<size_t>(i) < parts.size() ? parts[static_cast<size_t>(i)] : std::string("0");
    }
    return result;
}

// The first differing component decides. "1.2.9" does not precede "1.2", as its third component is
// ignored, yet "1.2" precedes "1.2.9" because 0 < 9.
bool Application::PrecedesVersion(const std::string& version, const std::string& versionToCompare)
{
    std::vector<std::string> mine = SplitDots(version);
    std::vector<std::string> theirs = SplitDots(versionToCompare);
    for (size_t i = 0; i < theirs.size(); ++i)
    {
        long long a = ComponentValue(mine, i);
        long long b = ComponentValue(theirs, i);
        if (a != b)
        {
            return b > a;
        }
    }
    return false;
}

} // namespace Core::Utils
