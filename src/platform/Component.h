#pragma once

#include "platform/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Platform
{

class SceneObject;
class Engine;
class Collider;
class CloneMap;
struct Collision;

// A behaviour attached to a scene object. The engine calls the hooks below, each through its
// hook dispatcher (an exception escaping a hook is logged and goes no further):
//   OnCreate        when the component is added to an active object, or its object first becomes active
//   OnEnable        after OnCreate and whenever it is enabled again while its object is active
//   OnStart         once, at the next frame after creation, before its first OnFrame; right after it,
//                   OnAppPause(false) once (the start of the first session)
//   OnFixedStep     every physics step (Time::FixedDeltaTime)
//   OnFrame         every frame
//   OnLateFrame     every frame, after all OnFrame calls, routines and animators
//   OnDisable       when disabled, when its object goes inactive, and before OnDestroy
//   OnDestroy       when it or its object is destroyed (memory is released at the end of the frame)
//   OnAppPause(b)   application paused (true) or resumed (false)
//   OnAppQuit       the application quits
//   OnCollisionStart(c)     after a physics step in which a collider of this object started touching
//                           another (c names the other collider and object, the point and normal)
//   OnCollisionContinue(c)  after every later physics step in which the two still touch
//   OnTriggerEnter(o)       after a physics step in which a collider of this object and the collider o
//                           started overlapping, one of them being a trigger
//   OnTriggerStay(o)        after every later physics step in which they still overlap
//   (the four contact hooks reach active and enabled components only, see Physics.h)
//   OnHierarchyChanged      its object or an ancestor got a new parent, or a canvas on it or on an
//                           ancestor was enabled or disabled (created components only)
// Routines started on a component stop when its object goes inactive or it is destroyed.
class Component : public std::enable_shared_from_this<Component>
{
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject* Object() const { return m_object; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return m_destroyed; }
    bool HasStarted() const { return m_started; }

    // The component's type name without namespaces' separators changed (e.g. "Core::Utils::CoroutineHelper").
    virtual std::string TypeName() const;

    // Timed routines owned by this component.
    RoutineId StartRoutine(Routine routine, std::string name = {});
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineId id) const;

    // Delayed calls keyed by name: every pending call with that name can be cancelled at once.
    void InvokeNamed(const std::string& name, std::function<void()> call, float delay, float repeat = 0.0f);
    void CancelInvokeNamed(const std::string& name);
    bool IsInvokingNamed(const std::string& name) const;

    // Looks for a component of type T on the same object.
    template <class T>
    T* GetComponent() const;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFixedStep() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnAppPause(bool paused) { (void)paused; }
    virtual void OnAppQuit() {}
    virtual void OnCollisionStart(const Collision& collision) { (void)collision; }
    virtual void OnCollisionContinue(const Collision& collision) { (void)collision; }
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    virtual void OnHierarchyChanged() {}

    // Cloning a live object (SceneObject::Instantiate): a component that can be copied answers a
    // fresh copy of its settings (not yet attached); others answer null and are left out of the
    // clone. Once the whole tree is copied, each copy gets RemapReferences, to point its
    // references into the original tree at the matching parts of the clone.
    virtual std::shared_ptr<Component> Clone() const { return nullptr; }
    virtual void RemapReferences(const CloneMap& map) { (void)map; }

private:
    friend class SceneObject;
    friend class Engine;
    friend class RoutineScheduler;

    SceneObject* m_object = nullptr;
    uint64_t m_order = 0;
    // The per-frame hooks (FrameHooks) this component's type overrides: the engine visits it in
    // those phases only.
    uint8_t m_frameHooks = 0;
    // In the engine's phase lists: started, enabled, on an active object and not destroyed.
    bool m_listed = false;
    // Has had a routine or a delayed call: only then is there anything to stop when it goes.
    bool m_scheduled = false;
    bool m_enabled = true;
    bool m_created = false;
    bool m_enabledCalled = false;
    bool m_started = false;
    bool m_destroyed = false;
};

