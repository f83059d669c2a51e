/*
 * Edits a working copy of one review kind's HTML templates: a list of template keys beside a plain
 * text editor, with tool bar actions to save the set to an INI file, load it from one, reset it to
 * the defaults and set the page size. The editor holds the text of only one key at a time. That
 * text is written back into the copy when the selection moves, before saving to a file and on OK.
 * It is dropped when loading or resetting replaces the whole set. The caller reads the copy and
 * the page size through GetReviewHtml and GetCount.
 */
#include "ui/UnitFormConfigReviewHtml.h"

#include "platform/TIniFile.h"
#include "ui/CommandGuard.h"
#include "ui/UnitFormConfigReviewCount.h"
#include "utility/display/Utility.VclUtils.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using Utility::VclUtils::CreateCursorHourGlass;

namespace {

// Shared by both file dialogs; the save dialog adds the overwrite prompt.
TFileDialogSpec TemplateFileDialog()
{
    TFileDialogSpec spec;
    spec.DefaultExt = QStringLiteral(".INI");
    spec.Filter = QStringLiteral("設定ファイル(*.INI)|*.INI|すべてのファイル(*.*)|*.*");
    return spec;
}

TFileDialogSpec WithOverwritePrompt(TFileDialogSpec spec)
{
    spec.OverwritePrompt = true;
    return spec;
}

} // namespace

TFormConfigReviewHtml::TFormConfigReviewHtml(QWidget *owner, int count, const TReviewHtml &reviewHtml,
                                             TReviewType::TType type, IPrompt &prompt)
    : QDialog(owner), SaveDialog1(WithOverwritePrompt(TemplateFileDialog())), OpenDialog1(TemplateFileDialog()),
      ReviewHtml(reviewHtml), ReviewType(type), FPrompt(prompt)
{
    setObjectName(QStringLiteral("FormConfigReviewHtml"));
    setWindowTitle(TReviewType::GetName(type) + QStringLiteral("HTMLテンプレート編集"));
    setSizeGripEnabled(true);
    resize(784, 531);

    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName(QStringLiteral("ActionToolBar1"));
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionFileSaveAs = NewAction(
        "ActionFileSaveAs", QStringLiteral("ファイルに保存する(&Z)"),
        QStringLiteral(
            "レビューHTMLテンプレートをファイルに保存します。他のパソコンにレビューHTMLテンプレートを移行できます。"),
        &TFormConfigReviewHtml::ActionFileSaveAsExecute);
    ActionFileOpen = NewAction("ActionFileOpen", QStringLiteral("ファイルから読み込む(&Y)"),
                               QStringLiteral("レビューHTMLテンプレートをファイルから読み込みます。"),
                               &TFormConfigReviewHtml::ActionFileOpenExecute);
    ActionToolBar1->addSeparator();
    ActionSetDefaultValue = NewAction("ActionSetDefaultValue", QStringLiteral("初期値に戻す(&X)"), {},
                                      &TFormConfigReviewHtml::ActionSetDefaultValueExecute);
    ActionToolBar1->addSeparator();
    ActionSetCountPerPage = NewAction("ActionSetCountPerPage", QStringLiteral("表示件数の設定(&W)"), {},
                                      &TFormConfigReviewHtml::ActionSetCountPerPageExecute);

    ListViewKey = new QTreeWidget(this);
    ListViewKey->setObjectName(QStringLiteral("ListViewKey"));
    ListViewKey->setColumnCount(1);
    ListViewKey->setHeaderLabels({QStringLiteral("項目名")});
    ListViewKey->setRootIsDecorated(false);
    ListViewKey->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewKey->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewKey->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewKey->header()->setStretchLastSection(true);
    MemoHtml = new QPlainTextEdit(this);
    MemoHtml->setObjectName(QStringLiteral("MemoHtml"));
    MemoHtml->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(ListViewKey);
    splitter->addWidget(MemoHtml);
    splitter->setStretchFactor(1, 1);

    PanelButton = new QWidget(this);
    PanelButton->setObjectName(QStringLiteral("PanelButton"));
    auto *buttons = new QDialogButtonBox(PanelButton);
    BtnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto *panelLayout = new QHBoxLayout(PanelButton);
    panelLayout->addWidget(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &TFormConfigReviewHtml::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ActionToolBar1);
    layout->addWidget(splitter, 1);
    layout->addWidget(PanelButton);

    connect(ListViewKey, &QTreeWidget::currentItemChanged, this, &TFormConfigReviewHtml::ListViewKeyChanging);

    // SetCount writes into the tool tip of ActionSetCountPerPage, so it must come after that
    // action is created; ShowSet then fills the list and the editor.
    SetCount(count);
    ShowSet();
    // The list opens wide enough to show its longest key whole.
    const int listWidth = std::max(137, ListViewKey->header()->minimumSectionSize() + 2 * ListViewKey->frameWidth() +
                                            ListViewKey->verticalScrollBar()->sizeHint().width());
    // The header's minimum section size, set by FillKeyList to the width of the longest key,
    // drives this: a 120-pixel key, a frame of 1 on each side and a 17-pixel scroll bar give 139,
    // which is above the 137 floor.
    splitter->setSizes({listWidth, width() - listWidth});
}

QAction *TFormConfigReviewHtml::NewAction(const char *name, const QString &caption, const QString &hint,
                                          void (TFormConfigReviewHtml::*onExecute)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    // Without a hint the tool tip falls back to the caption, and the status tip stays empty.
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, this, onExecute);
    ActionToolBar1->addAction(action);
    return action;
}

