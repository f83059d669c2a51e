#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

// The result log of unattended runs: a text file of lines, read by its
// byte-order mark or else as code page 932 (older logs), always written back
// whole as UTF-8 with a mark and CR LF line ends.
class TResultLog final
{
public:
    // Lines end at CR LF, LF or CR; a break at the very end adds no line.
    static QStringList SplitLines(const QString &text);
    // The lines of a log file's bytes.
    static QStringList Decode(const QByteArray &bytes);
    static QByteArray Encode(const QStringList &lines);

    // The lines of the file; none when it does not exist. Throws EFOpenError
    // when it exists but cannot be read.
    static QStringList ReadLines(const QString &fileName);
    // How long an append waits for another run's append to the same log.
    static constexpr std::chrono::milliseconds DefaultLockWait{std::chrono::minutes(2)};

    // Puts text on top of the log as one line, or its lines at the end.
    // Appends of several runs follow one another: each locks the log itself
    // when it exists and, where the folder takes new files, a lock file
    // "<log>.lock" beside it too. Past lockWait the append fails and writes
    // nothing. Where the folder takes new files the log is replaced whole;
    // where it takes none (a root-owned log folder), an existing log is
    // rewritten in place, keeping its owner and mode.
    static void Append(const QString &fileName, const QString &text, bool atTop,
                       std::chrono::milliseconds lockWait = DefaultLockWait);
};
