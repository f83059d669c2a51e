/*
 * Tests the two prompts: the Qt one, which shows real boxes and file dialogs, and the headless
 * one, which writes messages to a stream and answers nothing. Each dialog test queues a zero-delay
 * timer before the blocking call, so the timer's lambda runs inside the dialog's own modal loop.
 * There it finds the active modal widget, fills it in and accepts or rejects it. A nested timer
 * answers any second box that accepting raises. Headless tests write into a fixed buffer through
 * fmemopen and read the text back after the stream is closed.
 */
#include "support/TestSupport.h"
#include "ui/THeadlessPrompt.h"
#include "ui/TQtPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>

// A description that names its patterns shows the matched patterns in their
// place, never a second list after them.
TEST(TQtPrompt, FilterPairsBecomeQtFiltersMatchingBothCases)
{
    struct Case
    {
        QString filter;
        QString expected;
    };
    // Each filter is description|pattern pairs. The expected form joins the pairs with ";;", adds
    // the other letter case of each extension and turns "*.*" into "*". A description that lacks
    // its patterns gets them appended, so "Two|*.a;*.B" becomes "Two (*.a *.A *.B *.b)". A lone
    // description gives an empty filter.
    const Case cases[] = {
        {QStringLiteral("CSVファイル(*.CSV)|*.CSV|すべてのファイル(*.*)|*.*"),
         QStringLiteral("CSVファイル(*.CSV *.csv);;すべてのファイル(*)")},
        {QStringLiteral("スタイルシートファイル(*.CSS)|*.css"), QStringLiteral("スタイルシートファイル(*.css *.CSS)")},
        {QStringLiteral("シェルスクリプト (*.sh) |*.sh"), QStringLiteral("シェルスクリプト(*.sh *.SH)")},
        {QStringLiteral("Two|*.a;*.B"), QStringLiteral("Two (*.a *.A *.B *.b)")},
        {QStringLiteral("Text (UTF-8)|*.txt"), QStringLiteral("Text (UTF-8) (*.txt *.TXT)")},
        {QStringLiteral("dangling description only"), QString()},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TQtPrompt::ToQtFilter(c.filter), c.expected) << c.filter.toStdString();
}

TEST(TQtPrompt, OnlyWebAddressesAreOpened)
{
    TQtPrompt prompt;
    // Besides the non-web schemes, the empty address and a bare path must also be refused.
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "", "/tmp/x"})
        EXPECT_FALSE(prompt.OpenUrl(QUrl(QString::fromLatin1(address)))) << address;
}

// The one test that drives a real box: outside text stays plain and the
// standard buttons speak Japanese.
TEST(TQtPrompt, QuestionBoxIsPlainTextWithJapaneseButtons)
{
    // Translations are installed before the box exists, so its standard buttons take the Japanese
    // text checked below; failing to load them fails the test.
    ASSERT_TRUE(TQtPrompt::InstallTranslations(*QCoreApplication::instance()));
    TQtPrompt prompt;
    QString format;
    QStringList buttons;
    // The timer fires only once Ask's modal loop runs, so the box is the active modal widget.
    // Clicking No ends Ask with that answer.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat() == Qt::PlainText ? "plain" : "other";
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        box->button(QMessageBox::No)->click();
    });
    // The markup must reach the box unrendered, which the plain-text format check confirms.
    EXPECT_EQ(prompt.Ask(nullptr, QStringLiteral("<b>上書きしますか?</b>")), IPrompt::TAnswer::No);
    EXPECT_EQ(format, "plain");
    EXPECT_TRUE(buttons.contains(QStringLiteral("はい(&Y)"))) << buttons.join(',').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("いいえ(&N)"))) << buttons.join(',').toStdString();
}

