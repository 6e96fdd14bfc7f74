/*
 * Offers application-wide services as static functions over one shared AppState: paths, network
 * state, opening URLs, pause and quit, and memory warnings. Pause, resume and quit change a flag
 * here and then pass the news to the engine. Reachability and the URL opener can be replaced, and
 * such a replacement is asked before the desktop or the network interfaces. Nothing here locks, so
 * calls from several threads need their own ordering.
 */
#include "platform/App.h"

#include "platform/Engine.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstdlib>
#include <ifaddrs.h>
#include <net/if.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; the opener process gets the same environment
// through it.
extern char** environ;

namespace Platform
{

namespace
{

struct AppState
{
    std::string version = ZORBLIT_VERSION;
    std::filesystem::path dataPath;
    // Empty means the network interfaces are asked; a value overrides them.
    std::optional<NetworkReachability> reachability;
    std::function<bool(const std::string&)> opener;
    std::vector<std::pair<uint64_t, std::function<void()>>> memoryListeners;
    uint64_t nextHandle = 1;
    bool paused = false;
    bool quitting = false;
    bool quitRequested = false;
    int unloadCount = 0;
};

// Built at the first call, so it also works from another file's static initialiser.
AppState& State()
{
    static AppState state;
    return state;
}

bool DesktopOpen(const std::string& url)
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset. Without either display there is nowhere to
    // show the page.
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0'))
    {
        Log::Info("No desktop to open " + url);
        return false;
    }
    pid_t pid = 0;
    std::string program = "xdg-open";
    // The URL travels as one argument of its own, with no shell command line built from it here.
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    // The error comes back as the return value, not through errno.
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0)
    {
        Log::Warning("Could not start the URL opener");
        return false;
    }
    // Reap without blocking the loop for long: the opener forks its own handler.
    int status = 0;
    waitpid(pid, &status, WNOHANG);
    // Says only that the opener was started; its exit status is not looked at.
    return true;
}

} // namespace

std::string App::Version()
{
    return State().version;
}

void App::SetVersion(const std::string& version)
{
    State().version = version;
}

RuntimePlatform App::Platform()
{
    return RuntimePlatform::LinuxPlayer;
}

std::string App::Identifier()
{
    return "com.zorblit.game";
}

// Tries XDG_DATA_HOME, then .local/share below HOME, then the temporary directory. A value that is
// not an absolute path is passed over, so the data never depends on the working directory through
// these variables.
std::filesystem::path App::DefaultDataPath()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg == '/')
    {
        return std::filesystem::path(xdg) / "zorblit";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/')
    {
        return std::filesystem::path(home) / ".local" / "share" / "zorblit";
    }
    return std::filesystem::temp_directory_path() / "zorblit";
}

std::filesystem::path App::DataPath()
{
    AppState& state = State();
    // The default is worked out once and kept, so later changes to the environment have no effect.
    if (state.dataPath.empty())
    {
        state.dataPath = DefaultDataPath();
    }
    std::error_code ec;
    // Runs at every call, which brings back a directory deleted meanwhile. A failure is not
    // reported here; the path is returned all the same.
    std::filesystem::create_directories(state.dataPath, ec);
    return state.dataPath;
}

void App::SetDataPath(const std::filesystem::path& path)
{
    // Creates nothing yet; DataPath does that. An empty path brings the default back.
    State().dataPath = path;
}

std::filesystem::path App::CachePath()
{
    std::filesystem::path cache = DataPath() / "cache";
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    return cache;
}

// Answers whether an interface other than loopback is up, which does not prove that the internet
// can be reached.
NetworkReachability App::Reachability()
{
    if (State().reachability)
    {
        return *State().reachability;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        return NetworkReachability::NotReachable;
    }
    bool up = false;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next)
    {
        // getifaddrs may list an interface without an address, so the pointer is tested first.
        if (it->ifa_addr == nullptr || (it->ifa_flags & IFF_LOOPBACK) != 0 || (it->ifa_flags & IFF_UP) == 0)
        {
            continue;
        }
        up = true;
        break;
    }
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void App::OverrideReachability(NetworkReachability reachability)
{
    State().reachability = reachability;
}

