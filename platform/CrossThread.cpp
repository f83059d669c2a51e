/*
 * Joins a thread by waiting at most 10 ms at a time and, between waits, serving non-input events
 * and queued method calls.
 */
#include "platform/CrossThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

void JoinServingEvents(QThread &thread)
{
    constexpr int PollMs = 10;
    while (!thread.wait(QDeadlineTimer(PollMs))) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}
