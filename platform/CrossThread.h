#pragma once

#include "platform/Exceptions.h"

#include <QObject>
#include <QThread>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Runs fn on the thread of context and waits for it; its result comes back
// here and so does its exception (no exception may cross Qt's event loop).
// Called on that thread already, fn simply runs. The context's thread must
// be serving events, or be joined with JoinServingEvents. A call that never
// ran (its context went first) raises Exception.
template <class F> std::invoke_result_t<F &> CallOnThread(QObject *context, F &&fn)
{
    using R = std::invoke_result_t<F &>;
    if (QThread::currentThread() == context->thread())
        return fn();
    if constexpr (std::is_void_v<R>) {
        CallOnThread(context, [&fn] {
            fn();
            return true;
        });
    } else {
        std::exception_ptr failure;
        std::optional<R> result;
        const bool posted = QMetaObject::invokeMethod(
            context,
            [&] {
                try {
                    result.emplace(fn());
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
        // Qt drops a call whose context goes before it is served, and lets
        // the caller go on as if it had run.
        if (!posted || !result)
            throw Exception(QStringLiteral("呼び出し先がなくなったため、処理を実行できませんでした。"));
        return std::move(*result);
    }
}

// Waits until thread has ended while serving this thread's posted events
// (not user input), so that a CallOnThread the thread is blocked in is
// answered instead of deadlocking a bare wait. Posted calls are also
// delivered directly: event processing skips them when the join itself runs
// inside one. The caller keeps thread alive until this returns: nothing that
// is served here (the thread's last call, its finished signal) may free it.
void JoinServingEvents(QThread &thread);
