/*
 * Runs a modal file dialog for opening or saving, built on Qt widgets. TplCustomFileDialog builds
 * its form once in Loaded: a top panel with a directory label and find and folder buttons, a
 * single-column table whose TModel reads the dialog's TplFileDialogDataList, and a bottom panel
 * with a name edit and OK and Cancel. Execute runs the form modally; on show, and whenever the
 * folder or filter changes, SetFilesListToItems scans a directory, filters it by mask, extension
 * and substring, and sorts the items by name. Widget callbacks run inside Guard, which keeps the
 * first exception, closes the form and lets Execute rethrow it after the list is freed.
 * TplOpenDialog and TplSaveDialog set only the OK caption and whether the name edit shows.
 */
#include "utility/library/dialogs/plFileDialog.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace plFileDialog {

namespace {

// Texts ShowInfo shows when a rename target already exists, a rename fails or a delete fails, but
// only where no OnAfterRename or OnAfterDelete hook takes over.
const QString MsgSameNameExists = QStringLiteral("同名のファイルが既に存在します．");
const QString MsgRenameFailed =
    QStringLiteral("名前の変更に失敗しました．不正な文字があるか.変更の権限がない可能性があります．");
const QString MsgDeleteFailed = QStringLiteral("削除できません．ファイルは読出し専用か削除の権限がありません．");

// File attribute bits as the listing reports them.
constexpr int faReadOnly = 0x01;
// Every listed item carries faArchive; faReadOnly is added when the file is not writable.
constexpr int faArchive = 0x20;

// Adds one slash unless one is already there, e.g. "/home/x" becomes "/home/x/" and "/home/x/"
// stays.
QString IncludeTrailingDelimiter(const QString &Path)
{
    return Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

// Everything after the last slash; with no slash lastIndexOf gives -1, so the whole string comes
// back, e.g. "/d/a.txt" gives "a.txt".
QString ExtractFileName(const QString &Path)
{
    return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The extension of a name or path with its dot; empty when it has none.
QString ExtractFileExt(const QString &Path)
{
    const QString name = ExtractFileName(Path);
    // Only the name part is searched, so a dot in a folder name never counts: "a.b/c" gives "",
    // "x.tar.gz" gives ".gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// Drops only the last extension: "a.tar.gz" gives "a.tar" and "readme" is unchanged.
QString WithoutExt(const QString &Name)
{
    return Name.left(Name.size() - ExtractFileExt(Name).size());
}

// Blanks and control characters at both ends go; wide spaces stay, since they
// can be part of a Japanese name.
QString TrimBlanks(const QString &Text)
{
    // Every code unit at or below U+0020 counts as blank, so tabs, line breaks and NUL go too: "
    // \tabc\n" gives "abc".
    qsizetype first = 0;
    qsizetype last = Text.size();
    while (first < last && Text[first].unicode() <= ' ')
        ++first;
    while (last > first && Text[last - 1].unicode() <= ' ')
        --last;
    return Text.mid(first, last - first);
}

// A file-name mask with "*" and "?" as the only wildcards, matched without
// regard to case. A name without a dot also matches as if it ended in one, so
// "*.*" lists names without an extension too.
class TNameMask
{
public:
    // Builds a regex from the mask: each "*" becomes ".*", each "?" becomes ".", and every other
    // character is escaped so dots and brackets match literally; "*.txt" becomes ".*\.txt".
    explicit TNameMask(const QString &Mask)
    {
        QString pattern;
        for (QChar c : Mask) {
            if (c == QLatin1Char('*'))
                pattern += QStringLiteral(".*");
            else if (c == QLatin1Char('?'))
                pattern += QLatin1Char('.');
            else
                pattern += QRegularExpression::escape(QString(c));
        }
        // Anchoring makes the pattern cover the whole name rather than any substring of it.
        FPattern.setPattern(QRegularExpression::anchoredPattern(pattern));
        // DotMatchesEverything lets "*" and "?" also cover line breaks inside a name.
        FPattern.setPatternOptions(QRegularExpression::CaseInsensitiveOption |
                                   QRegularExpression::DotMatchesEverythingOption);
    }

    bool Matches(const QString &Name) const
    {
        if (FPattern.match(Name).hasMatch())
            return true;
        // Second try for dotless names only: "readme" fails "*.*" but "readme." matches, so it is
        // listed; a name that already holds a dot gets one test.
        return !Name.contains(QLatin1Char('.')) && FPattern.match(Name + QLatin1Char('.')).hasMatch();
    }

private:
    QRegularExpression FPattern;
};

// ASCII letters compare without regard to case, everything else by code unit.
bool NameLess(const QString &A, const QString &B)
{
    // Only a to z are raised, so "abc" and "ABC" tie while other letters keep code order; "_"
    // (0x5F) therefore sorts after every letter.
    const auto fold = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') ? char16_t(u - u'a' + u'A') : u;
    };
    // A prefix sorts first, so "ab" comes before "abc".
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(),
                                        [&](QChar x, QChar y) { return fold(x) < fold(y); });
}

// Renames and deletes act only on a plain name inside the listed folder.
bool IsPlainName(const QString &Name)
{
    // Rejects empty names, "." and "..", and any slash or NUL, so the result names one entry
    // directly inside the folder.
    return !Name.isEmpty() && !Name.contains(QLatin1Char('/')) && !Name.contains(QChar(0)) &&
           Name != QLatin1String(".") && Name != QLatin1String("..");
}

// Moves a file to a new name in the same folder, never replacing whatever
// stands at the new name, not even a link that points nowhere.
bool RenameNoReplace(const QString &OldPath, const QString &NewPath)
{
    // Paths go to the system calls in the local 8-bit file-name encoding.
    const QByteArray from = QFile::encodeName(OldPath);
    const QByteArray to = QFile::encodeName(NewPath);
    // With RENAME_NOREPLACE the kernel refuses an existing target in the same call; AT_FDCWD makes
    // relative paths resolve against the current directory.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only "flag not supported" errors fall back; any other failure, EEXIST included, reports
    // false.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace flag: check, then move.
    struct stat existing;
    // lstat does not follow links, so a dangling link at the target still counts as taken.
    if (::lstat(to.constData(), &existing) == 0)
        return false;
    return std::rename(from.constData(), to.constData()) == 0;
}

// Primary screen's usable area; with no screen the empty rect makes the constructor's sizes and
// position zero.
QRect WorkArea()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

// ---- TplFileDialogDataList ----

int TplFileDialogDataList::Add(std::unique_ptr<TplFileDialogDataListItem> Item)
{
    // Takes ownership; the returned index is the count before the add.
    FItems.push_back(std::move(Item));
    return Count() - 1;
}

// Linear search by pointer identity; -1 when the item is absent or null.
int TplFileDialogDataList::IndexOf(const TplFileDialogDataListItem *Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].get() == Item)
            return i;
    return -1;
}

