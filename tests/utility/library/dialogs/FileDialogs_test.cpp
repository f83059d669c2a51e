/*
 * Drives the modal file dialogs TplOpenDialog and TplSaveDialog and the folder browser
 * TplBrowseFolder from inside their own event loops. The tests check what the list shows, what
 * Execute returns, which path results, and how caller events can veto or replace the rename,
 * delete, find and close steps. Each test queues a step with WhenShown before calling Execute,
 * because Execute blocks while the form is up. That step finds widgets by object name, inspects or
 * clicks them, and then closes the form. The FileDialogs fixture gives each test a fresh temporary
 * folder to fill with files.
 */
#include "support/TestSupport.h"
#include "utility/library/dialogs/plFileDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>

// Readable failure output for lists of texts.
inline void PrintTo(const QStringList &Texts, std::ostream *Out)
{
    *Out << Texts.join(QStringLiteral(", ")).toStdString();
}

using namespace plFileDialog;

namespace {

// Runs Step on the next modal window that Wanted accepts once it is up, from
// inside that window's own event loop. A window that never shows fails the
// test and closes whatever modal window is open, so nothing hangs.
void WhenShown(const QString &What, std::function<bool(QWidget *)> Wanted, std::function<void(QWidget *)> Step)
{
    // The timer has no parent and frees itself through deleteLater once it has either run Step or
    // given up.
    auto *timer = new QTimer;
    // The lambda is copied into the connection and is not mutable, so the tick count lives behind
    // a shared pointer where each call can change it.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, What, Wanted, Step] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && Wanted(modal)) {
            // Stopped before Step runs, because Step may open a nested event loop (a click that
            // shows another modal window, for one) in which this timer would fire again and repeat
            // Step.
            timer->stop();
            timer->deleteLater();
            Step(modal);
            return;
        }
        // 1000 ticks of 10 ms give a window about ten seconds to show.
        if (++*ticks > 1000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "window " << What.toStdString() << " never showed";
            // Rejecting whatever modal dialog is up lets the blocked Execute return. A modal
            // window that is not a QDialog is left open.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        }
    });
    timer->start(10);
}

// Runs Step on the next modal window named Name.
void WhenShown(const QString &Name, std::function<void(QWidget *)> Step)
{
    // Forms are told apart by object name, such as DialogForm, BrowseFolderDialog and FindInput in
    // the tests below.
    WhenShown(
        Name, [Name](QWidget *Window) { return Window->objectName() == Name; }, std::move(Step));
}

// Answers the next message box, returning its text through Text. Only a
// message box is taken: the dialog that raises it is modal too, and under load
// the wait may look before the box is up.
void AnswerMessageBox(QString *Text)
{
    WhenShown(
        QStringLiteral("message box"), [](QWidget *Window) { return qobject_cast<QMessageBox *>(Window) != nullptr; },
        [Text](QWidget *Window) {
            // The filter has matched only message boxes, so a static cast is enough here.
            auto *box = static_cast<QMessageBox *>(Window);
            *Text = box->text();
            // Accepting closes the box so the dialog step that raised it can go on.
            box->accept();
        });
}

void Touch(const QDir &Dir, const QString &Name, const QByteArray &Bytes = "x")
{
    QFile file(Dir.filePath(Name));
    // ASSERT inside a void helper returns only from the helper, and the test itself continues.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << Name.toStdString();
    // The file is closed when it goes out of scope, so the bytes are on disk once Touch returns.
    file.write(Bytes);
}

QStringList FileNames(const QString &Folder)
{
    // Hidden and System widen the listing so that dot-files and entries plain Files would skip are
    // compared too. The list is sorted by name so comparisons have a fixed order.
    return QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

template <class T> T *Child(QWidget *Window, const char *Name)
{
    T *child = Window->findChild<T *>(QString::fromLatin1(Name));
    // EXPECT rather than ASSERT: a missing widget records its name as a failure and the caller
    // gets null.
    EXPECT_NE(child, nullptr) << Name;
    return child;
}

// The rows the list shows, top to bottom.
QStringList Rows(TplCustomFileDialog &Dialog)
{
    QStringList rows;
    // Column 0 holds the shown name, which for files is the name without its extension.
    QAbstractItemModel *model = Dialog.ListView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString();
    return rows;
}

int Selected(TplCustomFileDialog &Dialog)
{
    const QModelIndexList rows = Dialog.ListView()->selectionModel()->selectedRows();
    // -1 when no row or more than one row is selected.
    return rows.size() == 1 ? rows.first().row() : -1;
}

void Select(TplCustomFileDialog &Dialog, int Row)
{
    QTableView *view = Dialog.ListView();
    // Setting the current index with ClearAndSelect and Rows makes the row both current and the
    // only selection, as a click would, so the dialog reacts to the change.
    view->selectionModel()->setCurrentIndex(view->model()->index(Row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

class FileDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the temporary folder cannot be made, the test stops here before any file is written.
        ASSERT_TRUE(FTemp.isValid());
        FDir = QDir(FTemp.path());
    }

    QString Folder() const { return FTemp.path(); }

    QTemporaryDir FTemp;
    QDir FDir;
};

} // namespace

TEST_F(FileDialogs, ListsFilesOfOneExtensionByNameWithoutExtension)
{
    // Mixed-case extensions, a longer extension, shortcuts, a hidden file and a name without
    // extension, plus the folder and two links added below, give each filter case something to
    // keep out.
    for (const char *name : {"b.txt", "A.TXT", "c.txt1", "d.lnk", "e.LNK", ".hidden.txt", "noext", "abc.txt",
                             "xABCy.txt", "abc.csv", "z.Txt"})
        Touch(FDir, QString::fromLatin1(name));
    ASSERT_TRUE(FDir.mkdir(QStringLiteral("folder.txt")));
    // A link to a target that does not exist; it must not be listed.
    ASSERT_TRUE(QFile::link(QStringLiteral("missing-target"), FDir.filePath(QStringLiteral("dangling.txt"))));
    // A link to a real file is listed under its own name, as linked.
    ASSERT_TRUE(QFile::link(FDir.filePath(QStringLiteral("b.txt")), FDir.filePath(QStringLiteral("linked.txt"))));

    struct Case
    {
        const char *FileExt;
        const char *FindText;
        QStringList Expected;
    };
    // Extensions match without regard to case and the list sorts names the same way, so A comes
    // before abc and z comes last. With every extension allowed, abc.txt and abc.csv both show as
    // abc, and c from c.txt1 appears.
    const Case cases[] = {
        // Longer extensions, shortcuts, hidden files, folders and broken links stay out.
        {".txt", "", {"A", "abc", "b", "linked", "xABCy", "z"}},
        // Every extension but shortcuts, names without an extension included.
        {"", "", {"A", "abc", "abc", "b", "c", "linked", "noext", "xABCy", "z"}},
        {"*", "", {"A", "abc", "abc", "b", "c", "linked", "noext", "xABCy", "z"}},
        // A search text is a "contains" pattern, without regard to case.
        {".txt", "abc", {"abc", "xABCy"}},
        // A text with "*" is the pattern as it stands.
        {".txt", "x*", {"xABCy"}},
        {".csv", "", {"abc"}},
    };
    for (const Case &c : cases) {
        TplOpenDialog dialog;
        dialog.SetDirectory(Folder());
        dialog.SetFileExt(QString::fromLatin1(c.FileExt));
        dialog.SetFindText(QString::fromLatin1(c.FindText));
        QStringList rows;
        // The rows are read while the form is up, and then the form is rejected so Execute
        // returns.
        WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
            rows = Rows(dialog);
            static_cast<QDialog *>(Window)->reject();
        });
        // A rejected form makes Execute return false.
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(rows, c.Expected) << c.FileExt << " " << c.FindText;
    }
}

