#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Platform
{

enum class RuntimePlatform
{
    LinuxPlayer,
    Android,
    IPhonePlayer,
};

enum class NetworkReachability
{
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

// Application services: version and platform, folders, reachability, opening URLs and the
// application notifications (pause, resume, quit, memory warning).
class App
{
public:
    static std::string Version();
    static void SetVersion(const std::string& version);
    static RuntimePlatform Platform();
    static bool IsAndroid() { return Platform() == RuntimePlatform::Android; }
    static bool IsIPhone() { return Platform() == RuntimePlatform::IPhonePlayer; }
    static std::string Identifier();

    // The persistent data folder (created on demand) and a cache folder inside it.
    static std::filesystem::path DataPath();
    static void SetDataPath(const std::filesystem::path& path);
    static std::filesystem::path CachePath();
    // The default data folder: $XDG_DATA_HOME/zorblit or ~/.local/share/zorblit.
    static std::filesystem::path DefaultDataPath();

    // Whether the network is up: an active non-loopback interface, unless overridden.
    static NetworkReachability Reachability();
    static void OverrideReachability(NetworkReachability reachability);
    static void ClearReachabilityOverride();

    // Opens an http or https URL with the desktop's opener (no shell). Other schemes are refused.
    static bool OpenURL(const std::string& url);
    // Opens a "mailto:" URL with the desktop's mail handler, the same way. Anything else, and a
    // URL holding a control character or a space, is refused (false, logged).
    static bool OpenMailURL(const std::string& url);
    // Replaces the opener (tests, headless runs).
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);

    // Notifications to components and listeners; the runner and tests raise them.
    static void Pause();
    static void Resume();
    static bool IsPaused();
    // Quits as a player closing the app: pause (when not paused), then the quit hooks.
    static void Quit();
    static bool IsQuitting();
    static void RaiseMemoryWarning();
    static uint64_t AddMemoryWarningListener(std::function<void()> listener);
    static void RemoveMemoryWarningListener(uint64_t handle);
    // Releases cached assets nothing references any more; counts calls.
    static void UnloadUnusedAssets();
    static int UnloadUnusedAssetsCount();

    // A quit requested by the game (or the window): the runner stops its loop.
    static void RequestQuit();
    static bool QuitRequested();

    // For tests: back to the defaults (not paused, not quitting, no overrides).
    static void ResetForTesting();
};

} // namespace Platform
