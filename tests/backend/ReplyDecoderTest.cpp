#include "support/KernelFixture.h"

#include "backend/ReplyDecoder.h"
#include "core/debugging/Debugger.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Grovik::ReplyDecoder;
using namespace Platform;

namespace
{

class Owner : public Component
{
};

// Spins until the wait no longer asks to wait; false after 10 s.
bool Ends(const WaitWhile& wait)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wait.condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

using ReplyDecoderTest = KernelFixture;

} // namespace

// Every task runs off the caller's thread on the one kept worker, in the order handed over, and
// its wait lasts exactly until it ended; a routine waiting on one resumes in the next frame.
TEST_F(ReplyDecoderTest, TasksRunInOrderOnOneKeptWorker)
{
    auto decoder = std::make_unique<ReplyDecoder>();
    EXPECT_FALSE(decoder->HasWorker());
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::vector<WaitWhile> waits;
    for (int i = 0; i < 20; ++i)
    {
        waits.push_back(decoder->Run([&, i] {
            if (i == 0)
            {
                opened.wait();
            }
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        }));
    }
    EXPECT_TRUE(decoder->HasWorker());
    // The first task holds the worker, so none has ended.
    for (const WaitWhile& wait : waits)
    {
        EXPECT_TRUE(wait.condition());
    }
    gate.set_value();
    for (const WaitWhile& wait : waits)
    {
        ASSERT_TRUE(Ends(wait));
    }
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
        EXPECT_EQ(threads[static_cast<size_t>(i)], threads[0]);
    }
    EXPECT_NE(threads[0], std::this_thread::get_id());

    Owner* owner = SceneObject::CreateWith<Owner>("owner");
    std::promise<void> held;
    std::shared_future<void> released = held.get_future().share();
    std::vector<std::string> steps;
    auto routine = [&]() -> Routine {
        steps.push_back("start");
        // Named, as the client does: a closure inside the awaited expression is not safe with
        // the compiler we build with.
        WaitWhile wait = decoder->Run([released] { released.wait(); });
        co_await std::move(wait);
        steps.push_back("resumed");
    };
    owner->StartRoutine(routine());
    Frames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"start"}));
    held.set_value();
    ASSERT_TRUE(Ends(decoder->Run([] {}))); // one after the held task: that one ended too
    Frames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "resumed"}));
}

// A task that throws is logged, its wait ends all the same, and the worker goes on with the next.
TEST_F(ReplyDecoderTest, ThrowingTasksEndTheirWaitAndTheWorkerGoesOn)
{
    Core::Debugging::Debugger::SetDevelopmentOutput(true);
    std::mutex lock;
    std::vector<std::string> errors;
    uint64_t listener = Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error)
        {
            std::lock_guard<std::mutex> guard(lock);
            errors.push_back(line);
        }
    });
    ReplyDecoder decoder;
    std::atomic<int> ran{0};
    const WaitWhile first = decoder.Run([] { throw std::runtime_error("bad reply text"); });
    const WaitWhile second = decoder.Run([] { throw 7; });
    const WaitWhile third = decoder.Run([&] { ++ran; });
    EXPECT_TRUE(Ends(first));
    EXPECT_TRUE(Ends(second));
    EXPECT_TRUE(Ends(third));
    Log::RemoveListener(listener);
    Core::Debugging::Debugger::ResetForTesting();
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("bad reply text"), std::string::npos) << errors[0];
}

// Going away, the decoder runs what was still queued (nothing handed over is dropped) and joins
// its worker; data a task captured is released with it.
TEST_F(ReplyDecoderTest, DestructionRunsTheQueuedTasksFirst)
{
    std::atomic<int> ran{0};
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> watch = captured;
    std::vector<WaitWhile> waits;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::thread opener;
    {
        ReplyDecoder decoder;
        waits.push_back(decoder.Run([&] {
            opened.wait();
            ++ran;
        }));
        for (int i = 0; i < 5; ++i)
        {
            waits.push_back(decoder.Run([&ran, captured] { ran += *captured; }));
        }
        captured.reset();
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate.set_value();
        });
    }
    opener.join();
    EXPECT_EQ(ran, 6);
    EXPECT_TRUE(watch.expired());
    for (const WaitWhile& wait : waits)
    {
        EXPECT_FALSE(wait.condition());
    }
}