// An out-of-range index gives nullptr instead of failing.
TplFileDialogDataListItem *TplFileDialogDataList::Get(int Index) const
{
    return Index >= 0 && Index < Count() ? FItems[Index].get() : nullptr;
}

// An out-of-range index is ignored, and the passed item is destroyed with the argument.
void TplFileDialogDataList::Put(int Index, std::unique_ptr<TplFileDialogDataListItem> Item)
{
    if (Index >= 0 && Index < Count())
        FItems[Index] = std::move(Item);
}

// Erasing shifts later items down by one; an invalid index does nothing.
void TplFileDialogDataList::Delete(int Index)
{
    if (Index >= 0 && Index < Count())
        FItems.erase(FItems.begin() + Index);
}

// An unlisted item yields -1 from IndexOf, which Delete ignores.
void TplFileDialogDataList::Remove(const TplFileDialogDataListItem *Item)
{
    Delete(IndexOf(Item));
}

// stable_sort keeps scan order for names NameLess treats as equal, such as "a" and "A".
void TplFileDialogDataList::Sort()
{
    // Only files are listed, so the directories-first rule never applies.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const auto &A, const auto &B) { return NameLess(A->FileName(), B->FileName()); });
}

// ---- TplFileIconList ----

TplFileIconList::TplFileIconList() : FProvider(std::make_unique<QFileIconProvider>()) {}

TplFileIconList::~TplFileIconList() = default;

// Lower-cased extensions are the keys, so "A.TXT" and "b.txt" share one index and all
// extensionless files share the empty key; FKeys and FIcons grow in step, so one index serves
// both, and the icon comes from the first file seen.
int TplFileIconList::IconIndexOf(const QString &FilePath)
{
    // One icon per extension is what the list shows; looking each file up
    // would read every file's type.
    const QString key = ExtractFileExt(FilePath).toLower();
    const auto found = std::find(FKeys.begin(), FKeys.end(), key);
    if (found != FKeys.end())
        return static_cast<int>(found - FKeys.begin());
    FKeys.push_back(key);
    FIcons.push_back(FProvider->icon(QFileInfo(FilePath)));
    return static_cast<int>(FIcons.size()) - 1;
}

// Out of range gives an empty QIcon.
QIcon TplFileIconList::Icon(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(FIcons.size()) ? FIcons[Index] : QIcon();
}

// ---- the dialog's window, model and delegate ----

class TplCustomFileDialog::TForm final : public QDialog
{
public:
    // The dialog's window; show, resize and close are passed on to the owning TplCustomFileDialog.
    TForm(TplCustomFileDialog *Dialog, QWidget *Parent) : QDialog(Parent), FDialog(Dialog) {}

protected:
    void showEvent(QShowEvent *Event) override
    {
        QDialog::showEvent(Event);
        // Window-system shows such as restoring from minimised are spontaneous and skipped, so
        // only the show started by exec rebuilds the list.
        if (!Event->spontaneous())
            FDialog->Guard([this] { FDialog->DoShow(); });
    }

    void resizeEvent(QResizeEvent *Event) override
    {
        QDialog::resizeEvent(Event);
        // Repaints the list and elides the directory label again for the new width.
        FDialog->FitColumn();
        FDialog->DisplayDirectoryText(FDialog->FDirectoryLabelText);
    }

    // OK, Cancel, Esc and the close button all end here; the caller may keep
    // the form open through OnBeforeClose.
    void done(int Result) override
    {
        // Anything but 1 becomes 2, e.g. Esc's 0 (Rejected) is stored as a cancel.
        FDialog->FModalResult = Result == 1 ? 1 : 2;
        // After a stored error the form closes as cancelled without DialogOnCloseQuery or
        // OnBeforeClose.
        if (FDialog->FError) {
            FDialog->FModalResult = 2;
            FDialog->FImgListHandle.reset();
            QDialog::done(2);
            return;
        }
        bool canClose = false;
        FDialog->Guard([&] { canClose = FDialog->DialogOnCloseQuery(); });
        // A refused close resets the result to 0 and leaves the form open.
        if (!canClose) {
            FDialog->FModalResult = 0;
            return;
        }
        // The icon list is freed on close; DoShow makes a new one on the next show.
        FDialog->FImgListHandle.reset();
        QDialog::done(FDialog->FModalResult);
    }

private:
    TplCustomFileDialog *FDialog;
};

// Single-column table over the dialog's FItemList, row n being item n; it shows no rows while the
// list is null before or after Execute.
class TplCustomFileDialog::TModel final : public QAbstractTableModel
{
public:
    TModel(TplCustomFileDialog *Dialog, QObject *Parent) : QAbstractTableModel(Parent), FDialog(Dialog) {}

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override
    {
        // A valid parent means a child level, which a flat table lacks.
        return Parent.isValid() || !FDialog->FItemList ? 0 : FDialog->FItemList->Count();
    }
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override { return Parent.isValid() ? 0 : 1; }

