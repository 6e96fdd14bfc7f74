/*
 * Turns the command line into an AppOptions value, or into nothing plus a message for the user.
 * Parse walks the arguments once from left to right, takes a value from the next argument where an
 * option needs one, and has the small parsers check numbers and sizes. The first bad argument ends
 * the walk. Rules that involve two options are checked after the walk, so the order in which they
 * are given does not matter. Usage is a separate, handwritten text that has to be kept in step
 * with Parse.
 */
#include "app/AppOptions.h"

#include "platform/SimulatedMediationSdk.h"

#include <cmath>
#include <cstdlib>

namespace
{

// Reads a whole decimal number of zero or more; out is written only on success.
bool ParseCount(const std::string& text, long long& out)
{
    // Without this test an empty text would pass as 0, because strtoll then stops at once on the
    // terminating null.
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be consumed: "12x" stops at the x and is refused, and so is "-3" for its
    // sign.
    if (*end != '\0' || value < 0)
    {
        return false;
    }
    out = value;
    return true;
}

// The counterpart of ParseCount for fractions, so "0.5" and "1e3" are both accepted.
bool ParseSeconds(const std::string& text, double& out)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod also understands "inf" and "nan" and returns infinity for something like "1e999"; the
    // finite test keeps these from becoming a running time.
    if (*end != '\0' || !std::isfinite(value) || value < 0.0)
    {
        return false;
    }
    out = value;
    return true;
}

// "WIDTHxHEIGHT", each side a whole number from 1 to AppOptions::MAX_SIDE.
bool ParseSize(const std::string& text, int& width, int& height)
{
    // Splits at the first x of either case. For "540x960" that is index 3, giving "540" and "960";
    // in "1x2x3" the second part is "2x3", which the digit test refuses.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
    {
        return false;
    }
    const auto side = [](const std::string& part, int& out) {
        // The digit test rules out signs and spaces, and five digits at most means 99999 at the
        // highest, so stoi can neither throw nor overflow an int.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos)
        {
            return false;
        }
        const int value = std::stoi(part);
        if (value < 1 || value > AppOptions::MAX_SIDE)
        {
            return false;
        }
        out = value;
        return true;
    };
    // The height is looked at only if the width is good. On failure the width may already have
    // been written, which does no harm in Parse because it then discards its options.
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

} // namespace

