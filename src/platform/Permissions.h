#pragma once

#include <string>
#include <vector>

namespace Platform
{

// Run-time permissions of the platform. A desktop grants every permission the game names;
// requests are recorded.
class Permissions
{
public:
    static bool HasUserAuthorizedPermission(const std::string& permission);
    static void RequestUserPermission(const std::string& permission);
    static const std::vector<std::string>& Requested();
    static void ResetForTesting();
};

} // namespace Platform
