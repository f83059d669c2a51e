#pragma once

// Unit plFileDialog: a folder browse dialog and the library's own file open and
// save dialogs (a list of the files of one extension in one folder, with
// filter, rename and delete). The bodies need a display and live in the GUI
// part of the library (velliqua_utility_gui). User-interface thread only.

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPainter;
class QPushButton;
class QToolButton;
class QWidget;
class QStyleOptionViewItem;
class QFileIconProvider;

namespace plFileDialog {

// ---- Folder browse dialog ----

// Folders a caller may name instead of a path. The numbers are the classic
// shell folder identifiers, kept so stored settings stay meaningful.
enum class TplBFSpecialDir
{
    sfNone,
    sfDesktop,
    sfInternet,
    sfPrograms,
    sfControls,
    sfPrinters,
    sfPersonal,
    sfFavorites,
    sfStartup,
    sfRecent,
    sfSendTo,
    sfBitBucket,
    sfStartMenu,
    sfMyDocuments,
    sfMyMusic,
    sfMyVidio,
    sfDesktopDirectory,
    sfDrives,
    sfNetWork,
    sfNetHood,
    sfFonts,
    sfTemplates,
    sfCommon_StartMenu,
    sfCommon_Programs,
    sfCommon_Startup,
    sfCommon_DesktopDirectory,
    sfAppData,
    sfPrintHood,
    sfLocal_AppData,
    sfAltSartup,
    sfCommon_AltSartup,
    sfCommon_Favorites,
    sfInternet_Cache,
    sfCookies,
    sfHistory,
    sfComman_AppData,
    sfWindows,
    sfSystem,
    sfProgram_Files,
    sfMyPictures,
    sfProfile,
    sfSystemX86,
    sfProgram_filesX86,
    sfProgram_Files_Common,
    sfProgram_Files_CommanX86,
    sfCommon_Templates,
    sfCommon_Documents,
    sfCommon_Admintools,
    sfAdmintools,
    sfConnections,
    sfCommon_Music,
    sfCommon_Pictures,
    sfCommon_Video,
    sfResources,
    sfResources_Localized,
    sfCommon_OEM_links,
    sfCdburn_Area,
    sfComputersNearme,
    sfProfiles
};

// The shell folder identifier of a special folder.
int SpecialDirId(TplBFSpecialDir Dir);

// The local folder standing for a special folder; empty when there is none on
// this system (printers, control panel and the like).
QString SpecialDirPath(TplBFSpecialDir Dir);

enum class TplBrowseOption
{
    bifReturnOnlyFSDirs,
    bifDontGoBelowDomain,
    bifStatusText,
    bifReturnFSAncestors,
    bifEditBox,
    bifValidate,
    bifNewDialogStyle,
    bifUseNewUI,
    bifbrowseIncludeURLs,
    bifUAHint,
    bifNoNewFolderButton,
    bifNoTranslateTargets,
    bifBroowseForComputer,
    bifBrowseForPrinter,
    bifBrowseIncludeFiles,
    bifShareAble
};

using TplBrowseOptions = std::set<TplBrowseOption>;

// The classic browse flag of one option, and the OR of a set.
unsigned BrowseOptionFlag(TplBrowseOption Option);
unsigned BrowseFlags(const TplBrowseOptions &Options);

class TplBrowseFolder;

using TplBrowseEvent = std::function<void(TplBrowseFolder *Sender)>;
using TplBrowseChangeEvent = std::function<void(TplBrowseFolder *Sender, QWidget *Wnd, const QString &Directory,
                                                QString &StatusText, bool &OKBtnEnabled)>;

// A modal folder chooser with a root, an initial folder, a caption, and a size
// and position remembered from one Execute to the next.
class TplBrowseFolder final : public QObject
{
public:
    static constexpr int FormWidthDefault = 371;
    static constexpr int FormHeightDefault = 311;

    // The dialog opens over AOwner's window.
    explicit TplBrowseFolder(QObject *AOwner);
    ~TplBrowseFolder() override;
    Q_DISABLE_COPY_MOVE(TplBrowseFolder)

    // True when a folder was chosen; Directory and FolderName then hold it.
    bool Execute();

    QString AboutVCL() const { return FAboutVCL; }
    // The open dialog, null when none.
    QDialog *Handle() const { return FHandle; }
    QString Directory() const { return FDirectory; }
    QString FolderName() const { return FFolderName; }

