/*
 * A dialog that gathers a project file, an optional CSV file, an HTML folder and an FTP choice,
 * checks them, and writes a shell script through TAutoFile::MakeBatchFile. Each path field has a
 * folder button that asks IPrompt for a file or folder and copies any non-empty answer into the
 * field. The controls' hints arrive as status-tip events and are shown in a wrapping label in the
 * dialog's own status bar. Whenever that label is resized, the least heights of the label and of
 * the FTP note are worked out again. Making the script runs CheckInput, then asks for the script's
 * name, and reports a failure in a warning box and success in an information box.
 */
#include "ui/UnitFormMakeAutoExecBatchFile.h"

#include "engine/TAutoFile.h"
#include "ui/CommandGuard.h"
#include "ui/HelpMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds a chooser description with no file name; each browse copies it and fills in the field's
// current text. The filter lists caption and pattern pairs, separated by bars.
TFileDialogSpec Dialog(const QString &ext, const QString &filter, bool overwritePrompt)
{
    TFileDialogSpec spec;
    spec.DefaultExt = ext;
    spec.Filter = filter;
    spec.OverwritePrompt = overwritePrompt;
    return spec;
}

// A wrapping label is as high as its text needs inside the dialog's layout,
// but the dialog's own least size counts it as one line: it gets the height
// of the longest of its texts at its width as its least height.
void KeepRoomFor(QLabel *label, const QStringList &texts)
{
    const int margin = label->margin();
    // The width that the text may wrap in is the contents width less both margins; before the
    // first layout it is not positive, and nothing is set.
    const int width = label->contentsRect().width() - 2 * margin;
    if (width <= 0)
        return;
    const QFontMetrics metrics = label->fontMetrics();
    int height = 0;
    // Takes the tallest wrapped text: if the longest hint wraps to three lines of 16 pixels at
    // this width, the height is 48.
    for (const QString &text : texts)
        height = std::max(height,
                          metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, text).height());
    // Adds back the margins and the frame, measured as the label's height less its contents
    // height, so that the least height covers the whole label.
    label->setMinimumHeight(height + 2 * margin + label->height() - label->contentsRect().height());
}

} // namespace

