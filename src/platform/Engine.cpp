#include "platform/Engine.h"

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"

#include <algorithm>

namespace Platform
{

Engine& Engine::Get()
{
    static Engine engine;
    return engine;
}

void Engine::Reset()
{
    std::vector<std::shared_ptr<SceneObject>> roots;
    for (auto& [id, object] : m_objects)
    {
        if (object->Parent() == nullptr && !object->IsDestroyed())
        {
            roots.push_back(object);
        }
    }
    for (auto& root : roots)
    {
        DestroyTree(*root);
    }
    m_routines.Clear();
    ReleaseDestroyed();
    m_objects.clear();
    m_components.clear();
    m_pendingStarts.clear();
    m_fixedAccumulator = 0.0;
    m_quitting = false;
    ++m_generation;
    Time::Reset();
    Input::Reset();
}

SceneObject* Engine::CreateObject(const std::string& name, SceneObject* parent)
{
    auto object = std::make_shared<SceneObject>(m_nextObjectId++, name);
    SceneObject* raw = object.get();
    m_objects.emplace(raw->Id(), std::move(object));
    if (parent != nullptr && !parent->IsDestroyed())
    {
        raw->SetParent(parent, false);
    }
    return raw;
}

void Engine::Destroy(SceneObject* object)
{
    if (object == nullptr || object->IsDestroyed())
    {
        return;
    }
    DestroyTree(*object);
}

void Engine::Destroy(Component* component)
{
    if (component == nullptr || component->IsDestroyed())
    {
        return;
    }
    DestroyComponent(*component);
}

SceneObject* Engine::Clone(const SceneObject& original, SceneObject* parent)
{
    if (original.IsDestroyed())
    {
        return nullptr;
    }
    CloneMap map;
    std::vector<std::shared_ptr<Component>> copies;
    if (parent != nullptr && parent->IsDestroyed())
    {
        parent = nullptr;
    }
    // The copy's root waits inactive until every part is there and points into the copy.
    SceneObject* root = CopyTree(original, parent, map, copies, true);
    for (auto& copy : copies)
    {
        Guard(copy.get(), "RemapReferences", [&] { copy->RemapReferences(map); });
    }
    root->SetActive(original.ActiveSelf());
    return root;
}

SceneObject* Engine::CopyTree(const SceneObject& original, SceneObject* parent, CloneMap& map,
                              std::vector<std::shared_ptr<Component>>& copies, bool isRoot)
{
    SceneObject* copy = CreateObject(original.Name(), nullptr);
    copy->m_activeSelf = !isRoot && original.ActiveSelf();
    if (parent != nullptr)
    {
        copy->SetParent(parent, false);
    }
    copy->m_tag = original.m_tag;
    copy->m_layer = original.m_layer;
    copy->m_transform.SetLocalPosition(original.m_transform.LocalPosition());
    copy->m_transform.SetLocalRotation(original.m_transform.LocalRotation());
    copy->m_transform.SetLocalScale(original.m_transform.LocalScale());
    map.Add(&original, copy);
    for (const auto& component : original.m_components)
    {
        if (component->IsDestroyed())
        {
            continue;
        }
        std::shared_ptr<Component> cloned = component->Clone();
        if (!cloned)
        {
            Log::Debug("Cloning " + original.Name() + ": " + component->TypeName() + " cannot be copied and is left out");
            continue;
        }
        cloned->m_enabled = component->m_enabled;
        // The copy's root is inactive, so attaching runs no hook yet.
        Attach(*copy, cloned);
        map.Add(component.get(), cloned.get());
        copies.push_back(cloned);
    }
    for (const SceneObject* child : original.m_children)
    {
        if (!child->IsDestroyed())
        {
            CopyTree(*child, copy, map, copies, false);
        }
    }
    return copy;
}

void Engine::ChangeScene()
{
    std::vector<std::shared_ptr<SceneObject>> roots;
    for (auto& [id, object] : m_objects)
    {
        if (object->Parent() == nullptr && !object->IsDestroyed() && !object->IsPersistent())
        {
            roots.push_back(object);
        }
    }
    for (auto& root : roots)
    {
        DestroyTree(*root);
    }
}

std::vector<SceneObject*> Engine::Objects() const
{
    std::vector<SceneObject*> result;
    for (const auto& [id, object] : m_objects)
    {
        if (!object->IsDestroyed())
        {
            result.push_back(object.get());
        }
    }
    return result;
}

SceneObject* Engine::FindObject(const std::string& name) const
{
    for (const auto& [id, object] : m_objects)
    {
        if (!object->IsDestroyed() && object->ActiveInHierarchy() && object->Name() == name)
        {
            return object.get();
        }
    }
    return nullptr;
}

SceneObject* Engine::FindObjectById(int id) const
{
    auto it = m_objects.find(id);
    if (it == m_objects.end() || it->second->IsDestroyed())
    {
        return nullptr;
    }
    return it->second.get();
}

void Engine::Attach(SceneObject& object, const std::shared_ptr<Component>& component)
{
    if (object.IsDestroyed())
    {
        Log::Warning("Component added to destroyed object " + object.Name() + " is ignored");
        return;
    }
    component->m_object = &object;
    component->m_order = m_nextComponentOrder++;
    object.m_components.push_back(component);
    m_components.push_back(component);
    if (object.ActiveInHierarchy())
    {
        CreateAndEnable(*component);
    }
}

void Engine::CreateAndEnable(Component& component)
{
    if (component.m_destroyed)
    {
        return;
    }
    if (!component.m_created)
    {
        component.m_created = true;
        Guard(&component, "OnCreate", [&] { component.OnCreate(); });
    }
    if (component.m_destroyed || component.m_object == nullptr || !component.m_object->ActiveInHierarchy())
    {
        return;
    }
    if (component.m_enabled && !component.m_enabledCalled)
    {
        component.m_enabledCalled = true;
        Guard(&component, "OnEnable", [&] { component.OnEnable(); });
    }
    if (!component.m_started && !component.m_destroyed)
    {
        m_pendingStarts.push_back(component.weak_from_this());
    }
}

void Engine::Disable(Component& component)
{
    if (!component.m_enabledCalled)
    {
        return;
    }
    component.m_enabledCalled = false;
    Guard(&component, "OnDisable", [&] { component.OnDisable(); });
}

void Engine::Activate(SceneObject& object)
{
    std::vector<std::shared_ptr<Component>> components = object.m_components;
    for (auto& component : components)
    {
        if (!object.ActiveInHierarchy())
        {
            return; // a hook deactivated it again
        }
        CreateAndEnable(*component);
    }
    std::vector<SceneObject*> children = object.m_children;
    for (SceneObject* child : children)
    {
        if (child->ActiveSelf() && !child->IsDestroyed() && child->Parent() == &object)
        {
            Activate(*child);
        }
    }
}

void Engine::Deactivate(SceneObject& object)
{
    std::vector<std::shared_ptr<Component>> components = object.m_components;
    for (auto& component : components)
    {
        Disable(*component);
        m_routines.StopAllOf(component.get());
        m_routines.CancelAllInvokes(component.get());
    }
    std::vector<SceneObject*> children = object.m_children;
    for (SceneObject* child : children)
    {
        if (child->ActiveSelf() && !child->IsDestroyed() && child->Parent() == &object)
        {
            Deactivate(*child);
        }
    }
}

void Engine::DestroyComponent(Component& component)
{
    if (component.m_destroyed)
    {
        return;
    }
    Disable(component);
    component.m_destroyed = true;
    m_routines.StopAllOf(&component);
    m_routines.CancelAllInvokes(&component);
    if (component.m_created)
    {
        Guard(&component, "OnDestroy", [&] { component.OnDestroy(); });
    }
    m_routines.StopAllOf(&component);
}

void Engine::DestroyTree(SceneObject& object)
{
    if (object.m_destroyed)
    {
        return;
    }
    std::shared_ptr<SceneObject> keep = object.shared_from_this();
    std::vector<std::shared_ptr<Component>> components = object.m_components;
    for (auto& component : components)
    {
        DestroyComponent(*component);
    }
    std::vector<SceneObject*> children = object.m_children;
    for (SceneObject* child : children)
    {
        DestroyTree(*child);
    }
    object.m_destroyed = true;
    if (object.m_parent != nullptr)
    {
        auto& siblings = object.m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
        object.m_parent = nullptr;
    }
    object.m_children.clear();
    auto it = m_objects.find(object.Id());
    if (it != m_objects.end())
    {
        m_deadObjects.push_back(it->second);
        m_objects.erase(it);
    }
}

std::vector<std::shared_ptr<Component>> Engine::LiveComponents() const
{
    std::vector<std::shared_ptr<Component>> live;
    live.reserve(m_components.size());
    for (const auto& component : m_components)
    {
        if (!component->m_destroyed)
        {
            live.push_back(component);
        }
    }
    return live;
}

void Engine::RunPendingStarts()
{
    std::vector<std::weak_ptr<Component>> pending;
    pending.swap(m_pendingStarts);
    std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
        auto la = a.lock();
        auto lb = b.lock();
        uint64_t oa = la ? la->m_order : 0;
        uint64_t ob = lb ? lb->m_order : 0;
        return oa < ob;
    });
    for (auto& weak : pending)
    {
        auto component = weak.lock();
        if (!component || component->m_started || !component->IsActiveAndEnabled())
        {
            continue;
        }
        component->m_started = true;
        Guard(component.get(), "OnStart", [&] { component->OnStart(); });
        if (!component->m_destroyed)
        {
            Guard(component.get(), "OnAppPause", [&] { component->OnAppPause(false); });
        }
    }
}

