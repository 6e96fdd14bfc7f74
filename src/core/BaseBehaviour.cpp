/*
 * Turns C++ type names into dotted text and gives components a re-enable hook and named delayed
 * calls. OnDisable sets a flag that later OnEnable calls read, so the hook stays silent on the
 * first enable. Delayed calls are passed on to the component base under their action name.
 */
#include "core/BaseBehaviour.h"

#include <cxxabi.h>
#include <cstdlib>

namespace Core
{

std::string DottedTypeName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
    // The demangler allocates its result with malloc; `name` already holds a copy, and free
    // accepts the null of a failed call.
    std::free(demangled);
    std::string dotted;
    dotted.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':')
        {
            dotted.push_back('.');
            ++i;
        }
        else
        {
            dotted.push_back(name[i]);
        }
    }
    return dotted;
}

void BaseBehaviour::OnEnable()
{
    if (m_hasBeenDisabled)
    {
        OnReEnable();
    }
}

void BaseBehaviour::OnDisable()
{
    m_hasBeenDisabled = true;
}

void BaseBehaviour::Invoke(const std::string& actionName, std::function<void()> action, float delay)
{
    InvokeNamed(actionName, std::move(action), delay, 0.0f);
}

void BaseBehaviour::InvokeRepeating(const std::string& actionName, std::function<void()> action, float delay,
                                    float repeat)
{
    // A repeat of 0 or less goes on as 0, the same value Invoke passes.
    InvokeNamed(actionName, std::move(action), delay, repeat > 0.0f ? repeat : 0.0f);
}

void BaseBehaviour::CancelInvoke(const std::string& actionName)
{
    CancelInvokeNamed(actionName);
}

bool BaseBehaviour::IsInvoking(const std::string& actionName) const
{
    return IsInvokingNamed(actionName);
}

} // namespace Core