    QVariant data(const QModelIndex &Index, int Role) const override
    {
        TplFileDialogDataListItem *item = Item(Index.row());
        if (!item)
            return QVariant();
        if (Role == Qt::DisplayRole || Role == Qt::EditRole)
            return item->FileName();
        // Icons appear only when FDisplayIcon is set and the icon list exists; IconIndexOf stores
        // the index on the item after the first lookup.
        if (Role == Qt::DecorationRole && FDialog->FDisplayIcon && FDialog->FImgListHandle)
            return FDialog->FImgListHandle->Icon(FDialog->IconIndexOf(item));
        return QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex &Index) const override
    {
        if (!Index.isValid())
            return Qt::NoItemFlags;
        // Rows are editable so edit() can open the rename box; the view's NoEditTriggers leaves F2
        // and the menu as the only ways in.
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    }

    // The rename runs after the editor has closed, so its message boxes never
    // meet a half-finished edit.
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override
    {
        // Returns false in every case: the model is not changed here, and RenameSelected updates
        // the item and signals the row on success.
        if (Role != Qt::EditRole || !Item(Index.row()))
            return false;
        const int row = Index.row();
        const QString text = Value.toString();
        // Row and text are captured by value and the rename runs from the event loop on the dialog
        // object.
        QMetaObject::invokeMethod(
            FDialog, [dialog = FDialog, row, text] { dialog->Guard([&] { dialog->RenameSelected(row, text); }); },
            Qt::QueuedConnection);
        return false;
    }

    // Wraps a change to FItemList in reset signals so the view drops selection and every row it
    // knew.
    void Reset(const std::function<void()> &Change)
    {
        beginResetModel();
        Change();
        endResetModel();
    }

    // Row must be valid; the begin and end calls keep the view in step with Delete.
    void RemoveRow(int Row)
    {
        beginRemoveRows(QModelIndex(), Row, Row);
        FDialog->FItemList->Delete(Row);
        endRemoveRows();
    }

    void RowChanged(int Row) { emit dataChanged(index(Row, 0), index(Row, 0)); }

private:
    // Null when there is no list or the row is out of range.
    TplFileDialogDataListItem *Item(int Row) const
    {
        return FDialog->FItemList ? FDialog->FItemList->Get(Row) : nullptr;
    }

    TplCustomFileDialog *FDialog;
};

class TplCustomFileDialog::TDelegate final : public QStyledItemDelegate
{
public:
    TDelegate(TplCustomFileDialog *Dialog, QObject *Parent) : QStyledItemDelegate(Parent), FDialog(Dialog) {}

    // The hook may draw the row itself and clear defaultDraw to skip the standard painting; its
    // exceptions pass through Guard.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        bool defaultDraw = true;
        if (FDialog->OnAdvancedCustomDrawItem)
            FDialog->Guard([&] {
                FDialog->OnAdvancedCustomDrawItem(FDialog->FListView, Index.row(), Painter, Option, defaultDraw,
                                                  FDialog->FImgListHandle.get(), FDialog->FItemList.get());
            });
        if (defaultDraw)
            QStyledItemDelegate::paint(Painter, Option, Index);
    }

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (editor) {
            editor->setObjectName(QStringLiteral("RenameEdit"));
            // The edit box's own menu would compete with the list's.
            editor->setContextMenuPolicy(Qt::NoContextMenu);
            // Input method stays on unless FImeMode is imDisable.
            editor->setAttribute(Qt::WA_InputMethodEnabled, FDialog->FImeMode != TImeMode::imDisable);
        }
        return editor;
    }

private:
    TplCustomFileDialog *FDialog;
};

// ---- TplFileDialogListView ----

TplFileDialogListView::TplFileDialogListView(TplCustomFileDialog *Dialog, QWidget *Parent)
    : QTableView(Parent), FDialog(Dialog)
{}

// RevertModelCache closes without committing, so setData is not called and no rename is queued.
void TplFileDialogListView::CancelEdit()
{
    if (!Editing())
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

namespace {

// Keys the list keeps from the form's default and cancel buttons.
bool IsListKey(int Key)
{
    return Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Escape;
}

} // namespace

bool TplFileDialogListView::event(QEvent *Event)
{
    // Enter and Esc belong to the list, not to the form's default and cancel
    // buttons.
    if (Event->type() == QEvent::ShortcutOverride && !Editing()) {
        auto *key = static_cast<QKeyEvent *>(Event);
        // Only with no modifiers; Shift+Enter and the like take the normal shortcut path.
        if (key->modifiers() == Qt::NoModifier && IsListKey(key->key())) {
            Event->accept();
            return true;
        }
    }
    return QTableView::event(Event);
}

void TplFileDialogListView::keyPressEvent(QKeyEvent *Event)
{
    // Only Shift, Ctrl and Alt break "plain"; keypad Enter carries KeypadModifier and still
    // counts.
    const bool plain = (Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (!plain || Editing()) {
        QTableView::keyPressEvent(Event);
        return;
    }
    // Keys that need a row are still accepted, doing nothing, when none is selected.
    const bool selected = FDialog->SelectedRow() >= 0;
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected)
            FDialog->Guard([this] { FDialog->CloseWith(1); });
        Event->accept();
        return;
    case Qt::Key_Escape:
        // Esc cancels whether or not a row is selected.
        FDialog->Guard([this] { FDialog->CloseWith(2); });
        Event->accept();
        return;
    case Qt::Key_F2:
        if (selected)
            FDialog->Guard([this] { FDialog->PopUpMenuFileRenameOnClick(); });
        Event->accept();
        return;
    case Qt::Key_F3:
        FDialog->Guard([this] { FDialog->FindBtnOnClick(); });
        Event->accept();
        return;
    case Qt::Key_Delete:
        if (selected)
            FDialog->Guard([this] { FDialog->PopUpMenuFileDeleteOnClick(); });
        Event->accept();
        return;
    default:
        QTableView::keyPressEvent(Event);
    }
}

// Accepts only when a row is selected after the base handling, so double-clicking a row opens or
// saves it.
void TplFileDialogListView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    QTableView::mouseDoubleClickEvent(Event);
    if (FDialog->SelectedRow() >= 0)
        FDialog->Guard([this] { FDialog->CloseWith(1); });
}

// ---- TplCustomFileDialog ----

