#include "app/AppOptions.h"

#include <cmath>
#include <cstdlib>

namespace
{

bool ParseCount(const std::string& text, long long& out)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || value < 0)
    {
        return false;
    }
    out = value;
    return true;
}

bool ParseSeconds(const std::string& text, double& out)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value) || value < 0.0)
    {
        return false;
    }
    out = value;
    return true;
}

} // namespace

std::optional<AppOptions> AppOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    AppOptions options;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h")
        {
            options.help = true;
        }
        else if (arg == "--headless")
        {
            options.headless = true;
        }
        else if (arg == "--fast")
        {
            options.fast = true;
        }
        else if (arg == "--frames")
        {
            long long count = 0;
            if (!value(text))
            {
                return std::nullopt;
            }
            if (!ParseCount(text, count))
            {
                error = "--frames needs a whole number of frames, got '" + text + "'";
                return std::nullopt;
            }
            options.frames = count;
        }
        else if (arg == "--seconds")
        {
            double seconds = 0.0;
            if (!value(text))
            {
                return std::nullopt;
            }
            if (!ParseSeconds(text, seconds))
            {
                error = "--seconds needs a number of seconds, got '" + text + "'";
                return std::nullopt;
            }
            options.seconds = seconds;
        }
        else if (arg == "--data-dir")
        {
            if (!value(text))
            {
                return std::nullopt;
            }
            options.dataDir = text;
        }
        else if (arg == "--assets")
        {
            if (!value(text))
            {
                return std::nullopt;
            }
            options.assetsDir = text;
        }
        else
        {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    return options;
}

std::string AppOptions::Usage()
{
    return "usage: zorblit [options]\n"
           "  --headless         run without a window (the default)\n"
           "  --frames N         stop after N frames, then quit as a player closing the app would\n"
           "  --seconds S        stop after S seconds of simulated time, then quit the same way\n"
           "  --fast             run frames as fast as possible instead of at the wall clock's pace\n"
           "  --data-dir DIR     the persistent data folder (default: $XDG_DATA_HOME/zorblit)\n"
           "  --assets DIR       the packaged assets (default: the build's copy)\n"
           "  --help             this text\n";
}