// On failure the result is empty and error holds the message; on success error is left untouched.
// An option given twice keeps its last value.
std::optional<AppOptions> AppOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    AppOptions options;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        // Moves i on to the value, so the loop's own increment then lands on the next option. The
        // following argument is taken whatever it looks like: "--screenshot --fast" names a file
        // "--fast". The reference arg was bound earlier and still names the option.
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
            // Only noted here: parsing goes on, so a later bad argument still makes the whole call
            // fail.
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
        else if (arg == "--size")
        {
            if (!value(text))
            {
                return std::nullopt;
            }
            if (!ParseSize(text, options.width, options.height))
            {
                error = "--size needs WIDTHxHEIGHT in pixels (1 to " + std::to_string(MAX_SIDE) + " each), got '" + text + "'";
                return std::nullopt;
            }
            options.sizeGiven = true;
        }
        else if (arg == "--screenshot")
        {
            if (!value(text))
            {
                return std::nullopt;
            }
            // A shell can pass an empty argument, and an empty screenshot name is what the check
            // after the loop reads as no screenshot wanted.
            if (text.empty())
            {
                error = "--screenshot needs a file name";
                return std::nullopt;
            }
            options.screenshot = text;
        }
        else if (arg == "--stats")
        {
            options.stats = true;
        }
        else if (arg == "--audio-trace")
        {
            options.audioTrace = true;
        }
        else if (arg == "--autoplay")
        {
            options.autoplay = true;
        }
        else if (arg == "--levels")
        {
            long long count = 0;
            if (!value(text))
            {
                return std::nullopt;
            }
            // ParseCount lets 0 through, hence the extra lower bound; --frames below has none and
            // accepts 0.
            if (!ParseCount(text, count) || count < 1)
            {
                error = "--levels needs a whole number of levels (1 or more), got '" + text + "'";
                return std::nullopt;
            }
            options.levels = count;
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
        else if (arg == "--backend")
        {
            if (!value(text))
            {
                return std::nullopt;
            }
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test. The prefix is 8 characters long, and the size test refuses an address
            // that consists of nothing else.
            if (text.rfind("https://", 0) != 0 || text.size() <= 8)
            {
                error = "--backend needs an https:// address, got '" + text + "'";
                return std::nullopt;
            }
            options.backendUrl = text;
        }
        else if (arg == "--ca-file")
        {
            if (!value(text))
            {
                return std::nullopt;
            }
            options.caFile = text;
        }
        else if (arg == "--ad-profile")
        {
            if (!value(text))
            {
                return std::nullopt;
            }
            // Install would quietly use the default profile for an unknown name, so a misspelt one
            // has to be caught here.
            if (!Platform::NamedMediationProfile(text))
            {
                std::string names;
                for (const std::string& name : Platform::MediationProfileNames())
                {
                    // The separator goes before every name but the first, so the list has no
                    // trailing comma.
                    names += (names.empty() ? "" : ", ") + name;
                }
                error = "--ad-profile needs one of " + names + ", got '" + text + "'";
                return std::nullopt;
            }
            options.adProfile = text;
        }
#if ZORBLIT_DEBUG_MENU
        else if (arg == "--debug-menu")
        {
            // Exists only in builds with the debug menu; in others the option falls through to the
            // unknown-option error.
            options.debugMenu = true;
        }
#endif
        else
        {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    // Tested after the loop because either option may come first on the command line.
    if (options.headless && !options.screenshot.empty())
    {
        error = "--screenshot needs the window, so it cannot go with --headless";
        return std::nullopt;
    }
    if (options.levels && !options.autoplay)
    {
        error = "--levels goes with --autoplay";
        return std::nullopt;
    }
    return options;
}

// The debug line is added under the same condition that lets Parse accept the option, so the help
// never offers what the build refuses.
std::string AppOptions::Usage()
{
    // The ad profile names are written out here, while Parse asks the platform for its list; a
    // change to the profiles needs an edit in this text too.
    std::string usage = "usage: zorblit [options]\n"
           "  --headless         run without a window even when a display exists\n"
           "  --size WxH         the window's size in pixels (default 540x960)\n"
           "  --frames N         stop after N frames, then quit as a player closing the app would\n"
           "  --seconds S        stop after S seconds of simulated time, then quit the same way\n"
           "  --fast             run frames as fast as possible instead of at the wall clock's (or display's) pace\n"
           "  --screenshot FILE  write the last frame as PNG at exit (needs the window)\n"
           "  --stats            print the mean and 99th-percentile frame time at exit\n"
           "  --autoplay         play the levels by itself, printing one line per level\n"
           "  --levels N         with --autoplay: quit after N levels\n"
           "  --audio-trace      print one line per sound started: time, mixer group, clip, gain\n"
           "  --data-dir DIR     the persistent data folder (default: $XDG_DATA_HOME/zorblit)\n"
           "  --assets DIR       the packaged assets (default: the build's copy)\n"
           "  --backend URL      the backend's base address (https://host:port/), for whichever environment is current\n"
           "  --ca-file FILE     also trust the CA certificates in FILE (PEM) when connecting to the backend\n"
           "  --ad-profile NAME  how the simulated ad network behaves: default, nofill, slow or flaky\n"
           "  --help             this text\n";
#if ZORBLIT_DEBUG_MENU
    usage += "  --debug-menu       keep the debug menu: a round toggle at the left edge, under the level bar, opens its pages\n";
#endif
    return usage;
}
