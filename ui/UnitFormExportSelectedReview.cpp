/*
 * Lists reviews of one kind, shop or product, as check-box rows and saves the ticked ones as a CSV
 * file or as HTML pages. SetShopReviews or SetProductReviews copies the reviews, records the kind,
 * and fills the columns and rows; SetTemplates supplies the HTML templates. On each save, the
 * ticked row indices pick reviews from the stored copy, and a container of the recorded kind is
 * built from them and writes the file. A message reports success. Status tips of the tool bar
 * actions appear in the status bar.
 */
#include "ui/UnitFormExportSelectedReview.h"

#include "engine/TReviewContainer.h"
#include "ui/CommandGuard.h"

#include <QAction>
#include <QHeaderView>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Column alignment by index; the rest are left-aligned.
const std::vector<int> ShopCentred = {0, 6, 7, 8, 9};
// Indices refer to the columns of TReviewColumns for that kind; a column listed in both the
// centred and the right list is centred.
const std::vector<int> ShopRight = {3, 4, 11, 12, 13, 14, 15, 16};
const std::vector<int> ProductCentred = {0, 6, 7, 8, 9};
const std::vector<int> ProductRight = {3, 4};

bool Contains(const std::vector<int> &list, int value)
{
    // A linear search; each list holds at most eight entries.
    return std::find(list.begin(), list.end(), value) != list.end();
}

QString NothingTicked()
{
    return QStringLiteral("レビューが選択されていません。");
}

} // namespace

TFormExportSelectedReview::TFormExportSelectedReview(QWidget *owner, int countPerPage, IPrompt &prompt)
    : QDialog(owner), SaveDialogCsv([] {
          TFileDialogSpec spec;
          spec.DefaultExt = QStringLiteral(".CSV");
          spec.Filter = QStringLiteral("CSVファイル(*.CSV)|*.CSV|すべてのファイル(*.*)|*.*");
          spec.OverwritePrompt = true;
          return spec;
      }()),
      CountPerPage(countPerPage), FPrompt(prompt)
{
    setObjectName(QStringLiteral("FormExportSelectedReview"));
    setWindowTitle(QStringLiteral("選択レビュー出力"));
    setSizeGripEnabled(true);
    resize(643, 304);

    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName(QStringLiteral("ActionToolBar1"));
    ActionToolBar1->setIconSize(QSize(32, 32));
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionSaveToCsv =
        NewAction("ActionSaveToCsv", QStringLiteral("CSVファイルに保存(&C)"), QStringLiteral("CSVファイルに保存"),
                  QStringLiteral("選択されたレビューをCSVファイルに保存します"),
                  &TFormExportSelectedReview::ActionSaveToCsvExecute);
    ActionSaveToHtml =
        NewAction("ActionSaveToHtml", QStringLiteral("HTMLファイルに保存(&H)"), QStringLiteral("HTMLファイルに保存"),
                  QStringLiteral("選択されたレビューをHTMLファイルに保存します"),
                  &TFormExportSelectedReview::ActionSaveToHtmlExecute);
    ActionToolBar1->addSeparator();
    ActionSelectAll = NewAction("ActionSelectAll", QStringLiteral("すべて選択(&Z)"), QStringLiteral("すべて選択"), {},
                                &TFormExportSelectedReview::ActionSelectAllExecute);
    ActionSelectClear = NewAction("ActionSelectClear", QStringLiteral("選択解除(&Y)"), QStringLiteral("選択解除"), {},
                                  &TFormExportSelectedReview::ActionSelectClearExecute);

    ListViewReviews = new QTreeWidget(this);
    ListViewReviews->setObjectName(QStringLiteral("ListViewReviews"));
    ListViewReviews->setRootIsDecorated(false);
    ListViewReviews->setUniformRowHeights(true);
    ListViewReviews->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewReviews->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // There are no columns and no header until a set of reviews is given.
    ListViewReviews->setColumnCount(0);
    ListViewReviews->setHeaderHidden(true);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ActionToolBar1);
    layout->addWidget(ListViewReviews, 1);
    layout->addWidget(StatusBar1);
}

QAction *TFormExportSelectedReview::NewAction(const char *name, const QString &menuCaption, const QString &caption,
                                              const QString &hint, void (TFormExportSelectedReview::*onExecute)())
{
    // The tool bar shows the item's caption with its access key; the action's
    // own caption is the plain one.
    auto *action = new QAction(menuCaption, this);
    action->setObjectName(QLatin1String(name));
    action->setIconText(menuCaption);
    // A tool tip falls back to the short caption when no hint is given, as for the two selection
    // actions.
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, this, onExecute);
    ActionToolBar1->addAction(action);
    return action;
}

bool TFormExportSelectedReview::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Status tips from the tool bar reach the dialog as this event and are shown here.
        StatusBar1->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

