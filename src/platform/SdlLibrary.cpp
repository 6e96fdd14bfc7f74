/*
 * Opens the SDL2 library at run time and fills a table of function pointers from it, once per
 * process. Load makes the single attempt and records its outcome in the state that Get reads
 * later, so a Load that succeeded must come before the first Get. The table is handed out only
 * when the library opened, every listed function was found and the major version matches the
 * headers.
 */
#include "platform/SdlLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace Platform
{

namespace
{

struct Loaded
{
    SdlLibrary functions;
    bool tried = false;
    bool ok = false;
    std::string error;
};

// A function-local static, so the state is made on first use and Load and Get share the same one.
Loaded& State()
{
    static Loaded loaded;
    return loaded;
}

// Finds every function; the names of those missing, or "" when all were found.
std::string Resolve(void* handle, SdlLibrary& functions)
{
    // Collects all missing names instead of stopping at the first, joined as "SDL_A, SDL_B", so
    // that one error tells everything.
    std::string missing;
#define ZORBLIT_SDL_RESOLVE(name)                                                                                      \
    functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(handle, "SDL_" #name));                         \
    if (functions.name == nullptr)                                                                                     \
    {                                                                                                                  \
        missing += (missing.empty() ? "SDL_" : ", SDL_") + std::string(#name);                                        \
    }
    ZORBLIT_SDL_FUNCTIONS(ZORBLIT_SDL_RESOLVE)
#undef ZORBLIT_SDL_RESOLVE
    return missing;
}

} // namespace

const SdlLibrary* SdlLibrary::Load(std::string& error)
{
    Loaded& state = State();
    if (!state.tried)
    {
        // Set before the attempt, so a failure is remembered and not tried again.
        state.tried = true;
        void* handle = dlopen(FILE_NAME, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            // dlerror may answer null, and a std::string must not be built from that; the file
            // name stands in.
            const char* reason = dlerror();
            state.error = std::string("the SDL2 library cannot be loaded: ") + (reason != nullptr ? reason : FILE_NAME);
        }
        else if (const std::string missing = Resolve(handle, state.functions); !missing.empty())
        {
            state.error = std::string(FILE_NAME) + " lacks " + missing;
        }
        else
        {
            SDL_version version{};
            state.functions.GetVersion(&version);
            // The pointer types come from the headers, so a library of another major version could
            // not be called through them.
            if (version.major != SDL_MAJOR_VERSION)
            {
                state.error = std::string(FILE_NAME) + " is SDL " + std::to_string(version.major) + ", not SDL " +
                              std::to_string(SDL_MAJOR_VERSION);
            }
            else
            {
                state.ok = true;
            }
        }
        if (!state.ok && handle != nullptr)
        {
            // After a failure the pointers already found are stale, but ok stays false and neither
            // Load nor Get gives them out. After a success the handle is left open on purpose,
            // since closing it could unload the functions.
            dlclose(handle);
        }
    }
    if (!state.ok)
    {
        error = state.error;
        return nullptr;
    }
    return &state.functions;
}

const SdlLibrary& SdlLibrary::Get()
{
    const Loaded& state = State();
    if (!state.ok)
    {
        throw std::logic_error("SdlLibrary::Get: SDL2 is not loaded");
    }
    return state.functions;
}

} // namespace Platform
