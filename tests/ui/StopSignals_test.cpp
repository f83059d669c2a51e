#include "ui/TStopSignals.h"

#include "TWatchdog.h"
#include "platform/Exceptions.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

using THandler = void (*)(int);

THandler HandlerOf(int signal)
{
    struct sigaction action = {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// Sets a signal's handler for the length of a test.
class TScopedHandler final
{
public:
    TScopedHandler(int signal, THandler handler) : FSignal(signal) { FOld = std::signal(signal, handler); }
    ~TScopedHandler() { std::signal(FSignal, FOld); }
    TScopedHandler(const TScopedHandler &) = delete;
    TScopedHandler &operator=(const TScopedHandler &) = delete;

private:
    int FSignal;
    THandler FOld;
};

} // namespace

// Each signal is caught and named; the first one counts at once (for work
// that does not return to the event loop) and is reported once the loop runs.
TEST(StopSignals, EachSignalIsCaughtCountsAtOnceAndIsReportedOnce)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TScopedHandler defaults(signal, SIG_DFL);
        TStopSignals stop;
        QSignalSpy stopped(&stop, &TStopSignals::Stopped);
        EXPECT_EQ(stop.Received(), 0);
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(stop.Received(), signal);
        {
            TWatchdog watchdog("the stop's report");
            while (stopped.isEmpty())
                QTest::qWait(5);
        }
        // A later signal neither replaces the first nor reports again.
        ASSERT_EQ(std::raise(signal == SIGTERM ? SIGINT : SIGTERM), 0);
        QTest::qWait(50);
        ASSERT_EQ(stopped.size(), 1);
        EXPECT_EQ(stopped.front().front().toInt(), signal);
        EXPECT_EQ(stop.Received(), signal);
    }
    EXPECT_EQ(TStopSignals::Name(SIGTERM), QStringLiteral("SIGTERM"));
    EXPECT_EQ(TStopSignals::Name(SIGINT), QStringLiteral("SIGINT"));
    EXPECT_EQ(TStopSignals::Name(SIGHUP), QStringLiteral("SIGHUP"));
}

// While one watches, the handlers are its own; afterwards those from before
// are back, and a signal ignored from the start (nohup) stays ignored.
TEST(StopSignals, RestoresTheHandlersAndLeavesIgnoredSignalsIgnored)
{
    TScopedHandler term(SIGTERM, SIG_DFL);
    TScopedHandler hup(SIGHUP, SIG_IGN);
    {
        TStopSignals stop;
        EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
        ASSERT_EQ(std::raise(SIGHUP), 0);
        EXPECT_EQ(stop.Received(), 0);
        // One at a time: a second would take the first one's handlers.
        EXPECT_THROW(TStopSignals(), Exception);
    }
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    // A new one starts without the signal of the one before.
    {
        TStopSignals first;
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_EQ(first.Received(), SIGTERM);
    }
    TStopSignals second;
    EXPECT_EQ(second.Received(), 0);
}
