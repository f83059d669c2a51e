/*
 * Builds a folder chooser on Qt widgets. It maps the special-folder enumerators to file-system
 * paths and browse options to flag bits. TplBrowseFolder::Execute works out a root and a start
 * folder, shows a modal TDialog with a QFileSystemModel tree, and keeps the chosen path and name.
 * The dialog's callbacks (first show, selection change) run through Guard, which turns an
 * exception into a deferred cancel and makes Execute return false. FDialog and FHandle point at
 * the dialog on Execute's stack only while it runs.
 */
#include "utility/library/dialogs/plFileDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace plFileDialog {

namespace {

// Pairs a special-folder enumerator with the numeric identifier that SpecialDirId returns for it.
struct TSpecialDirEntry
{
    TplBFSpecialDir Dir;
    int Id;
};

// Every special folder with its shell identifier, in declaration order.
constexpr TSpecialDirEntry SpecialDirIds[] = {
    {TplBFSpecialDir::sfNone, 0},
    {TplBFSpecialDir::sfDesktop, 0},
    {TplBFSpecialDir::sfInternet, 1},
    {TplBFSpecialDir::sfPrograms, 2},
    {TplBFSpecialDir::sfControls, 3},
    {TplBFSpecialDir::sfPrinters, 4},
    {TplBFSpecialDir::sfPersonal, 5},
    {TplBFSpecialDir::sfFavorites, 6},
    {TplBFSpecialDir::sfStartup, 7},
    {TplBFSpecialDir::sfRecent, 8},
    {TplBFSpecialDir::sfSendTo, 9},
    {TplBFSpecialDir::sfBitBucket, 10},
    {TplBFSpecialDir::sfStartMenu, 11},
    {TplBFSpecialDir::sfMyDocuments, 12},
    {TplBFSpecialDir::sfMyMusic, 13},
    {TplBFSpecialDir::sfMyVidio, 14},
    {TplBFSpecialDir::sfDesktopDirectory, 16},
    {TplBFSpecialDir::sfDrives, 17},
    {TplBFSpecialDir::sfNetWork, 18},
    {TplBFSpecialDir::sfNetHood, 19},
    {TplBFSpecialDir::sfFonts, 20},
    {TplBFSpecialDir::sfTemplates, 21},
    {TplBFSpecialDir::sfCommon_StartMenu, 22},
    {TplBFSpecialDir::sfCommon_Programs, 23},
    {TplBFSpecialDir::sfCommon_Startup, 24},
    {TplBFSpecialDir::sfCommon_DesktopDirectory, 25},
    {TplBFSpecialDir::sfAppData, 26},
    {TplBFSpecialDir::sfPrintHood, 27},
    {TplBFSpecialDir::sfLocal_AppData, 28},
    {TplBFSpecialDir::sfAltSartup, 29},
    {TplBFSpecialDir::sfCommon_AltSartup, 30},
    {TplBFSpecialDir::sfCommon_Favorites, 31},
    {TplBFSpecialDir::sfInternet_Cache, 32},
    {TplBFSpecialDir::sfCookies, 33},
    {TplBFSpecialDir::sfHistory, 34},
    {TplBFSpecialDir::sfComman_AppData, 35},
    {TplBFSpecialDir::sfWindows, 36},
    {TplBFSpecialDir::sfSystem, 37},
    {TplBFSpecialDir::sfProgram_Files, 38},
    {TplBFSpecialDir::sfMyPictures, 39},
    {TplBFSpecialDir::sfProfile, 40},
    {TplBFSpecialDir::sfSystemX86, 41},
    {TplBFSpecialDir::sfProgram_filesX86, 42},
    {TplBFSpecialDir::sfProgram_Files_Common, 43},
    {TplBFSpecialDir::sfProgram_Files_CommanX86, 44},
    {TplBFSpecialDir::sfCommon_Templates, 45},
    {TplBFSpecialDir::sfCommon_Documents, 46},
    {TplBFSpecialDir::sfCommon_Admintools, 47},
    {TplBFSpecialDir::sfAdmintools, 48},
    {TplBFSpecialDir::sfConnections, 49},
    {TplBFSpecialDir::sfCommon_Music, 53},
    {TplBFSpecialDir::sfCommon_Pictures, 54},
    {TplBFSpecialDir::sfCommon_Video, 55},
    {TplBFSpecialDir::sfResources, 56},
    {TplBFSpecialDir::sfResources_Localized, 57},
    {TplBFSpecialDir::sfCommon_OEM_links, 58},
    {TplBFSpecialDir::sfCdburn_Area, 59},
    {TplBFSpecialDir::sfComputersNearme, 61},
    {TplBFSpecialDir::sfProfiles, 62},
};

// BrowseOptionFlag indexes this table by the option's integer value, so an entry's position must
// match its enumerator's value.
constexpr unsigned BrowseOptionFlags[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0050,
                                          0x0080, 0x0100, 0x0200, 0x0400, 0x1000, 0x2000, 0x4000, 0x8000};

// Empty unless the location exists as a folder, so a special folder missing on this machine counts
// as having none.
QString StandardPath(QStandardPaths::StandardLocation Location)
{
    const QString path = QStandardPaths::writableLocation(Location);
    return QFileInfo(path).isDir() ? path : QString();
}

// The folder of a (path, special folder) pair; empty when there is none. An
// empty path or a special folder other than sfNone names the special folder,
// so sfNone with an empty path gives the top of the tree.
QString FolderOf(const QString &Path, TplBFSpecialDir Special)
{
    // A special folder wins over the path. FolderOf("", sfNone) gives the file-system root, and
    // FolderOf("/x", sfDesktop) ignores "/x" and also gives the root.
    if (Special != TplBFSpecialDir::sfNone || Path.isEmpty())
        return SpecialDirPath(Special);
    const QFileInfo info(Path);
    // A path that is not an existing folder gives empty, and Execute then falls back or gives up.
    if (!info.isDir())
        return QString();
    // Absolute and cleaned, so the model's index lookup for it matches the tree's own paths.
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

int SpecialDirId(TplBFSpecialDir Dir)
{
    // Indexes the table by the enumerator's value, so the table must list every enumerator in
    // declaration order with no gaps.
    return SpecialDirIds[static_cast<int>(Dir)].Id;
}

QString SpecialDirPath(TplBFSpecialDir Dir)
{
    using S = TplBFSpecialDir;
    // Special folders without a case here have no file-system counterpart and give empty.
    switch (Dir) {
    case S::sfNone:
    case S::sfDesktop:
    case S::sfDrives:
        // The shell's desktop holds every drive; here the file system's root.
        return QDir::rootPath();
    case S::sfDesktopDirectory:
    case S::sfCommon_DesktopDirectory:
        return StandardPath(QStandardPaths::DesktopLocation);
    case S::sfPersonal:
    case S::sfMyDocuments:
    case S::sfCommon_Documents:
        return StandardPath(QStandardPaths::DocumentsLocation);
    case S::sfMyMusic:
    case S::sfCommon_Music:
        return StandardPath(QStandardPaths::MusicLocation);
    case S::sfMyVidio:
    case S::sfCommon_Video:
        return StandardPath(QStandardPaths::MoviesLocation);
    case S::sfMyPictures:
    case S::sfCommon_Pictures:
        return StandardPath(QStandardPaths::PicturesLocation);
    case S::sfProfile:
        return StandardPath(QStandardPaths::HomeLocation);
    case S::sfProfiles:
        // The parent of the home folder, for example "/home/user" gives "/home"; unlike the other
        // cases, it is not checked to exist.
        return QFileInfo(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)).absolutePath();
    case S::sfAppData:
    case S::sfComman_AppData:
        return StandardPath(QStandardPaths::GenericConfigLocation);
    case S::sfLocal_AppData:
        return StandardPath(QStandardPaths::GenericDataLocation);
    case S::sfInternet_Cache:
        return StandardPath(QStandardPaths::GenericCacheLocation);
    case S::sfFonts:
        return StandardPath(QStandardPaths::FontsLocation);
    case S::sfPrograms:
    case S::sfCommon_Programs:
        return StandardPath(QStandardPaths::ApplicationsLocation);
    default:
        return QString();
    }
}

unsigned BrowseOptionFlag(TplBrowseOption Option)
{
    return BrowseOptionFlags[static_cast<int>(Option)];
}

// The OR of each chosen option's flag; an empty set gives 0.
unsigned BrowseFlags(const TplBrowseOptions &Options)
{
    unsigned flags = 0;
    for (TplBrowseOption option : Options)
        flags |= BrowseOptionFlag(option);
    return flags;
}

// The chooser itself: a title, the folder tree, a status line, OK and Cancel.
class TplBrowseFolder::TDialog final : public QDialog
{
public:
    // The tree is read-only and shows folders (and files only when IncludeFiles) under Root; OK
    // stays disabled until the tree has a current item.
    TDialog(TplBrowseFolder *Owner, QWidget *Parent, const QString &Root, bool IncludeFiles)
        : QDialog(Parent), FOwner(Owner)
    {
        setObjectName(QStringLiteral("BrowseFolderDialog"));
        setWindowTitle(QStringLiteral("フォルダーの参照"));
        auto *layout = new QVBoxLayout(this);
        FTitle = new QLabel(this);
        FTitle->setObjectName(QStringLiteral("TitleLabel"));
        FTitle->setWordWrap(true);
        FTitle->setTextFormat(Qt::PlainText);
        layout->addWidget(FTitle);
        FModel = new QFileSystemModel(this);
        QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot;
        if (IncludeFiles)
            filters |= QDir::Files;
        FModel->setFilter(filters);
        FModel->setReadOnly(true);
        FModel->setRootPath(Root);
        FTree = new QTreeView(this);
        FTree->setObjectName(QStringLiteral("TreeView"));
        FTree->setModel(FModel);
        FTree->setHeaderHidden(true);
        // Keeps only the name column.
        for (int column = 1; column < FModel->columnCount(); ++column)
            FTree->hideColumn(column);
        // Sets the view's root after the model's root path, so the tree starts at Root instead of
        // the model's top.
        FTree->setRootIndex(FModel->index(Root));
        layout->addWidget(FTree, 1);
        FStatus = new QLabel(this);
        FStatus->setObjectName(QStringLiteral("StatusLabel"));
        FStatus->setTextFormat(Qt::PlainText);
        layout->addWidget(FStatus);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        FOK = buttons->button(QDialogButtonBox::Ok);
        FOK->setObjectName(QStringLiteral("OKBtn"));
        FOK->setText(QStringLiteral("OK"));
        FOK->setEnabled(false);
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        // Selection changes go through CurrentChanged, which sets OK and then lets the owner's
        // handler adjust it.
        connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &Current) { CurrentChanged(Current); });
    }

    void SetTitle(const QString &Text)
    {
        FTitle->setText(Text);
        // An empty title hides the label, so no blank row is left above the tree.
        FTitle->setVisible(!Text.isEmpty());
    }
    void SetStatusVisible(bool Visible) { FStatus->setVisible(Visible); }
    void SetStatusText(const QString &Text) { FStatus->setText(Text); }
    bool OKEnabled() const { return FOK->isEnabled(); }
    void SetOKEnabled(bool Enabled) { FOK->setEnabled(Enabled); }

    void Select(const QString &Path)
    {
        // A path outside the model gives an invalid index: nothing is selected and OK stays
        // disabled.
        const QModelIndex index = FModel->index(Path);
        if (!index.isValid())
            return;
        FTree->setCurrentIndex(index);
        FTree->scrollTo(index);
    }

    QString SelectedPath() const
    {
        const QModelIndex index = FTree->currentIndex();
        return index.isValid() ? FModel->filePath(index) : QString();
    }

    QString SelectedName() const
    {
        const QModelIndex index = FTree->currentIndex();
        return index.isValid() ? FModel->fileName(index) : QString();
    }

    std::function<void()> OnShown;

