/*
 * Declares the review template dialog. The tool bar slots and BtnOkClick are public, while the
 * list's selection handler, StoreKey, ShowSet and NewAction stay private. The file dialog settings
 * are fixed at construction.
 */
#pragma once

#include "engine/TReviewHtml.h"
#include "engine/TReviewType.h"
#include "ui/IPrompt.h"

#include <QDialog>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Edits a copy of one review kind's HTML templates and its page size; the
// caller takes both only after OK.
class TFormConfigReviewHtml final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormConfigReviewHtml)

public:
    TFormConfigReviewHtml(QWidget *owner, int count, const TReviewHtml &reviewHtml, TReviewType::TType type,
                          IPrompt &prompt);

    // Returns a copy of the working set, including the edits stored so far.
    TReviewHtml GetReviewHtml() const { return ReviewHtml; }
    int GetCount() const { return CountPerPage; }
    // 0 or less gives the default of 15.
    void SetCount(int count);

    // FillKeyList rebuilds the rows without storing or loading any editor text; StoreCurrent and
    // ShowKey move text between the editor and the working set.
    void FillKeyList();
    void StoreCurrent();
    void ShowKey(const QString &key);

    QToolBar *ActionToolBar1 = nullptr;
    QAction *ActionFileSaveAs = nullptr;
    QAction *ActionFileOpen = nullptr;
    QAction *ActionSetDefaultValue = nullptr;
    QAction *ActionSetCountPerPage = nullptr;
    QTreeWidget *ListViewKey = nullptr;
    QPlainTextEdit *MemoHtml = nullptr;
    QWidget *PanelButton = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    const TFileDialogSpec SaveDialog1;
    const TFileDialogSpec OpenDialog1;

public slots:
    void BtnOkClick();
    void ActionFileSaveAsExecute();
    void ActionFileOpenExecute();
    void ActionSetDefaultValueExecute();
    void ActionSetCountPerPageExecute();

private:
    void ListViewKeyChanging(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void StoreKey(const QTreeWidgetItem *row);
    void ShowSet();
    QAction *NewAction(const char *name, const QString &caption, const QString &hint,
                       void (TFormConfigReviewHtml::*onExecute)());

    TReviewHtml ReviewHtml;
    // 15 matches the fallback that SetCount uses for a count of zero or less.
    int CountPerPage = 15;
    TReviewType::TType ReviewType;
    IPrompt &FPrompt;
};
