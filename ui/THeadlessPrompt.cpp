/*
 * Writes each message as one line "velliqua: kind: message" to the stream given at construction,
 * and answers every request the way a user who declines would. Ask returns Cancel, the file and
 * folder requests return empty names, InputText returns false, and OpenUrl only logs the URL. No
 * method uses its parent widget.
 */
#include "ui/THeadlessPrompt.h"

#include <QUrl>

void THeadlessPrompt::Write(const char *kind, const QString &message)
{
    // With a null stream all messages are dropped, but the answers stay the same.
    if (!FOut)
        return;
    // Written by length: a NUL inside the message must not cut it short.
    const QByteArray text = message.toUtf8();
    std::fprintf(FOut, "velliqua: %s: ", kind);
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), FOut);
    std::fputc('\n', FOut);
    // Flushed after each line so the message appears at once, in order with other output.
    std::fflush(FOut);
}

void THeadlessPrompt::ShowWarning(QWidget *, const QString &message)
{
    Write("warning", message);
}

void THeadlessPrompt::ShowInfo(QWidget *, const QString &message)
{
    Write("info", message);
}

void THeadlessPrompt::ShowError(QWidget *, const QString &message)
{
    Write("error", message);
}

IPrompt::TAnswer THeadlessPrompt::Ask(QWidget *, const QString &message)
{
    // The kind records the answer given, so the log shows what the run assumed.
    Write("question answered Cancel", message);
    return TAnswer::Cancel;
}

QString THeadlessPrompt::SaveFileName(QWidget *, const TFileDialogSpec &)
{
    return {};
}

QString THeadlessPrompt::OpenFileName(QWidget *, const TFileDialogSpec &)
{
    return {};
}

QString THeadlessPrompt::FolderName(QWidget *, const QString &)
{
    return {};
}

bool THeadlessPrompt::InputText(QWidget *, const QString &, const QString &, QString &)
{
    return false;
}

bool THeadlessPrompt::OpenUrl(const QUrl &url)
{
    Write("not opened", url.toString());
    return false;
}
