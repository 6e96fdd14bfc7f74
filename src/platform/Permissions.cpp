#include "platform/Permissions.h"

#include "platform/App.h"

namespace Platform
{

namespace
{
std::vector<std::string>& RequestedList()
{
    static std::vector<std::string> requested;
    return requested;
}
} // namespace

bool Permissions::HasUserAuthorizedPermission(const std::string& permission)
{
    (void)permission;
    return !App::IsAndroid();
}

void Permissions::RequestUserPermission(const std::string& permission)
{
    RequestedList().push_back(permission);
}

const std::vector<std::string>& Permissions::Requested()
{
    return RequestedList();
}

void Permissions::ResetForTesting()
{
    RequestedList().clear();
}

} // namespace Platform