TplCustomFileDialog::TplCustomFileDialog(QObject *AOwner) : QObject(AOwner)
{
    // Default form is 2/5 of the work area wide and half of it high, centred: for 1920x1040 at
    // (0,0) that is 768x520 at (576,260).
    const QRect area = WorkArea();
    FFormWidth = area.width() * 2 / 5;
    FFormHeight = area.height() / 2;
    FFormLeft = area.x() + (area.width() - FFormWidth) / 2;
    FFormTop = area.y() + (area.height() - FFormHeight) / 2;
    FItemRightMargin = IsOSBeforeVista ? 6 : 0;
}

TplCustomFileDialog::~TplCustomFileDialog()
{
    // The form goes first: its widgets call back into this object while they
    // are torn down.
    delete FDialogForm;
}

// Applies at once to an existing name edit; rename editors read FImeMode when createEditor makes
// them.
void TplCustomFileDialog::SetImeMode(TImeMode Value)
{
    FImeMode = Value;
    if (FFileEdit)
        FFileEdit->setAttribute(Qt::WA_InputMethodEnabled, FImeMode != TImeMode::imDisable);
}

// Builds the form once; later calls return at once, so settings read here, such as FOptions, FFont
// and FDisplayGridLines, count only at the first build.
void TplCustomFileDialog::Loaded()
{
    if (FDialogForm)
        return;
    QWidget *ownerWidget = qobject_cast<QWidget *>(parent());
    // The form's parent is the owner's window when the owner is a widget, otherwise it is
    // top-level.
    FDialogForm = new TForm(this, ownerWidget ? ownerWidget->window() : nullptr);
    FDialogForm->setObjectName(QStringLiteral("DialogForm"));
    FDialogForm->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint);
    FDialogForm->move(FFormLeft, FFormTop);
    FDialogForm->resize(FFormWidth, FFormHeight);

    // The menu is owned by the form and deleted with it.
    FPopupMenu = new QMenu(FDialogForm);
    FPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    FPopFileRename = FPopupMenu->addAction(QStringLiteral("ファイル名変更"));
    FPopFileRename->setObjectName(QStringLiteral("PopFileRename"));
    FPopFileDelete = FPopupMenu->addAction(QStringLiteral("ファイル削除"));
    FPopFileDelete->setObjectName(QStringLiteral("PopFileDelete"));
    connect(FPopFileRename, &QAction::triggered, this, [this] { Guard([this] { PopUpMenuFileRenameOnClick(); }); });
    connect(FPopFileDelete, &QAction::triggered, this, [this] { Guard([this] { PopUpMenuFileDeleteOnClick(); }); });

    auto *layout = new QVBoxLayout(FDialogForm);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTopPanel = new QWidget(FDialogForm);
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    // Top and bottom panels have fixed heights of 27 and 30; stretch 1 gives the list panel all
    // remaining height.
    FTopPanel->setFixedHeight(27);
    FListPanel = new QWidget(FDialogForm);
    FListPanel->setObjectName(QStringLiteral("ListPanel"));
    FBottomPanel = new QWidget(FDialogForm);
    FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    FBottomPanel->setFixedHeight(30);
    layout->addWidget(FTopPanel);
    layout->addWidget(FListPanel, 1);
    layout->addWidget(FBottomPanel);

    BuildBottomPanel(FBottomPanel);
    BuildTopPanel(FTopPanel);

    auto *listLayout = new QVBoxLayout(FListPanel);
    listLayout->setContentsMargins(FMargin, FMargin, FMargin, FMargin);
    FListView = new TplFileDialogListView(this, FListPanel);
    FListView->setObjectName(QStringLiteral("ListView"));
    // Model and delegate are parented to the view, so they are destroyed with it.
    FModel = new TModel(this, FListView);
    FListView->setModel(FModel);
    FListView->setItemDelegate(new TDelegate(this, FListView));
    FListView->setShowGrid(FDisplayGridLines);
    FListView->horizontalHeader()->hide();
    FListView->verticalHeader()->hide();
    FListView->horizontalHeader()->setStretchLastSection(true);
    // Minimum and default both set, so rows start at and cannot shrink below FListViewItemHeight.
    FListView->verticalHeader()->setMinimumSectionSize(FListViewItemHeight);
    FListView->verticalHeader()->setDefaultSectionSize(FListViewItemHeight);
    FListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FListView->setSelectionMode(QAbstractItemView::SingleSelection);
    FListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FListView->setTabKeyNavigation(false);
    FListView->setWordWrap(false);
    FListView->setFont(FFont);
    FListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens only if PopUpMenuOnPopup made an action visible, i.e. a row is selected.
    connect(FListView, &QWidget::customContextMenuRequested, this, [this](const QPoint &Pos) {
        Guard([&] {
            PopUpMenuOnPopup();
            if (FPopFileRename->isVisible() || FPopFileDelete->isVisible())
                FPopupMenu->exec(FListView->viewport()->mapToGlobal(Pos));
        });
    });
    connect(FListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ListSelectionChanged(); });
    listLayout->addWidget(FListView);

    // Owned by the form; while browsing, each folder selection relists files through
    // BrowseSelectionChanged.
    FBrowseFolder = new TplBrowseFolder(FDialogForm);
    FBrowseFolder->SetRootSpecialDir(TplBFSpecialDir::sfNone);
    FBrowseFolder->SetRootDir(FRootDir);
    FBrowseFolder->SetInitDir(FDirectory);
    FBrowseFolder->OnSelectionChanged = [this](TplBrowseFolder *, QWidget *, const QString &Directory, QString &,
                                               bool &) { BrowseSelectionChanged(Directory); };
    // A title already set is kept; FBrowseTitle fills only an empty one.
    if (FBrowseFolder->Title().isEmpty())
        FBrowseFolder->SetTitle(FBrowseTitle);

    // Reapplies the IME setting to the name edit just created.
    SetImeMode(FImeMode);
}

