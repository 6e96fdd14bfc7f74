#pragma once

#include "platform/Routine.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Grovik
{

// The worker thread the backend client decodes its replies on, kept for as long as the client
// lives: starting a thread per reply cost more than the whole exchange with the server (on a
// loaded machine over a millisecond, twice per reply, against tens of microseconds to wake a
// waiting one).
//
//   Platform::WaitWhile decoded = decoder.Run([text, result] { *result = JSON::JsonDecode(*text); });
//   co_await std::move(decoded);
//
// (Named, never awaited as a temporary: GCC 12 destroys a closure inside an awaited expression
// twice, which frees what it captured.)
//
// Tasks run one at a time, in the order they were handed over. The wait a Run returns ends at the
// first frame after its task ended, also when the task threw (what it threw is logged and stays
// on the worker). A task must work only on data handed to it (no engine objects, no save data).
// When no thread can be had, the task runs at once on the caller's thread and the wait ends at
// once. The destructor runs the tasks still queued, then joins the worker.
class ReplyDecoder
{
public:
    ReplyDecoder() = default;
    ~ReplyDecoder();
    ReplyDecoder(const ReplyDecoder&) = delete;
    ReplyDecoder& operator=(const ReplyDecoder&) = delete;

    Platform::WaitWhile Run(std::function<void()> task);

    // Whether the worker thread is running (it starts with the first task).
    bool HasWorker() const { return m_worker.joinable(); }

private:
    struct Job;

    void Work();
    static void RunGuarded(const std::function<void()>& task);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace Grovik
