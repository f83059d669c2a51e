#include "ui/TStopSignals.h"

#include "platform/Exceptions.h"
#include "platform/SystemErrorText.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int StopSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler gets no context: what it touches is reached statically,
// and is only lock-free atomics and a write to a pipe.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> FirstSignal{0};
std::atomic<bool> Watching{false};

// The pipe lives as long as the process: a handler still running on another
// thread when the object goes must not write into a descriptor reused since.
struct TPipe
{
    int Read = -1;
    int Write = -1;
};

const TPipe &WakePipe()
{
    static TPipe pipe;
    static std::once_flag made;
    std::call_once(made, [] {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
            throw Exception(QStringLiteral("終了を求めるシグナルを受け取る準備ができません: ") +
                            SystemErrorText(errno));
        pipe = {fds[0], fds[1]};
    });
    return pipe;
}

std::atomic<int> WriteFd{-1};

extern "C" void OnStopSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    FirstSignal.compare_exchange_strong(none, signal);
    const int fd = WriteFd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already wakes the reader.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void Drain(int fd)
{
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

TStopSignals::TStopSignals(QObject *parent) : QObject(parent)
{
    if (Watching.exchange(true))
        throw Exception(QStringLiteral("終了を求めるシグナルを受け取る準備が二重に行われました。"));
    try {
        const TPipe &pipe = WakePipe();
        Drain(pipe.Read);
        FirstSignal = 0;
        WriteFd = pipe.Write;
        FNotifier = new QSocketNotifier(pipe.Read, QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TStopSignals::ReadPipe);
    } catch (...) {
        Watching = false;
        throw;
    }
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    // Calls that other threads are blocked in resume instead of failing.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        ::sigaction(StopSignals[i], nullptr, &FPrevious[i]);
        // A signal ignored when the program started stays ignored, as nohup
        // and a shell's background jobs rely on.
        if (FPrevious[i].sa_handler == SIG_IGN)
            continue;
        FCaught[i] = ::sigaction(StopSignals[i], &action, nullptr) == 0;
    }
}

TStopSignals::~TStopSignals()
{
    for (int i = 0; i < 3; ++i) {
        if (FCaught[i])
            ::sigaction(StopSignals[i], &FPrevious[i], nullptr);
    }
    WriteFd = -1;
    Watching = false;
}

int TStopSignals::Received() const
{
    return FirstSignal.load();
}

QString TStopSignals::Name(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(signal);
    }
}

void TStopSignals::ReadPipe()
{
    Drain(WakePipe().Read);
    const int signal = Received();
    if (signal == 0 || FReported)
        return;
    FReported = true;
    emit Stopped(signal);
}