void TplCustomFileDialog::BuildBottomPanel(QWidget *Panel)
{
    auto *layout = new QHBoxLayout(Panel);
    layout->setContentsMargins(FMargin, 2, FMargin, 4);
    layout->setSpacing(2);
    FFileEdit = new QLineEdit(Panel);
    FFileEdit->setObjectName(QStringLiteral("FileEdit"));
    FFileEdit->setFont(FFont);
    FFileEdit->hide();
    connect(FFileEdit, &QLineEdit::textChanged, this, [this] { FileEditOnChange(); });
    layout->addWidget(FFileEdit, 1);
    // Takes the room of the edit box while it is hidden.
    layout->addStretch(0);
    FOKBtn = new QPushButton(Panel);
    FOKBtn->setObjectName(QStringLiteral("OKBtn"));
    FOKBtn->setFixedSize(75, 26);
    // Default without auto-default: Enter in the name edit presses OK, while the list view keeps
    // Enter for itself.
    FOKBtn->setDefault(true);
    FOKBtn->setAutoDefault(false);
    connect(FOKBtn, &QPushButton::clicked, this, [this] { Guard([this] { CloseWith(1); }); });
    FCancelBtn = new QPushButton(QStringLiteral("キャンセル"), Panel);
    FCancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    FCancelBtn->setFixedSize(75, 25);
    FCancelBtn->setAutoDefault(false);
    connect(FCancelBtn, &QPushButton::clicked, this, [this] { Guard([this] { CloseWith(2); }); });
    layout->addWidget(FOKBtn);
    layout->addWidget(FCancelBtn);
}

void TplCustomFileDialog::BuildTopPanel(QWidget *Panel)
{
    auto *layout = new QHBoxLayout(Panel);
    layout->setContentsMargins(FMargin + 5, 0, FMargin, 0);
    layout->setSpacing(4);
    FDirectoryLabel = new QLabel(Panel);
    FDirectoryLabel->setObjectName(QStringLiteral("DirectoryLabel"));
    FDirectoryLabel->setTextFormat(Qt::PlainText);
    FDirectoryLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FDirectoryLabel->setMinimumWidth(1);
    QFont labelFont = FFont;
    labelFont.setPointSize(FFontSize);
    FDirectoryLabel->setFont(labelFont);
    layout->addWidget(FDirectoryLabel, 1);

    // Each tool button is auto-raised, takes a tooltip and a style icon, has a fixed 24x27 size
    // and goes right of the label.
    const auto makeButton = [&](const QString &Name, const QString &Hint, QStyle::StandardPixmap Glyph) {
        auto *button = new QToolButton(Panel);
        button->setObjectName(Name);
        button->setAutoRaise(true);
        button->setToolTip(Hint);
        button->setIcon(Panel->style()->standardIcon(Glyph));
        button->setFixedSize(24, 27);
        layout->addWidget(button);
        return button;
    };
    FFindBtn = makeButton(QStringLiteral("FindBtn"), QStringLiteral("絞込み表示"), QStyle::SP_FileDialogContentsView);
    FFolderBtn = makeButton(QStringLiteral("FolderBtn"), QStringLiteral("フォルダー選択"), QStyle::SP_DirOpenIcon);
    connect(FFindBtn, &QToolButton::clicked, this, [this] { Guard([this] { FindBtnOnClick(); }); });
    connect(FFolderBtn, &QToolButton::clicked, this, [this] { Guard([this] { FolderBtnOnClick(); }); });
    // Each button shows only when its option is set; the whole top panel hides when neither button
    // nor the directory label is wanted.
    const bool find = FOptions.count(TplDialogOption::doFindBtn) > 0;
    const bool folder = FOptions.count(TplDialogOption::doFolderBtn) > 0;
    FFindBtn->setVisible(find);
    FFolderBtn->setVisible(folder);
    Panel->setVisible(find || folder || FDisplayDirectory);
}

// OK starts disabled until a row is picked or a name typed; in save mode the edit is prefilled
// without extension, "a.txt" giving "a".
void TplCustomFileDialog::PrepareExecute(const QString &OKCaption, bool ShowFileEdit)
{
    Loaded();
    FOKBtn->setText(OKCaption);
    FOKBtn->setEnabled(false);
    FFileEdit->setVisible(ShowFileEdit);
    if (ShowFileEdit)
        FFileEdit->setText(WithoutExt(FFileName));
}

bool TplCustomFileDialog::Execute()
{
    Loaded();
    // An empty directory defaults to the application's folder.
    if (FDirectory.isEmpty())
        FDirectory = QCoreApplication::applicationDirPath();
    if (FBrowseFolder->RootDir().isEmpty())
        FBrowseFolder->SetRootDir(FRootDir);
    if (FBrowseFolder->InitDir().isEmpty())
        FBrowseFolder->SetInitDir(FDirectory);
    // A position of (0,0) counts as unset and is centred; the sum form equals x + (width -
    // FFormWidth) / 2.
    if (FFormLeft == 0 && FFormTop == 0) {
        const QRect area = WorkArea();
        FFormLeft = (area.x() + area.x() + area.width() - FFormWidth) / 2;
        FFormTop = (area.y() + area.y() + area.height() - FFormHeight) / 2;
    }
    FDialogForm->move(FFormLeft, FFormTop);
    FDialogForm->resize(FFormWidth, FFormHeight);
    // Clears the result and error of an earlier run and starts a new, empty list.
    FModalResult = 0;
    FError = nullptr;
    FItemList = std::make_unique<TplFileDialogDataList>();
    {
        // Its destructor clears the list inside a model reset even if exec throws, so the view
        // never keeps rows of a freed list.
        struct TEnd
        {
            TplCustomFileDialog *Self;
            ~TEnd()
            {
                Self->FModel->Reset([this] { Self->FItemList.reset(); });
            }
        } end{this};
        // exec runs the modal loop; the form's non-spontaneous show calls DoShow, which fills the
        // list.
        FDialogForm->exec();
    }

    // Geometry is stored so the next Execute reopens where the user left the form.
    FFormLeft = FDialogForm->x();
    FFormTop = FDialogForm->y();
    FFormWidth = FDialogForm->width();
    FFormHeight = FDialogForm->height();
    if (FError)
        std::rethrow_exception(std::exchange(FError, nullptr));
    // True only when the form closed with OK and the close was allowed.
    return FModalResult == 1;
}

