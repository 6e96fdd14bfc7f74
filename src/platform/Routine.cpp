/*
 * Lets coroutines wait across frames and runs delayed calls. Each co_await writes what it waits
 * for into the promise and suspends; the frame phases test that record with Ready and continue the
 * coroutine with Resume. Start takes the coroutine frame over from the Routine object, and the
 * scheduler's entry owns it until Destroy. A routine that is executing is only marked as stopped,
 * since its frame cannot be destroyed under it; Start or Collect removes it afterwards. Cancelled
 * calls are likewise marked first and erased by Collect.
 */
#include "platform/Routine.h"

#include "platform/Engine.h"
#include "platform/Time.h"

namespace Platform
{

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds wait)
{
    waitKind = WaitKind::ScaledTime;
    // At time 2.0 a wait of 0.5 gives the target 2.5; with frames at 2.4 and 2.6 the routine goes
    // on at 2.6. The frame number kept below makes even a wait of 0 seconds last until a later
    // frame.
    waitTarget = Time::TimeSinceStart() + static_cast<double>(wait.seconds);
    waitFrame = Time::FrameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime wait)
{
    waitKind = WaitKind::RealTime;
    waitTarget = Time::RealtimeSinceStartup() + static_cast<double>(wait.seconds);
    waitFrame = Time::FrameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame)
{
    waitKind = WaitKind::NextFrame;
    waitFrame = Time::FrameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(EndOfFrame)
{
    waitKind = WaitKind::EndOfFrame;
    waitFrame = Time::FrameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil wait)
{
    waitKind = WaitKind::Until;
    condition = std::move(wait.condition);
    waitFrame = Time::FrameCount();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitWhile wait)
{
    waitKind = WaitKind::While;
    condition = std::move(wait.condition);
    waitFrame = Time::FrameCount();
    return {};
}

Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine childRoutine)
{
    if (scheduler == nullptr || !childRoutine.Valid())
    {
        return ChildAwaiter{true};
    }
    // The child runs to its first wait inside this call. An id of 0 means it has already ended, so
    // the parent carries on without suspending.
    RoutineId id = scheduler->Start(std::move(childRoutine), owner, "child");
    if (id == 0)
    {
        return ChildAwaiter{true};
    }
    waitKind = WaitKind::Child;
    child = id;
    waitFrame = Time::FrameCount();
    return ChildAwaiter{false};
}