protected:
    // Runs OnShown once, at the first show. The handler is moved out and cleared before it runs,
    // so a later show does not run it again.
    void showEvent(QShowEvent *Event) override
    {
        QDialog::showEvent(Event);
        if (OnShown) {
            auto shown = std::move(OnShown);
            OnShown = nullptr;
            FOwner->Guard(shown);
        }
    }

    // Records the geometry on both OK and Cancel, before the dialog closes. FDialog is still set
    // here because Execute clears it only after exec returns.
    void done(int Result) override
    {
        FOwner->RememberDialogRect();
        QDialog::done(Result);
    }

private:
    // OK follows whether an item is current, and the owner's handler may then override it. The
    // path is captured by reference, which holds because Guard runs the step at once.
    void CurrentChanged(const QModelIndex &Current)
    {
        FOK->setEnabled(Current.isValid());
        const QString path = Current.isValid() ? FModel->filePath(Current) : QString();
        FOwner->Guard([&] { FOwner->SelectionChanged(path); });
    }

    TplBrowseFolder *FOwner;
    QLabel *FTitle;
    QLabel *FStatus;
    QFileSystemModel *FModel;
    QTreeView *FTree;
    QPushButton *FOK;
};

TplBrowseFolder::TplBrowseFolder(QObject *AOwner) : QObject(AOwner) {}