// Runs a step from a widget callback and turns any exception into a stored error and a cancel.
void TplCustomFileDialog::Guard(const std::function<void()> &Step)
{
    try {
        Step();
    } catch (...) {
        // An error from a caller's event must not cross the event loop: the
        // form closes and Execute raises it once the list is gone.
        if (FError)
            return;
        FError = std::current_exception();
        if (FDialogForm)
            QTimer::singleShot(0, FDialogForm, [form = FDialogForm] {
                if (form)
                    form->done(2);
            });
    }
}

void TplCustomFileDialog::GetFilesList()
{
    // Relists the current folder with both the find text and the extra filter.
    SetFilesListToItems(FDirectory, FFindText, FAndFindText, FFileExt, false);
}

void TplCustomFileDialog::DoShow()
{
    // The icon list is created lazily at each show when icons are wanted.
    if (FDisplayIcon && !FImgListHandle)
        FImgListHandle = std::make_unique<TplFileIconList>();
    // The list opens unfiltered, so a later rebuild must not bring back an
    // old filter.
    FAndFindText.clear();
    // SelectLast true: open mode selects the last row, save mode only scrolls to it.
    SetFilesListToItems(FDirectory, FFindText, QString(), FFileExt, true);
    if (OnShow)
        OnShow(this);
}

int TplCustomFileDialog::IconIndexOf(TplFileDialogDataListItem *Item)
{
    // Looks the icon up once; before the icon list exists the item keeps its stored index.
    if (Item->FIconIndex < 0 && FImgListHandle)
        Item->FIconIndex = FImgListHandle->IconIndexOf(Item->FFileFullPath);
    return Item->FIconIndex;
}

void TplCustomFileDialog::SetFilesListToItems(const QString &Directory, const QString &FindText,
                                              const QString &AndFindText, const QString &FileExt, bool SelectLast)
{
    if (!FItemList)
        FItemList = std::make_unique<TplFileDialogDataList>();
    // Painting is off during the rebuild and turned back on just before the label is set.
    FDialogForm->setUpdatesEnabled(false);
    FModel->Reset([&] {
        FItemList->Clear();
        // An empty directory leaves an empty list, but focus, title and label below are still
        // updated.
        if (Directory.isEmpty())
            return;
        // An empty or wildcard extension becomes ".*", which lists every extension.
        const QString ext = FileExt.isEmpty() || FileExt.contains(QLatin1Char('*')) ? QStringLiteral(".*") : FileExt;
        // Find text without "*" is wrapped: "rep" with ".txt" gives the mask "*rep*.txt"; text
        // with "*" is used as is.
        QString pattern = FindText;
        if (pattern.isEmpty())
            pattern = QStringLiteral("*");
        else if (!pattern.contains(QLatin1Char('*')))
            pattern = QLatin1Char('*') + pattern + QLatin1Char('*');
        const TNameMask mask(pattern + ext);
        const bool anyExt = ext.contains(QLatin1Char('*'));
        const QString wantedExt = ext.toUpper();
        // Both sides are upper-cased, so the extension test and the filter ignore case.
        const QString filter = AndFindText.toUpper();
        const QString folder = IncludeTrailingDelimiter(Directory);
        const QFileInfoList entries = QDir(Directory).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            if (!mask.Matches(name))
                continue;
            const QString base = WithoutExt(name);
            const QString upperExt = ExtractFileExt(name).toUpper();
            if (!anyExt && upperExt != wantedExt)
                continue; // the mask also matches longer extensions
            // Extra filter: a substring of the name without extension, so "Rep" keeps
            // "MyReport.txt".
            if (!filter.isEmpty() && !base.toUpper().contains(filter))
                continue;
            // Hidden, system (anything but a plain file) and folders are never listed.
            if (upperExt == QLatin1String(".LNK") || entry.isHidden() || !entry.isFile() || entry.isDir())
                continue;
            const int attrib = entry.isWritable() ? faArchive : faArchive | faReadOnly;
            FItemList->Add(std::make_unique<TplFileDialogDataListItem>(folder + name, base, -1, attrib));
        }
        // QDir was asked for no order, so sorting happens after the scan.
        FItemList->Sort();
    });

    const int count = FItemList->Count();
    const int last = count - 1;
    // Save mode only scrolls, focuses the name edit and lets OK follow its text; open mode with no
    // files disables OK.
    if (!IsOpenDialog()) {
        if (count > 0 && SelectLast)
            FListView->scrollTo(FModel->index(last, 0));
        FFileEdit->setFocus();
        FOKBtn->setEnabled(!FFileEdit->text().isEmpty());
    } else if (count == 0) {
        FOKBtn->setEnabled(false);
    } else {
        if (FListView->isEnabled())
            FListView->setFocus();
        // Open mode selects the last row, which enables OK through ListSelectionChanged.
        if (SelectLast)
            SelectRow(last);
    }

    // Resetting the title removes any filter suffix; FindBtnOnClick adds its own after this call.
    FDialogForm->setWindowTitle(FTitle);
    QString text = Directory;
    FDirectoryLabelText = Directory;
    // OnFileListed may return its own label text; an empty string keeps the folder path.
    if (OnFileListed) {
        QString listed;
        OnFileListed(this, Directory, count, FItemList.get(), listed);
        if (!listed.isEmpty())
            text = listed;
    }
    FDialogForm->setUpdatesEnabled(true);
    DisplayDirectoryText(text);
}

// Only text equal to FDirectory is elided in the middle to the label's width; other text, like a
// browsed folder or OnFileListed's, is shown whole. The full text goes to the tooltip and is kept
// for resizes.
void TplCustomFileDialog::DisplayDirectoryText(const QString &Text)
{
    FDirectoryLabelText = Text;
    // With the directory hidden the label is cleared but the text is still kept.
    if (!FDisplayDirectory) {
        FDirectoryLabel->clear();
        return;
    }
    FDirectoryLabel->setToolTip(Text);
    if (Text == FDirectory) {
        const QFontMetrics metrics(FDirectoryLabel->font());
        FDirectoryLabel->setText(metrics.elidedText(Text, Qt::ElideMiddle, FDirectoryLabel->width()));
    } else {
        FDirectoryLabel->setText(Text);
    }
}