template <class T>
void TFormExportSelectedReview::FillList(const std::vector<T> &reviews, const std::vector<int> &centred,
                                         const std::vector<int> &right)
{
    const QStringList titles = TReviewColumns<T>::Titles();
    // The column count follows the kind's titles, so shop and product lists can differ in width.
    ListViewReviews->setColumnCount(static_cast<int>(titles.size()));
    ListViewReviews->setHeaderLabels(titles);
    ListViewReviews->setHeaderHidden(false);
    const auto alignment = [&](int column) -> Qt::Alignment {
        if (Contains(centred, column))
            return Qt::AlignHCenter | Qt::AlignVCenter;
        if (Contains(right, column))
            return Qt::AlignRight | Qt::AlignVCenter;
        return Qt::AlignLeft | Qt::AlignVCenter;
    };
    for (int column = 0; column < titles.size(); ++column)
        ListViewReviews->headerItem()->setTextAlignment(column, alignment(column));

    // All rows in one go, so a grid's worth of reviews is one repaint.
    QList<QTreeWidgetItem *> rows;
    rows.reserve(static_cast<qsizetype>(reviews.size()));
    for (const T &review : reviews) {
        auto *row = new QTreeWidgetItem(TReviewColumns<T>::Cells(review));
        // Rows cannot be edited; the check box sits in column 0 and starts unticked.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        for (int column = 0; column < titles.size(); ++column)
            row->setTextAlignment(column, alignment(column));
        rows << row;
    }
    ListViewReviews->setUpdatesEnabled(false);
    ListViewReviews->addTopLevelItems(rows);
    ListViewReviews->setUpdatesEnabled(true);
}

void TFormExportSelectedReview::SetShopReviews(const std::vector<TShopReview> &reviews)
{
    // The copy is kept so that a row's index maps to the same review when the ticked rows are read
    // back.
    ShopReviews = reviews;
    // The kind recorded here decides which container GetSelectedContainer builds.
    ReviewType = TReviewType::Shop;
    FillList(ShopReviews, ShopCentred, ShopRight);
}

void TFormExportSelectedReview::SetProductReviews(const std::vector<TProductReview> &reviews)
{
    ProductReviews = reviews;
    ReviewType = TReviewType::Product;
    FillList(ProductReviews, ProductCentred, ProductRight);
}

void TFormExportSelectedReview::SetTemplates(const std::map<QString, QString> &templates)
{
    // Used as they are by the HTML save.
    Templates = templates;
}

void TFormExportSelectedReview::SetAllChecked(bool checked)
{
    for (int i = 0; i < ListViewReviews->topLevelItemCount(); ++i)
        ListViewReviews->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

std::set<int> TFormExportSelectedReview::GetCheckedIndices() const
{
    std::set<int> indices;
    for (int i = 0; i < ListViewReviews->topLevelItemCount(); ++i)
        if (ListViewReviews->topLevelItem(i)->checkState(0) == Qt::Checked)
            indices.insert(i);
    return indices;
}

template <class T> std::vector<T> TFormExportSelectedReview::Checked(const std::vector<T> &reviews) const
{
    std::vector<T> checked;
    for (const int i : GetCheckedIndices())
        if (i < static_cast<int>(reviews.size()))
            checked.push_back(reviews[static_cast<std::size_t>(i)]);
    return checked;
}

std::vector<TShopReview> TFormExportSelectedReview::GetCheckedShopReviews() const
{
    return Checked(ShopReviews);
}

std::vector<TProductReview> TFormExportSelectedReview::GetCheckedProductReviews() const
{
    return Checked(ProductReviews);
}

std::unique_ptr<TReviewContainer> TFormExportSelectedReview::GetSelectedContainer() const
{
    // Any kind other than Product gives a shop container.
    if (ReviewType == TReviewType::Product)
        return std::make_unique<TProductReviewContainer>(GetCheckedProductReviews());
    return std::make_unique<TShopReviewContainer>(GetCheckedShopReviews());
}

bool TFormExportSelectedReview::ConfirmSomethingTicked()
{
    // With nothing ticked, the user is told so and the save stops before any file dialog opens.
    if (!GetCheckedIndices().empty())
        return true;
    FPrompt.ShowInfo(this, NothingTicked());
    return false;
}

void TFormExportSelectedReview::ActionSaveToCsvExecute()
{
    if (!ConfirmSomethingTicked())
        return;
    const QString fileName = FPrompt.SaveFileName(this, SaveDialogCsv);
    if (fileName.isEmpty())
        return;
    // The success message appears only when Guarded reports that the save went through.
    if (!Guarded([&] { GetSelectedContainer()->SaveToCsv(fileName); }, WarningBox(FPrompt, this)))
        return;
    FPrompt.ShowInfo(this, QStringLiteral("CSVファイルを保存しました。"));
}

void TFormExportSelectedReview::ActionSaveToHtmlExecute()
{
    if (!ConfirmSomethingTicked())
        return;
    const QString folder =
        FPrompt.FolderName(this, QStringLiteral("HTMLファイルを保存するフォルダーを選択してください。"));
    if (folder.isEmpty())
        return;
    QStringList written;
    // CountPerPage from the constructor is passed on as the page size; written starts empty, and
    // the message below depends on it holding at least one entry after the save.
    if (!Guarded([&] { GetSelectedContainer()->SaveToHtml(folder, Templates, written, CountPerPage); },
                 WarningBox(FPrompt, this)))
        return;
    // No message is shown when the save produced no file names.
    if (!written.isEmpty())
        FPrompt.ShowInfo(this, QStringLiteral("HTMLファイルを作成しました。"));
}

void TFormExportSelectedReview::ActionSelectAllExecute()
{
    SetAllChecked(true);
}

void TFormExportSelectedReview::ActionSelectClearExecute()
{
    SetAllChecked(false);
}