// The hooks the engine calls on every frame or physics step, as bits.
namespace FrameHooks
{
inline constexpr uint8_t FIXED_STEP = 1;
inline constexpr uint8_t FRAME = 2;
inline constexpr uint8_t LATE_FRAME = 4;
inline constexpr uint8_t ALL = FIXED_STEP | FRAME | LATE_FRAME;

// Whether T inherits Component's empty hook; a hook T (or a base between) declares, visibly or
// not, counts as overridden.
template <class T>
constexpr bool INHERITS_FIXED_STEP = requires {
    requires std::is_same_v<decltype(&T::OnFixedStep), void (Component::*)()>;
};
template <class T>
constexpr bool INHERITS_FRAME = requires {
    requires std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
};
template <class T>
constexpr bool INHERITS_LATE_FRAME = requires {
    requires std::is_same_v<decltype(&T::OnLateFrame), void (Component::*)()>;
};

// The per-frame hooks a component of exactly type T overrides.
template <class T>
constexpr uint8_t Of()
{
    return static_cast<uint8_t>((INHERITS_FIXED_STEP<T> ? 0 : FIXED_STEP) | (INHERITS_FRAME<T> ? 0 : FRAME) |
                                (INHERITS_LATE_FRAME<T> ? 0 : LATE_FRAME));
}
} // namespace FrameHooks

namespace Detail
{
// Whether a component is a T. That depends on its most-derived type alone, so dynamic_cast
// (which compares type names along the hierarchy) is asked once per type and thread.
template <class T>
bool IsA(const Component& component)
{
    // An open-addressed table keyed by the type's address, never more than half full.
    struct Known
    {
        const std::type_info* type = nullptr;
        bool isA = false;
    };
    thread_local std::vector<Known> table(16);
    thread_local size_t used = 0;
    const std::type_info* type = &typeid(component);
    auto slotOf = [](const std::vector<Known>& in, const std::type_info* key) {
        size_t at = (reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull >> 32;
        for (at &= in.size() - 1; in[at].type != nullptr && in[at].type != key; at = (at + 1) & (in.size() - 1))
        {
        }
        return at;
    };
    size_t at = slotOf(table, type);
    if (table[at].type == type)
    {
        return table[at].isA;
    }
    const bool isA = dynamic_cast<const T*>(&component) != nullptr;
    if (2 * (used + 1) > table.size())
    {
        std::vector<Known> larger(2 * table.size());
        for (const Known& entry : table)
        {
            if (entry.type != nullptr)
            {
                larger[slotOf(larger, entry.type)] = entry;
            }
        }
        table.swap(larger);
        at = slotOf(table, type);
    }
    table[at] = Known{type, isA};
    ++used;
    return isA;
}
} // namespace Detail

// dynamic_cast<T*>(component), cheaper for a T derived from Component (not virtually).
template <class T>
T* ComponentCast(Component* component)
{
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>)
    {
        return component;
    }
    else if constexpr (requires { static_cast<T*>(std::declval<Component*>()); })
    {
        return component != nullptr && Detail::IsA<T>(*component) ? static_cast<T*>(component) : nullptr;
    }
    else
    {
        return dynamic_cast<T*>(component);
    }
}

// A weak reference to a component: empty once the component is destroyed (logically, not only
// once its memory is released).
template <class T>
class Ref
{
public:
    Ref() = default;
    Ref(T* component)
    {
        if (component != nullptr)
        {
            m_pointer = component;
            m_weak = component->weak_from_this();
        }
    }

    T* Get() const
    {
        auto locked = m_weak.lock();
        if (!locked || locked->IsDestroyed())
        {
            return nullptr;
        }
        return m_pointer;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset()
    {
        m_pointer = nullptr;
        m_weak.reset();
    }

private:
    T* m_pointer = nullptr;
    std::weak_ptr<Component> m_weak;
};

// What a clone made of each object and component of the original tree.
class CloneMap
{
public:
    void Add(const SceneObject* original, SceneObject* copy) { m_objects.emplace_back(original, copy); }
    void Add(const Component* original, Component* copy) { m_components.emplace_back(original, copy); }
    // The copy of an object or component of the original tree; the argument itself when it lies
    // outside that tree (a reference to a shared object stays as it is).
    SceneObject* Map(SceneObject* original) const
    {
        for (const auto& [from, to] : m_objects)
        {
            if (from == original)
            {
                return to;
            }
        }
        return original;
    }
    template <class T>
    T* Map(T* original) const
    {
        for (const auto& [from, to] : m_components)
        {
            if (from == original)
            {
                return ComponentCast<T>(to);
            }
        }
        return original;
    }
    template <class T>
    void Remap(Ref<T>& reference) const
    {
        reference = Ref<T>(Map(reference.Get()));
    }

private:
    std::vector<std::pair<const SceneObject*, SceneObject*>> m_objects;
    std::vector<std::pair<const Component*, Component*>> m_components;
};

} // namespace Platform

#include "platform/SceneObject.h"

namespace Platform
{

template <class T>
T* Component::GetComponent() const
{
    return m_object != nullptr ? m_object->GetComponent<T>() : nullptr;
}

} // namespace Platform