void TFormConfigReviewHtml::SetCount(int count)
{
    // Zero or less, such as the -1 from an empty count entry, becomes 15.
    CountPerPage = count <= 0 ? 15 : count;
    const QString hint =
        QStringLiteral("1ページに表示するレビューの件数を設定する。現在の設定：%1件").arg(CountPerPage);
    // The current count appears in both the tool tip and the status tip, and is refreshed on each
    // change.
    ActionSetCountPerPage->setToolTip(hint);
    ActionSetCountPerPage->setStatusTip(hint);
}

void TFormConfigReviewHtml::FillKeyList()
{
    // Rebuilding the rows is no change of selection by the user: the memo is
    // neither stored nor reloaded meanwhile.
    const QSignalBlocker blocker(ListViewKey);
    // Painting is paused while the rows are cleared and added.
    ListViewKey->setUpdatesEnabled(false);
    ListViewKey->clear();
    QList<QTreeWidgetItem *> rows;
    for (const QString &key : ReviewHtml.Keys)
        rows << new QTreeWidgetItem(QStringList{key});
    ListViewKey->addTopLevelItems(rows);
    // A key is never cut short: a list narrowed by the user scrolls instead.
    // The column is measured unstretched, then fills the list again.
    QHeaderView *header = ListViewKey->header();
    header->setStretchLastSection(false);
    ListViewKey->resizeColumnToContents(0);
    // Stretching can widen the column but never narrows it below the longest key.
    header->setMinimumSectionSize(ListViewKey->columnWidth(0));
    header->setStretchLastSection(true);
    ListViewKey->setUpdatesEnabled(true);
}

// Rows anew from the set, the first selected and shown; the memo's text is dropped.
void TFormConfigReviewHtml::ShowSet()
{
    FillKeyList();
    // Cleared first so that an empty set leaves no stale text behind.
    MemoHtml->clear();
    if (ListViewKey->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *first = ListViewKey->topLevelItem(0);
    {
        // Blocked so that the row's text is loaded only once, by ShowKey below, and not also
        // through ListViewKeyChanging.
        const QSignalBlocker blocker(ListViewKey);
        ListViewKey->setCurrentItem(first);
    }
    ShowKey(first->text(0));
}

void TFormConfigReviewHtml::StoreKey(const QTreeWidgetItem *row)
{
    if (!row)
        return;
    // The editor's lines end with LF; templates keep the CR LF that loaded
    // ones have, so pages do not mix line ends.
    QString text = MemoHtml->toPlainText();
    // Two lines a and b read back as a, LF, b and are stored as a, CR, LF, b.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // The row's text is the key of its template.
    ReviewHtml.Templates[row->text(0)] = text;
}

void TFormConfigReviewHtml::StoreCurrent()
{
    // With no current row, StoreKey does nothing.
    StoreKey(ListViewKey->currentItem());
}

void TFormConfigReviewHtml::ShowKey(const QString &key)
{
    MemoHtml->setPlainText(ReviewHtml.Templates[key]);
}

void TFormConfigReviewHtml::ListViewKeyChanging(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    const auto cursor = CreateCursorHourGlass();
    // The previous row is stored before the new one is shown; the reverse order would file the new
    // key's text under the old key.
    StoreKey(previous);
    if (current)
        ShowKey(current->text(0));
    else
        MemoHtml->clear();
}

void TFormConfigReviewHtml::BtnOkClick()
{
    {
        const auto cursor = CreateCursorHourGlass();
        // Edits to the row still on show are stored only when the row changes, so they are stored
        // here before closing; the cursor is restored before accept.
        StoreCurrent();
    }
    accept();
}

void TFormConfigReviewHtml::ActionFileSaveAsExecute()
{
    const QString fileName = FPrompt.SaveFileName(this, SaveDialog1);
    // An empty name ends here without saving.
    if (fileName.isEmpty())
        return;
    Guarded(
        [&] {
            const auto cursor = CreateCursorHourGlass();
            // The editor's text is stored first so that the file holds the latest edits.
            StoreCurrent();
            // The file's other sections stay, so both kinds can share one file.
            TIniFile ini(fileName);
            ReviewHtml.SaveToIni(&ini, TReviewHtml::GetSectionName(ReviewType));
            ini.UpdateFile();
        },
        WarningBox(FPrompt, this));
}

void TFormConfigReviewHtml::ActionFileOpenExecute()
{
    const QString fileName = FPrompt.OpenFileName(this, OpenDialog1);
    if (fileName.isEmpty())
        return;
    Guarded(
        [&] {
            const auto cursor = CreateCursorHourGlass();
            const TIniFile ini(fileName);
            // The loaded set replaces the copy, so the editor's unstored text is not kept; ShowSet
            // then shows the first key.
            ReviewHtml.LoadFromIni(&ini, TReviewHtml::GetSectionName(ReviewType));
            ShowSet();
        },
        WarningBox(FPrompt, this));
}

void TFormConfigReviewHtml::ActionSetDefaultValueExecute()
{
    // Only a Yes answer resets the templates, and the page size stays as it is.
    if (FPrompt.Ask(this, QStringLiteral("HTMLテンプレートを初期値に戻します。\nよろしいですか？")) !=
        IPrompt::TAnswer::Yes)
        return;
    Guarded(
        [&] {
            const auto cursor = CreateCursorHourGlass();
            // Replaces the whole working copy with the defaults for this kind.
            ReviewHtml = TReviewHtml::LoadDefault(ReviewType);
            ShowSet();
        },
        WarningBox(FPrompt, this));
}

void TFormConfigReviewHtml::ActionSetCountPerPageExecute()
{
    TFormConfigReviewCount dialog(this, CountPerPage, ReviewType);
    // Cancel keeps the current count.
    if (dialog.exec() == QDialog::Accepted)
        SetCount(dialog.GetCount());
}
