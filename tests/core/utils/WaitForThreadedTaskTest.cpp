/*
 * Exercises a task that runs on its own thread while a routine waits for it frame by frame. The
 * tests hold a worker at a gate to control when it ends, then run frames by hand to see when the
 * routine continues. They also cover tasks that throw, a routine stopped while its worker is still
 * busy, and tasks used without a routine. Values captured by reference must outlive the worker, so
 * they are declared before the task starts.
 */
#include "support/KernelFixture.h"

#include "core/debugging/Debugger.h"
#include "core/utils/WaitForThreadedTask.h"

#include "platform/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace
{

// Holds a task until released.
class Gate
{
public:
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The condition is tested before sleeping and after each wake-up, so an early Open is not
        // missed and a stray wake-up does not let the task through.
        m_changed.wait(lock, [this] { return m_open; });
    }
    void Open()
    {
        {
            // Setting the flag under the lock keeps it from changing between a waiter's test and
            // its sleep, where the notification would be lost. The gate never closes again.
            std::lock_guard<std::mutex> guard(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

class Owner : public Component
{
};

// Has no time limit, so the gate of the task must be open before this is called.
void WaitUntilEnded(const WaitForThreadedTask& task)
{
    while (task.IsRunning())
    {
        std::this_thread::yield();
    }
}

class WaitForThreadedTaskTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first so that the kernel is set up before an object is created in
        // it.
        KernelFixture::SetUp();
        m_owner = SceneObject::CreateWith<Owner>("owner");
    }

    Owner* m_owner = nullptr;
};

} // namespace

TEST_F(WaitForThreadedTaskTest, RoutineResumesTheFrameAfterTheTaskEnds)
{
    Gate gate;
    std::vector<std::string> steps;
    std::thread::id worker;
    WaitForThreadedTask* running = nullptr;
    // A coroutine lambda reaches its captures through the lambda object, so it is kept in a named
    // variable that outlives the suspended routine.
    auto routine = [&]() -> Routine {
        steps.push_back("start");
        WaitForThreadedTask task([&] {
            gate.Wait();
            worker = std::this_thread::get_id();
        });
        // Points into the routine's own frame and is valid only until the routine ends, so it is
        // cleared right after the wait.
        running = &task;
        co_await task;
        running = nullptr;
        steps.push_back("resumed");
    };
    RoutineId id = m_owner->StartRoutine(routine());
    // StartRoutine runs the routine up to its first wait before returning, so the pointer is
    // already set.
    ASSERT_NE(running, nullptr);
    Frames(5);
    EXPECT_EQ(steps, (std::vector<std::string>{"start"}));
    EXPECT_TRUE(running->KeepWaiting());
    gate.Open();
    // Without this the single frame could pass before the worker has ended, and the routine would
    // not yet resume.
    WaitUntilEnded(*running);
    Frames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "resumed"}));
    EXPECT_FALSE(m_owner->IsRoutineRunning(id));
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST_F(WaitForThreadedTaskTest, ThrowingTaskIsLoggedAndStillEndsTheWait)
{
    Core::Debugging::Debugger::SetDevelopmentOutput(true);
    std::vector<std::string> errors;
    uint64_t listener = Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error)
        {
            errors.push_back(line);
        }
    });
    int resumed = 0;
    auto routine = [&](bool standard) -> Routine {
        // One task throws a standard exception and the other a plain int, which a handler for
        // std::exception would not catch. An exception that escaped a thread would end the whole
        // process.
        WaitForThreadedTask task([standard] {
            if (standard)
            {
                throw std::runtime_error("decode failed");
            }
            throw 42;
        });
        co_await task.Wait();
        ++resumed;
    };
    m_owner->StartRoutine(routine(true));
    m_owner->StartRoutine(routine(false));
    // If a throwing task never ended the wait, the test would fail after ten seconds instead of
    // hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (resumed < 2 && std::chrono::steady_clock::now() < deadline)
    {
        Frames(1);
        std::this_thread::yield();
    }
    // Undone before the checks, because a failed ASSERT returns at once and would leave the
    // listener pointing at a dead vector.
    Log::RemoveListener(listener);
    Core::Debugging::Debugger::ResetForTesting();
    EXPECT_EQ(resumed, 2);
    ASSERT_EQ(errors.size(), 2u);
    // Two workers ran side by side, so either error may have been logged first.
    const bool named = errors[0].find("decode failed") != std::string::npos || errors[1].find("decode failed") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(WaitForThreadedTaskTest, WorkerIsJoinedWhenTheWaitIsAbandoned)
{
    Gate gate;
    std::atomic<bool> finished{false};
    auto routine = [&]() -> Routine {
        WaitForThreadedTask task([&] {
            gate.Wait();
            finished = true;
        });
        co_await task;
    };
    m_owner->StartRoutine(routine());
    Frames(2);
    // Destroying the owner stops the routine; its task is waited for, not left running.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.Open();
    });
    Engine::Get().Destroy(m_owner->Object());
    Frames(1);
    EXPECT_TRUE(finished);
    // A thread object destroyed without being joined would terminate the program.
    opener.join();
}

TEST_F(WaitForThreadedTaskTest, KeepWaitingJoinAllAndMoves)
{
    std::atomic<int> done{0};
    WaitForThreadedTask first([&] { ++done; }, ThreadPriority::Lowest);
    WaitForThreadedTask second([&] { ++done; });
    // Waits for both workers, so the exact count can be checked without polling.
    WaitForThreadedTask::JoinAll();
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(first.KeepWaiting());
    EXPECT_FALSE(second.IsRunning());

    WaitForThreadedTask moved = std::move(first);
    EXPECT_FALSE(moved.KeepWaiting());
    // Assigns a new task over one that has ended; the waiting and the result follow the object
    // that was moved to.
    moved = WaitForThreadedTask([&] { ++done; });
    WaitUntilEnded(moved);
    EXPECT_FALSE(moved.KeepWaiting());
    EXPECT_EQ(done, 3);
    // A null function is accepted and counts as a task that ends without doing anything.
    WaitForThreadedTask empty(nullptr);
    WaitUntilEnded(empty);
    EXPECT_FALSE(empty.KeepWaiting());
}
