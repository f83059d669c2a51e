/*
 * Runs a loopback listener whose background thread accepts connections and keeps them open without
 * sending anything, so a client waiting for a greeting blocks. The constructor binds, listens and
 * reads the chosen port before it starts the thread. The destructor joins that thread before
 * closing any socket. If setup fails, Port stays 0 and no thread runs.
 */
#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// An FTP server that accepts connections and never says a word: the run
// waits in its login until the step is interrupted. It stops when destroyed.
class TSilentFtpServer final
{
public:
    TSilentFtpServer()
    {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The zeroed address leaves port 0, so the kernel picks a free port; getsockname then
        // reads it back.
        if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::listen(FListen, 8) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }

    ~TSilentFtpServer()
    {
        FStop = true;
        // Not joinable when setup failed and the thread never started.
        if (FThread.joinable())
            FThread.join();
        for (const int fd : FClients)
            ::close(fd);
        if (FListen >= 0)
            ::close(FListen);
    }

    TSilentFtpServer(const TSilentFtpServer &) = delete;
    TSilentFtpServer &operator=(const TSilentFtpServer &) = delete;

    quint16 Port() const { return FPort; }
    int Accepted() const { return FAccepted; }

private:
    void Serve()
    {
        while (!FStop) {
            pollfd wait = {FListen, POLLIN, 0};
            // The 50 ms timeout bounds how long the destructor waits for the loop to see FStop.
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                FClients.push_back(client);
                // Atomic because the test thread reads it through Accepted while this thread
                // counts.
                ++FAccepted;
            }
        }
    }

    int FListen = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FAccepted{0};
    std::vector<int> FClients; // the serving thread's until it is joined
    std::thread FThread;
};
