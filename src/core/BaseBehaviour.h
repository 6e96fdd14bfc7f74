#pragma once

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Log.h"

#include <functional>
#include <string>

namespace Core
{

// "Core::Utils::CoroutineHelper" -> "Core.Utils.CoroutineHelper"
std::string DottedTypeName(const std::type_info& type);

// Base of the scene components: empty lifecycle hooks, a re-enabled hook and delayed calls
// keyed by name. Subclasses that override OnEnable or OnDisable call these versions too.
class BaseBehaviour : public Platform::Component
{
public:
    void OnEnable() override;
    void OnDisable() override;
    // Called on an enable that follows a disable, never on the first one.
    virtual void OnReEnable() {}

    // Delayed calls of this component, keyed by the action's name: CancelInvoke of a name
    // cancels every pending call of it, delayed or repeating.
    void Invoke(const std::string& actionName, std::function<void()> action, float delay);
    void InvokeRepeating(const std::string& actionName, std::function<void()> action, float delay, float repeat);
    void CancelInvoke(const std::string& actionName);
    bool IsInvoking(const std::string& actionName) const;

    // The component of type C on the same object, or null with an error line in the log.
    template <class C>
    C* GetComponentSafe() const
    {
        C* component = GetComponent<C>();
        if (component == nullptr)
        {
            Platform::Log::Error("Could not find component of type: " + DottedTypeName(typeid(C)));
        }
        return component;
    }

    bool HasBeenDisabled() const { return m_hasBeenDisabled; }

private:
    bool m_hasBeenDisabled = false;
};

} // namespace Core
