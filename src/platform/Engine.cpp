/*
 * Owns the scene's objects and components, calls their hooks in frame order and delays the release
 * of what is destroyed. Step drives one frame: pending starts, physics steps, frame hooks,
 * routines, animation, late hooks, then ReleaseDestroyed. Objects are sorted by id, components and
 * phase entries by creation order, so lookups can use binary search; removal leaves holes that are
 * closed later. Destroyed parts wait in the dead lists until the frame ends, and what Reset drops
 * during a dispatch waits in the grave lists. Hooks may call back into the engine, so the loops
 * here work on copies, fixed counts or a cursor that is kept in place.
 */
#include "platform/Engine.h"

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"

#include <algorithm>
#include <iterator>

namespace Platform
{

// Destroys the trees first, so that OnDisable and OnDestroy still run, and then empties the lists.
// The counters for object ids and component orders are not set back, so numbers from before the
// reset are not handed out again.
void Engine::Reset()
{
    // Collected beforehand, because DestroyTree empties slots and its hooks may add objects while
    // it runs.
    std::vector<std::shared_ptr<SceneObject>> roots;
    for (auto& slot : m_objects)
    {
        if (slot.object && slot.object->Parent() == nullptr)
        {
            roots.push_back(slot.object);
        }
    }
    for (auto& root : roots)
    {
        DestroyTree(*root);
    }
    m_routines.Clear();
    if (m_dispatchDepth > 0)
    {
        // A hook running now may belong to what goes: keep the memory until the dispatch ends.
        for (auto& slot : m_objects)
        {
            m_graveObjects.push_back(std::move(slot.object));
        }
        std::move(m_deadObjects.begin(), m_deadObjects.end(), std::back_inserter(m_graveObjects));
        for (auto& slot : m_components)
        {
            m_graveComponents.push_back(std::move(slot.component));
        }
        m_deadObjects.clear();
        m_deadComponents.clear();
    }
    ReleaseDestroyed();
    m_objects.clear();
    m_liveObjects = 0;
    m_objectHoles = 0;
    m_components.clear();
    for (Phase& phase : m_phases)
    {
        // If this phase is being walked right now, the empty list ends the loop in RunPhase.
        phase.entries.clear();
        phase.holes = 0;
    }
    m_pendingStarts.clear();
    m_fixedAccumulator = 0.0;
    m_quitting = false;
    ++m_generation;
    Time::Reset();
    Input::Reset();
}

// Ids only grow, so appending keeps m_objects sorted, which SlotOf relies on. The engine owns the
// object and the caller gets a plain pointer. A destroyed parent is ignored and the object becomes
// a root.
SceneObject* Engine::CreateObject(const std::string& name, SceneObject* parent)
{
    auto object = std::allocate_shared<SceneObject>(PoolAllocator<SceneObject>{}, m_nextObjectId++, name);
    SceneObject* raw = object.get();
    m_objects.push_back(ObjectSlot{raw->Id(), std::move(object)});
    ++m_liveObjects;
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

// Copies a tree in four steps: CopyTree builds it inactive, RemapReferences redirects its
// references, then it joins the parent, and last it takes over the original's active flag. A
// destroyed original gives null; a destroyed parent counts as none.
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
    // The copy's root waits inactive, and out of the parent (which may lie in the original tree),
    // until every part is there and points into the copy.
    SceneObject* root = CopyTree(original, nullptr, map, copies, true);
    // Waits for the whole tree, since a component may refer to one that is copied after it.
    for (auto& copy : copies)
    {
        Guard(copy.get(), "RemapReferences", [&] { copy->RemapReferences(map); });
    }
    // Checked again because a RemapReferences hook may have destroyed the parent.
    if (parent != nullptr && !parent->IsDestroyed())
    {
        root->SetParent(parent, false);
    }
    root->SetActive(original.ActiveSelf());
    return root;
}

// Copies one object with its settings and components, then its children depth first. Each pair
// goes into map for the later remapping, and each new component into copies.
SceneObject* Engine::CopyTree(const SceneObject& original, SceneObject* parent, CloneMap& map,
                              std::vector<std::shared_ptr<Component>>& copies, bool isRoot)
{
    SceneObject* copy = CreateObject(original.Name(), nullptr);
    // Under the inactive root from the start, so the cached state never calls the copy active.
    copy->m_activeSelf = !isRoot && original.ActiveSelf();
    copy->m_activeInHierarchy = false;
    if (parent != nullptr)
    {
        // Linked by hand instead of through SetParent: both ends are inactive, so there is no
        // active state to update.
        copy->m_parent = parent;
        parent->m_children.push_back(copy);
    }
    copy->m_tag = original.m_tag;
    copy->m_layer = original.m_layer;
    copy->m_transform.SetLocalPosition(original.m_transform.LocalPosition());
    copy->m_transform.SetLocalRotation(original.m_transform.LocalRotation());
    copy->m_transform.SetLocalScale(original.m_transform.LocalScale());
    map.Add(&original, copy);
    for (const auto& component : original.m_components)
    {
        // Destroyed components stay in their object's list until ReleaseDestroyed.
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
        // Set before Attach and activation, so a disabled component's copy does not get OnEnable.
        cloned->m_enabled = component->m_enabled;
        // A copy of the same type overrides the same hooks; of another type, it is visited in
        // every phase (the hooks it does not override do nothing).
        const uint8_t hooks = typeid(*cloned) == typeid(*component) ? component->m_frameHooks : FrameHooks::ALL;
        // The copy is inactive, so attaching runs no hook yet.
        Attach(*copy, cloned, hooks);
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
    for (auto& slot : m_objects)
    {
        // Only roots are asked: a persistent child of an ordinary root goes with it, and an
        // ordinary child of a persistent root stays.
        if (slot.object && slot.object->Parent() == nullptr && !slot.object->IsPersistent())
        {
            roots.push_back(slot.object);
        }
    }
    for (auto& root : roots)
    {
        DestroyTree(*root);
    }
}

// Lists inactive objects too, in creation order; destroyed ones have left an empty slot and are
// skipped.
std::vector<SceneObject*> Engine::Objects() const
{
    std::vector<SceneObject*> result;
    result.reserve(m_liveObjects);
    for (const auto& slot : m_objects)
    {
        if (slot.object)
        {
            result.push_back(slot.object.get());
        }
    }
    return result;
}

// Of several active objects with this name, the one created first wins. Inactive objects are not
// found.
SceneObject* Engine::FindObject(const std::string& name) const
{
    for (const auto& slot : m_objects)
    {
        if (slot.object && slot.object->ActiveInHierarchy() && slot.object->Name() == name)
        {
            return slot.object.get();
        }
    }
    return nullptr;
}

SceneObject* Engine::FindObjectById(int id) const
{
    const size_t slot = SlotOf(id);
    return slot < m_objects.size() ? m_objects[slot].object.get() : nullptr;
}

// Index of the live object with this id, or m_objects.size() if there is none. Emptied slots keep
// their id, so the search order holds until they are erased. With ids 3, 5, 9, id 5 gives 1, while
// id 6 lands on 9, does not match and gives 3.
size_t Engine::SlotOf(int id) const
{
    auto it = std::lower_bound(m_objects.begin(), m_objects.end(), id,
                               [](const ObjectSlot& slot, int wanted) { return slot.id < wanted; });
    return it != m_objects.end() && it->id == id && it->object ? static_cast<size_t>(it - m_objects.begin())
                                                                : m_objects.size();
}

// Registers the component before its first hook runs, so OnCreate already has its object. On an
// inactive object no hook runs yet; OnCreate then waits for Activate.
void Engine::Attach(SceneObject& object, const std::shared_ptr<Component>& component, uint8_t frameHooks)
{
    if (object.IsDestroyed())
    {
        Log::Warning("Component added to destroyed object " + object.Name() + " is ignored");
        return;
    }
    component->m_object = &object;
    // Growing numbers keep m_components sorted by plain appending, and fix the place of the
    // component in the phase lists.
    component->m_order = m_nextComponentOrder++;
    component->m_frameHooks = frameHooks;
    if (object.m_components.empty())
    {
        object.m_components.reserve(OBJECT_COMPONENTS); // one allocation for most objects
    }
    object.m_components.push_back(component);
    m_components.push_back(ComponentSlot{component->m_order, component});
    if (object.ActiveInHierarchy())
    {
        CreateAndEnable(*component);
    }
}

// Recomputes the cached active state down the tree and moves components in or out of the phase
// lists. It runs no hooks; Activate and Deactivate do that.
void Engine::RefreshActive(SceneObject& object)
{
    const bool active = !object.m_destroyed && object.m_activeSelf &&
                        (object.m_parent == nullptr || object.m_parent->m_activeInHierarchy);
    if (active == object.m_activeInHierarchy)
    {
        return; // nothing below changes either
    }
    // Stored before the loops below, because Relist and the children read it.
    object.m_activeInHierarchy = active;
    for (const auto& component : object.m_components)
    {
        Relist(*component);
    }
    for (SceneObject* child : object.m_children)
    {
        RefreshActive(*child);
    }
}

// Brings the phase lists in line with the component's state. It must be called after a change to
// any of the flags tested here; when the result is the same, nothing happens.
void Engine::Relist(Component& component)
{
    const bool listed = component.m_started && !component.m_destroyed && component.m_enabled &&
                        component.m_object != nullptr && component.m_object->m_activeInHierarchy;
    if (listed == component.m_listed)
    {
        return;
    }
    component.m_listed = listed;
    for (size_t phase = 0; phase < PHASE_COUNT; ++phase)
    {
        // Phase n belongs to bit 1 << n: hooks of 6 (FRAME and LATE_FRAME) mean lists 1 and 2, not
        // list 0.
        if ((component.m_frameHooks & (1u << phase)) != 0)
        {
            listed ? Insert(m_phases[phase], component) : Remove(m_phases[phase], component);
        }
    }
}

void Engine::Insert(Phase& phase, Component& component)
{
    auto& entries = phase.entries;
    auto at = std::lower_bound(entries.begin(), entries.end(), component.m_order,
                               [](const PhaseEntry& entry, uint64_t order) { return entry.order < order; });
    // Orders are unique, so an equal one is this component's own entry, emptied by Remove and not
    // yet compacted.
    if (at != entries.end() && at->order == component.m_order)
    {
        at->component = &component; // back in the hole it left
        --phase.holes;
        return;
    }
    const size_t index = static_cast<size_t>(at - entries.begin());
    entries.insert(at, PhaseEntry{component.m_order, &component});
    // Example: orders 10, 20, 30 with the cursor at 1, on 20. Adding 15 pushes 20 to index 2, so
    // the cursor moves to 2 and 30 comes next; otherwise 20 would be visited twice. Adding 25
    // lands at index 2, ahead of the cursor, and is still visited in this pass.
    if (phase.running && index <= phase.cursor)
    {
        ++phase.cursor; // joined before the visit's place: its turn has passed
    }
}

void Engine::Remove(Phase& phase, Component& component)
{
    auto& entries = phase.entries;
    auto at = std::lower_bound(entries.begin(), entries.end(), component.m_order,
                               [](const PhaseEntry& entry, uint64_t order) { return entry.order < order; });
    if (at != entries.end() && at->component == &component)
    {
        // Emptied, not erased: erasing would shift the entries under a running cursor.
        at->component = nullptr;
        ++phase.holes;
    }
}

// Moves entries, so it must not run while the phase is being walked; RunPhase and ReleaseDestroyed
// see to that.
void Engine::Compact(Phase& phase)
{
    std::erase_if(phase.entries, [](const PhaseEntry& entry) { return entry.component == nullptr; });
    phase.holes = 0;
}

void Engine::CreateAndEnable(Component& component)
{
    if (component.m_destroyed)
    {
        return;
    }
    if (!component.m_created)
    {
        // Set before the hook, so that a nested call does not run OnCreate again.
        component.m_created = true;
        Guard(&component, "OnCreate", [&] { component.OnCreate(); });
    }
    // OnCreate may have destroyed the component or deactivated its object; then it is neither
    // enabled nor queued for a start.
    if (component.m_destroyed || component.m_object == nullptr || !component.m_object->ActiveInHierarchy())
    {
        return;
    }
    // m_enabledCalled pairs the hooks: OnEnable is not repeated until Disable has cleared it.
    if (component.m_enabled && !component.m_enabledCalled)
    {
        component.m_enabledCalled = true;
        Guard(&component, "OnEnable", [&] { component.OnEnable(); });
    }
    if (!component.m_started && !component.m_destroyed)
    {
        // Queued even when disabled, and possibly more than once; RunPendingStarts sorts that out.
        // The weak pointer does not keep a destroyed component alive.
        m_pendingStarts.push_back(PendingStart{component.m_order, component.weak_from_this()});
    }
}

void Engine::Disable(Component& component)
{
    // A component that had no OnEnable gets no OnDisable. The flag is cleared before the hook, so
    // a nested call does not run it twice.
    if (!component.m_enabledCalled)
    {
        return;
    }
    component.m_enabledCalled = false;
    Guard(&component, "OnDisable", [&] { component.OnDisable(); });
}

void Engine::Activate(SceneObject& object)
{
    // The list only grows before the frame ends; what hooks add is enabled by Attach.
    const size_t count = object.m_components.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (!object.ActiveInHierarchy())
        {
            return; // a hook deactivated it again
        }
        CreateAndEnable(*object.m_components[i]);
    }
    // A copy, since hooks may add, move or destroy children. The test in the loop then passes over
    // those that were moved away, destroyed or switched off in the meantime.
    std::vector<SceneObject*> children = object.m_children;
    for (SceneObject* child : children)
    {
        if (child->ActiveSelf() && !child->IsDestroyed() && child->Parent() == &object)
        {
            Activate(*child);
        }
    }
}

// The counterpart of Activate. Routines and delayed calls stop for disabled components as well,
// although those get no OnDisable here.
void Engine::Deactivate(SceneObject& object)
{
    const size_t count = object.m_components.size();
    for (size_t i = 0; i < count; ++i)
    {
        Component* component = object.m_components[i].get();
        Disable(*component);
        StopScheduled(*component);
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

// Order matters: OnDisable runs while the component still counts as alive, then the destroyed flag
// takes it out of the phase lists through Relist, and OnDestroy comes last.
void Engine::DestroyComponent(Component& component)
{
    if (component.m_destroyed)
    {
        return;
    }
    Disable(component);
    component.m_destroyed = true;
    Relist(component);
    // This reference keeps the memory until ReleaseDestroyed, so a component may destroy itself
    // from its own hook.
    m_deadComponents.push_back(ComponentSlot{component.m_order, component.shared_from_this()});
    StopScheduled(component);
    // A component whose object was never active had no OnCreate and gets no OnDestroy.
    if (component.m_created)
    {
        Guard(&component, "OnDestroy", [&] { component.OnDestroy(); });
    }
    if (component.m_scheduled)
    {
        m_routines.StopAllOf(&component); // what OnDestroy started
    }
}

void Engine::StopScheduled(Component& component)
{
    // Spares the scheduler a search for components that never used it.
    if (component.m_scheduled)
    {
        m_routines.StopAllOf(&component);
        m_routines.CancelAllInvokes(&component);
    }
}

// Destroys components first, then children, then the object itself, so hooks of the components
// still find their object undestroyed.
void Engine::DestroyTree(SceneObject& object)
{
    if (object.m_destroyed)
    {
        return;
    }
    std::shared_ptr<SceneObject> keep = object.shared_from_this();
    // Components that the hooks add from here on are left out.
    const size_t count = object.m_components.size();
    for (size_t i = 0; i < count; ++i)
    {
        DestroyComponent(*object.m_components[i]);
    }
    // A copy, because each child removes itself from object.m_children as it is destroyed.
    std::vector<SceneObject*> children = object.m_children;
    for (SceneObject* child : children)
    {
        DestroyTree(*child);
    }
    object.m_destroyed = true;
    RefreshActive(object);
    if (object.m_parent != nullptr)
    {
        auto& siblings = object.m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
        object.m_parent = nullptr;
    }
    object.m_children.clear();
    // Not found if a hook has already destroyed this object or reset the engine; the counters must
    // then not change a second time.
    const size_t slot = SlotOf(object.Id());
    if (slot < m_objects.size())
    {
        m_deadObjects.push_back(std::move(m_objects[slot].object));
        --m_liveObjects;
        ++m_objectHoles;
    }
}

// Starts the queued components in creation order. Step calls it twice: before the physics steps,
// and again before OnFrame for what was created in between.
void Engine::RunPendingStarts()
{
    if (m_pendingStarts.empty())
    {
        return;
    }
    // The list is walked from a spare one, so that starts queued by these hooks wait for the
    // next pass; the spare keeps its capacity from one level to the next.
    std::vector<PendingStart> pending;
    pending.swap(m_spareStarts);
    pending.swap(m_pendingStarts);
    // Mostly queued in creation order already.
    auto byOrder = [](const PendingStart& a, const PendingStart& b) { return a.order < b.order; };
    if (!std::is_sorted(pending.begin(), pending.end(), byOrder))
    {
        std::stable_sort(pending.begin(), pending.end(), byOrder);
    }
    for (auto& entry : pending)
    {
        auto component = entry.component.lock();
        // Passes over components that are gone, were queued twice, or are inactive or disabled at
        // this moment.
        if (!component || component->m_started || !component->IsActiveAndEnabled())
        {
            continue;
        }
        // Set before Relist, which lists started components only.
        component->m_started = true;
        Relist(*component);
        Guard(component.get(), "OnStart", [&] { component->OnStart(); });
        // OnStart may have destroyed the component.
        if (!component->m_destroyed)
        {
            Guard(component.get(), "OnAppPause", [&] { component->OnAppPause(false); });
        }
    }
    pending.clear();
    m_spareStarts.swap(pending);
}

// Visits one phase's components in creation order. The size is read anew each time, since hooks
// can add entries or, through Reset, clear them.
void Engine::RunPhase(Phase& phase, std::string_view hookName, void (Component::*hook)())
{
    phase.running = true;
    // Entries may come and go while hooks run: the cursor is kept in place by Insert.
    for (phase.cursor = 0; phase.cursor < phase.entries.size(); ++phase.cursor)
    {
        Component* component = phase.entries[phase.cursor].component;
        if (component != nullptr)
        {
            Guard(component, hookName, [&] { (component->*hook)(); });
        }
    }
    // Cleared before compacting; from here on Insert has no cursor to adjust.
    phase.running = false;
    if (phase.holes > 0)
    {
        Compact(phase);
    }
}

// Visits created components on active objects, disabled ones included. The raised depth makes a
// Reset from a hook keep memory in the grave lists, and the second size test ends the loop once
// that Reset has emptied m_components.
template <class F>
void Engine::ForEachLiveActive(F&& f)
{
    ++m_dispatchDepth;
    // Components created by the hooks come after `count` and are left out, as are those
    // destroyed before their turn.
    const size_t count = m_components.size();
    for (size_t i = 0; i < count && i < m_components.size(); ++i)
    {
        Component* component = m_components[i].component.get();
        if (!component->m_destroyed && component->m_created && component->m_object != nullptr &&
            component->m_object->ActiveInHierarchy())
        {
            f(*component);
        }
    }
    EndDispatch();
}

void Engine::EndDispatch()
{
    // Only the outermost dispatch frees the graves, as an outer one may still be inside a hook of
    // something in them.
    if (--m_dispatchDepth == 0)
    {
        m_graveComponents.clear();
        m_graveObjects.clear();
    }
}

void Engine::RunSystems(std::vector<std::pair<uint64_t, System>>& systems)
{
    // Systems may add or remove systems while running: an added one waits for the next pass, a
    // removed one still runs in this pass.
    auto snapshot = systems;
    for (auto& [handle, system] : snapshot)
    {
        Guard(nullptr, "system", system);
    }
}

// Runs one frame. The raised depth covers all of it, so parts dropped by a Reset from a hook live
// until EndDispatch.
void Engine::Step(double unscaledDelta)
{
    if (m_stepping)
    {
        Log::Error("Engine::Step called from inside a frame is ignored");
        return;
    }
    m_stepping = true;
    ++m_dispatchDepth;
    Time::BeginFrame(unscaledDelta);
    Input::BeginFrame();
    RunPendingStarts();

    // Only the physics time is scaled here: with a time scale of 0 nothing is added, while the
    // frame hooks below still run.
    m_fixedAccumulator += unscaledDelta * Time::TimeScale();
    double fixed = Time::FixedDeltaTimeExact();
    int steps = 0;
    // With a step of 0.02 and frames of 0.05, the first frame makes two steps and keeps 0.01; the
    // next has 0.06 and makes three, if MAX_FIXED_STEPS allows. The 1e-9 keeps rounding from
    // delaying a step that is due.
    while (m_fixedAccumulator + 1e-9 >= fixed && steps < MAX_FIXED_STEPS)
    {
        Time::BeginFixedStep();
        RunPhase(m_phases[FIXED_STEP_PHASE], "OnFixedStep", &Component::OnFixedStep);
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
    // Components created by the physics steps or frame systems get OnStart before their first
    // OnFrame in this same frame.
    RunPendingStarts();
    RunPhase(m_phases[FRAME_PHASE], "OnFrame", &Component::OnFrame);
    m_routines.RunFramePhase();
    RunSystems(m_animationSystems);
    RunPhase(m_phases[LATE_FRAME_PHASE], "OnLateFrame", &Component::OnLateFrame);
    RunSystems(m_lateSystems);
    m_routines.RunEndOfFramePhase();
    // After the last hooks and routines of the frame, so pointers to parts destroyed during it
    // stay valid until here.
    ReleaseDestroyed();
    m_stepping = false;
    EndDispatch();
}

void Engine::Advance(double seconds, double frameDelta)
{
    // With such a delta, elapsed would never reach the goal.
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
    for (Phase& phase : m_phases)
    {
        // A phase being walked compacts itself when RunPhase ends.
        if (phase.holes > 0 && !phase.running)
        {
            Compact(phase);
        }
    }
    if (!m_deadComponents.empty())
    {
        for (const auto& dead : m_deadComponents)
        {
            SceneObject* owner = dead.component->m_object;
            // A destroyed owner drops its whole list further down.
            if (owner != nullptr && !owner->m_destroyed)
            {
                std::erase(owner->m_components, dead.component);
            }
        }
        // Both lists keep creation order: the dead go in one pass from the first of them,
        // comparing orders only (a level's worth of live components is not visited).
        auto byOrder = [](const ComponentSlot& a, const ComponentSlot& b) { return a.order < b.order; };
        if (!std::is_sorted(m_deadComponents.begin(), m_deadComponents.end(), byOrder))
        {
            std::sort(m_deadComponents.begin(), m_deadComponents.end(), byOrder);
        }
        // Example: orders 1 to 6 with 3 and 5 dead. The pass starts at 3, moves 4 into its place
        // and 6 behind it, and the erase cuts the last two, leaving 1, 2, 4, 6.
        auto kept = std::lower_bound(m_components.begin(), m_components.end(), m_deadComponents.front(), byOrder);
        auto dead = m_deadComponents.begin();
        for (auto it = kept; it != m_components.end(); ++it)
        {
            while (dead != m_deadComponents.end() && dead->order < it->order)
            {
                ++dead;
            }
            if (dead != m_deadComponents.end() && dead->order == it->order)
            {
                continue;
            }
            *kept++ = std::move(*it);
        }
        m_components.erase(kept, m_components.end());
        m_deadComponents.clear();
    }
    if (m_objectHoles > 0)
    {
        std::erase_if(m_objects, [](const ObjectSlot& slot) { return !slot.object; });
        m_objectHoles = 0;
    }
    for (auto& object : m_deadObjects)
    {
        // Components point back to their object with a plain pointer, so they are let go while it
        // still exists.
        object->m_components.clear();
    }
    m_deadObjects.clear();
}

void Engine::RaisePause(bool paused)
{
    ForEachLiveActive([paused](Component& component) {
        Guard(&component, "OnAppPause", [&] { component.OnAppPause(paused); });
    });
}

void Engine::RaiseQuit()
{
    // Set first, so it already holds while the OnAppQuit hooks run; Reset clears it.
    m_quitting = true;
    ForEachLiveActive([](Component& component) { Guard(&component, "OnAppQuit", [&] { component.OnAppQuit(); }); });
}

// Runs after the OnFixedStep hooks in each physics step. The four kinds of system draw handles
// from one counter, so a handle names one system across the lists.
uint64_t Engine::AddFixedStepSystem(System system)
{
    uint64_t handle = m_nextSystemHandle++;
    m_fixedSystems.emplace_back(handle, std::move(system));
    return handle;
}

// Runs once a frame, after the physics steps and before OnFrame.
uint64_t Engine::AddFrameSystem(System system)
{
    uint64_t handle = m_nextSystemHandle++;
    m_frameSystems.emplace_back(handle, std::move(system));
    return handle;
}

// Runs after OnFrame and the routines, so OnLateFrame sees its results.
uint64_t Engine::AddAnimationSystem(System system)
{
    uint64_t handle = m_nextSystemHandle++;
    m_animationSystems.emplace_back(handle, std::move(system));
    return handle;
}

// Runs after OnLateFrame, before the end-of-frame routines.
uint64_t Engine::AddLateFrameSystem(System system)
{
    uint64_t handle = m_nextSystemHandle++;
    m_lateSystems.emplace_back(handle, std::move(system));
    return handle;
}

// The handle does not tell its list, so each is searched; an unknown handle changes nothing.
void Engine::RemoveSystem(uint64_t handle)
{
    auto match = [handle](const std::pair<uint64_t, System>& entry) { return entry.first == handle; };
    std::erase_if(m_fixedSystems, match);
    std::erase_if(m_frameSystems, match);
    std::erase_if(m_animationSystems, match);
    std::erase_if(m_lateSystems, match);
}

// Logs an exception with its object, component type and hook. Throwing it again is the way to get
// at its type; without a std::exception the text stays "unknown exception". A null component, as
// RunSystems passes, is shown as <static>.
void Engine::ReportException(const Component* component, std::string_view hook, std::exception_ptr error)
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
    Log::Error("Exception in " + where + " " + std::string(hook) + ": " + what);
}

} // namespace Platform
