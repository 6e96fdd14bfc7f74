/*
 * Treats an unreachable internet as airplane mode, whatever the cause.
 */
#include "core/native/NetworkSettings.h"

#include "platform/App.h"

namespace Core
{

bool NetworkSettings::IsAirplaneMode()
{
    return Platform::App::Reachability() == Platform::NetworkReachability::NotReachable;
}

} // namespace Core
