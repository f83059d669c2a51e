#pragma once

#include <QObject>
#include <QString>

#include <csignal>

class QSocketNotifier;

// The signals by which a scheduler, a shutdown or the terminal asks a process
// to end (SIGTERM, SIGINT, SIGHUP), turned into a report on the thread that
// made this object, so that a run can end in order (its step interrupted,
// its temporaries removed, its result logged) instead of where it stands.
//
// While one exists these signals no longer end the process; destroying it
// brings back what was set before. One may exist at a time. The handler only
// records the signal and writes a byte to a pipe, which the event loop reads.
class TStopSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TStopSignals)

public:
    // Raises Exception when the signals cannot be caught.
    explicit TStopSignals(QObject *parent = nullptr);
    ~TStopSignals() override;

    // The first of the signals received since this object was made, 0 while
    // none: set by the handler itself, so that work that does not return to
    // the event loop can ask.
    int Received() const;
    // "SIGTERM", "SIGINT", "SIGHUP"; the number for any other.
    static QString Name(int signal);

signals:
    // Once, for the first signal, when the event loop reads the pipe.
    void Stopped(int signal);

private:
    void ReadPipe();

    QSocketNotifier *FNotifier = nullptr; // child
    struct sigaction FPrevious[3] = {};
    bool FCaught[3] = {};
    bool FReported = false;
};