TEST_F(FileDialogs, OpenSelectsTheLastFileAndEnterAcceptsIt)
{
    for (const char *name : {"b.txt", "a.txt", "C.txt"})
        Touch(FDir, QString::fromLatin1(name));
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    bool okEnabled = false;
    QString caption;
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        // Sorting ignores case, so C is last, and the dialog starts on the last row, index 2.
        EXPECT_EQ(Rows(dialog), (QStringList{"a", "b", "C"}));
        EXPECT_EQ(Selected(dialog), 2);
        okEnabled = Child<QPushButton>(Window, "OKBtn")->isEnabled();
        caption = Window->windowTitle();
        EXPECT_EQ(Child<QPushButton>(Window, "OKBtn")->text(), QStringLiteral("開く"));
        Select(dialog, 1);
        // Return on the list with a file selected accepts the form like OK, taking row 1, which is
        // b.txt.
        QTest::keyClick(dialog.ListView(), Qt::Key_Return);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(caption, QStringLiteral("ファイルを開く"));
    // 1 is the accepted result; the cancel test below expects 2.
    EXPECT_EQ(dialog.ModalResult(), 1);
    EXPECT_EQ(dialog.FilePath(), FDir.filePath(QStringLiteral("b.txt")));
    // FileName is the chosen file's name without its folder or extension.
    EXPECT_EQ(dialog.FileName(), QStringLiteral("b"));
}

