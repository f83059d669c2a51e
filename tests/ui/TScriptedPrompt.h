#pragma once

#include "ui/IPrompt.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// A prompt for tests: every box is recorded instead of shown; questions and
// dialogs take their answers from queues the test fills (Cancel and an empty
// path when a queue is empty).
class TScriptedPrompt final : public IPrompt
{
public:
    enum class TKind
    {
        Warning,
        Info,
        Error,
        Question,
        SaveFile,
        OpenFile,
        Folder,
        Url,
        Input
    };

    struct TShown
    {
        TKind Kind;
        QString Text; // the message, the dialog's filter or title, or the address
    };

    std::vector<TShown> Shown;
    std::deque<TAnswer> Answers;
    std::deque<QString> Paths;
    // Answers of input boxes: a text for OK, nullopt for Cancel (Cancel too
    // when the queue is empty).
    std::deque<std::optional<QString>> Inputs;
    // Called after each box is recorded, e.g. to look at the window meanwhile.
    std::function<void(const TShown &)> OnShown;

    void ShowWarning(QWidget *, const QString &message) override { Record(TKind::Warning, message); }
    void ShowInfo(QWidget *, const QString &message) override { Record(TKind::Info, message); }
    void ShowError(QWidget *, const QString &message) override { Record(TKind::Error, message); }

    TAnswer Ask(QWidget *, const QString &message) override
    {
        Record(TKind::Question, message);
        return Take(Answers, TAnswer::Cancel);
    }

    QString SaveFileName(QWidget *, const TFileDialogSpec &spec) override
    {
        Record(TKind::SaveFile, spec.Filter);
        return Take(Paths, QString());
    }

    QString OpenFileName(QWidget *, const TFileDialogSpec &spec) override
    {
        Record(TKind::OpenFile, spec.Filter);
        return Take(Paths, QString());
    }

    QString FolderName(QWidget *, const QString &title) override
    {
        Record(TKind::Folder, title);
        return Take(Paths, QString());
    }

    bool InputText(QWidget *, const QString &, const QString &prompt, QString &value) override
    {
        Record(TKind::Input, prompt);
        const std::optional<QString> answer = Take(Inputs, std::optional<QString>());
        if (answer)
            value = *answer;
        return answer.has_value();
    }

    bool OpenUrl(const QUrl &url) override
    {
        Record(TKind::Url, url.toString());
        return true;
    }

    QStringList Texts(TKind kind) const
    {
        QStringList out;
        for (const TShown &s : Shown)
            if (s.Kind == kind)
                out << s.Text;
        return out;
    }

private:
    void Record(TKind kind, const QString &text)
    {
        Shown.push_back({kind, text});
        if (OnShown)
            OnShown(Shown.back());
    }

    template <class Q, class V> static V Take(Q &queue, V fallback)
    {
        if (queue.empty())
            return fallback;
        V value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
};