TplBrowseFolder::~TplBrowseFolder() = default;

void TplBrowseFolder::SetFormWidth(int Value)
{
    // Raises a value below the default to the default; there is no upper limit.
    FFormWidth = Value > FormWidthDefault ? Value : FormWidthDefault;
}

void TplBrowseFolder::SetFormHeight(int Value)
{
    FFormHeight = Value > FormHeightDefault ? Value : FormHeightDefault;
}

bool TplBrowseFolder::Execute()
{
    // Cleared first, so every false return leaves both empty.
    FDirectory.clear();
    FFolderName.clear();
    const QString root = FolderOf(FRootDir, FRootSpecialDir);
    QString init = FolderOf(FInitDir, FInitSpecialDir);
    // When FInitDir is not an existing folder, the start falls back to the special folder alone.
    // With sfNone that is the file-system root.
    if (init.isEmpty())
        init = FolderOf(QString(), FInitSpecialDir);
    // Without a root or a start folder, the dialog is never shown.
    if (root.isEmpty() || init.isEmpty()) {
        FHandle = nullptr;
        return false;
    }

    QWidget *ownerWidget = qobject_cast<QWidget *>(parent());
    TDialog dialog(this, ownerWidget ? ownerWidget->window() : nullptr, root,
                   FOptions.count(TplBrowseOption::bifBrowseIncludeFiles) > 0);
    dialog.SetTitle(FTitle);
    dialog.SetStatusVisible(FOptions.count(TplBrowseOption::bifStatusText) > 0);
    // Selecting the start folder may fire CurrentChanged, and SelectionChanged then sets FHandle
    // first; the check keeps that value.
    dialog.OnShown = [this, &dialog, init] {
        dialog.Select(init);
        if (!FHandle)
            FHandle = &dialog;
        if (OnShow)
            OnShow(this);
    };
    // SetDialogPosition uses FDialog, so it must be set first.
    FDialog = &dialog;
    FFailed = false;
    SetDialogPosition();

    // An accepted dialog still fails when a guarded callback threw.
    const bool chosen = dialog.exec() == QDialog::Accepted && !FFailed;
    // Both are cleared because they point at the local dialog, which is destroyed on return.
    FHandle = nullptr;
    FDialog = nullptr;

    // Read while the dialog still exists; with no current item the result is false.
    const QString path = dialog.SelectedPath();
    if (!chosen || path.isEmpty())
        return false;
    FDirectory = path;
    FFolderName = dialog.SelectedName();
    return true;
}