TEST_F(FileDialogs, OpenOnAnEmptyFolderKeepsOKDisabledAndEscCancels)
{
    Touch(FDir, QStringLiteral("other.csv"));
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    // A path set before Execute must come through a cancel unchanged.
    dialog.SetFilePath(QStringLiteral("/kept/path.txt"));
    bool okEnabled = true;
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        okEnabled = Child<QPushButton>(Window, "OKBtn")->isEnabled();
        // Enter without a file must not take the default button.
        QTest::keyClick(dialog.ListView(), Qt::Key_Return);
        EXPECT_TRUE(Window->isVisible());
        // Escape cancels the form.
        QTest::keyClick(dialog.ListView(), Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(okEnabled);
    // 2 is the cancelled result.
    EXPECT_EQ(dialog.ModalResult(), 2);
    EXPECT_EQ(dialog.FilePath(), QStringLiteral("/kept/path.txt"));
}

TEST_F(FileDialogs, BeforeCloseCanKeepTheFormOpen)
{
    Touch(FDir, QStringLiteral("a.txt"));
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    int asked = 0;
    // OnBeforeClose gets the selected path and decides through Action whether the form may close.
    dialog.OnBeforeClose = [&](TplCustomFileDialog *, const QString &FilePath, bool &Action) {
        EXPECT_EQ(FilePath, FDir.filePath(QStringLiteral("a.txt")));
        // On the first call asked becomes 1 and Action is false, so the form stays. On the second
        // call asked is 2 and Action is true, so the form closes.
        Action = ++asked > 1;
    };
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        QTest::mouseClick(Child<QPushButton>(Window, "OKBtn"), Qt::LeftButton);
        EXPECT_TRUE(Window->isVisible());
        // While the form is held open, ModalResult stays 0.
        EXPECT_EQ(dialog.ModalResult(), 0);
        QTest::mouseClick(Child<QPushButton>(Window, "OKBtn"), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(asked, 2);
}

TEST_F(FileDialogs, SaveJoinsFolderTypedNameAndExtension)
{
    Touch(FDir, QStringLiteral("old.txt"));
    struct Case
    {
        QString Directory;
        const char *FileExt;
        const char *Typed;
        QString Expected;
    };
    // The typed name is trimmed of blanks and tabs, and a folder ending in a slash gets no second
    // slash. With * the typed extension is kept instead of one being added.
    const Case cases[] = {
        {Folder(), ".txt", "  new name \t", Folder() + QStringLiteral("/new name.txt")},
        {Folder() + QLatin1Char('/'), ".txt", "new", Folder() + QStringLiteral("/new.txt")},
        {Folder(), "*", "new.dat", Folder() + QStringLiteral("/new.dat")},
    };
    for (const Case &c : cases) {
        TplSaveDialog dialog;
        dialog.SetDirectory(c.Directory);
        dialog.SetFileExt(QString::fromLatin1(c.FileExt));
        // A file name given with its extension shows in the edit without it.
        dialog.SetFileName(QStringLiteral("start.txt"));
        WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
            auto *edit = Child<QLineEdit>(Window, "FileEdit");
            auto *ok = Child<QPushButton>(Window, "OKBtn");
            EXPECT_TRUE(edit->isVisible());
            EXPECT_EQ(edit->text(), QStringLiteral("start"));
            EXPECT_EQ(ok->text(), QStringLiteral("保存"));
            edit->clear();
            // An empty name leaves nothing to save, so OK turns off.
            EXPECT_FALSE(ok->isEnabled());
            edit->setText(QString::fromLatin1(c.Typed));
            EXPECT_TRUE(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.FilePath(), c.Expected);
        // FileName follows the result: new name, new and new for the three cases.
        EXPECT_EQ(dialog.FileName(), QFileInfo(c.Expected).completeBaseName());
    }
}

TEST_F(FileDialogs, SavePicksANameFromTheList)
{
    Touch(FDir, QStringLiteral("report.txt"));
    TplSaveDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        // Save starts with no name, so OK is off until a name is typed or picked.
        EXPECT_FALSE(Child<QPushButton>(Window, "OKBtn")->isEnabled());
        Select(dialog, 0);
        // Picking a row copies its name, without the extension, into the edit.
        EXPECT_EQ(Child<QLineEdit>(Window, "FileEdit")->text(), QStringLiteral("report"));
        QTest::mouseClick(Child<QPushButton>(Window, "OKBtn"), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FilePath(), FDir.filePath(QStringLiteral("report.txt")));
}

TEST_F(FileDialogs, FindNarrowsTheListByNameWithoutRegardToCase)
{
    for (const char *name : {"Alpha.txt", "beta.txt", "ALPINE.txt", "other.alp"})
        Touch(FDir, QString::fromLatin1(name));
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    // doFindBtn adds the find button the test clicks.
    dialog.SetOptions({TplDialogOption::doFindBtn});
    QStringList filtered;
    QString caption;
    QString prompt;
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        // The input step is queued before the click, because the click opens the input box modally
        // and does not return until the box closes.
        WhenShown(QStringLiteral("FindInput"), [&](QWidget *Input) {
            auto *input = static_cast<QInputDialog *>(Input);
            // Title and label are joined so both are checked in one comparison.
            prompt = input->windowTitle() + QLatin1Char('|') + input->labelText();
            input->setTextValue(QStringLiteral("alp"));
            input->accept();
        });
        QTest::mouseClick(Child<QToolButton>(Window, "FindBtn"), Qt::LeftButton);
        // By the time the click returns, the list holds only names containing alp in any case;
        // other.alp is left out by its extension.
        filtered = Rows(dialog);
        caption = Window->windowTitle();
        static_cast<QDialog *>(Window)->reject();
    });
    dialog.Execute();
    EXPECT_EQ(prompt, QStringLiteral("ファイル名部分一致検索|検索文字列"));
    EXPECT_EQ(filtered, (QStringList{"Alpha", "ALPINE"}));
    // The caption gains the search text after the usual open caption.
    EXPECT_EQ(caption, QStringLiteral("ファイルを開く   [alp] を含むファイルリスト"));
    // The search text can still be read after the form has closed.
    EXPECT_EQ(dialog.AndFindText(), QStringLiteral("alp"));
}

namespace {

// Starts the in-place rename of Row, types Text and commits it, then serves
// events until Done tells that the rename has run: it runs only after the
// editor's commit and then its own call have come through the event queue.
void RenameRow(TplCustomFileDialog &Dialog, int Row, const QString &Text, const std::function<bool()> &Done)
{
    // The in-place editor works on the selected row, so the row is selected first.
    Select(Dialog, Row);
    QTest::keyClick(Dialog.ListView(), Qt::Key_F2);
    // F2 opens an editor named RenameEdit as a child of the list view.
    auto *editor = Dialog.ListView()->findChild<QLineEdit *>(QStringLiteral("RenameEdit"));
    ASSERT_NE(editor, nullptr);
    editor->setText(Text);
    // Return commits the editor; the rename itself runs later from the event queue.
    QTest::keyClick(editor, Qt::Key_Return);
    // A limit against a hang only.
    constexpr int LimitMs = 120'000;
    // qWaitFor serves events until Done holds or the limit passes.
    ASSERT_TRUE(QTest::qWaitFor(Done, LimitMs)) << "the rename never ran";
}

} // namespace

TEST_F(FileDialogs, RenameInPlaceKeepsTheExtension)
{
    Touch(FDir, QStringLiteral("a.txt"), "content");
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    QString renamedFrom, renamedTo;
    // OnAfterRename gets the old and new full paths, and Flag is true for a rename that went
    // through.
    dialog.OnAfterRename = [&](TplCustomFileDialog *, const QString &Old, const QString &New, bool Flag) {
        EXPECT_TRUE(Flag);
        renamedFrom = Old;
        renamedTo = New;
    };
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        // Done waits for OnAfterRename, the last step of the rename.
        RenameRow(dialog, 0, QStringLiteral("新しい名前"), [&] { return !renamedTo.isEmpty(); });
        EXPECT_EQ(Rows(dialog), QStringList{QStringLiteral("新しい名前")});
        // The renamed row stays selected, so OK opens the renamed file.
        EXPECT_EQ(Selected(dialog), 0);
        QTest::mouseClick(Child<QPushButton>(Window, "OKBtn"), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.Execute());
    const QString renamed = FDir.filePath(QStringLiteral("新しい名前.txt"));
    // Only the new name with its extension is on disk, and nothing of a.txt is left.
    EXPECT_EQ(FileNames(Folder()), QStringList{QStringLiteral("新しい名前.txt")});
    EXPECT_EQ(renamedFrom, FDir.filePath(QStringLiteral("a.txt")));
    EXPECT_EQ(renamedTo, renamed);
    EXPECT_EQ(dialog.FilePath(), renamed);
}

