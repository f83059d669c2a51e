#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

// Answers the next modal dialog of type D from inside its own event loop:
// once it is the active modal widget, answer runs on it. Should no such
// dialog come up, every modal dialog is rejected so the test fails instead of
// waiting forever. Keep the object alive until the dialog has been shown.
template <class D> class TModalAnswer final
{
public:
    explicit TModalAnswer(std::function<void(D *)> answer) : FAnswer(std::move(answer))
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start();
    }

    bool Answered() const { return FAnswered; }

private:
    void Poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<D *>(modal)) {
            FTimer.stop();
            FAnswered = true;
            FAnswer(dialog);
        } else if (++FPolls > 500) {
            FTimer.stop();
            if (auto *other = qobject_cast<QDialog *>(modal))
                other->reject();
        }
    }

    std::function<void(D *)> FAnswer;
    QTimer FTimer;
    int FPolls = 0;
    bool FAnswered = false;
};