    QString RootDir() const { return FRootDir; }
    void SetRootDir(const QString &Value) { FRootDir = Value; }
    TplBFSpecialDir RootSpecialDir() const { return FRootSpecialDir; }
    void SetRootSpecialDir(TplBFSpecialDir Value) { FRootSpecialDir = Value; }
    QString InitDir() const { return FInitDir; }
    void SetInitDir(const QString &Value) { FInitDir = Value; }
    TplBFSpecialDir InitSpecialDir() const { return FInitSpecialDir; }
    void SetInitSpecialDir(TplBFSpecialDir Value) { FInitSpecialDir = Value; }
    TplBrowseOptions Options() const { return FOptions; }
    void SetOptions(const TplBrowseOptions &Value) { FOptions = Value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value) { FCaption = Value; }
    int FormWidth() const { return FFormWidth; }
    void SetFormWidth(int Value);
    int FormHeight() const { return FFormHeight; }
    void SetFormHeight(int Value);
    int FormLeft() const { return FFormLeft; }
    void SetFormLeft(int Value) { FFormLeft = Value; }
    int FormTop() const { return FFormTop; }
    void SetFormTop(int Value) { FFormTop = Value; }

    TplBrowseEvent OnShow;
    TplBrowseChangeEvent OnSelectionChanged;

private:
    class TDialog;

    void SetDialogPosition();
    void RememberDialogRect();
    void SelectionChanged(const QString &Path);
    void Guard(const std::function<void()> &Step);

    QString FAboutVCL = QStringLiteral("Version 9.03");
    QPointer<QDialog> FHandle;
    QString FRootDir;
    TplBFSpecialDir FRootSpecialDir = TplBFSpecialDir::sfDesktop;
    QString FInitDir;
    TplBFSpecialDir FInitSpecialDir = TplBFSpecialDir::sfNone;
    TplBrowseOptions FOptions = {TplBrowseOption::bifReturnOnlyFSDirs};
    QString FDirectory;
    QString FFolderName;
    QString FCaption;
    QString FTitle;
    int FFormTop = 0;
    int FFormLeft = 0;
    int FFormWidth = FormWidthDefault;
    int FFormHeight = FormHeightDefault;
    TDialog *FDialog = nullptr; // valid during Execute
    bool FFailed = false;       // a caller's event raised an error
};

// ---- File open and save dialogs ----

// One listed file.
class TplFileDialogDataListItem final
{
public:
    TplFileDialogDataListItem(const QString &FileFullPath, const QString &FileName, int IconIndex, int FileAttrib)
        : FFileFullPath(FileFullPath), FFileName(FileName), FIconIndex(IconIndex), FFileAttrib(FileAttrib)
    {}

    QString FileFullPath() const { return FFileFullPath; }
    // The name without its extension.
    QString FileName() const { return FFileName; }
    // -1 until the icon is fetched.
    int IconIndex() const { return FIconIndex; }
    int FileAttrib() const { return FFileAttrib; }

private:
    friend class TplCustomFileDialog;

