/*
 * Shows the FTP settings frame above a row of help, OK and cancel buttons and a status bar.
 * SetProject loads the project's settings into the frame. BtnOkClick validates them when FTP is in
 * use and writes them back into the project before accepting, while cancel leaves the project
 * untouched. Status tips from the dialog's widgets reach the status bar through event.
 */
#include "ui/UnitFormConfigFtp.h"

#include "engine/TProject.h"
#include "ui/HelpMenu.h"
#include "ui/UnitFrameConfigFtp.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Formatted into the help topic name, which gives "context5".
constexpr int HelpContext = 5;

} // namespace

TFormConfigFtp::TFormConfigFtp(IPrompt &prompt, QWidget *parent) : QDialog(parent), FPrompt(prompt)
{
    setObjectName(QStringLiteral("FormConfigFtp"));
    setWindowTitle(QStringLiteral("FTP設定"));

    Frame = new TFrameConfigFtp(FPrompt, this);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(Panel1);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("ヘルプ"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Only OK is the default button, so Enter does not trigger help or cancel.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { Help::ShowTopic(this, FPrompt, QStringLiteral("context%1").arg(HelpContext)); });
    BtnOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), Panel1);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &TFormConfigFtp::BtnOkClick);
    BitBtn3 =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("キャンセル"), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BitBtn3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Frame, 1);
    layout->addWidget(Panel1);
    layout->addWidget(StatusBar1);
    setTabOrder(Frame, BtnOk);
    // If the layout's minimum size is larger than 426 by 286, the minimum size is used.
    resize(QSize(426, 286).expandedTo(minimumSizeHint()));
}

bool TFormConfigFtp::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Status tips from hovered children reach the dialog as this event; the tip is shown here
        // and the event is consumed.
        StatusBar1->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TFormConfigFtp::SetProject(TProject *project)
{
    Project = project;
    // Project is dereferenced here, so it must not be null.
    Frame->SetConfig(Project->FtpConfig);
}

void TFormConfigFtp::BtnOkClick()
{
    // Settings that are not in use are not validated, so they are stored as they stand.
    if (Frame->IsUse() && !Frame->Validate())
        return;
    // Without a project the dialog still accepts, but nothing is written.
    if (Project)
        Frame->GetConfig(Project->FtpConfig);
    accept();
}
