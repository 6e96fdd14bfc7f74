#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Platform
{

// Run-time permissions of the platform. A desktop grants every permission the game names but
// the camera: this build captures no camera, so a camera request completes refused. Requests
// are recorded.
//
// A request completes one frame after it was made (IsRequestPending until then), as a device's
// permission dialog answers later; a new request of the same permission starts over. Tests
// script the answer a permission gets.
class Permissions
{
public:
    static constexpr const char* CAMERA = "android.permission.CAMERA";

    static bool HasUserAuthorizedPermission(const std::string& permission);
    static void RequestUserPermission(const std::string& permission);
    // Whether the last request of that permission has not completed yet.
    static bool IsRequestPending(const std::string& permission);
    static const std::vector<std::string>& Requested();

    // The answer every later query and request of that permission gets (none: the platform's).
    static void SetAnswerForTesting(const std::string& permission, std::optional<bool> granted);
    static void ResetForTesting();
};

} // namespace Platform
