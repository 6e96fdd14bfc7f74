#pragma once

#include "core/MonoSingleton.h"

namespace Core::Utils
{

// Runs timed routines for code without a component of its own; they live as long as the
// helper, the whole run.
class CoroutineHelper : public MonoSingleton<CoroutineHelper>
{
public:
    Platform::RoutineId Run(Platform::Routine routine, std::string name = {});
    void Stop(Platform::RoutineId id);

protected:
    void Init() override {}
};

} // namespace Core::Utils