TEST_F(FileDialogs, RenameRefusalsChangeNothing)
{
    const QString sameName = QStringLiteral("同名のファイルが既に存在します．");
    const QString failed =
        QStringLiteral("名前の変更に失敗しました．不正な文字があるか.変更の権限がない可能性があります．");
    struct Case
    {
        QString Typed;
        QString Message;
    };
    // The same-name message comes for the file's own name, for another file's name and for a
    // working link's name. Separators, a NUL character, an empty name and a broken link's name
    // give the failure message instead.
    const Case cases[] = {
        {QStringLiteral("a"), sameName}, // unchanged
        {QStringLiteral("b"), sameName}, // another file's name
        {QStringLiteral("link"), sameName},
        {QStringLiteral("../escaped"), failed},
        {QStringLiteral("sub/inner"), failed},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("cut"), failed},
        {QString(), failed},
        {QStringLiteral("dangling"), failed}, // never replaces even a broken link
    };
    for (const Case &c : cases) {
        QTemporaryDir temp;
        QDir dir(temp.path());
        // An empty sub folder shows whether sub/inner moved anything into it.
        ASSERT_TRUE(dir.mkdir(QStringLiteral("sub")));
        Touch(dir, QStringLiteral("a.txt"), "A");
        Touch(dir, QStringLiteral("b.txt"), "B");
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("b.txt")), dir.filePath(QStringLiteral("link.txt"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("nowhere"), dir.filePath(QStringLiteral("dangling.txt"))));
        // The folder's entries before the rename, to compare with those after it.
        const QStringList before = FileNames(temp.path());
        TplOpenDialog dialog;
        dialog.SetDirectory(temp.path());
        dialog.SetFileExt(QStringLiteral(".txt"));
        QString message;
        WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
            // Armed before the rename, because the box comes up inside the rename step.
            AnswerMessageBox(&message);
            // Each refusal tells why in a message box.
            RenameRow(dialog, 0, c.Typed, [&] { return !message.isEmpty(); });
            // The list still shows the old name.
            EXPECT_EQ(Rows(dialog).value(0), QStringLiteral("a"));
            static_cast<QDialog *>(Window)->reject();
        });
        dialog.Execute();
        EXPECT_EQ(message, c.Message) << c.Typed.toStdString();
        EXPECT_EQ(FileNames(temp.path()), before) << c.Typed.toStdString();
        // The broken link still points at its first target, so it was not replaced.
        EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("dangling.txt"))).symLinkTarget(),
                  dir.filePath(QStringLiteral("nowhere")));
        EXPECT_TRUE(dir.exists(QStringLiteral("a.txt")));
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("sub"))).isEmpty());
    }
}

TEST_F(FileDialogs, BeforeRenameCanRefuse)
{
    Touch(FDir, QStringLiteral("a.txt"));
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    QString proposed;
    // OnBeforeRename sees the new full path with the extension already added, so b becomes b.txt.
    // Action false stops the rename.
    dialog.OnBeforeRename = [&](TplCustomFileDialog *, const QString &, const QString &New, bool &Action) {
        proposed = New;
        Action = false;
    };
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        // Done waits for the callback, because a refused rename calls nothing after it.
        RenameRow(dialog, 0, QStringLiteral("b"), [&] { return !proposed.isEmpty(); });
        static_cast<QDialog *>(Window)->reject();
    });
    dialog.Execute();
    EXPECT_EQ(proposed, FDir.filePath(QStringLiteral("b.txt")));
    EXPECT_EQ(FileNames(Folder()), QStringList{QStringLiteral("a.txt")});
}

TEST_F(FileDialogs, DeleteRemovesTheFileAndSelectsTheNextOne)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        Touch(FDir, QString::fromLatin1(name));
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    QStringList deleted;
    dialog.OnAfterDelete = [&](TplCustomFileDialog *, const QString &FilePath, bool Flag) {
        // Flag is true for a deletion that went through.
        EXPECT_TRUE(Flag);
        deleted << QFileInfo(FilePath).fileName();
    };
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        auto *ok = Child<QPushButton>(Window, "OKBtn");
        Select(dialog, 1);
        // Deleting row 1 (b) leaves a and c, and the selection stays at index 1, which is now c.
        QTest::keyClick(dialog.ListView(), Qt::Key_Delete);
        EXPECT_EQ(Rows(dialog), (QStringList{"a", "c"}));
        EXPECT_EQ(Selected(dialog), 1);
        EXPECT_TRUE(ok->isEnabled());
        // The last row gone, nothing is selected, so there is nothing to open.
        QTest::keyClick(dialog.ListView(), Qt::Key_Delete);
        EXPECT_EQ(Rows(dialog), QStringList{"a"});
        EXPECT_EQ(Selected(dialog), -1);
        EXPECT_FALSE(ok->isEnabled());
        static_cast<QDialog *>(Window)->reject();
    });
    dialog.Execute();
    // The callback ran once for each deletion, in order.
    EXPECT_EQ(deleted, (QStringList{"b.txt", "c.txt"}));
    EXPECT_EQ(FileNames(Folder()), QStringList{"a.txt"});
}

