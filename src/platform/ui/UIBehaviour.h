#pragma once

#include "platform/Component.h"

#include <memory>

namespace Platform
{

// Base of the UI toolkit's components. Their settings are plain values, so a UI component can
// be cloned with its object (SceneObject::Instantiate): a copy takes the settings and starts
// with fresh engine state (no object, not created, not started).
class UIBehaviour : public Component
{
public:
    UIBehaviour() = default;
    UIBehaviour& operator=(const UIBehaviour&) = delete;

protected:
    UIBehaviour(const UIBehaviour&) : Component() {}

    template <class T>
    static std::shared_ptr<Component> CloneOf(const T& self)
    {
        return std::make_shared<T>(self);
    }
};

} // namespace Platform