TFormMakeAutoExecBatchFile::TFormMakeAutoExecBatchFile(QWidget *owner, IPrompt &prompt)
    : QDialog(owner),
      OpenDialogProject(Dialog(QStringLiteral(".QMK"),
                               QStringLiteral("Velliquaプロジェクト(*.QMK)|*.QMK|すべてのファイル(*.*)|*.*"), false)),
      SaveDialogCsv(
          Dialog(QStringLiteral(".CSV"), QStringLiteral("CSVファイル(*.CSV)|*.CSV|すべてのファイル(*.*)|*.*"), true)),
      // The file written is a POSIX shell script, so it is offered as one.
      SaveDialogBatchFile(
          Dialog(QStringLiteral(".sh"), QStringLiteral("シェルスクリプト(*.sh)|*.sh|すべてのファイル(*.*)|*.*"), true)),
      FPrompt(prompt)
{
    setObjectName(QStringLiteral("FormMakeAutoExecBatchFile"));
    setWindowTitle(QStringLiteral("自動実行バッチファイル作成"));
    setMinimumWidth(426);

    Label1 = new QLabel(QStringLiteral("プロジェクトファイルの場所(&P)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditProjectFile = NewEdit("EditProjectFile", QStringLiteral("プロジェクトファイルの場所"),
                              QStringLiteral("プロジェクトファイルの場所を指定してください。"),
                              QStringLiteral("プロジェクトファイルの参照"),
                              &TFormMakeAutoExecBatchFile::EditProjectFileRightButtonClick);
    Label1->setBuddy(EditProjectFile);
    CheckBoxCsv = NewCheckBox("CheckBoxCsv", QStringLiteral("CSVファイルに保存"),
                              QStringLiteral("レビューをCSVファイルに保存します。"));
    EditCsvFileName = NewEdit("EditCsvFileName", QStringLiteral("保存するCSVファイルのファイル名"),
                              QStringLiteral("保存するCSVファイルのファイル名を指定してください。"),
                              QStringLiteral("保存するCSVファイルの参照"),
                              &TFormMakeAutoExecBatchFile::EditCsvFileNameRightButtonClick);
    CheckBoxHtml = NewCheckBox("CheckBoxHtml", QStringLiteral("HTMLファイルに保存"),
                               QStringLiteral("レビューをHTMLファイルに保存します。"));
    EditHtmlFileName = NewEdit("EditHtmlFileName", QStringLiteral("HTMLファイルを保存するフォルダー"),
                               QStringLiteral("HTMLファイルを保存するフォルダーを指定してください。"),
                               QStringLiteral("HTMLファイルを保存するフォルダーの参照"),
                               &TFormMakeAutoExecBatchFile::EditHtmlFileNameRightButtonClick);
    CheckBoxFtp = NewCheckBox("CheckBoxFtp", QStringLiteral("FTPアップロード"),
                              QStringLiteral("レビューをHTMLファイルに保存し、FTPでアップロードします。"
                                             "サーバーにある同じ名前のファイルは確認せずに上書きします。"));
    // Replacing the server's pages unasked is worth knowing before the box
    // is ticked, not only when it is pointed at.
    LabelFtpNote = NewNote("LabelFtpNote", QStringLiteral("サーバーにある同じ名前のファイルは確認せずに上書きします。"),
                           CheckBoxFtp);

    // The action runs the command; the button only triggers it and copies its hints.
    ActionMakeBatchFile = new QAction(QStringLiteral("自動実行バッチファイルの作成"), this);
    ActionMakeBatchFile->setObjectName(QStringLiteral("ActionMakeBatchFile"));
    ActionMakeBatchFile->setToolTip(QStringLiteral("自動実行バッチファイルを作成します。"));
    ActionMakeBatchFile->setStatusTip(ActionMakeBatchFile->toolTip());
    connect(ActionMakeBatchFile, &QAction::triggered, this, &TFormMakeAutoExecBatchFile::ActionMakeBatchFileExecute);

    auto *buttons = new QDialogButtonBox(this);
    BitBtn3 = buttons->addButton(QDialogButtonBox::Help);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // No button is the default: Enter in a field must not open the help or
    // close the dialog.
    BitBtn3->setAutoDefault(false);
    // The help topic name is "context" followed by the number in HelpContext.
    connect(BitBtn3, &QPushButton::clicked, this,
            [this] { Help::ShowTopic(this, FPrompt, QStringLiteral("context%1").arg(HelpContext)); });
    BitBtn1 = buttons->addButton(ActionMakeBatchFile->text(), QDialogButtonBox::ActionRole);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(ActionMakeBatchFile->toolTip());
    BitBtn1->setStatusTip(ActionMakeBatchFile->statusTip());
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, ActionMakeBatchFile, &QAction::trigger);
    BitBtn2 = buttons->addButton(QDialogButtonBox::Close);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    // Making a script leaves the dialog open; only Close, or Escape, rejects it.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    CreateStatusBar();

    auto *layout = new QVBoxLayout(this);
    // Each field sits under its check box, top to bottom; the stretch keeps the buttons and the
    // hint bar at the bottom when the dialog grows taller.
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, EditProjectFile, CheckBoxCsv, EditCsvFileName,
                                                       CheckBoxHtml, EditHtmlFileName, CheckBoxFtp, LabelFtpNote})
        layout->addWidget(w);
    layout->addStretch();
    layout->addWidget(buttons);
    layout->addWidget(StatusBar1);

    // Spells out the order so that Tab runs through the fields and boxes and then reaches the
    // buttons as Help, make, Close.
    setTabOrder(EditProjectFile, CheckBoxCsv);
    setTabOrder(CheckBoxCsv, EditCsvFileName);
    setTabOrder(EditCsvFileName, CheckBoxHtml);
    setTabOrder(CheckBoxHtml, EditHtmlFileName);
    setTabOrder(EditHtmlFileName, CheckBoxFtp);
    setTabOrder(CheckBoxFtp, BitBtn3);
    setTabOrder(BitBtn3, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

// Each field gets a trailing folder icon, named after the field with "RightButton" added; clicking
// it calls the given member, which opens the matching chooser.
QLineEdit *TFormMakeAutoExecBatchFile::NewEdit(const char *name, const QString &placeholder, const QString &hint,
                                               const QString &buttonHint,
                                               void (TFormMakeAutoExecBatchFile::*onBrowse)())
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    edit->setToolTip(hint);
    edit->setStatusTip(hint);
    QAction *browse = edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(QLatin1String(name) + QLatin1String("RightButton"));
    browse->setToolTip(buttonHint);
    browse->setStatusTip(buttonHint);
    connect(browse, &QAction::triggered, this, onBrowse);
    return edit;
}

QCheckBox *TFormMakeAutoExecBatchFile::NewCheckBox(const char *name, const QString &caption, const QString &hint)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(hint);
    box->setStatusTip(hint);
    return box;
}

// The indent is the check indicator's width plus the gap before its caption, taken from the style
// for this box: for example 13 + 4 = 17 pixels.
QLabel *TFormMakeAutoExecBatchFile::NewNote(const char *name, const QString &text, const QCheckBox *box)
{
    auto *note = new QLabel(text, this);
    note->setObjectName(QLatin1String(name));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    // Lined up with the box's caption, so that it reads as the box's own.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                       style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    note->setContentsMargins(indent, 0, 0, 0);
    return note;
}

void TFormMakeAutoExecBatchFile::CreateStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // The bar's own message is one line and cuts a long hint; a wrapping
    // label shows it whole.
    LabelHint = new QLabel(StatusBar1);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    LabelHint->setTextFormat(Qt::PlainText);
    LabelHint->setWordWrap(true);
    LabelHint->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    StatusBar1->addWidget(LabelHint, 1);
    // The filter lets eventFilter work out the reserved heights again whenever the label changes
    // width or font.
    LabelHint->installEventFilter(this);
}