void App::ClearReachabilityOverride()
{
    State().reachability.reset();
}

bool App::OpenURL(const std::string& url)
{
    bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!web)
    {
        Log::Warning("Refusing to open a URL that is not http or https");
        return false;
    }
    // Comes after the check, so a replaced opener gets only http and https URLs from here.
    if (State().opener)
    {
        return State().opener(url);
    }
    return DesktopOpen(url);
}

bool App::OpenMailURL(const std::string& url)
{
    const bool unsafe = std::any_of(url.begin(), url.end(), [](char c) {
        // Plain char may be signed: the UTF-8 byte 0xC3 would be -61 and count as a control
        // character. Spaces are refused too and have to arrive as %20.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
    if (url.rfind("mailto:", 0) != 0 || unsafe)
    {
        Log::Warning("Refusing to open a mail URL that is not a plain mailto: URL");
        return false;
    }
    if (State().opener)
    {
        return State().opener(url);
    }
    return DesktopOpen(url);
}

void App::SetUrlOpener(std::function<bool(const std::string&)> opener)
{
    State().opener = std::move(opener);
}

void App::Pause()
{
    if (State().paused)
    {
        return;
    }
    // Set before the engine is told, so a handler already sees IsPaused as true and a nested Pause
    // returns at once.
    State().paused = true;
    Engine::Get().RaisePause(true);
}

void App::Resume()
{
    if (!State().paused)
    {
        return;
    }
    State().paused = false;
    Engine::Get().RaisePause(false);
}

bool App::IsPaused()
{
    return State().paused;
}

void App::Quit()
{
    if (State().quitting)
    {
        return;
    }
    // Handlers get the pause before the quit, or no second pause if the app is paused already. The
    // quitting flag then goes up before RaiseQuit, so a handler calling Quit again does not start
    // over.
    Pause();
    State().quitting = true;
    Engine::Get().RaiseQuit();
}

bool App::IsQuitting()
{
    return State().quitting || Engine::Get().IsQuitting();
}

void App::RaiseMemoryWarning()
{
    // A copy, because a listener may add or remove listeners. One removed during the round is
    // still called in it.
    auto listeners = State().memoryListeners;
    for (auto& entry : listeners)
    {
        Engine::Guard(nullptr, "memory warning listener", entry.second);
    }
}

uint64_t App::AddMemoryWarningListener(std::function<void()> listener)
{
    // Handles start at 1, so 0 is free to mean no listener.
    uint64_t handle = State().nextHandle++;
    State().memoryListeners.emplace_back(handle, std::move(listener));
    return handle;
}

void App::RemoveMemoryWarningListener(uint64_t handle)
{
    std::erase_if(State().memoryListeners, [handle](const auto& entry) { return entry.first == handle; });
}

void App::UnloadUnusedAssets()
{
    // Only counts the calls; nothing is freed here.
    ++State().unloadCount;
}

int App::UnloadUnusedAssetsCount()
{
    return State().unloadCount;
}

void App::RequestQuit()
{
    // Merely records the wish; reading it through QuitRequested does not clear it, and Quit is not
    // called.
    State().quitRequested = true;
}

bool App::QuitRequested()
{
    return State().quitRequested;
}

// Leaves the version, the data path and the handle counter as they are. As the counter runs on, an
// old handle cannot remove a listener added after the reset.
void App::ResetForTesting()
{
    AppState& state = State();
    state.paused = false;
    state.quitting = false;
    state.quitRequested = false;
    state.reachability.reset();
    state.opener = nullptr;
    state.memoryListeners.clear();
    state.unloadCount = 0;
}

} // namespace Platform
