#pragma once

#include <utility>

#include <unistd.h>

// Owns a file descriptor: closes it, and so releases a lock taken on it,
// when it goes. -1 holds nothing.
class TDescriptor final
{
public:
    TDescriptor() = default;
    explicit TDescriptor(int fd) : FFd(fd) {}
    TDescriptor(TDescriptor &&other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TDescriptor &operator=(TDescriptor &&other) noexcept
    {
        std::swap(FFd, other.FFd);
        return *this;
    }
    ~TDescriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    int Get() const { return FFd; }

private:
    int FFd = -1;
};
