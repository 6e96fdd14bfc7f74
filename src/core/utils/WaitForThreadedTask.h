#pragma once

#include "platform/Routine.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

enum class ThreadPriority
{
    Lowest,
    BelowNormal,
    Normal,
    AboveNormal,
    Highest,
};

// Runs one task on a worker thread of its own and lets a timed routine wait for its end:
//
//   WaitForThreadedTask decode([&] { result = JSON::JsonDecode(body); });
//   co_await decode;              // or co_await decode.Wait();
//
// The routine resumes at the first frame after the task has ended. Whatever the task throws is
// caught on the worker thread and reported through Debugger; the wait ends all the same. The task must work only
// on data handed to it (no engine objects, no save data).
//
// The worker thread is owned: it is joined on the main thread when a wait sees the task ended,
// when the object is destroyed (waiting for the task if it still runs) and by JoinAll.
class WaitForThreadedTask
{
public:
    // Starts the task at once. The priority is accepted for callers that state one; the thread
    // runs at the platform's default priority.
    explicit WaitForThreadedTask(std::function<void()> task, ThreadPriority priority = ThreadPriority::Normal);
    ~WaitForThreadedTask();
    WaitForThreadedTask(WaitForThreadedTask&& other) noexcept = default;
    WaitForThreadedTask& operator=(WaitForThreadedTask&& other) noexcept;
    WaitForThreadedTask(const WaitForThreadedTask&) = delete;
    WaitForThreadedTask& operator=(const WaitForThreadedTask&) = delete;

    // Whether the task still runs; once it has ended the worker is joined.
    bool KeepWaiting() const;
    bool IsRunning() const;

    // The wait condition for a routine: waits while the task runs.
    Platform::WaitWhile Wait() const;
    operator Platform::WaitWhile() const { return Wait(); }

    // Waits for every task still running and joins its worker (at quit).
    static void JoinAll();

private:
    struct State
    {
        std::atomic<bool> isRunning{true};
        std::mutex joinLock;
        std::thread worker;

        void Join();
    };

    static void Run(State* state, const std::function<void()>& task);
    static void Register(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};