Routine& Routine::operator=(Routine&& other) noexcept
{
    if (this != &other)
    {
        // The frame held so far has no other owner and would leak if it were merely overwritten.
        if (m_handle)
        {
            m_handle.destroy();
        }
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

Routine::~Routine()
{
    if (m_handle)
    {
        m_handle.destroy();
    }
}

Routine::Handle Routine::Release()
{
    // Ownership passes to the caller; with the handle cleared, the destructor no longer destroys
    // the frame.
    Handle handle = m_handle;
    m_handle = nullptr;
    return handle;
}

RoutineScheduler::~RoutineScheduler()
{
    Clear();
}

RoutineId RoutineScheduler::Start(Routine routine, Component* owner, std::string name)
{
    Routine::Handle handle = routine.Release();
    if (!handle)
    {
        return 0;
    }
    handle.promise().scheduler = this;
    handle.promise().owner = owner;
    if (owner != nullptr)
    {
        owner->m_scheduled = true;
    }
    auto entry = std::make_unique<Entry>();
    entry->id = m_nextId++;
    entry->handle = handle;
    entry->owner = owner;
    entry->name = std::move(name);
    RoutineId id = entry->id;
    Entry& ref = *entry;
    m_routines.emplace(id, std::move(entry));
    // The entry is in the map before the first run, so the routine can already be found and
    // stopped by its own code. The reference stays valid when other routines are added, because
    // the map holds pointers to entries.
    Resume(ref);
    if (ref.stopped)
    {
        Destroy(ref);
        return 0;
    }
    return id;
}

void RoutineScheduler::Stop(RoutineId id)
{
    auto it = m_routines.find(id);
    if (it == m_routines.end())
    {
        return;
    }
    // Set even for an executing routine, so IsRunning answers false at once although the frame
    // still exists.
    it->second->stopped = true;
    if (!it->second->running)
    {
        Destroy(*it->second);
    }
}

void RoutineScheduler::StopAllOf(const Component* owner)
{
    // Ids are gathered first because Stop erases from the map. One that has gone by the time its
    // turn comes is ignored by Stop.
    std::vector<RoutineId> ids;
    for (auto& [id, entry] : m_routines)
    {
        if (entry->owner == owner)
        {
            ids.push_back(id);
        }
    }
    for (RoutineId id : ids)
    {
        Stop(id);
    }
}

bool RoutineScheduler::IsRunning(RoutineId id) const
{
    auto it = m_routines.find(id);
    return it != m_routines.end() && !it->second->stopped;
}

void RoutineScheduler::Invoke(Component* owner, const std::string& name, std::function<void()> call, double delay,
                              double repeat)
{
    if (owner != nullptr)
    {
        owner->m_scheduled = true;
    }
    auto entry = std::make_unique<InvokeEntry>();
    entry->order = m_nextInvokeOrder++;
    entry->owner = owner;
    entry->name = name;
    entry->call = std::move(call);
    // A negative delay counts as 0. An earlier call with the same owner and name is not replaced:
    // both stay due.
    entry->due = Time::TimeSinceStart() + (delay > 0.0 ? delay : 0.0);
    entry->repeat = repeat;
    m_invokes.push_back(std::move(entry));
}

void RoutineScheduler::CancelInvoke(const Component* owner, const std::string& name)
{
    for (auto& entry : m_invokes)
    {
        if (entry->owner == owner && entry->name == name)
        {
            entry->cancelled = true;
        }
    }
}

void RoutineScheduler::CancelAllInvokes(const Component* owner)
{
    for (auto& entry : m_invokes)
    {
        if (entry->owner == owner)
        {
            entry->cancelled = true;
        }
    }
}

bool RoutineScheduler::IsInvoking(const Component* owner, const std::string& name) const
{
    for (const auto& entry : m_invokes)
    {
        if (!entry->cancelled && entry->owner == owner && entry->name == name)
        {
            return true;
        }
    }
    return false;
}

bool RoutineScheduler::Ready(Entry& entry, bool endOfFrame) const
{
    auto& promise = entry.handle.promise();
    uint64_t frame = Time::FrameCount();
    using Kind = Routine::WaitKind;
    if (endOfFrame)
    {
        // No frame comparison here, so a wait begun during the frame phase ends in the same frame.
        return promise.waitKind == Kind::EndOfFrame;
    }
    switch (promise.waitKind)
    {
    case Kind::None:
        return true;
    case Kind::ScaledTime:
        return frame > promise.waitFrame && Time::TimeSinceStart() >= promise.waitTarget;
    case Kind::RealTime:
        return frame > promise.waitFrame && Time::RealtimeSinceStartup() >= promise.waitTarget;
    case Kind::NextFrame:
        return frame > promise.waitFrame;
    case Kind::EndOfFrame:
        return false;
    case Kind::Until:
    case Kind::While:
    {
        if (frame <= promise.waitFrame)
        {
            return false;
        }
        bool value = false;
        // A condition that fails under Guard ends the routine, which would otherwise ask it again
        // in every frame.
        bool ok = Engine::Guard(entry.owner, "routine wait condition", [&] { value = promise.condition(); });
        if (!ok)
        {
            entry.stopped = true;
            return false;
        }
        return promise.waitKind == Kind::Until ? value : !value;
    }
    case Kind::Child:
        // A child's id is higher than its parent's, so the parent is tested first in a frame
        // phase. When the child ends later in that phase, the parent goes on in the next frame.
        return !IsRunning(promise.child);
    }
    return false;
}

void RoutineScheduler::Resume(Entry& entry)
{
    auto& promise = entry.handle.promise();
    // Cleared before resuming, because the coroutine writes its next wait into these same fields
    // while it runs.
    promise.waitKind = Routine::WaitKind::None;
    promise.condition = nullptr;
    entry.running = true;
    entry.handle.resume();
    entry.running = false;
    if (entry.handle.done())
    {
        if (promise.error)
        {
            // An exception ends only this routine: it is reported here, and a parent waiting for
            // it continues as after a normal end.
            std::exception_ptr error = promise.error;
            promise.error = nullptr;
            Engine::ReportException(entry.owner, "routine " + entry.name, error);
        }
        entry.stopped = true;
    }
}

void RoutineScheduler::Destroy(Entry& entry)
{
    if (entry.running)
    {
        entry.stopped = true;
        return;
    }
    RoutineId id = entry.id;
    auto it = m_routines.find(id);
    if (it == m_routines.end())
    {
        return;
    }
    std::unique_ptr<Entry> owned = std::move(it->second);
    m_routines.erase(it);
    if (owned->handle)
    {
        // Locals of the routine may stop other routines while they are destroyed: the entry
        // is out of the map already, so that is safe.
        Routine::Handle handle = owned->handle;
        owned->handle = nullptr;
        handle.destroy();
    }
}

void RoutineScheduler::Collect()
{
    std::vector<RoutineId> dead;
    for (auto& [id, entry] : m_routines)
    {
        if (entry->stopped && !entry->running)
        {
            dead.push_back(id);
        }
    }
    for (RoutineId id : dead)
    {
        // Looked up again, since destroying an earlier routine may have removed this one.
        auto it = m_routines.find(id);
        if (it != m_routines.end())
        {
            Destroy(*it->second);
        }
    }
    std::erase_if(m_invokes, [](const std::unique_ptr<InvokeEntry>& e) { return e->cancelled; });
}

void RoutineScheduler::RunFramePhase()
{
    // Works on a snapshot of ids: routines started during the pass have already run to their first
    // wait and are next tested in a later pass.
    std::vector<RoutineId> ids;
    ids.reserve(m_routines.size());
    for (auto& [id, entry] : m_routines)
    {
        ids.push_back(id);
    }
    for (RoutineId id : ids)
    {
        auto it = m_routines.find(id);
        if (it == m_routines.end() || it->second->stopped)
        {
            continue;
        }
        Entry& entry = *it->second;
        if (Ready(entry, false) && !entry.stopped)
        {
            Resume(entry);
        }
    }

    double now = Time::TimeSinceStart();
    // Calls added by the calls below lie beyond this count and wait for the next frame phase, even
    // with a delay of 0.
    size_t count = m_invokes.size();
    for (size_t i = 0; i < count && i < m_invokes.size(); ++i)
    {
        InvokeEntry* entry = m_invokes[i].get();
        if (entry->cancelled || now < entry->due)
        {
            continue;
        }
        if (entry->repeat > 0.0)
        {
            // Counted from the previous due time, so late frames cause no drift. Due at 1.0 and
            // repeating every 0.1, a call reached at 1.35 runs once and becomes due at 1.1; the
            // backlog is worked off one call per frame.
            entry->due += entry->repeat;
        }
        else
        {
            entry->cancelled = true;
        }
        // The copy keeps the callable alive should the call clear the scheduler and with it this
        // entry.
        std::function<void()> call = entry->call;
        Engine::Guard(entry->owner, "invoke " + entry->name, call);
    }
    Collect();
}

void RoutineScheduler::RunEndOfFramePhase()
{
    std::vector<RoutineId> ids;
    for (auto& [id, entry] : m_routines)
    {
        ids.push_back(id);
    }
    for (RoutineId id : ids)
    {
        auto it = m_routines.find(id);
        if (it == m_routines.end() || it->second->stopped)
        {
            continue;
        }
        // Each id gets one turn, so a routine that awaits the end of the frame again here is
        // resumed in the next such phase.
        if (Ready(*it->second, true))
        {
            Resume(*it->second);
        }
    }
    Collect();
}

void RoutineScheduler::Clear()
{
    while (!m_routines.empty())
    {
        // Starts from the front each time, because destroying one routine may remove others and
        // invalidate a kept iterator.
        auto it = m_routines.begin();
        it->second->running = false;
        Destroy(*it->second);
    }
    m_invokes.clear();
}

} // namespace Platform
