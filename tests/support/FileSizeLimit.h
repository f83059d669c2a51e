#pragma once

#include <csignal>

#include <sys/resource.h>

namespace TestSupport {

// Limits the size of files this process writes, for one scope: a write past
// the limit then fails with EFBIG (also for root) instead of raising SIGXFSZ.
class TScopedFileSizeLimit final
{
public:
    explicit TScopedFileSizeLimit(rlim_t bytes) : FOldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &FOldLimit);
        rlimit limit = FOldLimit;
        limit.rlim_cur = bytes;
        FActive = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOldLimit);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TScopedFileSizeLimit(const TScopedFileSizeLimit &) = delete;
    TScopedFileSizeLimit &operator=(const TScopedFileSizeLimit &) = delete;

    bool IsActive() const { return FActive; }

private:
    void (*FOldHandler)(int);
    rlimit FOldLimit{};
    bool FActive = false;
};

} // namespace TestSupport
