#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{

class Component;
class RoutineScheduler;

// Wait conditions a routine can co_await.
struct WaitForSeconds // scaled time (stops while the time scale is 0)
{
    float seconds = 0.0f;
};
struct WaitForSecondsRealtime // unscaled, real time
{
    float seconds = 0.0f;
};
struct NextFrame // resume in the next frame, after the per-frame hooks
{
};
struct EndOfFrame // resume at the end of this frame, after the late per-frame hooks
{
};
struct WaitUntil // resume on the first frame the condition is true
{
    std::function<bool()> condition;
};
struct WaitWhile // resume on the first frame the condition is false
{
    std::function<bool()> condition;
};

using RoutineId = uint64_t;

// A timed routine: a C++20 coroutine returning Routine.
//
//   Platform::Routine Blink(Light* light)
//   {
//       for (;;) { light->Toggle(); co_await Platform::WaitForSeconds{0.5f}; }
//   }
//   component->StartRoutine(Blink(light));
//
// A routine runs synchronously up to its first co_await when started. Awaiting another Routine
// starts it on the same owner and resumes the caller when it has finished.
class Routine
{
public:
    enum class WaitKind
    {
        None,
        ScaledTime,
        RealTime,
        NextFrame,
        EndOfFrame,
        Until,
        While,
        Child,
    };

    struct promise_type
    {
        WaitKind waitKind = WaitKind::None;
        double waitTarget = 0.0;
        uint64_t waitFrame = 0;
        std::function<bool()> condition;
        RoutineId child = 0;
        RoutineScheduler* scheduler = nullptr;
        Component* owner = nullptr;
        std::exception_ptr error;

        Routine get_return_object()
        {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(WaitForSeconds wait);
        std::suspend_always await_transform(WaitForSecondsRealtime wait);
        std::suspend_always await_transform(NextFrame wait);
        std::suspend_always await_transform(EndOfFrame wait);
        std::suspend_always await_transform(WaitUntil wait);
        std::suspend_always await_transform(WaitWhile wait);

        struct ChildAwaiter
        {
            bool done;
            bool await_ready() const noexcept { return done; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        ChildAwaiter await_transform(Routine child);
    };

    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : m_handle(handle) {}
    Routine(Routine&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(m_handle); }
    Handle Release();

private:
    Handle m_handle = nullptr;
};

// Runs routines and delayed calls for their owning components. The engine owns one and drives
// it from its frame loop; routines die with their owner (disable of the object or destroy).
class RoutineScheduler
{
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts the routine and runs it to its first wait; answers its id (0 when it already ended).
    RoutineId Start(Routine routine, Component* owner, std::string name = {});
    void Stop(RoutineId id);
    void StopAllOf(const Component* owner);
    bool IsRunning(RoutineId id) const;
    size_t Count() const { return m_routines.size(); }

    // Delayed and repeating calls keyed by name per owner (repeat <= 0: once).
    void Invoke(Component* owner, const std::string& name, std::function<void()> call, double delay, double repeat);
    void CancelInvoke(const Component* owner, const std::string& name);
    void CancelAllInvokes(const Component* owner);
    bool IsInvoking(const Component* owner, const std::string& name) const;

    // Frame phases, called by the engine.
    void RunFramePhase();
    void RunEndOfFramePhase();
    void Clear();

private:
    struct Entry
    {
        RoutineId id = 0;
        Routine::Handle handle = nullptr;
        Component* owner = nullptr;
        std::string name;
        bool stopped = false;
        bool running = false;
    };
    struct InvokeEntry
    {
        uint64_t order = 0;
        Component* owner = nullptr;
        std::string name;
        std::function<void()> call;
        double due = 0.0;
        double repeat = 0.0;
        bool cancelled = false;
    };

    bool Ready(Entry& entry, bool endOfFrame) const;
    void Resume(Entry& entry);
    void Destroy(Entry& entry);
    void Collect();

    std::map<RoutineId, std::unique_ptr<Entry>> m_routines;
    std::vector<std::unique_ptr<InvokeEntry>> m_invokes;
    RoutineId m_nextId = 1;
    uint64_t m_nextInvokeOrder = 1;
};

} // namespace Platform