    QString FFileFullPath;
    QString FFileName;
    int FIconIndex;
    int FFileAttrib;
};

// The listed files; the list owns its items.
class TplFileDialogDataList final
{
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    int Add(std::unique_ptr<TplFileDialogDataListItem> Item);
    int IndexOf(const TplFileDialogDataListItem *Item) const;
    TplFileDialogDataListItem *Get(int Index) const;
    // Replaces the item at Index; the old one is destroyed.
    void Put(int Index, std::unique_ptr<TplFileDialogDataListItem> Item);
    void Delete(int Index);
    void Remove(const TplFileDialogDataListItem *Item);
    void Clear() { FItems.clear(); }
    void Sort();

private:
    std::vector<std::unique_ptr<TplFileDialogDataListItem>> FItems;
};

// The icons of the listed files, one per kind of file; an item's IconIndex
// indexes it.
class TplFileIconList final
{
public:
    TplFileIconList();
    ~TplFileIconList();
    int IconIndexOf(const QString &FilePath);
    QIcon Icon(int Index) const;

private:
    std::unique_ptr<QFileIconProvider> FProvider;
    std::vector<QIcon> FIcons;
    std::vector<QString> FKeys;
};

using TImgListHandle = TplFileIconList *;

// Input-method modes a caller may ask for; only "disable" has an effect here.
enum class TImeMode
{
    imDisable,
    imClose,
    imOpen,
    imDontCare,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChinese,
    imSHanguel,
    imHanguel
};

enum class TplDialogOption
{
    doFindBtn,
    doFolderBtn
};
using TplDialogOptions = std::set<TplDialogOption>;

class TplCustomFileDialog;
class TplFileDialogListView;

using TplDialogBeforeEvent = std::function<void(TplCustomFileDialog *Sender, const QString &FilePath, bool &Action)>;
using TplDialogBeforeExEvent = std::function<void(TplCustomFileDialog *Sender, const QString &OldFilePath,
                                                  const QString &NewFilePath, bool &Action)>;
using TplDialogAfterEvent = std::function<void(TplCustomFileDialog *Sender, const QString &FilePath, bool Flag)>;
using TplDialogAfterExEvent =
    std::function<void(TplCustomFileDialog *Sender, const QString &OldFilePath, const QString &NewFilePath, bool Flag)>;
using TplDialogFindBtnEvent =
    std::function<void(TplCustomFileDialog *Sender, const QString &Directory, bool &DefautEvent, QString &AndFindText)>;
using TplDialogBFBtnEvent =
    std::function<void(TplCustomFileDialog *Sender, const QString &Directory, bool &DefautEvent)>;
using TplDialogFileListedEvent = std::function<void(TplCustomFileDialog *Sender, const QString &Directory, int Count,
                                                    TplFileDialogDataList *ItemList, QString &Text)>;
// Called before a row is painted; clearing DefaultDraw leaves the painting to
// the handler.
using TplDialogCustomDrawItem = std::function<void(TplFileDialogListView *Sender, int ItemIndex, QPainter *Painter,
                                                   const QStyleOptionViewItem &State, bool &DefaultDraw,
                                                   TImgListHandle ImgListHandle, TplFileDialogDataList *ItemList)>;

// The dialog's file list: one column, keys and double-click of its own.
class TplFileDialogListView final : public QTableView
{
public:
    TplFileDialogListView(TplCustomFileDialog *Dialog, QWidget *Parent);
    TplCustomFileDialog *Dialog() const { return FDialog; }
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    void CancelEdit();

protected:
    bool event(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;

private:
    TplCustomFileDialog *FDialog;
};

class TplCustomFileDialog : public QObject
{
public:
    explicit TplCustomFileDialog(QObject *AOwner = nullptr);
    ~TplCustomFileDialog() override;
    Q_DISABLE_COPY_MOVE(TplCustomFileDialog)

    // Builds the window; must run before the first Execute.
    void Loaded();
    // True for OK.
    virtual bool Execute();
    // Rebuilds the list for Directory, FindText, the typed filter and FileExt.
    void GetFilesList();

    QString AboutVCL() const { return FAboutVCL; }
    QDialog *DialogForm() const { return FDialogForm.data(); }
    QDialog *Handle() const { return FDialogForm.data(); }
    TplBrowseFolder *BrowseFolder() const { return FBrowseFolder; }
    TplFileDialogListView *ListView() const { return FListView; }
    int ModalResult() const { return FModalResult; }

    int FormLeft() const { return FFormLeft; }
    void SetFormLeft(int Value) { FFormLeft = Value; }
    int FormTop() const { return FFormTop; }
    void SetFormTop(int Value) { FFormTop = Value; }
    int FormWidth() const { return FFormWidth; }
    void SetFormWidth(int Value) { FFormWidth = Value; }
    int FormHeight() const { return FFormHeight; }
    void SetFormHeight(int Value) { FFormHeight = Value; }
    QFont Font() const { return FFont; }
    void SetFont(const QFont &Value) { FFont = Value; }
    QString FileExt() const { return FFileExt; }
    void SetFileExt(const QString &Value) { FFileExt = Value; }
    QString Directory() const { return FDirectory; }
    void SetDirectory(const QString &Value) { FDirectory = Value; }
    QString FilePath() const { return FFilePath; }
    void SetFilePath(const QString &Value) { FFilePath = Value; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    QString FindText() const { return FFindText; }
    void SetFindText(const QString &Value) { FFindText = Value; }
    QString AndFindText() const { return FAndFindText; }
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode Value);
    bool DisplayDirectory() const { return FDisplayDirectory; }
    void SetDisplayDirectory(bool Value) { FDisplayDirectory = Value; }
    bool DisplayIcon() const { return FDisplayIcon; }
    void SetDisplayIcon(bool Value) { FDisplayIcon = Value; }
    bool DisplayGridLines() const { return FDisplayGridLines; }
    void SetDisplayGridLines(bool Value) { FDisplayGridLines = Value; }
    TplDialogOptions Options() const { return FOptions; }
    void SetOptions(const TplDialogOptions &Value) { FOptions = Value; }
    QString RootDir() const { return FRootDir; }
    void SetRootDir(const QString &Value) { FRootDir = Value; }
    QString BrowseTitle() const { return FBrowseTitle; }
    void SetBrowseTitle(const QString &Value) { FBrowseTitle = Value; }
    QString BrowseCaption() const { return FBrowseCaption; }
    void SetBrowseCaption(const QString &Value) { FBrowseCaption = Value; }

