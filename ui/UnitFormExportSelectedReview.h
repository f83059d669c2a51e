#pragma once

#include "engine/TProductReview.h"
#include "engine/TReviewType.h"
#include "engine/TShopReview.h"
#include "ui/IPrompt.h"

#include <QDialog>
#include <QString>

#include <map>
#include <memory>
#include <set>
#include <vector>

class QAction;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class TReviewContainer;

// Lets the user tick single reviews of the current grid and write only those
// as a CSV file or as HTML pages, as often as wanted.
class TFormExportSelectedReview final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormExportSelectedReview)

public:
    TFormExportSelectedReview(QWidget *owner, int countPerPage, IPrompt &prompt);

    // Call one of the two setters once: row i shows review i.
    void SetShopReviews(const std::vector<TShopReview> &reviews);
    void SetProductReviews(const std::vector<TProductReview> &reviews);
    void SetTemplates(const std::map<QString, QString> &templates);

    void SetAllChecked(bool checked);
    std::set<int> GetCheckedIndices() const;
    std::vector<TShopReview> GetCheckedShopReviews() const;
    std::vector<TProductReview> GetCheckedProductReviews() const;
    // The ticked reviews of the kind shown, in row order.
    std::unique_ptr<TReviewContainer> GetSelectedContainer() const;

    QToolBar *ActionToolBar1 = nullptr;
    QAction *ActionSaveToCsv = nullptr;
    QAction *ActionSaveToHtml = nullptr;
    QAction *ActionSelectAll = nullptr;
    QAction *ActionSelectClear = nullptr;
    QTreeWidget *ListViewReviews = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    const TFileDialogSpec SaveDialogCsv;

public slots:
    void ActionSaveToCsvExecute();
    void ActionSaveToHtmlExecute();
    void ActionSelectAllExecute();
    void ActionSelectClearExecute();

protected:
    bool event(QEvent *event) override;

private:
    template <class T>
    void FillList(const std::vector<T> &reviews, const std::vector<int> &centred, const std::vector<int> &right);
    template <class T> std::vector<T> Checked(const std::vector<T> &reviews) const;
    QAction *NewAction(const char *name, const QString &menuCaption, const QString &caption, const QString &hint,
                       void (TFormExportSelectedReview::*onExecute)());
    bool ConfirmSomethingTicked();

    int CountPerPage;
    std::vector<TShopReview> ShopReviews;
    std::vector<TProductReview> ProductReviews;
    TReviewType::TType ReviewType = TReviewType::Shop;
    std::map<QString, QString> Templates;
    IPrompt &FPrompt;
};