TEST(THeadlessPrompt, MessagesGoToTheStreamAndNothingWaits)
{
    char buffer[512] = {};
    // Giving the stream one byte less than the buffer keeps a terminating zero at the end, so
    // fromUtf8 stops even if the stream fills it.
    std::FILE *out = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(out, nullptr);
    {
        THeadlessPrompt prompt(out);
        prompt.ShowWarning(nullptr, QStringLiteral("警告です"));
        prompt.ShowInfo(nullptr, QStringLiteral("完了"));
        // A headless question returns Cancel at once; file and folder choices come back empty, and
        // even a web address is not opened.
        EXPECT_EQ(prompt.Ask(nullptr, QStringLiteral("上書き?")), IPrompt::TAnswer::Cancel);
        EXPECT_TRUE(prompt.SaveFileName(nullptr, {}).isEmpty());
        EXPECT_TRUE(prompt.OpenFileName(nullptr, {}).isEmpty());
        EXPECT_TRUE(prompt.FolderName(nullptr, QStringLiteral("t")).isEmpty());
        EXPECT_FALSE(prompt.OpenUrl(QUrl(QStringLiteral("https://example.com/"))));
    }
    std::fclose(out);
    const QString text = QString::fromUtf8(buffer);
    EXPECT_TRUE(text.contains(QStringLiteral("warning: 警告です\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("info: 完了\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("上書き?")));
}

// The save dialog adds the default extension to a bare name, and the
// overwrite question must be about that file: "out" typed where "out.CSV"
// exists must not replace it unasked.
TEST(TQtPrompt, SaveDialogAsksAboutTheFileWithItsDefaultExtension)
{
    struct Case
    {
        bool overwritePrompt;
        QMessageBox::StandardButton answer; // NoButton: no question expected
        bool chosen;
    };
    // With the overwrite question, No keeps the dialog open and yields nothing, while Yes returns
    // the existing file. Without the question, no box appears and the existing file is chosen
    // directly.
    const Case cases[] = {
        {true, QMessageBox::No, false},
        {true, QMessageBox::Yes, true},
        {false, QMessageBox::NoButton, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.overwritePrompt ? c.answer == QMessageBox::Yes ? "answered Yes" : "answered No" : "no prompt");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString existing = dir.filePath(QStringLiteral("out.CSV"));
        {
            QFile file(existing);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        TFileDialogSpec spec;
        spec.Filter = QStringLiteral("CSVファイル(*.CSV)|*.CSV|すべてのファイル(*.*)|*.*");
        spec.DefaultExt = QStringLiteral(".CSV");
        // Using the folder as the file name opens the dialog inside it, so the bare "out" resolves
        // beside out.CSV.
        spec.FileName = dir.path();
        spec.OverwritePrompt = c.overwritePrompt;

        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("out"));
            // This timer is queued before accept, so it runs inside the overwrite box's loop if
            // one comes up. Without a box it returns and leaves asked false.
            QTimer::singleShot(0, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                asked = true;
                box->button(c.answer == QMessageBox::NoButton ? QMessageBox::Yes : c.answer)->click();
            });
            static_cast<QDialog *>(dialog)->accept(); // through QDialog: QFileDialog hides it
            if (dialog->isVisible())                  // kept open after No
                dialog->reject();
        });
        // This blocks until the dialog closes; the timers above are what close it.
        const QString chosen = TQtPrompt().SaveFileName(nullptr, spec);

        // A question is expected exactly when the case names an answer.
        EXPECT_EQ(asked, c.answer != QMessageBox::NoButton);
        EXPECT_EQ(chosen, c.chosen ? existing : QString());
    }
}

// The open dialog also takes the default extension: "proj" opens "proj.QMK".
TEST(TQtPrompt, OpenDialogAddsTheDefaultExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("proj.QMK"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TFileDialogSpec spec;
    spec.Filter = QStringLiteral("Velliquaプロジェクト(*.QMK)|*.QMK|すべてのファイル(*.*)|*.*");
    spec.DefaultExt = QStringLiteral(".QMK");
    spec.FileName = dir.path();
    spec.FileMustExist = true;

    QStringList shownFilters;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The lookups by object name need the widget-based dialog; if a child is missing, the
        // asserts stop the lambda.
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        for (int i = 0; i < types->count(); ++i)
            shownFilters << types->itemText(i);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("proj"));
        // A "not found" box would otherwise wait for an answer.
        QTimer::singleShot(0, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->reject();
        });
        static_cast<QDialog *>(dialog)->accept();
        if (dialog->isVisible())
            dialog->reject();
    });
    EXPECT_EQ(TQtPrompt().OpenFileName(nullptr, spec), existing);
    // The "*.*" entry collapses to "*", and the project pattern gains its lower-case twin.
    EXPECT_EQ(shownFilters, (QStringList{QStringLiteral("Velliquaプロジェクト(*.QMK *.qmk)"),
                                         QStringLiteral("すべてのファイル(*)")}));
}

TEST(THeadlessPrompt, MessageIsWrittenWholePastANul)
{
    char buffer[128] = {};
    std::FILE *out = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(out, nullptr);
    // The message carries a zero character in the middle, and the whole of it must still be
    // written.
    THeadlessPrompt(out).ShowWarning(nullptr, QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
    // The count comes from ftell because the buffer's text would otherwise look cut off at the
    // embedded zero.
    const long written = std::ftell(out);
    static const char expected[] = "velliqua: warning: before\0after\n";
    std::fclose(out);
    // Subtracting one from sizeof drops only the literal's final zero and keeps the embedded one.
    // The output is expected to be the program prefix, the word warning, the full message and a
    // newline.
    EXPECT_EQ(QByteArray(buffer, static_cast<int>(written)), QByteArray::fromRawData(expected, sizeof expected - 1));
}