void TplBrowseFolder::Guard(const std::function<void()> &Step)
{
    try {
        Step();
    } catch (...) {
        // An error from a caller's event ends the dialog as if cancelled; it
        // must not cross the event loop.
        FFailed = true;
        // The reject is posted rather than called, so it runs after the current handler returns.
        // The QPointer skips it when the dialog is gone by then. Without a dialog, only FFailed is
        // set.
        if (FDialog)
            QTimer::singleShot(0, FDialog, [dialog = QPointer<QDialog>(FDialog)] {
                if (dialog)
                    dialog->reject();
            });
    }
}

void TplBrowseFolder::SetDialogPosition()
{
    // A non-empty caption replaces the default window title.
    if (!FCaption.isEmpty())
        FDialog->setWindowTitle(FCaption);
    // Applies the minimum size to the stored values.
    SetFormWidth(FFormWidth);
    SetFormHeight(FFormHeight);
    int left = FFormLeft;
    int top = FFormTop;
    // Both zero means centre on the primary screen. For example, a 1920x1080 screen with a 600x400
    // form gives left 660 and top 340.
    if (left == 0 && top == 0) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            left = (area.width() - FFormWidth) / 2;
            top = (area.height() - FFormHeight) / 2;
        }
    }
    FDialog->resize(FFormWidth, FFormHeight);
    FDialog->move(left, top);
}

void TplBrowseFolder::RememberDialogRect()
{
    if (!FDialog)
        return;
    FFormLeft = FDialog->x();
    FFormTop = FDialog->y();
    FFormWidth = FDialog->width();
    FFormHeight = FDialog->height();
}

void TplBrowseFolder::SelectionChanged(const QString &Path)
{
    // FHandle is set at the first selection change, which can come before OnShown's own code runs.
    if (!FHandle)
        FHandle = FDialog;
    if (!OnSelectionChanged)
        return;
    // The handler gets OK's current state and an empty status text and may change both. Both are
    // written back afterwards, so a handler that leaves the text empty clears the status line.
    bool okEnabled = FDialog->OKEnabled();
    QString statusText;
    OnSelectionChanged(this, FDialog, Path, statusText, okEnabled);
    FDialog->SetStatusText(statusText);
    FDialog->SetOKEnabled(okEnabled);
}

} // namespace plFileDialog
