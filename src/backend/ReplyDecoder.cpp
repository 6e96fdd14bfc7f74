/*
 * Runs tasks one by one on a single worker thread, started on first use, and gives each caller a
 * wait for its own task. Run queues a job and wakes the worker, Work drains the queue, and the
 * job's flag ends the wait. m_lock covers the queue, the stop flag and the thread's start; tasks
 * run outside it.
 */
#include "backend/ReplyDecoder.h"

#include "core/debugging/Debugger.h"
#include "core/debugging/SharedSystems.h"

#include <atomic>
#include <exception>
#include <string>
#include <system_error>

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;

namespace Grovik
{

struct ReplyDecoder::Job
{
    std::function<void()> task;
    std::atomic<bool> running{true};
};

ReplyDecoder::~ReplyDecoder()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock, so the worker cannot test its condition, miss the change and then
        // sleep through the notification.
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
    {
        m_worker.join();
    }
}

Platform::WaitWhile ReplyDecoder::Run(std::function<void()> task)
{
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    bool inline_ = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A failed start leaves m_worker unjoinable, so the next Run tries again.
        if (!m_worker.joinable())
        {
            try
            {
                m_worker = std::thread([this] { Work(); });
            }
            catch (const std::system_error& error)
            {
                Debugger::Error(std::string("Could not start the reply decoder's thread, decoding here: ") + error.what(),
                                SharedSystems::GROVIK);
                inline_ = true;
            }
        }
        if (!inline_)
        {
            m_jobs.push_back(job);
        }
    }
    if (inline_)
    {
        RunGuarded(job->task);
        job->running.store(false, std::memory_order_release);
    }
    else
    {
        m_wake.notify_one();
    }
    // The closure shares ownership of the job, so the flag outlives the queue entry. Acquire pairs
    // with the release store, making the task's results visible once false is read.
    return Platform::WaitWhile{[job] { return job->running.load(std::memory_order_acquire); }};
}

void ReplyDecoder::Work()
{
    for (;;)
    {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
            {
                return; // stopping, and every queued task ran
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        RunGuarded(job->task);
        // The task and what it captured go before the wait ends, as with a thread of its own.
        job->task = nullptr;
        job->running.store(false, std::memory_order_release);
    }
}

// An exception leaving Work would end the program, and one that skipped the store to running would
// leave the caller waiting forever.
void ReplyDecoder::RunGuarded(const std::function<void()>& task)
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
        Debugger::Error(std::string("Reply decoding failed: ") + error.what(), SharedSystems::GROVIK);
    }
    catch (...)
    {
        Debugger::Error("Reply decoding failed with an unknown error", SharedSystems::GROVIK);
    }
}

} // namespace Grovik
