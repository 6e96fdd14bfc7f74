#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// What became of a writer process killed mid-work.
struct KilledWriter
{
    bool ready = false;  // it finished at least one whole write before the kill
    bool killed = false; // it ended by SIGKILL, not on its own
    int status = 0;      // the raw wait status

    // Runs `writer` in a forked child. The writer calls `ready()` after each whole write (only
    // the first call signals the parent). The parent waits for that signal, lets the child go on
    // for `delay`, then kills it with SIGKILL and waits for it. A writer that throws or returns
    // ends the child without a kill, which the result shows.
    static KilledWriter Run(const std::function<void(const std::function<void()>& ready)>& writer,
                            std::chrono::microseconds delay)
    {
        KilledWriter result;
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
        {
            return result;
        }
        pid_t child = ::fork();
        if (child < 0)
        {
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            return result;
        }
        if (child == 0)
        {
            ::close(pipeFds[0]);
            bool signalled = false;
            try
            {
                writer([&] {
                    if (!signalled)
                    {
                        signalled = ::write(pipeFds[1], "r", 1) == 1;
                    }
                });
            }
            catch (...)
            {
                ::_exit(2);
            }
            ::_exit(3);
        }
        ::close(pipeFds[1]);
        char byte = 0;
        result.ready = ::read(pipeFds[0], &byte, 1) == 1;
        ::close(pipeFds[0]);
        if (result.ready)
        {
            ::usleep(static_cast<useconds_t>(delay.count()));
        }
        ::kill(child, SIGKILL);
        if (::waitpid(child, &result.status, 0) == child)
        {
            result.killed = WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGKILL;
        }
        return result;
    }
};