TEST_F(FileDialogs, DeleteThroughTheMenuReportsFailureAndHonoursBeforeDelete)
{
    Touch(FDir, QStringLiteral("keep.txt"));
    Touch(FDir, QStringLiteral("vanished.txt"));
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    dialog.OnBeforeDelete = [&](TplCustomFileDialog *, const QString &FilePath, bool &Action) {
        // Action false for keep.txt refuses its deletion.
        Action = !FilePath.endsWith(QStringLiteral("keep.txt"));
    };
    QString message;
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        auto *remove = Window->findChild<QAction *>(QStringLiteral("PopFileDelete"));
        ASSERT_NE(remove, nullptr);
        Select(dialog, 0); // keep
        // Refused by OnBeforeDelete: nothing happens and no box shows, which is why the answer is
        // armed only afterwards.
        remove->trigger();
        Select(dialog, 1); // vanished, removed behind the dialog's back
        ASSERT_TRUE(QFile::remove(FDir.filePath(QStringLiteral("vanished.txt"))));
        // Armed only now, for the failure message of the second deletion.
        AnswerMessageBox(&message);
        remove->trigger();
        // A failed deletion keeps its row, and so does a refused one.
        EXPECT_EQ(Rows(dialog), (QStringList{"keep", "vanished"}));
        static_cast<QDialog *>(Window)->reject();
    });
    dialog.Execute();
    EXPECT_EQ(message, QStringLiteral("削除できません．ファイルは読出し専用か削除の権限がありません．"));
    // Only vanished.txt is gone, and it was removed by QFile::remove, not by the dialog.
    EXPECT_EQ(FileNames(Folder()), QStringList{"keep.txt"});
}

TEST_F(FileDialogs, FolderButtonFollowsTheBrowseSelectionAndCancelRestores)
{
    ASSERT_TRUE(FDir.mkdir(QStringLiteral("one")));
    ASSERT_TRUE(FDir.mkdir(QStringLiteral("two")));
    QDir one(FDir.filePath(QStringLiteral("one")));
    QDir two(FDir.filePath(QStringLiteral("two")));
    // 40 files make the list taller than the view, so a scroll position can be checked.
    for (int i = 0; i < 40; ++i)
        Touch(one, QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    Touch(two, QStringLiteral("other.txt"));

    TplOpenDialog dialog;
    dialog.SetDirectory(one.path());
    // The browse dialog's root is the parent folder, so it can reach both one and two.
    dialog.SetRootDir(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    dialog.SetOptions({TplDialogOption::doFolderBtn});
    dialog.SetBrowseCaption(QStringLiteral("フォルダを選ぶ"));

    QStringList whileBrowsing;
    QString browseCaption;
    QPoint browsePos, expectedBrowsePos;
    int selectedBefore = -1, selectedAfter = -2, topBefore = -1, topAfter = -2;
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        Select(dialog, 5);
        // Row 20 is put at the top of the view, and it is kept along with the selection to check
        // that a cancel restores both.
        dialog.ListView()->scrollTo(dialog.ListView()->model()->index(20, 0), QAbstractItemView::PositionAtTop);
        selectedBefore = Selected(dialog);
        topBefore = dialog.ListView()->rowAt(0);
        // The browse dialog opens with its right edge on the form's.
        expectedBrowsePos = QPoint(Window->x() + Window->width() - 371, Window->y() + 40);
        WhenShown(QStringLiteral("BrowseFolderDialog"), [&](QWidget *Browse) {
            browseCaption = Browse->windowTitle();
            browsePos = Browse->pos();
            auto *tree = Child<QTreeView>(Browse, "TreeView");
            auto *model = static_cast<QFileSystemModel *>(tree->model());
            // QFileSystemModel::index(path) finds the tree row for a folder.
            tree->setCurrentIndex(model->index(two.path()));
            // Picking a folder in the tree lists it at once, before the browse dialog closes.
            whileBrowsing = Rows(dialog);
            static_cast<QDialog *>(Browse)->reject();
        });
        QTest::mouseClick(Child<QToolButton>(Window, "FolderBtn"), Qt::LeftButton);
        // Read after the browse dialog is cancelled: the folder, rows, selection and top row must
        // all be back as they were.
        selectedAfter = Selected(dialog);
        topAfter = dialog.ListView()->rowAt(0);
        EXPECT_EQ(Rows(dialog).size(), 40);
        EXPECT_EQ(dialog.Directory(), one.path());

        // This time the folder is chosen.
        WhenShown(QStringLiteral("BrowseFolderDialog"), [&](QWidget *Browse) {
            auto *tree = Child<QTreeView>(Browse, "TreeView");
            auto *model = static_cast<QFileSystemModel *>(tree->model());
            tree->setCurrentIndex(model->index(two.path()));
            QTest::mouseClick(Child<QPushButton>(Browse, "OKBtn"), Qt::LeftButton);
        });
        // This click returns after the browse dialog's OK, with the list now on two.
        QTest::mouseClick(Child<QToolButton>(Window, "FolderBtn"), Qt::LeftButton);
        // two holds only other.txt, at row 0.
        Select(dialog, 0);
        QTest::mouseClick(Child<QPushButton>(Window, "OKBtn"), Qt::LeftButton);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(browseCaption, QStringLiteral("フォルダを選ぶ"));
    EXPECT_EQ(whileBrowsing, QStringList{"other"});
    EXPECT_EQ(selectedAfter, selectedBefore);
    EXPECT_EQ(topBefore, 20);
    EXPECT_EQ(topAfter, topBefore);
    EXPECT_EQ(browsePos, expectedBrowsePos);
    EXPECT_EQ(dialog.Directory(), two.path());
    EXPECT_EQ(dialog.FilePath(), two.filePath(QStringLiteral("other.txt")));
}

TEST_F(FileDialogs, ReopensWhereTheUserLeftIt)
{
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        Window->move(40, 50);
        Window->resize(420, 330);
        static_cast<QDialog *>(Window)->reject();
    });
    dialog.Execute();
    // The geometry is saved when the form closes, even when it is rejected.
    EXPECT_EQ(QRect(dialog.FormLeft(), dialog.FormTop(), dialog.FormWidth(), dialog.FormHeight()),
              QRect(40, 50, 420, 330));
    QRect reopened;
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        reopened = QRect(Window->pos(), Window->size());
        static_cast<QDialog *>(Window)->reject();
    });
    dialog.Execute();
    // The next Execute shows the form at the saved place and size.
    EXPECT_EQ(reopened, QRect(40, 50, 420, 330));
}

