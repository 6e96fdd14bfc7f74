#pragma once

#include "platform/Component.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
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
// Components are visited in creation order.
class Engine
{
public:
    static constexpr int MAX_FIXED_STEPS = 8;
    using System = std::function<void()>;

    static Engine& Get();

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
    size_t ObjectCount() const { return m_objects.size(); }
    SceneObject* FindObject(const std::string& name) const;
    SceneObject* FindObjectById(int id) const;
    // The first live component of type T on an active object, in creation order.
    template <class T>
    T* FindComponentOfType() const;
    template <class T>
    std::vector<T*> FindComponentsOfType() const;

    // One frame of the loop.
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
    static bool Guard(const Component* component, const std::string& hook, F&& f);
    static void ReportException(const Component* component, const std::string& hook, std::exception_ptr error);

private:
    friend class SceneObject;
    friend class Component;

    Engine() = default;
    void Attach(SceneObject& object, const std::shared_ptr<Component>& component);
    void Activate(SceneObject& object);
    void Deactivate(SceneObject& object);
    void CreateAndEnable(Component& component);
    void Disable(Component& component);
    void DestroyTree(SceneObject& object);
    SceneObject* CopyTree(const SceneObject& original, SceneObject* parent, CloneMap& map,
                          std::vector<std::shared_ptr<Component>>& copies, bool isRoot);
    void DestroyComponent(Component& component);
    void RunPendingStarts();
    void ReleaseDestroyed();
    std::vector<std::shared_ptr<Component>> LiveComponents() const;
    void RunSystems(std::vector<std::pair<uint64_t, System>>& systems);

    std::map<int, std::shared_ptr<SceneObject>> m_objects;
    std::vector<std::shared_ptr<Component>> m_components;
    std::vector<std::shared_ptr<SceneObject>> m_deadObjects;
    std::vector<std::shared_ptr<Component>> m_deadComponents;
    std::vector<std::weak_ptr<Component>> m_pendingStarts;
    std::vector<std::pair<uint64_t, System>> m_fixedSystems;
    std::vector<std::pair<uint64_t, System>> m_frameSystems;
    std::vector<std::pair<uint64_t, System>> m_animationSystems;
    std::vector<std::pair<uint64_t, System>> m_lateSystems;
    RoutineScheduler m_routines;
    double m_fixedAccumulator = 0.0;
    int m_nextObjectId = 1;
    uint64_t m_nextComponentOrder = 1;
    uint64_t m_nextSystemHandle = 1;
    uint64_t m_generation = 1;
    bool m_quitting = false;
};

template <class F>
bool Engine::Guard(const Component* component, const std::string& hook, F&& f)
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
    for (const auto& component : m_components)
    {
        if (component->IsDestroyed() || component->Object() == nullptr || !component->Object()->ActiveInHierarchy())
        {
            continue;
        }
        if (T* typed = dynamic_cast<T*>(component.get()))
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
    for (const auto& component : m_components)
    {
        if (component->IsDestroyed() || component->Object() == nullptr || !component->Object()->ActiveInHierarchy())
        {
            continue;
        }
        if (T* typed = dynamic_cast<T*>(component.get()))
        {
            result.push_back(typed);
        }
    }
    return result;
}

} // namespace Platform