// Collects the status tip of every child widget and action, empty ones included, so that the bar's
// reserved height fits any hint the pointer can bring up.
QStringList TFormMakeAutoExecBatchFile::Hints() const
{
    QStringList hints;
    for (const QWidget *w : findChildren<QWidget *>())
        hints << w->statusTip();
    for (const QAction *action : findChildren<QAction *>())
        hints << action->statusTip();
    return hints;
}

// The note keeps room for its sentence, and the status bar for the longest
// hint, so that it neither cuts a hint nor makes the dialog jump as the
// pointer moves.
void TFormMakeAutoExecBatchFile::ReserveLines()
{
    KeepRoomFor(LabelFtpNote, {LabelFtpNote->text()});
    KeepRoomFor(LabelHint, Hints());
}

bool TFormMakeAutoExecBatchFile::eventFilter(QObject *watched, QEvent *event)
{
    // Both labels are as wide as the dialog allows: one watch serves both.
    if (watched == LabelHint && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        ReserveLines();
    // The event is only watched and never consumed, so the label still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

// Status-tip events from the controls travel up to the dialog. Taking them here keeps them from
// reaching the owner window, and the empty tip sent when the pointer leaves clears the label.
bool TFormMakeAutoExecBatchFile::event(QEvent *event)
{
    // A dialog has no main window to show hints in: show them in its own bar.
    if (event->type() == QEvent::StatusTip) {
        LabelHint->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

// Fills the project field in advance; the user can still change it or browse for another file.
void TFormMakeAutoExecBatchFile::SetProjectFile(const QString &fileName)
{
    EditProjectFile->setText(fileName);
}

void TFormMakeAutoExecBatchFile::EditProjectFileRightButtonClick()
{
    // Starts the chooser at the field's current path; a cancelled chooser returns an empty name
    // and leaves the field as it was.
    TFileDialogSpec spec = OpenDialogProject;
    spec.FileName = EditProjectFile->text();
    const QString name = FPrompt.OpenFileName(this, spec);
    if (!name.isEmpty())
        EditProjectFile->setText(name);
}

void TFormMakeAutoExecBatchFile::EditCsvFileNameRightButtonClick()
{
    TFileDialogSpec spec = SaveDialogCsv;
    spec.FileName = EditCsvFileName->text();
    const QString name = FPrompt.SaveFileName(this, spec);
    if (!name.isEmpty())
        EditCsvFileName->setText(name);
}

void TFormMakeAutoExecBatchFile::EditHtmlFileNameRightButtonClick()
{
    // The folder chooser gets no starting folder; an empty answer leaves the field unchanged.
    const QString folder =
        FPrompt.FolderName(this, QStringLiteral("HTMLファイルを保存するフォルダーを選択してください。"));
    if (!folder.isEmpty())
        EditHtmlFileName->setText(folder);
}

bool TFormMakeAutoExecBatchFile::CheckInput()
{
    // Shows the warning, moves the focus to the field at fault when there is one, and returns
    // false, so each check can end the method in one line.
    const auto fail = [this](const QString &message, QWidget *focus) {
        FPrompt.ShowWarning(this, message);
        if (focus)
            focus->setFocus();
        return false;
    };
    // Checks run in order and stop at the first failure: the project file, at least one task, then
    // the CSV name and the HTML folder, each only when its box is ticked.
    if (EditProjectFile->text().isEmpty())
        return fail(QStringLiteral("プロジェクトファイルの場所が指定されていません。"), EditProjectFile);
    if (!CheckBoxCsv->isChecked() && !CheckBoxHtml->isChecked() && !CheckBoxFtp->isChecked())
        return fail(QStringLiteral("実行する処理が選択されていません。"), nullptr);
    if (CheckBoxCsv->isChecked() && EditCsvFileName->text().isEmpty())
        return fail(QStringLiteral("保存するCSVファイルのファイル名が指定されていません。"), EditCsvFileName);
    if (CheckBoxHtml->isChecked() && EditHtmlFileName->text().isEmpty())
        return fail(QStringLiteral("HTMLファイルを保存するフォルダーが指定されていません。"), EditHtmlFileName);
    return true;
}

void TFormMakeAutoExecBatchFile::ActionMakeBatchFileExecute()
{
    if (!CheckInput())
        return;
    // Asked for only after the input passes; a cancelled chooser ends the command here with no
    // message.
    const QString batchFileName = FPrompt.SaveFileName(this, SaveDialogBatchFile);
    if (batchFileName.isEmpty())
        return;
    // made is false when Guarded does not report success, and WarningBox shows the problem, so the
    // message below appears only after the script has been written.
    const bool made = Guarded(
        [&] {
            TAutoFile::MakeBatchFile(batchFileName, EditProjectFile->text(), CheckBoxCsv->isChecked(),
                                     EditCsvFileName->text(), CheckBoxHtml->isChecked(), EditHtmlFileName->text(),
                                     CheckBoxFtp->isChecked());
        },
        WarningBox(FPrompt, this));
    if (!made)
        return;
    FPrompt.ShowInfo(this, QStringLiteral("作成しました。"));
}
