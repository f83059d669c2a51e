#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Ends the test program with a message when a step that must finish does not,
// so a deadlock fails the test instead of hanging the suite. It never judges
// how long a step took.
class TWatchdog final
{
public:
    explicit TWatchdog(const char *what, std::chrono::seconds limit = std::chrono::seconds(120))
        : FThread([this, what, limit] {
              std::unique_lock lock(FMutex);
              if (!FDone.wait_for(lock, limit, [this] { return FFinished; })) {
                  std::fprintf(stderr, "watchdog: %s did not finish\n", what);
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          })
    {}

    ~TWatchdog()
    {
        {
            std::lock_guard lock(FMutex);
            FFinished = true;
        }
        FDone.notify_all();
        FThread.join();
    }

    TWatchdog(const TWatchdog &) = delete;
    TWatchdog &operator=(const TWatchdog &) = delete;

private:
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FFinished = false;
    std::thread FThread; // last: starts once the members above exist
};
