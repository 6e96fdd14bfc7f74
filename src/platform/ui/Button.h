#pragma once

#include "platform/ui/Selectable.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Platform
{

// Handlers run in the order they were added; a handler may add or remove handlers (the change
// counts from the next call on). What a handler throws is logged and the others still run.
template <class... Args>
class UIEvent
{
public:
    using Handler = std::function<void(Args...)>;

    UIEvent() = default;
    // A copy (a cloned control) starts without listeners: they belong to whoever added them.
    UIEvent(const UIEvent&) {}
    UIEvent& operator=(const UIEvent&) = delete;

    uint64_t AddListener(Handler handler)
    {
        m_handlers.emplace_back(m_next, std::move(handler));
        return m_next++;
    }
    void RemoveListener(uint64_t handle)
    {
        std::erase_if(m_handlers, [handle](const auto& entry) { return entry.first == handle; });
    }
    void RemoveAllListeners() { m_handlers.clear(); }
    size_t ListenerCount() const { return m_handlers.size(); }
    void Invoke(Args... args) const;

private:
    std::vector<std::pair<uint64_t, Handler>> m_handlers;
    uint64_t m_next = 1;
};

// A pressable control: a click (press and lift over it, without a drag) runs OnClick while it
// is interactable.
class Button : public Selectable, public PointerClickHandler
{
public:
    UIEvent<>& OnClick() { return m_onClick; }
    // Runs the click as a player's click would (nothing while not interactable).
    void Press();

    void OnPointerClick(PointerEventData& data) override;
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }

private:
    UIEvent<> m_onClick;
};

// A switch: a click flips IsOn and runs OnValueChanged with the new value; the check graphic
// shows while it is on.
class Toggle : public Selectable, public PointerClickHandler
{
public:
    bool IsOn() const { return m_isOn; }
    // Sets the value; runs OnValueChanged when it changed and notify is true.
    void SetIsOn(bool on, bool notify = true);
    UIEvent<bool>& OnValueChanged() { return m_onValueChanged; }
    Graphic* CheckGraphic() const { return m_check.Get(); }
    void SetCheckGraphic(Graphic* graphic);

    void OnPointerClick(PointerEventData& data) override;
    void OnEnable() override;
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }
    void RemapReferences(const CloneMap& map) override;

private:
    void ShowCheck();

    bool m_isOn = false;
    Ref<Graphic> m_check;
    UIEvent<bool> m_onValueChanged;
};

} // namespace Platform

#include "platform/Engine.h"

namespace Platform
{

template <class... Args>
void UIEvent<Args...>::Invoke(Args... args) const
{
    const auto handlers = m_handlers;
    for (const auto& entry : handlers)
    {
        Engine::Guard(nullptr, "UI event handler", [&] { entry.second(args...); });
    }
}

} // namespace Platform