// ---- folder browse dialog ----

TEST(BrowseFolder, FormSizeHasAMinimum)
{
    struct Case
    {
        int Width, Height, ExpectedWidth, ExpectedHeight;
    };
    // Sizes below 371 by 311 are raised to it and larger ones are kept: 300 by 200 becomes 371 by
    // 311, 372 by 330 stays, and -5 by 0 becomes the minimum.
    const Case cases[] = {{300, 200, 371, 311}, {372, 330, 372, 330}, {371, 311, 371, 311}, {-5, 0, 371, 311}};
    for (const Case &c : cases) {
        TplBrowseFolder browse(nullptr);
        browse.SetFormWidth(c.Width);
        browse.SetFormHeight(c.Height);
        EXPECT_EQ(browse.FormWidth(), c.ExpectedWidth) << c.Width;
        EXPECT_EQ(browse.FormHeight(), c.ExpectedHeight) << c.Height;
    }
}

TEST(BrowseFolder, OptionsMapToTheirFlags)
{
    // An empty option set gives 0, and several options combine into one mask.
    EXPECT_EQ(BrowseFlags({}), 0u);
    EXPECT_EQ(BrowseFlags({TplBrowseOption::bifReturnOnlyFSDirs}), 0x0001u);
    EXPECT_EQ(BrowseFlags({TplBrowseOption::bifNewDialogStyle, TplBrowseOption::bifEditBox}), 0x0050u);
    EXPECT_EQ(BrowseFlags({TplBrowseOption::bifShareAble, TplBrowseOption::bifBroowseForComputer}), 0x9000u);
    // Each special folder maps to a fixed number.
    EXPECT_EQ(SpecialDirId(TplBFSpecialDir::sfMyVidio), 14);
    EXPECT_EQ(SpecialDirId(TplBFSpecialDir::sfDesktopDirectory), 16);
    EXPECT_EQ(SpecialDirId(TplBFSpecialDir::sfCommon_Music), 53);
    EXPECT_EQ(SpecialDirId(TplBFSpecialDir::sfProfiles), 62);
}

