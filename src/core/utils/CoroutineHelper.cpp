/*
 * Forwards to the component's own routine functions; Stop takes the id that Run returned.
 */
#include "core/utils/CoroutineHelper.h"

namespace Core::Utils
{

Platform::RoutineId CoroutineHelper::Run(Platform::Routine routine, std::string name)
{
    return StartRoutine(std::move(routine), std::move(name));
}

void CoroutineHelper::Stop(Platform::RoutineId id)
{
    StopRoutine(id);
}

} // namespace Core::Utils