void Engine::RunSystems(std::vector<std::pair<uint64_t, System>>& systems)
{
    auto snapshot = systems;
    for (auto& [handle, system] : snapshot)
    {
        Guard(nullptr, "system", system);
    }
}

void Engine::Step(double unscaledDelta)
{
    Time::BeginFrame(unscaledDelta);
    Input::BeginFrame();
    RunPendingStarts();

    m_fixedAccumulator += unscaledDelta * Time::TimeScale();
    double fixed = Time::FixedDeltaTimeExact();
    int steps = 0;
    while (m_fixedAccumulator + 1e-9 >= fixed && steps < MAX_FIXED_STEPS)
    {
        Time::BeginFixedStep();
        for (auto& component : LiveComponents())
        {
            if (component->m_started && component->IsActiveAndEnabled())
            {
                Guard(component.get(), "OnFixedStep", [&] { component->OnFixedStep(); });
            }
        }
        RunSystems(m_fixedSystems);
        Time::EndFixedStep();
        m_fixedAccumulator -= fixed;
        ++steps;
    }
    if (steps == MAX_FIXED_STEPS && m_fixedAccumulator >= fixed)
    {
        m_fixedAccumulator = 0.0; // a long stall: drop the owed steps rather than spiral
    }

    RunSystems(m_frameSystems);
    RunPendingStarts();
    for (auto& component : LiveComponents())
    {
        if (component->m_started && component->IsActiveAndEnabled())
        {
            Guard(component.get(), "OnFrame", [&] { component->OnFrame(); });
        }
    }
    m_routines.RunFramePhase();
    RunSystems(m_animationSystems);
    for (auto& component : LiveComponents())
    {
        if (component->m_started && component->IsActiveAndEnabled())
        {
            Guard(component.get(), "OnLateFrame", [&] { component->OnLateFrame(); });
        }
    }
    RunSystems(m_lateSystems);
    m_routines.RunEndOfFramePhase();
    ReleaseDestroyed();
}