void TplCustomFileDialog::FitColumn()
{
    // Only repaints; the single column fills the width because the last section stretches.
    if (FListView)
        FListView->viewport()->update();
}

int TplCustomFileDialog::SelectedRow() const
{
    const QModelIndexList rows = FListView->selectionModel()->selectedRows();
    // -1 unless exactly one row is selected.
    return rows.size() == 1 ? rows.first().row() : -1;
}

void TplCustomFileDialog::SelectRow(int Row, bool Scroll)
{
    const QModelIndex index = FModel->index(Row, 0);
    // The view follows its current item unless told otherwise.
    const bool autoScroll = FListView->hasAutoScroll();
    FListView->setAutoScroll(Scroll);
    FListView->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FListView->setAutoScroll(autoScroll);
    if (Scroll)
        FListView->scrollTo(index);
}

void TplCustomFileDialog::FileEditOnChange()
{
    // In save mode OK follows whether the name edit holds any text.
    FOKBtn->setEnabled(!FFileEdit->text().isEmpty());
}

void TplCustomFileDialog::ListSelectionChanged()
{
    const int row = SelectedRow();
    // A selection enables OK and, when the name edit shows, copies the item's name into it.
    if (row >= 0) {
        FOKBtn->setEnabled(true);
        if (!FFileEdit->isHidden())
            FFileEdit->setText(FItemList->Get(row)->FileName());
        return;
    }
    // With no selection, open mode disables OK and save mode follows the edit text.
    FOKBtn->setEnabled(!IsOpenDialog() && !FFileEdit->text().isEmpty());
}

void TplCustomFileDialog::CloseWith(int Result)
{
    // Goes through TForm::done, which runs the close query.
    FDialogForm->done(Result);
}

bool TplCustomFileDialog::DialogOnCloseQuery()
{
    // Runs for Cancel too, so FFilePath and FFileName change even when Execute returns false.
    if (IsOpenDialog()) {
        const int row = SelectedRow();
        // Open mode with no selection keeps the path and name from before.
        if (row >= 0) {
            FFilePath = FItemList->Get(row)->FileFullPath();
            FFileName = WithoutExt(ExtractFileName(FFilePath));
        }
    } else {
        // Save path is folder, trimmed edit text and FFileExt unless it is a wildcard: "/d", "
        // memo " and ".txt" give "/d/memo.txt" and FFileName "memo".
        const QString ext = FFileExt.contains(QLatin1Char('*')) ? QString() : FFileExt;
        FFilePath = IncludeTrailingDelimiter(FDirectory) + TrimBlanks(FFileEdit->text()) + ext;
        FFileName = WithoutExt(ExtractFileName(FFilePath));
    }
    bool canClose = true;
    // OnBeforeClose may veto with canClose, leaving the form open.
    if (OnBeforeClose)
        OnBeforeClose(this, FFilePath, canClose);
    return canClose;
}

void TplCustomFileDialog::PopUpMenuOnPopup()
{
    const QModelIndexList rows = FListView->selectionModel()->selectedRows();
    const bool any = !rows.isEmpty();
    // Both items show only with a selection; rename is enabled only for exactly one row.
    FPopFileRename->setVisible(any);
    FPopFileDelete->setVisible(any);
    FPopFileRename->setEnabled(rows.size() == 1);
    FPopFileDelete->setEnabled(any);
}

