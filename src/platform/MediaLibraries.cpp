#include "platform/MediaLibraries.h"

#include <dlfcn.h>

#include <array>
#include <stdexcept>

namespace Platform
{

namespace
{

enum Library
{
    Util,
    Resample,
    Scale,
    Codec,
    Format,
    LIBRARY_COUNT
};

struct LibraryFile
{
    const char* stem;
    unsigned major; // the ABI the headers describe
};

// In the order they depend on each other, so each finds the ones before it already loaded.
constexpr std::array<LibraryFile, LIBRARY_COUNT> FILES{{
    {"libavutil", LIBAVUTIL_VERSION_MAJOR},
    {"libswresample", LIBSWRESAMPLE_VERSION_MAJOR},
    {"libswscale", LIBSWSCALE_VERSION_MAJOR},
    {"libavcodec", LIBAVCODEC_VERSION_MAJOR},
    {"libavformat", LIBAVFORMAT_VERSION_MAJOR},
}};

std::string FileName(Library library)
{
    return std::string(FILES[library].stem) + ".so." + std::to_string(FILES[library].major);
}

struct Loaded
{
    MediaLibraries functions;
    bool ok = false;
    std::string error;
};

// Finds every function in its library; the names of those missing, or "" when all were found.
std::string Resolve(const std::array<void*, LIBRARY_COUNT>& handles, MediaLibraries& functions)
{
    std::string missing;
#define ZORBLIT_MEDIA_RESOLVE(library, name)                                                                           \
    functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(handles[library], #name));                      \
    if (functions.name == nullptr)                                                                                     \
    {                                                                                                                  \
        missing += (missing.empty() ? "" : ", ") + std::string(#name);                                                \
    }
    ZORBLIT_MEDIA_FUNCTIONS(ZORBLIT_MEDIA_RESOLVE)
#undef ZORBLIT_MEDIA_RESOLVE
    return missing;
}

// The first library whose own version is not the one its file name promised, or "".
std::string WrongVersion(const MediaLibraries& functions)
{
    const std::array<unsigned, LIBRARY_COUNT> versions{functions.avutil_version(), functions.swresample_version(),
                                                       functions.swscale_version(), functions.avcodec_version(),
                                                       functions.avformat_version()};
    for (int library = 0; library < LIBRARY_COUNT; ++library)
    {
        const unsigned major = AV_VERSION_MAJOR(versions[library]);
        if (major != FILES[library].major)
        {
            return FileName(static_cast<Library>(library)) + " reports major version " + std::to_string(major);
        }
    }
    return "";
}

Loaded LoadAll()
{
    Loaded loaded;
    std::array<void*, LIBRARY_COUNT> handles{};
    for (int library = 0; library < LIBRARY_COUNT && loaded.error.empty(); ++library)
    {
        const std::string file = FileName(static_cast<Library>(library));
        handles[library] = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handles[library] == nullptr)
        {
            const char* reason = dlerror();
            loaded.error = "the media library " + file + " cannot be loaded: " + (reason != nullptr ? reason : "not found");
        }
    }
    if (loaded.error.empty())
    {
        if (const std::string missing = Resolve(handles, loaded.functions); !missing.empty())
        {
            loaded.error = "the media libraries lack " + missing;
        }
        else
        {
            loaded.error = WrongVersion(loaded.functions);
        }
    }
    loaded.ok = loaded.error.empty();
    if (!loaded.ok)
    {
        loaded.functions = MediaLibraries();
        for (void* handle : handles)
        {
            if (handle != nullptr)
            {
                dlclose(handle);
            }
        }
    }
    return loaded;
}

// Loaded once, by whichever thread asks first; the others wait for it.
const Loaded& State()
{
    static const Loaded loaded = LoadAll();
    return loaded;
}

} // namespace

const MediaLibraries* MediaLibraries::Load(std::string& error)
{
    const Loaded& state = State();
    if (!state.ok)
    {
        error = state.error;
        return nullptr;
    }
    return &state.functions;
}

const MediaLibraries& MediaLibraries::Get()
{
    const Loaded& state = State();
    if (!state.ok)
    {
        throw std::logic_error("MediaLibraries::Get: the media libraries are not loaded");
    }
    return state.functions;
}

} // namespace Platform
