/*
 * Loads five FFmpeg libraries at run time and publishes a table of their functions. Load runs
 * LoadAll once under a lock: it opens the files in dependency order, resolves each function, then
 * checks the reported versions. Success is published through an atomic pointer that Load and Get
 * read without the lock; failure is remembered as text until UseFiles names other files. Load must
 * have succeeded before Get is called.
 */
#include "platform/MediaLibraries.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace Platform
{

namespace
{

// The values index the handle, file and version arrays, so InLoadOrder and the list in
// WrongVersion must keep this same order. LIBRARY_COUNT stays last, as it sizes them.
enum Library
{
    Util,
    Resample,
    Scale,
    Codec,
    Format,
    LIBRARY_COUNT
};

// In the order they depend on each other, so each finds the ones before it already loaded.
std::array<MediaLibraryFile, LIBRARY_COUNT> InLoadOrder(const MediaLibraryFiles& files)
{
    return {files.util, files.resample, files.scale, files.codec, files.format};
}

// The stem libavutil with major 58 gives libavutil.so.58.
std::string DefaultFileName(const char* stem, unsigned major)
{
    return std::string(stem) + ".so." + std::to_string(major);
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
    // Collects every missing name rather than stopping at the first, so one message tells the
    // whole gap, such as "a, b".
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

// The first library whose own version is not the one it must be, or "".
std::string WrongVersion(const std::array<MediaLibraryFile, LIBRARY_COUNT>& files, const MediaLibraries& functions)
{
    // Calls through the resolved pointers, so this may run only after Resolve has found them all.
    const std::array<unsigned, LIBRARY_COUNT> versions{functions.avutil_version(), functions.swresample_version(),
                                                       functions.swscale_version(), functions.avcodec_version(),
                                                       functions.avformat_version()};
    for (int library = 0; library < LIBRARY_COUNT; ++library)
    {
        // The major number sits above the lowest 16 bits: 59.8.100 is reported as 3868772, which
        // gives 59.
        const unsigned major = AV_VERSION_MAJOR(versions[library]);
        if (major != files[library].major)
        {
            return "the media library " + files[library].file + " reports major version " + std::to_string(major) +
                   ", not " + std::to_string(files[library].major);
        }
    }
    return "";
}

Loaded LoadAll(const MediaLibraryFiles& choice)
{
    const std::array<MediaLibraryFile, LIBRARY_COUNT> files = InLoadOrder(choice);
    Loaded loaded;
    // Starts all null, so the cleanup below can tell libraries that were opened from those never
    // reached.
    std::array<void*, LIBRARY_COUNT> handles{};
    for (int library = 0; library < LIBRARY_COUNT && loaded.error.empty(); ++library)
    {
        const std::string& file = files[library].file;
        if (file.empty())
        {
            // dlopen would hand back the program itself.
            loaded.error = "a media library has no file name";
            break;
        }
        // Never unloaded, not even after a failed load: the codec libraries' own dependencies
        // keep state that does not survive being unloaded (and leaks when it is).
        handles[library] = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (handles[library] == nullptr)
        {
            // dlerror clears its message when read, so it is called once and the result kept.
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
            // An empty answer means the versions match and leaves the error empty, which is what
            // marks success below.
            loaded.error = WrongVersion(files, loaded.functions);
        }
    }
    loaded.ok = loaded.error.empty();
    if (!loaded.ok)
    {
        // Drops a partly filled table, so a failed load hands out no function pointers.
        loaded.functions = MediaLibraries();
        for (void* handle : handles)
        {
            if (handle != nullptr)
            {
                // Gives back the reference only; RTLD_NODELETE keeps the library in memory. After
                // a success the handles are deliberately left open.
                dlclose(handle);
            }
        }
    }
    return loaded;
}

// Loaded once, by whichever thread asks first; the others wait for it. Once loaded, Get reads
// the functions without the lock.
struct LoadState
{
    std::mutex mutex;
    MediaLibraryFiles files = DefaultMediaLibraryFiles();
    bool tried = false;
    std::string error;
    MediaLibraries functions;
    // Points at functions above once they are complete, and is null until then. It never goes back
    // to null, so a pointer handed out stays valid while this state lives.
    std::atomic<const MediaLibraries*> loaded{nullptr};
};

LoadState& State()
{
    static LoadState state;
    return state;
}

} // namespace

// Both name and major come from the headers this was compiled with, since the function types and
// structures used must match that major version.
MediaLibraryFiles DefaultMediaLibraryFiles()
{
    MediaLibraryFiles files;
    files.util = {DefaultFileName("libavutil", LIBAVUTIL_VERSION_MAJOR), LIBAVUTIL_VERSION_MAJOR};
    files.resample = {DefaultFileName("libswresample", LIBSWRESAMPLE_VERSION_MAJOR), LIBSWRESAMPLE_VERSION_MAJOR};
    files.scale = {DefaultFileName("libswscale", LIBSWSCALE_VERSION_MAJOR), LIBSWSCALE_VERSION_MAJOR};
    files.codec = {DefaultFileName("libavcodec", LIBAVCODEC_VERSION_MAJOR), LIBAVCODEC_VERSION_MAJOR};
    files.format = {DefaultFileName("libavformat", LIBAVFORMAT_VERSION_MAJOR), LIBAVFORMAT_VERSION_MAJOR};
    return files;
}

const MediaLibraries* MediaLibraries::Load(std::string& error)
{
    LoadState& state = State();
    // The acquire pairs with the release store below, so a thread that sees the pointer also sees
    // the filled table.
    if (const MediaLibraries* functions = state.loaded.load(std::memory_order_acquire))
    {
        return functions;
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    // A failed attempt also counts as tried: later calls answer the stored error without touching
    // the disk again.
    if (!state.tried)
    {
        state.tried = true;
        Loaded loaded = LoadAll(state.files);
        if (loaded.ok)
        {
            state.functions = loaded.functions;
            // Must follow the copy above, as readers use the table without the lock from this
            // moment on.
            state.loaded.store(&state.functions, std::memory_order_release);
            return &state.functions;
        }
        state.error = std::move(loaded.error);
    }
    // Finds the table when another thread finished loading while this one waited for the lock.
    if (const MediaLibraries* functions = state.loaded.load(std::memory_order_acquire))
    {
        return functions;
    }
    error = state.error;
    return nullptr;
}

bool MediaLibraries::UseFiles(const MediaLibraryFiles& files)
{
    LoadState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Refused after a successful load, because callers may already hold the table.
    if (state.loaded.load(std::memory_order_acquire) != nullptr)
    {
        return false;
    }
    state.files = files;
    // Lets the next Load try again, even after an earlier failure.
    state.tried = false;
    state.error.clear();
    return true;
}

const MediaLibraries& MediaLibraries::Get()
{
    const MediaLibraries* functions = State().loaded.load(std::memory_order_acquire);
    // Throws rather than loading here, so a missing library is reported by Load, where the caller
    // gets the reason.
    if (functions == nullptr)
    {
        throw std::logic_error("MediaLibraries::Get: the media libraries are not loaded");
    }
    return *functions;
}

} // namespace Platform
