/*
 * Gives each task a thread and a State that the handle, its wait conditions and a global registry
 * refer to. The worker clears isRunning as its last step; a waiter that sees this joins the
 * thread. The registry holds weak references, so it lets JoinAll find live tasks without
 * prolonging their lives.
 */
#include "core/utils/WaitForThreadedTask.h"

#include "core/debugging/Debugger.h"
#include "core/debugging/SharedSystems.h"

#include <exception>
#include <system_error>
#include <vector>

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;

namespace
{

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

// State is a private nested type that a free function cannot name, so the class's own methods pass
// it in as the template argument.
template <class State>
std::vector<std::weak_ptr<State>>& Registry()
{
    static std::vector<std::weak_ptr<State>> states;
    return states;
}

} // namespace

void WaitForThreadedTask::State::Join()
{
    // Several holders may join the same State; the lock makes them take turns, and later ones find
    // the thread no longer joinable.
    std::lock_guard<std::mutex> guard(joinLock);
    if (worker.joinable())
    {
        worker.join();
    }
}

void WaitForThreadedTask::Run(State* state, const std::function<void()>& task)
{
    try
    {
        if (task)
        {
            task();
        }
    }
    catch (const std::exception& error)
    {
        Debugger::Error(std::string("Threaded task failed: ") + error.what(), SharedSystems::CORE);
    }
    catch (...)
    {
        Debugger::Error("Threaded task failed with an unknown error", SharedSystems::CORE);
    }
    // The release store pairs with the acquire loads of the waiters, so whoever reads false also
    // sees everything the task wrote.
    state->isRunning.store(false, std::memory_order_release);
}

void WaitForThreadedTask::Register(const std::shared_ptr<State>& state)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto& states = Registry<State>();
    std::erase_if(states, [](const std::weak_ptr<State>& entry) { return entry.expired(); });
    states.push_back(state);
}

WaitForThreadedTask::WaitForThreadedTask(std::function<void()> task, ThreadPriority priority)
    : m_state(std::make_shared<State>())
{
    (void)priority;
    // The worker gets a plain pointer. With a shared one it could drop the last reference itself
    // and destroy its own joinable std::thread, which terminates the program.
    State* state = m_state.get();
    // Shared so that the task is still at hand for the inline run when the thread cannot be
    // created.
    auto work = std::make_shared<const std::function<void()>>(std::move(task));
    try
    {
        state->worker = std::thread([state, work] { Run(state, *work); });
    }
    catch (const std::system_error& error)
    {
        // No thread to be had: the work is not lost, it runs here instead.
        Debugger::Error(std::string("Could not start a worker thread, running the task inline: ") + error.what(),
                        SharedSystems::CORE);
        Run(state, *work);
        return;
    }
    Register(m_state);
}

WaitForThreadedTask::~WaitForThreadedTask()
{
    if (m_state)
    {
        m_state->Join();
    }
}

WaitForThreadedTask& WaitForThreadedTask::operator=(WaitForThreadedTask&& other) noexcept
{
    if (this != &other)
    {
        if (m_state)
        {
            // Dropping the old State unjoined could destroy a joinable thread, so assignment
            // blocks until the old task ends.
            m_state->Join();
        }
        m_state = std::move(other.m_state);
    }
    return *this;
}

bool WaitForThreadedTask::IsRunning() const
{
    return m_state && m_state->isRunning.load(std::memory_order_acquire);
}

bool WaitForThreadedTask::KeepWaiting() const
{
    if (IsRunning())
    {
        return true;
    }
    if (m_state)
    {
        m_state->Join();
    }
    return false;
}

Platform::WaitWhile WaitForThreadedTask::Wait() const
{
    // The condition holds its own reference and stays usable after this object is moved or
    // destroyed.
    std::shared_ptr<State> state = m_state;
    return Platform::WaitWhile{[state] {
        if (!state || !state->isRunning.load(std::memory_order_acquire))
        {
            if (state)
            {
                state->Join();
            }
            return false;
        }
        return true;
    }};
}

void WaitForThreadedTask::JoinAll()
{
    std::vector<std::shared_ptr<State>> live;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        for (const auto& entry : Registry<State>())
        {
            if (auto state = entry.lock())
            {
                live.push_back(std::move(state));
            }
        }
        Registry<State>().clear();
    }
    // Joined outside the registry lock, because a running task that starts another one needs that
    // lock to register it.
    for (const auto& state : live)
    {
        state->Join();
    }
}
