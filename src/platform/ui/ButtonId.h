#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/UIBehaviour.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Platform
{

// What a screen object implements to hear which of its ButtonId buttons was pressed.
class ButtonIdHandler
{
public:
    virtual ~ButtonIdHandler() = default;
    virtual void OnButtonId(const std::string& id) = 0;
};

// Names the button on its object: a click tells the nearest ButtonIdHandler on the object or
// above it the id (nothing when there is none). It listens from its creation, so a copy of a
// template (whose listeners stay behind) reports as the original would.
class ButtonId : public UIBehaviour
{
public:
    ButtonId() = default;
    explicit ButtonId(std::string id) : m_id(std::move(id)) {}

    const std::string& Id() const { return m_id; }

    void OnCreate() override;
    void OnDestroy() override;
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }

    ButtonId(const ButtonId& other) : UIBehaviour(other), m_id(other.m_id) {}

private:
    void Report() const;

    std::string m_id;
    Ref<Button> m_button;
    uint64_t m_listener = 0;
};

} // namespace Platform
