/*
 * Answers permission queries from one shared state: a scripted answer wins, then the camera is
 * refused, and other names are granted off Android. A request changes no answer; it stores the
 * name and the current frame, which IsRequestPending later compares with the frame counter.
 */
#include "platform/Permissions.h"

#include "platform/App.h"
#include "platform/Time.h"

#include <map>

namespace Platform
{

namespace
{

struct PermissionState
{
    std::vector<std::string> requested;
    std::map<std::string, bool> scripted;
    // The frame of each permission's last request.
    std::map<std::string, uint64_t> requestFrame;
};

PermissionState& State()
{
    static PermissionState state;
    return state;
}

} // namespace

bool Permissions::HasUserAuthorizedPermission(const std::string& permission)
{
    const auto scripted = State().scripted.find(permission);
    if (scripted != State().scripted.end())
    {
        return scripted->second;
    }
    if (permission == CAMERA)
    {
        return false;
    }
    return !App::IsAndroid();
}

void Permissions::RequestUserPermission(const std::string& permission)
{
    State().requested.push_back(permission);
    State().requestFrame[permission] = Time::FrameCount();
}

bool Permissions::IsRequestPending(const std::string& permission)
{
    const auto request = State().requestFrame.find(permission);
    // A request made at frame 10 is pending while the counter reads 10 and complete at 11. A
    // permission without a request is not pending.
    return request != State().requestFrame.end() && Time::FrameCount() <= request->second;
}

const std::vector<std::string>& Permissions::Requested()
{
    // A live reference: later requests append to it and ResetForTesting empties it.
    return State().requested;
}

void Permissions::SetAnswerForTesting(const std::string& permission, std::optional<bool> granted)
{
    if (granted)
    {
        State().scripted[permission] = *granted;
    }
    else
    {
        State().scripted.erase(permission);
    }
}

void Permissions::ResetForTesting()
{
    State() = PermissionState{};
}

} // namespace Platform