TEST(BrowseFolder, PicksAFolderAndLetsTheCallerSetStatusAndOK)
{
    QTemporaryDir temp;
    QDir root(temp.path());
    ASSERT_TRUE(root.mkdir(QStringLiteral("start")));
    ASSERT_TRUE(root.mkdir(QStringLiteral("ロック")));
    ASSERT_TRUE(root.mkdir(QStringLiteral("pick")));
    TplBrowseFolder browse(nullptr);
    // The temporary folder is the root, with no special folder, so the tree starts there.
    browse.SetRootDir(temp.path());
    browse.SetRootSpecialDir(TplBFSpecialDir::sfNone);
    browse.SetInitDir(root.filePath(QStringLiteral("start")));
    browse.SetOptions({TplBrowseOption::bifReturnOnlyFSDirs, TplBrowseOption::bifStatusText});
    browse.SetTitle(QStringLiteral("保存先"));
    QStringList changes;
    bool shown = false;
    // Handle is non-null while the form is up, so this records that OnShow was called with the
    // form shown.
    browse.OnShow = [&](TplBrowseFolder *Sender) { shown = Sender->Handle() != nullptr; };
    // Called with the initial folder and again on each change; the caller fills in StatusText and
    // OKBtnEnabled.
    browse.OnSelectionChanged = [&](TplBrowseFolder *, QWidget *, const QString &Directory, QString &StatusText,
                                    bool &OKBtnEnabled) {
        changes << QFileInfo(Directory).fileName();
        StatusText = QStringLiteral("選択: ") + QFileInfo(Directory).fileName();
        // OK is turned off for the locked folder.
        OKBtnEnabled = !Directory.endsWith(QStringLiteral("ロック"));
    };
    WhenShown(QStringLiteral("BrowseFolderDialog"), [&](QWidget *Window) {
        auto *tree = Child<QTreeView>(Window, "TreeView");
        auto *model = static_cast<QFileSystemModel *>(tree->model());
        auto *ok = Child<QPushButton>(Window, "OKBtn");
        EXPECT_EQ(Child<QLabel>(Window, "TitleLabel")->text(), QStringLiteral("保存先"));
        tree->setCurrentIndex(model->index(root.filePath(QStringLiteral("ロック"))));
        EXPECT_FALSE(ok->isEnabled());
        // The status text set by the callback shows in StatusLabel.
        EXPECT_EQ(Child<QLabel>(Window, "StatusLabel")->text(), QStringLiteral("選択: ロック"));
        tree->setCurrentIndex(model->index(root.filePath(QStringLiteral("pick"))));
        EXPECT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    ASSERT_TRUE(browse.Execute());
    EXPECT_TRUE(shown);
    // Handle is null again once Execute has returned.
    EXPECT_EQ(browse.Handle(), nullptr);
    // The first call is for the initial folder, before any click.
    EXPECT_EQ(changes, (QStringList{"start", "ロック", "pick"}));
    EXPECT_EQ(browse.Directory(), root.filePath(QStringLiteral("pick")));
    EXPECT_EQ(browse.FolderName(), QStringLiteral("pick"));
}

TEST(BrowseFolder, AMissingInitialFolderStartsAtTheSpecialFolder)
{
    QTemporaryDir temp;
    TplBrowseFolder browse(nullptr);
    // An initial folder that does not exist.
    browse.SetInitDir(temp.path() + QStringLiteral("/missing"));
    QString started;
    browse.OnSelectionChanged = [&](TplBrowseFolder *, QWidget *, const QString &Directory, QString &, bool &) {
        // Only the first call is kept, which is where the dialog started.
        if (started.isEmpty())
            started = Directory;
    };
    WhenShown(QStringLiteral("BrowseFolderDialog"), [](QWidget *Window) { static_cast<QDialog *>(Window)->reject(); });
    EXPECT_FALSE(browse.Execute());
    // With nothing else set, the start falls back to the file-system root.
    EXPECT_EQ(started, QDir::rootPath());
    // A cancel leaves the result empty.
    EXPECT_TRUE(browse.Directory().isEmpty());
    EXPECT_TRUE(browse.FolderName().isEmpty());
}

TEST(BrowseFolder, ARootThatIsNoFolderFailsWithoutADialog)
{
    TplBrowseFolder browse(nullptr);
    browse.SetRootSpecialDir(TplBFSpecialDir::sfNone);
    // No WhenShown step is queued: Execute must return false without showing a form.
    browse.SetRootDir(QStringLiteral("/no/such/folder"));
    EXPECT_FALSE(browse.Execute());
    browse.SetRootDir(QString());
    // This special folder, with no root folder set, fails the same way.
    browse.SetRootSpecialDir(TplBFSpecialDir::sfPrinters);
    EXPECT_FALSE(browse.Execute());
}

TEST(BrowseFolder, CentresFirstThenReopensWhereTheUserLeftIt)
{
    QTemporaryDir temp;
    TplBrowseFolder browse(nullptr);
    browse.SetRootSpecialDir(TplBFSpecialDir::sfNone);
    browse.SetRootDir(temp.path());
    QRect first;
    QString firstCaption;
    WhenShown(QStringLiteral("BrowseFolderDialog"), [&](QWidget *Window) {
        first = QRect(Window->pos(), Window->size());
        firstCaption = Window->windowTitle();
        Window->move(30, 20);
        Window->resize(500, 400);
        static_cast<QDialog *>(Window)->reject();
    });
    EXPECT_FALSE(browse.Execute());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The first opening is centred on the primary screen at 371 by 311; on a 1920 by 1080 screen
    // that is (774, 384).
    EXPECT_EQ(first, QRect((screen.width() - 371) / 2, (screen.height() - 311) / 2, 371, 311));
    // No caption was set, yet the form has one.
    EXPECT_FALSE(firstCaption.isEmpty());
    // The user's move and resize are saved when the form closes.
    EXPECT_EQ(QRect(browse.FormLeft(), browse.FormTop(), browse.FormWidth(), browse.FormHeight()),
              QRect(30, 20, 500, 400));

    browse.SetCaption(QStringLiteral("出力先フォルダ"));
    QRect second;
    QString secondCaption;
    WhenShown(QStringLiteral("BrowseFolderDialog"), [&](QWidget *Window) {
        second = QRect(Window->pos(), Window->size());
        secondCaption = Window->windowTitle();
        static_cast<QDialog *>(Window)->reject();
    });
    EXPECT_FALSE(browse.Execute());
    // The second opening uses the saved geometry instead of centring.
    EXPECT_EQ(second, QRect(30, 20, 500, 400));
    EXPECT_EQ(secondCaption, QStringLiteral("出力先フォルダ"));
}

TEST_F(FileDialogs, TheTopPanelShowsTheFolderOrTheListedText)
{
    Touch(FDir, QStringLiteral("a.txt"));
    Touch(FDir, QStringLiteral("b.txt"));
    struct Case
    {
        bool DisplayDirectory;
        TplDialogOptions Options;
        const char *ListedText;
        bool PanelVisible;
        QString Label;
    };
    // With neither DisplayDirectory nor an option button the panel is hidden, and DisplayDirectory
    // shows it with the folder. A find button alone shows it with an empty label. With the folder
    // shown, the text from OnFileListed replaces the folder.
    const Case cases[] = {
        {false, {}, "", false, QString()},
        {true, {}, "", true, Folder()},
        {false, {TplDialogOption::doFindBtn}, "2 files", true, QString()},
        {true, {TplDialogOption::doFolderBtn}, "2 files", true, QStringLiteral("2 files")},
    };
    for (const Case &c : cases) {
        TplOpenDialog dialog;
        dialog.SetDirectory(Folder());
        dialog.SetFileExt(QStringLiteral(".txt"));
        dialog.SetDisplayDirectory(c.DisplayDirectory);
        dialog.SetOptions(c.Options);
        int listedCount = -1;
        // OnFileListed gets the folder, the file count and the item list, and may set the text for
        // the panel.
        dialog.OnFileListed = [&](TplCustomFileDialog *, const QString &Directory, int Count,
                                  TplFileDialogDataList *ItemList, QString &Text) {
            EXPECT_EQ(Directory, Folder());
            // The count passed equals the item list's own count.
            EXPECT_EQ(ItemList->Count(), Count);
            listedCount = Count;
            Text = QString::fromLatin1(c.ListedText);
        };
        bool panelVisible = false;
        QString label;
        WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
            panelVisible = Child<QWidget>(Window, "TopPanel")->isVisible();
            label = Child<QLabel>(Window, "DirectoryLabel")->text();
            static_cast<QDialog *>(Window)->reject();
        });
        dialog.Execute();
        // Both files were listed.
        EXPECT_EQ(listedCount, 2);
        EXPECT_EQ(panelVisible, c.PanelVisible) << c.ListedText;
        EXPECT_EQ(label, c.Label) << c.ListedText;
    }
}