void TplCustomFileDialog::ShowInfo(const QString &Text)
{
    // Plain text format keeps names and messages from being read as rich text.
    QMessageBox box(QMessageBox::Information, QStringLiteral("情報"), Text, QMessageBox::Ok, FDialogForm);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TplCustomFileDialog::FindBtnOnClick()
{
    bool defaultEvent = true;
    // The hook can set FAndFindText itself and clear defaultEvent to skip the prompt and the
    // relist.
    if (OnFindBtnClick)
        OnFindBtnClick(this, FDirectory, defaultEvent, FAndFindText);
    if (!defaultEvent)
        return;
    QInputDialog input(FDialogForm);
    input.setObjectName(QStringLiteral("FindInput"));
    input.setWindowTitle(QStringLiteral("ファイル名部分一致検索"));
    input.setLabelText(QStringLiteral("検索文字列"));
    input.setTextValue(FAndFindText);
    input.setInputMethodHints(FImeMode == TImeMode::imDisable ? Qt::ImhPreferLatin : Qt::ImhNone);
    // Cancelling the prompt keeps the current filter and list.
    if (input.exec() != QDialog::Accepted)
        return;
    FAndFindText = input.textValue();
    SetFilesListToItems(FDirectory, FFindText, FAndFindText, FFileExt, true);
    // The suffix is added after the relist, which resets the title.
    if (!FAndFindText.isEmpty())
        FDialogForm->setWindowTitle(FDialogForm->windowTitle() + QStringLiteral("   [") + FAndFindText +
                                    QStringLiteral("] を含むファイルリスト"));
}

void TplCustomFileDialog::BrowseSelectionChanged(const QString &Directory)
{
    // FDirectory is not changed here, so the label shows the browsed path unelided and the extra
    // filter is dropped.
    SetFilesListToItems(Directory, FFindText, QString(), FFileExt, false);
}

void TplCustomFileDialog::FolderBtnOnClick()
{
    // An unset (0) position puts the browser at the form's right edge, 40 pixels below its top.
    if (FBrowseFolder->FormLeft() == 0)
        FBrowseFolder->SetFormLeft(FDialogForm->x() + FDialogForm->width() - TplBrowseFolder::FormWidthDefault);
    if (FBrowseFolder->FormTop() == 0)
        FBrowseFolder->SetFormTop(FDialogForm->y() + 40);
    bool defaultEvent = true;
    if (OnFolderBtnClick)
        OnFolderBtnClick(this, FDirectory, defaultEvent);
    if (defaultEvent) {
        const QString oldDirectory = FDirectory;
        // Selection and top visible row are saved so a cancelled browse can restore the view.
        const int selected = FItemList && FItemList->Count() > 0 ? SelectedRow() : -1;
        const int top = FItemList && FItemList->Count() > 0 ? FListView->rowAt(0) : -1;
        // Browsing starts at the current folder when it exists, otherwise at the root.
        FBrowseFolder->SetInitDir(QFileInfo(FDirectory).isDir() ? FDirectory : FRootDir);
        FBrowseFolder->SetTitle(FBrowseTitle);
        FBrowseFolder->SetCaption(FBrowseCaption);
        if (FBrowseFolder->Execute()) {
            // No relist here; the list is the one built by the last browse selection change.
            FDirectory = FBrowseFolder->Directory();
        } else {
            // On cancel the old folder is relisted, then its top row and selection are restored.
            FDirectory = oldDirectory;
            SetFilesListToItems(FDirectory, FFindText, QString(), FFileExt, false);
            FListView->clearSelection();
            if (top >= 0 && top < FItemList->Count()) {
                // Selecting the old top row and scrolling it to the top brings back the scroll
                // position.
                SelectRow(top);
                FListView->scrollTo(FModel->index(top, 0), QAbstractItemView::PositionAtTop);
            }
            if (selected >= 0 && selected < FItemList->Count()) {
                // Selecting must not scroll away from the restored top row.
                FListView->clearSelection();
                SelectRow(selected, false);
                FListView->setFocus();
            } else {
                FListView->clearSelection();
            }
        }
    }
    FitColumn();
}

void TplCustomFileDialog::PopUpMenuFileRenameOnClick()
{
    // The hook gets the full path and may veto; the edit then commits through setData and a queued
    // RenameSelected.
    const int row = SelectedRow();
    if (row < 0)
        return;
    bool action = true;
    if (OnReNameMenuClick)
        OnReNameMenuClick(this, FItemList->Get(row)->FileFullPath(), action);
    if (!action)
        return;
    SelectRow(row);
    FListView->edit(FModel->index(row, 0));
}

void TplCustomFileDialog::RenameSelected(int Row, const QString &NewText)
{
    // The row may be gone by the time the queued call runs, e.g. after a relist.
    if (!FItemList || !FItemList->Get(Row))
        return;
    TplFileDialogDataListItem *item = FItemList->Get(Row);
    const QString oldPath = item->FileFullPath();
    // The extension is kept: editing "a" of "/d/a.txt" to "b" gives "/d/b.txt", placed in
    // FDirectory.
    const QString newName = NewText + ExtractFileExt(oldPath);
    const QString newPath = IncludeTrailingDelimiter(FDirectory) + newName;
    bool action = true;
    if (OnBeforeRename)
        OnBeforeRename(this, oldPath, newPath, action);
    if (!action)
        return;
    // A name with a path separator or NUL would move the file elsewhere or be
    // cut short by the system; it fails like any other refused rename.
    const bool plain = IsPlainName(NewText) && IsPlainName(newName);
    // An existing target shows the same-name message and ends without OnAfterRename.
    if (plain && QFileInfo::exists(newPath)) {
        ShowInfo(MsgSameNameExists);
        return;
    }
    const bool moved = plain && RenameNoReplace(oldPath, newPath);
    // Only a successful move updates the item's path and name and repaints its row.
    if (moved) {
        item->FFileFullPath = newPath;
        item->FFileName = NewText;
        FModel->RowChanged(Row);
    }
    // OnAfterRename, when set, replaces the default failure message.
    if (OnAfterRename)
        OnAfterRename(this, oldPath, newPath, moved);
    else if (!moved)
        ShowInfo(MsgRenameFailed);
    SelectRow(Row);
}

void TplCustomFileDialog::PopUpMenuFileDeleteOnClick()
{
    // Any open edit is dropped so no rename gets queued for the row about to go.
    FListView->CancelEdit();
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QString path = FItemList->Get(row)->FileFullPath();
    bool action = true;
    if (OnBeforeDelete)
        OnBeforeDelete(this, path, action);
    if (!action)
        return;
    const QString folder = IncludeTrailingDelimiter(FDirectory);
    // The path must sit directly in the current folder: "/d/a.txt" passes for "/d/".
    const bool inFolder = path.startsWith(folder) && IsPlainName(path.mid(folder.size()));
    const bool deleted = inFolder && QFile::remove(path);
    if (deleted) {
        // After removal the row now at that index, the next file, is selected; deleting the last
        // row leaves none selected.
        FModel->RemoveRow(row);
        FListView->selectionModel()->clear();
        if (row < FItemList->Count()) {
            SelectRow(row);
            FListView->setFocus();
        }
    }
    // OK follows what is selected now, so an open dialog never accepts with
    // no file picked.
    ListSelectionChanged();
    // OnAfterDelete, when set, replaces the default failure message.
    if (OnAfterDelete)
        OnAfterDelete(this, path, deleted);
    else if (!deleted)
        ShowInfo(MsgDeleteFailed);
}

// ---- TplOpenDialog, TplSaveDialog ----

TplOpenDialog::TplOpenDialog(QObject *AOwner) : TplCustomFileDialog(AOwner)
{
    SetTitle(QStringLiteral("ファイルを開く"));
}

bool TplOpenDialog::Execute()
{
    // Open mode hides the name edit, so OK waits for a selected row.
    PrepareExecute(QStringLiteral("開く"), false);
    return TplCustomFileDialog::Execute();
}

TplSaveDialog::TplSaveDialog(QObject *AOwner) : TplCustomFileDialog(AOwner)
{
    SetTitle(QStringLiteral("名前を付けて保存"));
}

bool TplSaveDialog::Execute()
{
    // Save mode shows the name edit, prefilled from FFileName.
    PrepareExecute(QStringLiteral("保存"), true);
    return TplCustomFileDialog::Execute();
}

} // namespace plFileDialog
