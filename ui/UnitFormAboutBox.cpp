/*
 * Builds the about dialog: a sunken panel with the program icon beside four labels, and an OK
 * button that accepts. The labels' texts come from a TkAppInfo read at the end of the constructor.
 * The URL label acts as a link through an event filter installed on it, which calls LabelUrlClick
 * to open the label's own text through the shell.
 */
#include "ui/UnitFormAboutBox.h"

#include "ui/ProgramIcon.h"
#include "ui/TkAppInfo.h"
#include "utility/system/Utility.Windows.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *NewLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    // Plain text, so a version string that contains markup characters is shown as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TFormAboutBox::TFormAboutBox(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormAboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    ProgramIcon = NewLabel(Panel1, "ProgramIcon", {});
    // Rendered at the dialog's device pixel ratio, so the 64 by 64 icon stays sharp on
    // high-density screens.
    ProgramIcon->setPixmap(LoadProgramIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
    ProgramIcon->setFixedSize(64, 64);
    ProductName = NewLabel(Panel1, "ProductName", QStringLiteral("プロダクト名"));
    Version = NewLabel(Panel1, "Version", QStringLiteral("バージョン番号"));
    Copyright = NewLabel(Panel1, "Copyright", QStringLiteral("著作権表記"));
    LabelUrl = NewLabel(Panel1, "LabelUrl", TkAppInfo::ProductPageUrl());
    LabelUrl->setCursor(Qt::PointingHandCursor);
    QFont linkFont = LabelUrl->font();
    linkFont.setUnderline(true);
    LabelUrl->setFont(linkFont);
    QPalette linkPalette = LabelUrl->palette();
    // The label draws its text in the palette's link colour, which together with the underline
    // makes it look like a link.
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    LabelUrl->setPalette(linkPalette);
    LabelUrl->installEventFilter(this);

    auto *panelLayout = new QGridLayout(Panel1);
    // The icon spans all four label rows in column 0, and column 1 takes the spare width.
    panelLayout->addWidget(ProgramIcon, 0, 0, 4, 1, Qt::AlignTop);
    panelLayout->addWidget(ProductName, 0, 1);
    panelLayout->addWidget(Version, 1, 1);
    panelLayout->addWidget(Copyright, 2, 1);
    panelLayout->addWidget(LabelUrl, 3, 1);
    panelLayout->setColumnStretch(1, 1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    setMinimumWidth(326);

    const TkAppInfo info;
    ProductName->setText(info.GetVersionInfo(TkAppInfo::ProductName));
    Version->setText(info.GetVersionInfo(TkAppInfo::FileVersion));
    Copyright->setText(QStringLiteral("(C)") + info.GetVersionInfo(TkAppInfo::LegalCopyright));
}

bool TFormAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LabelUrl && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        LabelUrlClick();
    // The click is only observed: the base filter's answer is returned, so the label still
    // receives the event.
    return QDialog::eventFilter(watched, event);
}

void TFormAboutBox::LabelUrlClick()
{
    Utility::Windows::TShell::OpenWebSite(LabelUrl->text());
}