TEST_F(FileDialogs, AnErrorInAnEventClosesTheFormAndReachesTheCaller)
{
    Touch(FDir, QStringLiteral("a.txt"));
    struct Case
    {
        const char *Name;
        std::function<void(TplOpenDialog &)> Arm;
        std::function<void(TplOpenDialog &)> Act;
    };
    // Thrown from inside each event to see how Execute passes it on.
    const auto boom = [] { throw std::runtime_error("boom"); };
    const Case cases[] = {
        {"show", [&](TplOpenDialog &D) { D.OnShow = [&](TplCustomFileDialog *) { boom(); }; }, nullptr},
        {"delete",
         [&](TplOpenDialog &D) { D.OnBeforeDelete = [&](TplCustomFileDialog *, const QString &, bool &) { boom(); }; },
         [](TplOpenDialog &D) { QTest::keyClick(D.ListView(), Qt::Key_Delete); }},
        {"close",
         [&](TplOpenDialog &D) { D.OnBeforeClose = [&](TplCustomFileDialog *, const QString &, bool &) { boom(); }; },
         [](TplOpenDialog &D) { QTest::keyClick(D.ListView(), Qt::Key_Return); }},
    };
    for (const Case &c : cases) {
        TplOpenDialog dialog;
        dialog.SetDirectory(Folder());
        dialog.SetFileExt(QStringLiteral(".txt"));
        c.Arm(dialog);
        // The show case needs no step, because the error comes before any step could run.
        if (c.Act)
            WhenShown(QStringLiteral("DialogForm"), [&](QWidget *) { c.Act(dialog); });
        // The exception leaves Execute instead of being swallowed.
        EXPECT_THROW(dialog.Execute(), std::runtime_error) << c.Name;
        // The form is hidden and the list emptied on the way out.
        EXPECT_FALSE(dialog.DialogForm()->isVisible()) << c.Name;
        EXPECT_EQ(dialog.ListView()->model()->rowCount(), 0) << c.Name;
        // The throwing OnBeforeDelete stops the deletion.
        EXPECT_TRUE(FDir.exists(QStringLiteral("a.txt")));
    }
}

TEST(BrowseFolder, AnErrorInAnEventEndsTheDialogAsCancelled)
{
    QTemporaryDir temp;
    TplBrowseFolder browse(nullptr);
    browse.SetRootSpecialDir(TplBFSpecialDir::sfNone);
    browse.SetRootDir(temp.path());
    // Throws at the first selection, which comes as soon as the form opens, so no step is queued.
    browse.OnSelectionChanged = [](TplBrowseFolder *, QWidget *, const QString &, QString &, bool &) {
        throw std::runtime_error("boom");
    };
    // Unlike the file dialogs, the error does not leave Execute: the dialog ends as cancelled and
    // Execute returns false.
    EXPECT_FALSE(browse.Execute());
    EXPECT_EQ(browse.Handle(), nullptr);
    EXPECT_TRUE(browse.Directory().isEmpty());
}

namespace {

// Opens the list's context menu and returns the texts of its visible items;
// empty when no menu shows.
QStringList ContextMenuItems(TplCustomFileDialog &Dialog)
{
    QStringList items;
    // Polls for the popup every 10 ms. The timer lives on the stack, so it stops when the helper
    // returns.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Disabled items get (off) after their text so a test can see their state.
            for (QAction *action : menu->actions())
                if (action->isVisible())
                    items << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            // Closing the menu ends its event loop so sendEvent returns.
            menu->close();
        }
    });
    closer.start(10);
    QWidget *viewport = Dialog.ListView()->viewport();
    // A mouse context event at (5, 5) in the viewport, which lies on the first row.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers the event at once. If the dialog shows a menu, the menu runs its own
    // loop, and the timer reads and closes it there.
    QApplication::sendEvent(viewport, &event);
    return items;
}

} // namespace

TEST_F(FileDialogs, ContextMenuOffersRenameAndDeleteOnlyForASelectedFile)
{
    Touch(FDir, QStringLiteral("a.txt"));
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    QStringList withSelection, without;
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        // With the first row selected, both items show.
        withSelection = ContextMenuItems(dialog);
        // Cleared so the menu is asked for with no selection.
        dialog.ListView()->clearSelection();
        without = ContextMenuItems(dialog);
        static_cast<QDialog *>(Window)->reject();
    });
    dialog.Execute();
    EXPECT_EQ(withSelection, (QStringList{QStringLiteral("ファイル名変更"), QStringLiteral("ファイル削除")}));
    EXPECT_TRUE(without.isEmpty());
}

TEST_F(FileDialogs, CallerEventsCanReplaceTheFindAndRenameSteps)
{
    for (const char *name : {"apple.txt", "banana.txt"})
        Touch(FDir, QString::fromLatin1(name));
    TplOpenDialog dialog;
    dialog.SetDirectory(Folder());
    dialog.SetFileExt(QStringLiteral(".txt"));
    // The caller supplies the filter itself; no input box shows.
    dialog.OnFindBtnClick = [](TplCustomFileDialog *, const QString &, bool &DefautEvent, QString &AndFindText) {
        AndFindText = QStringLiteral("nan");
        // DefautEvent false stops the dialog's own input step.
        DefautEvent = false;
    };
    QString renameAsked;
    // OnReNameMenuClick gets the selected file's full path, and Action false keeps the editor from
    // opening.
    dialog.OnReNameMenuClick = [&](TplCustomFileDialog *, const QString &FilePath, bool &Action) {
        renameAsked = FilePath;
        Action = false;
    };
    bool editorOpened = true;
    WhenShown(QStringLiteral("DialogForm"), [&](QWidget *Window) {
        // F3 runs the find step.
        QTest::keyClick(dialog.ListView(), Qt::Key_F3);
        // The form is still the modal window, so no input box came up.
        EXPECT_EQ(QApplication::activeModalWidget(), Window);
        Select(dialog, 0);
        // F2 asks OnReNameMenuClick first.
        QTest::keyClick(dialog.ListView(), Qt::Key_F2);
        editorOpened = dialog.ListView()->findChild<QLineEdit *>(QStringLiteral("RenameEdit")) != nullptr;
        static_cast<QDialog *>(Window)->reject();
    });
    dialog.Execute();
    // The text set by the callback is kept as the search text.
    EXPECT_EQ(dialog.AndFindText(), QStringLiteral("nan"));
    EXPECT_EQ(renameAsked, FDir.filePath(QStringLiteral("apple.txt")));
    EXPECT_FALSE(editorOpened);
}
