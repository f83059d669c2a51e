#include "platform/CrossThread.h"

#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A worker that calls onto the test's thread, as the download and FTP
// workers call onto the window's.
class TCallingThread final : public QThread
{
public:
    explicit TCallingThread(QObject *context) : FContext(context) {}
    QThread *CalledOn = nullptr;
    int Result = 0;
    QString Failure;

protected:
    void run() override
    {
        Result = CallOnThread(FContext, [this] {
            CalledOn = QThread::currentThread();
            return 42;
        });
        try {
            CallOnThread(FContext, [] { throw EInOutError(QStringLiteral("書けません。")); });
        } catch (const EInOutError &e) {
            Failure = e.Message();
        }
    }

private:
    QObject *FContext;
};

TEST(CrossThread, CallsRunOnTheContextsThreadAndBringBackResultAndFailure)
{
    QObject context;
    TCallingThread worker(&context);
    worker.start();
    // A bare wait would deadlock: the worker is blocked in its calls.
    JoinServingEvents(worker);
    EXPECT_EQ(worker.CalledOn, QThread::currentThread());
    EXPECT_EQ(worker.Result, 42);
    EXPECT_EQ(worker.Failure, QStringLiteral("書けません。"));
}

// Drops every call to the object it watches, as Qt drops one whose context
// goes before the call is served.
class TCallDropper final : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::MetaCall; }
};

// A call that never ran cannot bring back a result: the caller hears so
// instead of reading one that was never made.
TEST(CrossThread, ACallThatNeverRanRaises)
{
    QObject context;
    TCallDropper dropper;
    context.installEventFilter(&dropper);
    std::atomic<bool> ran = false;
    QString failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            CallOnThread(&context, [&] {
                ran = true;
                return 42;
            });
        } catch (const Exception &e) {
            failure = e.Message();
        }
    }));
    worker->start();
    JoinServingEvents(*worker);
    EXPECT_FALSE(ran);
    EXPECT_EQ(failure, QStringLiteral("呼び出し先がなくなったため、処理を実行できませんでした。"));
}

TEST(CrossThread, ACallOnTheContextsOwnThreadRunsAtOnce)
{
    QObject context;
    EXPECT_EQ(CallOnThread(&context, [] { return QStringLiteral("x"); }), QStringLiteral("x"));
    EXPECT_THROW(CallOnThread(&context, [] { throw EAbort(); }), EAbort);
}

} // namespace
