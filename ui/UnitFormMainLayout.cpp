// The main window's components: actions, menus, tool bar, the query and
// filter controls, the progress panel, the result pages and the status bar.
#include "ui/UnitFormMain.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A hint "short|long" gives the tool tip before the bar and the status-bar
// text after it; a hint without a bar serves as both.
void SetHint(QObject *target, const QString &hint)
{
    // Splits at the first bar only, so any later bar stays in the status text.
    // "中止|レビューの取得処理を中止します。" gives the tool tip "中止" and the status text after the bar; a hint with
    // no bar, such as "URLをクリアします。", becomes both.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString shortHint = bar < 0 ? hint : hint.left(bar);
    const QString longHint = bar < 0 ? hint : hint.mid(bar + 1);
    // An action whose short part is empty, as with an empty hint, takes its own caption as tool
    // tip, while a widget gets an empty tool tip; an object that is neither is left untouched.
    if (auto *action = qobject_cast<QAction *>(target)) {
        action->setToolTip(shortHint.isEmpty() ? action->text() : shortHint);
        action->setStatusTip(longHint);
    } else if (auto *widget = qobject_cast<QWidget *>(target)) {
        widget->setToolTip(shortHint);
        widget->setStatusTip(longHint);
    }
}

// Sets the object name and hands back the same pointer, so that a widget can be created, named and
// stored in one expression.
template <class W> W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The combo box is created without a parent and is owned once a layout places it; it starts at its
// first item, and AdjustToContents sizes it to its longest caption.
QComboBox *DropDownList(const char *name, const QStringList &items)
{
    auto *combo = Named(new QComboBox, name);
    combo->addItems(items);
    combo->setCurrentIndex(0);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// The pattern accepts any run of ASCII digits, including none, so an empty field stays acceptable;
// ValidateQuery rejects an empty shop number itself. The parent owns the validator, so it goes
// with its edit.
QRegularExpressionValidator *DigitsOnly(QObject *parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

} // namespace

// Every action is parented to the window, so it lives as long as the window; an empty key sequence
// leaves the action without a shortcut.
QAction *TFormMain::NewAction(const char *name, const QString &caption, const QString &hint,
                              const QKeySequence &shortcut)
{
    auto *action = Named(new QAction(caption, this), name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    SetHint(action, hint);
    addAction(action); // shortcuts work wherever the focus is in the window
    return action;
}

// Must run before the menus, the tool bar, the query panel and the progress panel are built, since
// they take these action pointers; ButtonUrlClear shows ActionUrlClear and BitBtn2 shows
// ActionDownloadCancel.
void TFormMain::CreateActions()
{
    QStyle *s = style();
    ActionDownloadStart =
        NewAction("ActionDownloadStart", QStringLiteral("レビュー取得開始"),
                  QStringLiteral("レビュー取得開始|レビューの取得処理を開始します。"), QKeySequence(Qt::Key_F5));
    ActionDownloadStart->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    ActionDownloadCancel = NewAction("ActionDownloadCancel", QStringLiteral("中止"),
                                     QStringLiteral("中止|レビューの取得処理を中止します。"), QKeySequence(Qt::Key_F6));
    ActionDownloadCancel->setIcon(s->standardIcon(QStyle::SP_MediaStop));
    ActionSaveToCsv = NewAction("ActionSaveToCsv", QStringLiteral("CSVファイルに保存"),
                                QStringLiteral("取得したレビューをCSVファイルに保存します。"),
                                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    ActionSaveToCsv->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    ActionSaveToHtml = NewAction("ActionSaveToHtml", QStringLiteral("HTMLファイルに保存"),
                                 QStringLiteral("取得したレビューからHTMLファイルを作成します。"),
                                 QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H));
    ActionSaveToHtml->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    ActionFtpUpload = NewAction("ActionFtpUpload", QStringLiteral("FTPアップロード"),
                                QStringLiteral("作成したHTMLファイルをアップロードします。"),
                                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    ActionFtpUpload->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    // With an empty hint and no shortcut, SetHint gives this action its caption as tool tip and no
    // status text.
    ActionExportSelectedReview = NewAction("ActionExportSelectedReview", QStringLiteral("選択して保存"), {}, {});
    ActionFileNew = NewAction("ActionFileNew", QStringLiteral("新規作成(&N)"),
                              QStringLiteral("プロジェクトを新規に作成します。"), QKeySequence(Qt::CTRL | Qt::Key_N));
    ActionFileNew->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    ActionFileOpen = NewAction("ActionFileOpen", QStringLiteral("開く(&O)"), QStringLiteral("プロジェクトを開きます。"),
                               QKeySequence(Qt::CTRL | Qt::Key_O));
    ActionFileOpen->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    ActionFileSave = NewAction("ActionFileSave", QStringLiteral("上書き保存(&S)"),
                               QStringLiteral("プロジェクトを上書き保存します。"), QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionFileSave->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    ActionFileSaveAs = NewAction("ActionFileSaveAs", QStringLiteral("名前をつけて保存(&A)"),
                                 QStringLiteral("プロジェクトを名前をつけて保存します。"), {});
    ActionFileSaveCssShop = NewAction("ActionFileSaveCssShop", QStringLiteral("ショップレビュースタイルシートの保存"),
                                      QStringLiteral("ショップレビューページ用のスタイルシートを保存します。"), {});
    ActionFileSaveCssProduct = NewAction("ActionFileSaveCssProduct", QStringLiteral("商品レビュースタイルシートの保存"),
                                         QStringLiteral("商品レビューページ用のスタイルシートを保存します。"), {});
    ActionFileMakeAutoExecBatchFile =
        NewAction("ActionFileMakeAutoExecBatchFile", QStringLiteral("自動実行バッチファイルの作成(&B)"),
                  QStringLiteral("自動実行処理ファイルを作成します。"), {});
    ActionFileClose = NewAction("ActionFileClose", QStringLiteral("閉じる(&X)"),
                                QStringLiteral("閉じる|アプリケーションを終了します。"), {});
    ActionConfigFtp =
        NewAction("ActionConfigFtp", QStringLiteral("FTPの設定"), QStringLiteral("FTPの設定を行います。"), {});
    ActionConfigReviewHtmlShop =
        NewAction("ActionConfigReviewHtmlShop", QStringLiteral("ショップレビューのHTMLテンプレート"), {}, {});
    ActionConfigReviewHtmlProduct =
        NewAction("ActionConfigReviewHtmlProduct", QStringLiteral("商品レビューのHTMLテンプレート"), {}, {});
    ActionConfigProxyServer = NewAction("ActionConfigProxyServer", QStringLiteral("プロキシサーバーの設定"),
                                        QStringLiteral("プロキシサーバーを設定します。"), {});
    ActionHelpVersion = NewAction("ActionHelpVersion", QStringLiteral("バージョン情報(&V)"),
                                  QStringLiteral("バージョン情報|バージョン情報を表示します。"), {});
    ActionUrlClear =
        NewAction("ActionUrlClear", QStringLiteral("URLをクリアする"), QStringLiteral("URLをクリアします。"), {});
    ActionUrlClear->setIcon(s->standardIcon(QStyle::SP_LineEditClearButton));

    // Start and cancel go through the download code's handlers, which run their work inside
    // Guarded and return at once when there is nothing to do.
    connect(ActionDownloadStart, &QAction::triggered, this, &TFormMain::ActionDownloadStartExecute);
    connect(ActionDownloadCancel, &QAction::triggered, this, &TFormMain::ActionDownloadCancelExecute);
    // Closing by the menu takes the same path as the window's close button, so closeEvent stops a
    // running download and waits for it before the window closes.
    connect(ActionFileClose, &QAction::triggered, this, &QWidget::close);
}

// The menus hold the same action objects as the tool bar, so enabling or disabling an action
// changes every place it appears.
void TFormMain::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *file = Named(bar->addMenu(QStringLiteral("ファイル(&F)")), "MenuFile");
    file->addActions({ActionFileNew, ActionFileOpen, ActionFileSave, ActionFileSaveAs});
    file->addSeparator();
    QMenu *css = Named(file->addMenu(QStringLiteral("スタイルシート")), "MenuStyleSheet");
    css->addActions({ActionFileSaveCssShop, ActionFileSaveCssProduct});
    file->addSeparator();
    file->addAction(ActionFileMakeAutoExecBatchFile);
    file->addSeparator();
    file->addAction(ActionFileClose);

    QMenu *config = Named(bar->addMenu(QStringLiteral("設定(&C)")), "MenuConfig");
    config->addAction(ActionConfigFtp);
    QMenu *templates = Named(config->addMenu(QStringLiteral("HTMLテンプレート")), "MenuHtmlTemplate");
    templates->addActions({ActionConfigReviewHtmlShop, ActionConfigReviewHtmlProduct});
    config->addAction(ActionConfigProxyServer);

    QMenu *review = Named(bar->addMenu(QStringLiteral("レビュー(&R)")), "MenuReview");
    review->addActions({ActionDownloadStart, ActionDownloadCancel});
    review->addSeparator();
    review->addActions({ActionSaveToCsv, ActionSaveToHtml, ActionFtpUpload});
    review->addSeparator();
    // The menu names the export command more fully than the action does; the
    // entry forwards to the action and follows its enabled state.
    QAction *exportEntry =
        Named(review->addAction(QStringLiteral("レビューを選択して保存")), "MenuExportSelectedReview");
    connect(exportEntry, &QAction::triggered, ActionExportSelectedReview, &QAction::trigger);
    // Only later changes are forwarded; entry and action both start enabled, as new actions do, so
    // they agree from the start.
    connect(ActionExportSelectedReview, &QAction::enabledChanged, exportEntry, &QAction::setEnabled);

    MenuHelp = Named(bar->addMenu(QStringLiteral("ヘルプ(&H)")), "MenuHelp");
    MenuHelp->addAction(ActionHelpVersion);
}

// The bar is fixed in place: it cannot be dragged or floated, and a right-click on it offers no
// menu through which it could be hidden.
void TFormMain::CreateToolBar()
{
    ToolBar1 = Named(addToolBar(QStringLiteral("ToolBar1")), "ToolBar1");
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->addActions({ActionFileNew, ActionFileOpen, ActionFileSave});
    ToolBar1->addSeparator();
    ToolBar1->addActions({ActionDownloadStart, ActionDownloadCancel});
    ToolBar1->addSeparator();
    ToolBar1->addActions({ActionSaveToCsv, ActionSaveToHtml, ActionFtpUpload});
}

// Both lists start at their first item, so a new window asks for shop reviews from addresses; a
// combo box reports its choice as the position of the item in these lists.
QWidget *TFormMain::CreateReviewTypeBox()
{
    auto *typeBox = Named(new QGroupBox(QStringLiteral("取得するレビュー")), "GroupBoxReviewType");
    auto *typeLayout = new QHBoxLayout(typeBox);
    ComboBoxReviewType = DropDownList(
        "ComboBoxReviewType", {QStringLiteral("ショップレビューを取得する"), QStringLiteral("商品レビューを取得する")});
    ComboBoxReviewSource = DropDownList(
        "ComboBoxReviewSource", {QStringLiteral("URLから取得する"), QStringLiteral("受注番号の上6桁から取得する")});
    SetHint(ComboBoxReviewSource, QStringLiteral("レビューの取得方法"));
    typeLayout->addWidget(ComboBoxReviewType);
    typeLayout->addWidget(ComboBoxReviewSource);
    typeLayout->addStretch();
    return typeBox;
}

QWidget *TFormMain::CreateQueryPanel()
{
    // The two query areas take turns; the panel keeps room for the larger,
    // so switching the source never changes the window's minimum size.
    PanelReviewTypeQuery = Named(new QStackedWidget, "PanelReviewTypeQuery");

    GroupBoxReviewUrl = Named(new QGroupBox(QStringLiteral("レビューページのURL(&U)")), "GroupBoxReviewUrl");
    auto *urlLayout = new QHBoxLayout(GroupBoxReviewUrl);
    MemoUrl = Named(new QPlainTextEdit, "MemoUrl");
    MemoUrl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on instead of typing a tab character into the address lines.
    MemoUrl->setTabChangesFocus(true);
    // The box takes the height of the controls beside it, three lines at least.
    MemoUrl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // Three line spacings plus 12 pixels for frame and margins: with a 17-pixel line spacing the
    // box is at least 63 pixels high.
    MemoUrl->setMinimumHeight(MemoUrl->fontMetrics().lineSpacing() * 3 + 12);
    // The group box's &U mnemonic passes the focus on to the text box through this proxy.
    GroupBoxReviewUrl->setFocusProxy(MemoUrl);
    ButtonUrlClear = Named(new QToolButton, "ButtonUrlClear");
    ButtonUrlClear->setDefaultAction(ActionUrlClear);
    ButtonUrlClear->setToolButtonStyle(Qt::ToolButtonIconOnly);
    urlLayout->addWidget(MemoUrl, 1);
    // The clear button keeps to the top, beside the first lines, while the text box takes all the
    // spare width.
    urlLayout->addWidget(ButtonUrlClear, 0, Qt::AlignTop);

    PanelReviewTypeShopNumber = Named(new QWidget, "PanelReviewTypeShopNumber");
    auto *shopLayout = new QVBoxLayout(PanelReviewTypeShopNumber);
    auto *numberRow = new QHBoxLayout;
    auto *numberLabel = Named(new QLabel(QStringLiteral("受注番号の上6桁")), "LabelShopNumber");
    EditShopNumber = Named(new QLineEdit, "EditShopNumber");
    EditShopNumber->setValidator(DigitsOnly(EditShopNumber));
    SetHint(EditShopNumber, QStringLiteral("受注番号の上6桁"));
    numberLabel->setBuddy(EditShopNumber);
    numberRow->addWidget(numberLabel);
    numberRow->addWidget(EditShopNumber);
    numberRow->addStretch();
    shopLayout->addLayout(numberRow);
    shopLayout->addWidget(
        new QLabel(QStringLiteral("「【楽天市場】注文内容ご確認（自動配信メール）」に記載されている")));
    shopLayout->addWidget(new QLabel(QStringLiteral("「[受注番号] NNNNNN-XXXXXXXX-XXXXXXXXXX」のNの部分")));
    shopLayout->addStretch();

    // The order of adding fixes the page indices: 0 is the address box, 1 the order-number panel.
    PanelReviewTypeQuery->addWidget(GroupBoxReviewUrl);
    PanelReviewTypeQuery->addWidget(PanelReviewTypeShopNumber);
    return PanelReviewTypeQuery;
}

QWidget *TFormMain::CreateFilterArea()
{
    auto *area = new QWidget;
    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *assessmentBox = Named(new QGroupBox(QStringLiteral("レビュー評価")), "GroupBoxAssessment");
    auto *assessmentLayout = new QHBoxLayout(assessmentBox);
    // Six levels from all reviews to 5.00 only; a choice is reported as its position in this list.
    ComboBoxAssessment =
        DropDownList("ComboBoxAssessment",
                     {QStringLiteral("すべて"), QStringLiteral("評価1.00以上"), QStringLiteral("評価2.00以上"),
                      QStringLiteral("評価3.00以上"), QStringLiteral("評価4.00以上"), QStringLiteral("評価5.00のみ")});
    SetHint(ComboBoxAssessment, QStringLiteral("表示するレビューの評価"));
    assessmentLayout->addWidget(ComboBoxAssessment);

    auto *periodBox = Named(new QGroupBox(QStringLiteral("期間指定")), "GroupBoxPeriodDate");
    SetHint(periodBox, QStringLiteral("取得するレビューの期間を指定します。"));
    auto *periodLayout = new QHBoxLayout(periodBox);
    ComboBoxPeriodDateType = DropDownList("ComboBoxPeriodDateType", {QStringLiteral("なし"), QStringLiteral("最近")});
    // Starts at 0 days and takes at most four digits, so a non-empty value lies between 0 and
    // 9999.
    EditPeriodDate = Named(new QLineEdit(QStringLiteral("0")), "EditPeriodDate");
    EditPeriodDate->setMaxLength(4);
    EditPeriodDate->setAlignment(Qt::AlignRight);
    EditPeriodDate->setValidator(DigitsOnly(EditPeriodDate));
    // With the input method off, typing goes straight to a field that takes only ASCII digits,
    // without composition of wide characters that the validator would reject.
    EditPeriodDate->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Room for five digits plus 16 pixels for frame and padding, one digit more than the field can
    // hold.
    EditPeriodDate->setMaximumWidth(EditPeriodDate->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    SetHint(EditPeriodDate, QStringLiteral("0…処理日のみ、1…昨日から処理日まで、2…一昨日から処理日まで"));
    auto *daysLabel = Named(new QLabel(QStringLiteral("日間")), "LabelPeriodDate");
    periodLayout->addWidget(ComboBoxPeriodDateType);
    periodLayout->addWidget(EditPeriodDate);
    periodLayout->addWidget(daysLabel);
    periodLayout->addStretch();

    layout->addWidget(assessmentBox);
    // The period box takes the spare width; the assessment box keeps its own size.
    layout->addWidget(periodBox, 1);
    return area;
}

QWidget *TFormMain::CreateStatusPanel()
{
    // Built hidden; DownloadFinished hides it again when a run ends.
    PanelStatus = Named(new QWidget, "PanelStatus");
    auto *layout = new QHBoxLayout(PanelStatus);
    layout->setContentsMargins(0, 0, 0, 0);
    ProgressBar1 = Named(new QProgressBar, "ProgressBar1");
    // A 0..0 range shows a busy indicator; StartDownload sets 0..1, and SetProgressMax later sets
    // the total, never below 1.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    BitBtn2 = Named(new QToolButton, "BitBtn2");
    // The button beside the bar shows the cancel action with its text, so a run can be cancelled
    // here as well as from the tool bar or with F6.
    BitBtn2->setDefaultAction(ActionDownloadCancel);
    BitBtn2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(ProgressBar1, 1);
    layout->addWidget(BitBtn2);
    PanelStatus->hide();
    return PanelStatus;
}

QWidget *TFormMain::CreateResultPages()
{
    PageControlReviewResult = Named(new QTabWidget, "PageControlReviewResult");
    auto *listPage = Named(new QWidget, "TabSheetReviewList");
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    PanelGrid = Named(new QWidget, "PanelGrid");
    // Kept in a member because the grids are placed in this layout later, which is why
    // PlaceOnScreen refreshes all size hints.
    PanelGridLayout = new QVBoxLayout(PanelGrid);
    PanelGridLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(PanelGrid);

    auto *urlPage = Named(new QWidget, "TabSheetReviewUrl");
    auto *urlLayout = new QVBoxLayout(urlPage);
    urlLayout->setContentsMargins(0, 0, 0, 0);
    MemoReviewUrl = Named(new QPlainTextEdit, "MemoReviewUrl");
    // Read-only and unwrapped, so each address that AddFetchedUrl appends stays on one line and
    // scrolls sideways.
    MemoReviewUrl->setReadOnly(true);
    MemoReviewUrl->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoReviewUrl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoReviewUrl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    urlLayout->addWidget(MemoReviewUrl);

    // The &1 and &2 mnemonics let Alt+1 and Alt+2 switch between the pages.
    PageControlReviewResult->addTab(listPage, QStringLiteral("(&1)レビュー一覧"));
    PageControlReviewResult->addTab(urlPage, QStringLiteral("(&2)レビュー取得URL"));
    PageControlReviewResult->setCurrentIndex(0);
    return PageControlReviewResult;
}

void TFormMain::CreateStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    LabelStatus = Named(new QLabel, "LabelStatus");
    // Plain text, so a status message containing < or & is shown as written and not read as
    // markup.
    LabelStatus->setTextFormat(Qt::PlainText);
    LabelStatus->setMinimumWidth(1); // a long text must not widen the window
    bar->addWidget(LabelStatus, 1);
}

namespace {

// A window's frame and title bar are unknown until the window manager has
// drawn them; this much is kept free for them.
constexpr QSize FrameAllowance(16, 48);
// Larger screens gain nothing from a wider window: the grid scrolls.
constexpr QSize LargestInitialSize(1280, 720);

} // namespace

void TFormMain::PlaceOnScreen()
{
    // The progress panel is hidden now; counting its room keeps the window
    // from growing when a run shows it.
    // Sizes as they will be shown: polished, and no size hint kept from
    // before the grids took their places.
    ensurePolished();
    // updateGeometry drops each child's cached size hint, so the minimum below is worked out from
    // the current contents.
    for (QWidget *child : findChildren<QWidget *>())
        child->updateGeometry();
    QSize minimum = minimumSizeHint();
    // Adds the hidden panel and one layout gap: a 600 by 400 minimum with a 24-pixel panel and
    // 6-pixel spacing becomes 600 by 430.
    minimum.rheight() += PanelStatus->sizeHint().height() + centralWidget()->layout()->spacing();
    setMinimumSize(minimum);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, an area of the largest initial size at the origin is used.
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), LargestInitialSize);
    resize(InitialSize(available));
    // The frame allowance is counted in before centring, and the clamp keeps the title bar on the
    // screen; on a 1920 by 1040 area a 1280 by 720 window becomes a 1296 by 768 frame with its
    // corner at about (312, 136).
    QRect framed(QPoint(), size() + FrameAllowance);
    framed.moveCenter(available.center());
    move(std::max(framed.left(), available.left()), std::max(framed.top(), available.top()));
}

// The room is the area less the frame allowance, capped at 1280 by 720, and the minimum wins where
// the two conflict: on a 1366 by 728 area the room is 1280 by 680, so a 1400 by 900 wish becomes
// 1280 by 680.
QSize TFormMain::InitialSize(const QRect &available) const
{
    // The layout's wish holds a page of reviews in the grid.
    const QSize room = (available.size() - FrameAllowance).boundedTo(LargestInitialSize);
    return sizeHint().boundedTo(room).expandedTo(minimumSize());
}

// CreateActions must have run first, since the query and progress panels show actions.
void TFormMain::CreateCentralArea()
{
    auto *central = Named(new QWidget, "PanelClient");
    auto *layout = new QVBoxLayout(central);
    // The query sits beside the type and filter choices, leaving the height
    // to the grid. The layouts are in place before the controls are added,
    // so the tab order is the order of adding: type, query, filter.
    auto *top = new QHBoxLayout;
    layout->addLayout(top);
    auto *choices = new QVBoxLayout;
    top->addLayout(choices);
    choices->addWidget(CreateReviewTypeBox());
    top->addWidget(CreateQueryPanel(), 1);
    choices->addWidget(CreateFilterArea());
    choices->addStretch();

    // The progress panel sits between the query and the results, and the result pages take all the
    // spare height.
    layout->addWidget(CreateStatusPanel());
    layout->addWidget(CreateResultPages(), 1);
    setCentralWidget(central);
}