void Engine::Advance(double seconds, double frameDelta)
{
    if (frameDelta <= 0.0)
    {
        return;
    }
    double elapsed = 0.0;
    while (elapsed + 1e-9 < seconds)
    {
        Step(frameDelta);
        elapsed += frameDelta;
    }
}

void Engine::ReleaseDestroyed()
{
    bool any = false;
    for (const auto& component : m_components)
    {
        if (component->m_destroyed)
        {
            any = true;
            break;
        }
    }
    if (any)
    {
        std::erase_if(m_components, [](const std::shared_ptr<Component>& c) { return c->m_destroyed; });
        for (auto& [id, object] : m_objects)
        {
            std::erase_if(object->m_components, [](const std::shared_ptr<Component>& c) { return c->m_destroyed; });
        }
    }
    for (auto& object : m_deadObjects)
    {
        object->m_components.clear();
    }
    m_deadObjects.clear();
}

void Engine::RaisePause(bool paused)
{
    for (auto& component : LiveComponents())
    {
        if (component->m_created && component->m_object != nullptr && component->m_object->ActiveInHierarchy())
        {
            Guard(component.get(), "OnAppPause", [&] { component->OnAppPause(paused); });
        }
    }
}

void Engine::RaiseQuit()
{
    m_quitting = true;
    for (auto& component : LiveComponents())
    {
        if (component->m_created && component->m_object != nullptr && component->m_object->ActiveInHierarchy())
        {
            Guard(component.get(), "OnAppQuit", [&] { component->OnAppQuit(); });
        }
    }
}

uint64_t Engine::AddFixedStepSystem(System system)
{
    uint64_t handle = m_nextSystemHandle++;
    m_fixedSystems.emplace_back(handle, std::move(system));
    return handle;
}

uint64_t Engine::AddFrameSystem(System system)
{
    uint64_t handle = m_nextSystemHandle++;
    m_frameSystems.emplace_back(handle, std::move(system));
    return handle;
}

uint64_t Engine::AddAnimationSystem(System system)
{
    uint64_t handle = m_nextSystemHandle++;
    m_animationSystems.emplace_back(handle, std::move(system));
    return handle;
}

uint64_t Engine::AddLateFrameSystem(System system)
{
    uint64_t handle = m_nextSystemHandle++;
    m_lateSystems.emplace_back(handle, std::move(system));
    return handle;
}

void Engine::RemoveSystem(uint64_t handle)
{
    auto match = [handle](const std::pair<uint64_t, System>& entry) { return entry.first == handle; };
    std::erase_if(m_fixedSystems, match);
    std::erase_if(m_frameSystems, match);
    std::erase_if(m_animationSystems, match);
    std::erase_if(m_lateSystems, match);
}

void Engine::ReportException(const Component* component, const std::string& hook, std::exception_ptr error)
{
    std::string what = "unknown exception";
    try
    {
        if (error)
        {
            std::rethrow_exception(error);
        }
    }
    catch (const std::exception& e)
    {
        what = e.what();
    }
    catch (...)
    {
    }
    std::string where = "<static>";
    if (component != nullptr)
    {
        std::string objectName = component->Object() != nullptr ? component->Object()->Name() : "<no object>";
        where = objectName + " (" + component->TypeName() + ")";
    }
    Log::Error("Exception in " + where + " " + hook + ": " + what);
}

} // namespace Platform