    std::function<void(TplCustomFileDialog *Sender)> OnShow;
    TplDialogBeforeEvent OnBeforeDelete;
    TplDialogBeforeEvent OnBeforeClose;
    TplDialogBeforeEvent OnReNameMenuClick;
    TplDialogBeforeExEvent OnBeforeRename;
    TplDialogAfterEvent OnAfterDelete;
    TplDialogAfterExEvent OnAfterRename;
    TplDialogFindBtnEvent OnFindBtnClick;
    TplDialogBFBtnEvent OnFolderBtnClick;
    TplDialogFileListedEvent OnFileListed;
    TplDialogCustomDrawItem OnAdvancedCustomDrawItem;

protected:
    // Whether this is an open dialog (it picks from the list; no edit box).
    virtual bool IsOpenDialog() const = 0;
    void PrepareExecute(const QString &OKCaption, bool ShowFileEdit);

private:
    class TForm;
    class TModel;
    class TDelegate;
    friend class TplFileDialogListView;

    void BuildTopPanel(QWidget *Panel);
    void BuildBottomPanel(QWidget *Panel);
    void DoShow();
    void SetFilesListToItems(const QString &Directory, const QString &FindText, const QString &AndFindText,
                             const QString &FileExt, bool SelectLast);
    void DisplayDirectoryText(const QString &Text);
    void FileEditOnChange();
    void ListSelectionChanged();
    bool DialogOnCloseQuery();
    void PopUpMenuOnPopup();
    void FindBtnOnClick();
    void FolderBtnOnClick();
    void BrowseSelectionChanged(const QString &Directory);
    void PopUpMenuFileRenameOnClick();
    void RenameSelected(int Row, const QString &NewText);
    void PopUpMenuFileDeleteOnClick();
    void CloseWith(int Result);
    void ShowInfo(const QString &Text);
    int SelectedRow() const;
    void SelectRow(int Row, bool Scroll = true);
    // Runs Step; an error closes the form and is raised again by Execute.
    void Guard(const std::function<void()> &Step);
    void FitColumn();
    int IconIndexOf(TplFileDialogDataListItem *Item);

    bool IsOSBeforeVista = false;
    QString FAboutVCL = QStringLiteral("Version 9.03");
    QPointer<QDialog> FDialogForm; // owned here; its parent window may delete it first
    int FFormLeft = 0;
    int FFormTop = 0;
    int FFormHeight = 0;
    int FFormWidth = 0;
    std::unique_ptr<TplFileIconList> FImgListHandle;
    QWidget *FTopPanel = nullptr;
    QWidget *FListPanel = nullptr;
    QWidget *FBottomPanel = nullptr;
    QLabel *FDirectoryLabel = nullptr;
    TplFileDialogListView *FListView = nullptr;
    TModel *FModel = nullptr;
    int FListViewItemHeight = 19;
    QLineEdit *FFileEdit = nullptr;
    QPushButton *FOKBtn = nullptr;
    QPushButton *FCancelBtn = nullptr;
    QToolButton *FFindBtn = nullptr;
    QToolButton *FFolderBtn = nullptr;
    TplBrowseFolder *FBrowseFolder = nullptr;
    int FMargin = 4;
    QMenu *FPopupMenu = nullptr;
    QAction *FPopFileRename = nullptr;
    QAction *FPopFileDelete = nullptr;
    QString FAndFindText;
    int FItemRightMargin = 0;
    int FFontSize = 9;
    QFont FFont;
    QString FFileExt;
    QString FDirectory;
    QString FFilePath;
    QString FFileName;
    QString FTitle;
    QString FFindText;
    TImeMode FImeMode = TImeMode::imDontCare;
    int FModalResult = 0;
    bool FDisplayDirectory = false;
    bool FDisplayIcon = true;
    bool FDisplayGridLines = true;
    TplDialogOptions FOptions;
    QString FRootDir;
    QString FBrowseTitle;
    QString FBrowseCaption;
    QString FDirectoryLabelText;
    // The files listed while the dialog is shown.
    std::unique_ptr<TplFileDialogDataList> FItemList;
    std::exception_ptr FError;
};

class TplOpenDialog final : public TplCustomFileDialog
{
public:
    explicit TplOpenDialog(QObject *AOwner = nullptr);
    bool Execute() override;

protected:
    bool IsOpenDialog() const override { return true; }
};

class TplSaveDialog final : public TplCustomFileDialog
{
public:
    explicit TplSaveDialog(QObject *AOwner = nullptr);
    bool Execute() override;

protected:
    bool IsOpenDialog() const override { return false; }
};

} // namespace plFileDialog
