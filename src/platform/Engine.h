#pragma once

#include "platform/Component.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform
{

// The scene and its loop. One engine per process (Engine::Get()); tests call Reset() between
// cases to start from an empty scene and a zeroed clock.
//
// One frame, Step(dt), runs in this fixed order:
//   1. the clock advances (Time): scaled delta = dt * time scale
//   2. input queued since the last frame becomes this frame's input (Input)
//   3. pending OnStart calls (then OnAppPause(false) for each started component)
//   4. physics steps: while the scaled time owed covers a fixed step (at most MAX_FIXED_STEPS):
//      OnFixedStep of every component, then the fixed-step systems (physics)
//   5. the frame systems (network polling and the like), then pending OnStart calls again
//   6. OnFrame of every component
//   7. timed routines and delayed calls (scaled and real-time waits, next frame, conditions)
//   8. the animation systems (every enabled Animator plays on and writes its curves)
//   9. OnLateFrame of every component, then the late-frame systems
//  10. routines waiting for the end of the frame
//  11. memory of objects and components destroyed this frame is released
// Components are visited in creation order. The per-frame hooks (4, 6 and 9) reach the started,
// enabled components of active objects whose types override them; a component enabled by an
// earlier hook of the same phase is visited in it when it comes later in creation order, one
// disabled or destroyed before its turn is not.
class Engine
{
public:
    static constexpr int MAX_FIXED_STEPS = 8;
    using System = std::function<void()>;

    static Engine& Get()
    {
        static Engine engine;
        return engine;
    }

    // Destroys everything and resets the clock, the quitting flag and the generation counter's
    // view of "initialised" (singletons of the game layer compare generations).
    void Reset();
    uint64_t Generation() const { return m_generation; }

    SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // See SceneObject::Instantiate.
    SceneObject* Clone(const SceneObject& original, SceneObject* parent);
    // Destroys every root object not marked persistent (a scene change).
    void ChangeScene();

    std::vector<SceneObject*> Objects() const;
    size_t ObjectCount() const { return m_liveObjects; }
    SceneObject* FindObject(const std::string& name) const;
    SceneObject* FindObjectById(int id) const;
    // The first live component of type T on an active object, in creation order.
    template <class T>
    T* FindComponentOfType() const;
    template <class T>
    std::vector<T*> FindComponentsOfType() const;

    // One frame of the loop. Not reentrant: a Step called from a hook of a Step is refused (and
    // logged).
    void Step(double unscaledDelta);
    // Steps until `seconds` of unscaled time passed, in frames of `frameDelta`.
    void Advance(double seconds, double frameDelta = 1.0 / 60.0);

    // Application notifications, delivered to components in creation order.
    void RaisePause(bool paused);
    // Sets the process-wide quitting flag first, then runs every OnAppQuit.
    void RaiseQuit();
    bool IsQuitting() const { return m_quitting; }

    RoutineScheduler& Routines() { return m_routines; }

    // Systems: platform services driven by the loop (physics, network). Answer a handle.
    uint64_t AddFixedStepSystem(System system);
    uint64_t AddFrameSystem(System system);
    uint64_t AddAnimationSystem(System system);
    uint64_t AddLateFrameSystem(System system);
    void RemoveSystem(uint64_t handle);

    // Runs f as hook `hook` of component (may be null); logs and swallows what it throws.
    // Answers false when it threw.
    template <class F>
    static bool Guard(const Component* component, std::string_view hook, F&& f);
    static void ReportException(const Component* component, std::string_view hook, std::exception_ptr error);

private:
    friend class SceneObject;
    friend class Component;

    // The components one per-frame hook visits: started, enabled, on an active object, not
    // destroyed, and of a type that overrides the hook, in creation order. A component that
    // leaves while its phase runs leaves a hole (the visit keeps its place); holes go when the
    // phase ends. One that joins while its phase runs is visited in that run when it comes after
    // the component being visited, as creation order has it.
    struct PhaseEntry
    {
        uint64_t order = 0;
        Component* component = nullptr;
    };
    struct Phase
    {
        std::vector<PhaseEntry> entries;
        size_t holes = 0;
        size_t cursor = 0; // the entry being visited while running
        bool running = false;
    };
    enum PhaseIndex : size_t
    {
        FIXED_STEP_PHASE,
        FRAME_PHASE,
        LATE_FRAME_PHASE,
        PHASE_COUNT
    };
    struct PendingStart
    {
        uint64_t order = 0;
        std::weak_ptr<Component> component;
    };

    static constexpr size_t OBJECT_COMPONENTS = 4;

    Engine() = default;
    void Attach(SceneObject& object, const std::shared_ptr<Component>& component, uint8_t frameHooks);
    // Brings the cached active-in-hierarchy state of object and its subtree up to date after a
    // change of its active flag, its parent or its destruction, and the phase lists with it.
    void RefreshActive(SceneObject& object);
    // Puts the component in or takes it out of the phase lists of its hooks, as its state says.
    void Relist(Component& component);
    void Activate(SceneObject& object);
    void Deactivate(SceneObject& object);
    void CreateAndEnable(Component& component);
    void Disable(Component& component);
    void DestroyTree(SceneObject& object);
    // Stops the component's routines and cancels its delayed calls.
    void StopScheduled(Component& component);
    SceneObject* CopyTree(const SceneObject& original, SceneObject* parent, CloneMap& map,
                          std::vector<std::shared_ptr<Component>>& copies, bool isRoot);
    void DestroyComponent(Component& component);
    void RunPendingStarts();
    void RunPhase(Phase& phase, std::string_view hookName, void (Component::*hook)());
    static void Insert(Phase& phase, Component& component);
    static void Remove(Phase& phase, Component& component);
    static void Compact(Phase& phase);
    // Calls f(component) for each component created before the call, live, created and on an
    // active object, in creation order.
    template <class F>
    void ForEachLiveActive(F&& f);
    // The index of the live object with that id, or the slot count.
    size_t SlotOf(int id) const;
    void ReleaseDestroyed();
    void EndDispatch();
    void RunSystems(std::vector<std::pair<uint64_t, System>>& systems);

    // Live objects in creation (id) order; a destroyed object's slot is emptied at once and
    // goes at the end of the frame.
    struct ObjectSlot
    {
        int id = 0;
        std::shared_ptr<SceneObject> object;
    };
    std::vector<ObjectSlot> m_objects;
    size_t m_liveObjects = 0;
    size_t m_objectHoles = 0;
    // Every component, in creation order, with its order beside it so that the dead can be swept
    // out without visiting the live.
    struct ComponentSlot
    {
        uint64_t order = 0;
        std::shared_ptr<Component> component;
    };
    std::vector<ComponentSlot> m_components;
    std::array<Phase, PHASE_COUNT> m_phases;
    std::vector<std::shared_ptr<SceneObject>> m_deadObjects;
    std::vector<ComponentSlot> m_deadComponents;
    // What a Reset in the middle of a frame or notification released: freed once it is over, as
    // a hook of one of them may still be running.
    std::vector<std::shared_ptr<SceneObject>> m_graveObjects;
    std::vector<std::shared_ptr<Component>> m_graveComponents;
    std::vector<PendingStart> m_pendingStarts;
    std::vector<PendingStart> m_spareStarts; // see RunPendingStarts
    std::vector<std::pair<uint64_t, System>> m_fixedSystems;
    std::vector<std::pair<uint64_t, System>> m_frameSystems;
    std::vector<std::pair<uint64_t, System>> m_animationSystems;
    std::vector<std::pair<uint64_t, System>> m_lateSystems;
    RoutineScheduler m_routines;
    double m_fixedAccumulator = 0.0;
    int m_nextObjectId = 1;
    int m_dispatchDepth = 0;
    uint64_t m_nextComponentOrder = 1;
    uint64_t m_nextSystemHandle = 1;
    uint64_t m_generation = 1;
    bool m_stepping = false;
    bool m_quitting = false;
};

template <class F>
bool Engine::Guard(const Component* component, std::string_view hook, F&& f)
{
    try
    {
        f();
        return true;
    }
    catch (...)
    {
        ReportException(component, hook, std::current_exception());
        return false;
    }
}

template <class T>
T* Engine::FindComponentOfType() const
{
    for (const auto& slot : m_components)
    {
        Component* component = slot.component.get();
        if (component->IsDestroyed() || component->Object() == nullptr || !component->Object()->ActiveInHierarchy())
        {
            continue;
        }
        if (T* typed = ComponentCast<T>(component))
        {
            return typed;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> Engine::FindComponentsOfType() const
{
    std::vector<T*> result;
    for (const auto& slot : m_components)
    {
        Component* component = slot.component.get();
        if (component->IsDestroyed() || component->Object() == nullptr || !component->Object()->ActiveInHierarchy())
        {
            continue;
        }
        if (T* typed = ComponentCast<T>(component))
        {
            result.push_back(typed);
        }
    }
    return result;
}

} // namespace Platform
