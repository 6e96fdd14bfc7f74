/*
 * Handles a component's enabled state, its type name, and its routines and delayed calls, which it
 * passes to the engine. Starting a routine or delayed call needs an undestroyed component on an
 * active object; stopping, cancelling and querying have no such condition.
 */
#include "platform/Component.h"

#include "platform/Engine.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace Platform
{

Component::~Component() = default;

void Component::SetEnabled(bool enabled)
{
    if (m_enabled == enabled || m_destroyed)
    {
        return;
    }
    m_enabled = enabled;
    // Comes before the checks below, so the engine hears of the change even when the object is
    // inactive or the component not yet created.
    Engine::Get().Relist(*this);
    if (m_object == nullptr || !m_object->ActiveInHierarchy() || !m_created)
    {
        return;
    }
    if (enabled)
    {
        Engine::Get().CreateAndEnable(*this);
    }
    else
    {
        Engine::Get().Disable(*this);
    }
}

bool Component::IsActiveAndEnabled() const
{
    return !m_destroyed && m_enabled && m_object != nullptr && m_object->ActiveInHierarchy();
}

std::string Component::TypeName() const
{
    // Applied to *this, typeid gives the dynamic type, so a derived component reports its own
    // class.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : mangled;
    // __cxa_demangle allocates the buffer with malloc; on failure this frees null, which is
    // harmless.
    std::free(demangled);
    return name;
}

RoutineId Component::StartRoutine(Routine routine, std::string name)
{
    // m_enabled is not tested, so a disabled component on an active object can still start
    // routines.
    if (m_destroyed || m_object == nullptr || !m_object->ActiveInHierarchy())
    {
        // Like a disabled object: nothing runs, the routine is dropped.
        return 0;
    }
    return Engine::Get().Routines().Start(std::move(routine), this, std::move(name));
}

void Component::StopRoutine(RoutineId id)
{
    Engine::Get().Routines().Stop(id);
}

void Component::StopAllRoutines()
{
    Engine::Get().Routines().StopAllOf(this);
}

bool Component::IsRoutineRunning(RoutineId id) const
{
    return Engine::Get().Routines().IsRunning(id);
}

void Component::InvokeNamed(const std::string& name, std::function<void()> call, float delay, float repeat)
{
    // A call dropped here leaves no sign, whereas StartRoutine returns 0.
    if (m_destroyed || m_object == nullptr || !m_object->ActiveInHierarchy())
    {
        return;
    }
    Engine::Get().Routines().Invoke(this, name, std::move(call), delay, repeat);
}

void Component::CancelInvokeNamed(const std::string& name)
{
    Engine::Get().Routines().CancelInvoke(this, name);
}

bool Component::IsInvokingNamed(const std::string& name) const
{
    return Engine::Get().Routines().IsInvoking(this, name);
}

} // namespace Platform
