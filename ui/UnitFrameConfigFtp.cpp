/*
 * Builds a panel of FTP settings controls in code, loads them from an Ftp::TFtpConfig, writes them
 * back into one, and checks host and port before use. The constructor creates the widgets, shows
 * the first tab and then applies the enable state of the "use" check box, so the fields start
 * greyed or active to match it. SetConfig and GetConfig copy the settings one by one. GetConfig
 * turns an unreadable port into 0, while Validate rejects such a port with a warning through the
 * shared prompt. The connect button validates, copies the current fields into a local config and
 * lets the FTP folder window edit it, then takes back only the HTML folder.
 */
#include "ui/UnitFrameConfigFtp.h"

#include "ui/UnitFormFtpDir.h"
#include "utility/ftp/FTP.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

QLineEdit *NewEdit(QWidget *parent, const char *name)
{
    // The parent takes ownership through Qt's object tree, so the caller never deletes the edit.
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// The port text as a number; false when it is not a whole number.
bool PortNumber(const QString &text, int &port)
{
    bool ok = false;
    // toInt reports failure for empty text or text outside the int range. For example "" gives
    // false and "21" gives true with 21; "99999" also gives true, and only Validate's range check
    // rejects it.
    port = text.toInt(&ok);
    return ok;
}

} // namespace

TFrameConfigFtp::TFrameConfigFtp(IPrompt &prompt, QWidget *parent) : QWidget(parent), FPrompt(prompt)
{
    setObjectName(QStringLiteral("FrameConfigFtp"));
    CreateComponents();
    // Opens on the server tab whatever tab was added last.
    PageControl2->setCurrentIndex(0);
    // Must run after CreateComponents because it dereferences every settings control. It applies
    // the initial state; the check box starts unchecked, so the fields start disabled.
    CheckBoxFtpUseClick();
}

void TFrameConfigFtp::CreateComponents()
{
    resize(471, 240);
    auto *outer = new QVBoxLayout(this);
    // Zero margins let the inner panel sit flush with whatever holds the frame.
    outer->setContentsMargins(0, 0, 0, 0);
    PanelOutputFtp = new QWidget(this);
    PanelOutputFtp->setObjectName(QStringLiteral("PanelOutputFtp"));
    outer->addWidget(PanelOutputFtp);
    auto *panel = new QVBoxLayout(PanelOutputFtp);

    PanelFtpUse = new QWidget(PanelOutputFtp);
    PanelFtpUse->setObjectName(QStringLiteral("PanelFtpUse"));
    auto *use = new QHBoxLayout(PanelFtpUse);
    use->setContentsMargins(4, 4, 4, 4);
    CheckBoxFtpUse = new QCheckBox(QStringLiteral("FTPを使用する(&U)"), PanelFtpUse);
    CheckBoxFtpUse->setObjectName(QStringLiteral("CheckBoxFtpUse"));
    use->addWidget(CheckBoxFtpUse);
    use->addStretch(1);
    // clicked is emitted only on user interaction, not by setChecked, which is why the constructor
    // and SetConfig call the slot themselves.
    connect(CheckBoxFtpUse, &QCheckBox::clicked, this, &TFrameConfigFtp::CheckBoxFtpUseClick);
    panel->addWidget(PanelFtpUse);

    PageControl2 = new QTabWidget(PanelOutputFtp);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // Stretch 1 gives the tab widget all spare vertical space, so the check-box row keeps its
    // natural height.
    panel->addWidget(PageControl2, 1);

    TabSheetFtpServer = new QWidget(PageControl2);
    TabSheetFtpServer->setObjectName(QStringLiteral("TabSheetFtpServer"));
    PageControl2->addTab(TabSheetFtpServer, QStringLiteral("FTPサーバー設定"));
    auto *grid = new QGridLayout(TabSheetFtpServer);

    EditFtpHost = NewEdit(TabSheetFtpServer, "EditFtpHost");
    EditFtpPort = NewEdit(TabSheetFtpServer, "EditFtpPort");
    EditFtpPort->setMaxLength(5);
    EditFtpPort->setAlignment(Qt::AlignRight);
    // The digits-only pattern still accepts empty text, so an empty port can reach GetConfig and
    // Validate.
    EditFtpPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditFtpPort));
    // With input methods off, an IME cannot compose full-width digits into the port field.
    EditFtpPort->setAttribute(Qt::WA_InputMethodEnabled, false);
    EditFtpPort->setMaximumWidth(80);
    EditFtpUser = NewEdit(TabSheetFtpServer, "EditFtpUser");
    EditFtpPassword = NewEdit(TabSheetFtpServer, "EditFtpPassword");
    EditFtpPassword->setEchoMode(QLineEdit::Password);
    EditFtpDirHtml = NewEdit(TabSheetFtpServer, "EditFtpDirHtml");
    CheckBoxFtpPassive = new QCheckBox(QStringLiteral("PASVモードを使う"), TabSheetFtpServer);
    CheckBoxFtpPassive->setObjectName(QStringLiteral("CheckBoxFtpPassive"));
    BtnFtpConnect =
        new QPushButton(style()->standardIcon(QStyle::SP_DriveNetIcon), QStringLiteral("接続"), TabSheetFtpServer);
    BtnFtpConnect->setObjectName(QStringLiteral("BtnFtpConnect"));
    // Keeps Enter in a text field from pressing the connect button when the frame is placed inside
    // a dialog.
    BtnFtpConnect->setAutoDefault(false);
    connect(BtnFtpConnect, &QPushButton::clicked, this, &TFrameConfigFtp::BtnFtpConnectClick);

    // Pairs each caption with its edit through setBuddy.
    const auto label = [this](const QString &text, QLineEdit *buddy) {
        auto *l = new QLabel(text, TabSheetFtpServer);
        l->setBuddy(buddy);
        return l;
    };
    // The grid has three columns. Host spans columns 0–1 with the port in column 2, the user sits
    // in 0 with the password in 1–2, and the HTML folder spans all three.
    grid->addWidget(label(QStringLiteral("ホスト名(アドレス)"), EditFtpHost), 0, 0, 1, 2);
    grid->addWidget(label(QStringLiteral("ポート"), EditFtpPort), 0, 2);
    grid->addWidget(EditFtpHost, 1, 0, 1, 2);
    grid->addWidget(EditFtpPort, 1, 2);
    grid->addWidget(label(QStringLiteral("ユーザー名"), EditFtpUser), 2, 0);
    grid->addWidget(label(QStringLiteral("パスワード"), EditFtpPassword), 2, 1, 1, 2);
    grid->addWidget(EditFtpUser, 3, 0);
    grid->addWidget(EditFtpPassword, 3, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("HTMLのフォルダー"), EditFtpDirHtml), 4, 0, 1, 3);
    grid->addWidget(EditFtpDirHtml, 5, 0, 1, 3);
    grid->addWidget(CheckBoxFtpPassive, 6, 0);
    grid->addWidget(BtnFtpConnect, 6, 1, 1, 2, Qt::AlignRight);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The stretch on the empty row 7 pushes every control to the top of the tab.
    grid->setRowStretch(7, 1);
    setTabOrder(EditFtpHost, EditFtpPort);
    setTabOrder(EditFtpPort, EditFtpUser);
    setTabOrder(EditFtpUser, EditFtpPassword);
    setTabOrder(EditFtpPassword, EditFtpDirHtml);
    // Tab order visits the connect button before the passive check box, although the check box is
    // laid out first on row 6.
    setTabOrder(EditFtpDirHtml, BtnFtpConnect);
    setTabOrder(BtnFtpConnect, CheckBoxFtpPassive);

    TabSheetFtpUpload = new QWidget(PageControl2);
    TabSheetFtpUpload->setObjectName(QStringLiteral("TabSheetFtpUpload"));
    PageControl2->addTab(TabSheetFtpUpload, QStringLiteral("アップロード設定"));
    auto *upload = new QVBoxLayout(TabSheetFtpUpload);
    CheckBoxFtpUploadOverrite =
        new QCheckBox(QStringLiteral("すでに同名のファイルが存在するとき、上書きするか確認する。"), TabSheetFtpUpload);
    CheckBoxFtpUploadOverrite->setObjectName(QStringLiteral("CheckBoxFtpUploadOverrite"));
    // The same text serves as both tooltip and status-bar tip.
    const QString hint = QStringLiteral("チェックすると確認ダイアログを表示、チェックしないと無条件で上書きします。");
    CheckBoxFtpUploadOverrite->setToolTip(hint);
    CheckBoxFtpUploadOverrite->setStatusTip(hint);
    upload->addWidget(CheckBoxFtpUploadOverrite);
    upload->addStretch(1);
}

void TFrameConfigFtp::SetConfig(const Ftp::TFtpConfig &Config)
{
    CheckBoxFtpUse->setChecked(Config.FIsUse);
    // Re-applies the enable state because setChecked does not emit clicked.
    CheckBoxFtpUseClick();
    EditFtpHost->setText(Config.FHost);
    EditFtpPort->setText(QString::number(Config.FPort));
    EditFtpUser->setText(Config.FUser);
    EditFtpPassword->setText(Config.FPassword);
    EditFtpDirHtml->setText(Config.FDirHtml);
    CheckBoxFtpUploadOverrite->setChecked(Config.FIsOverride);
    CheckBoxFtpPassive->setChecked(Config.FPassive);
}

void TFrameConfigFtp::GetConfig(Ftp::TFtpConfig &Config) const
{
    Config.FIsUse = CheckBoxFtpUse->isChecked();
    Config.FHost = EditFtpHost->text();
    int port = 0;
    // An empty or unreadable port is stored as 0. Validate catches the same text with a warning
    // instead.
    Config.FPort = PortNumber(EditFtpPort->text(), port) ? port : 0;
    Config.FUser = EditFtpUser->text();
    Config.FPassword = EditFtpPassword->text();
    Config.FDirHtml = EditFtpDirHtml->text();
    Config.FIsOverride = CheckBoxFtpUploadOverrite->isChecked();
    Config.FPassive = CheckBoxFtpPassive->isChecked();
}

bool TFrameConfigFtp::IsUse() const
{
    return CheckBoxFtpUse->isChecked();
}

bool TFrameConfigFtp::Validate()
{
    // Only emptiness is checked, so a host made of spaces passes.
    if (EditFtpHost->text().isEmpty()) {
        FPrompt.ShowWarning(this, QStringLiteral("「FTPの設定」の「ホスト名(アドレス)」が入力されていません。"));
        return false;
    }
    int port = 0;
    // "" fails the parse and "70000" fails the upper bound. 0 is accepted.
    if (!PortNumber(EditFtpPort->text(), port) || port < 0 || port > 65535) {
        FPrompt.ShowWarning(this,
                            QStringLiteral("「FTPの設定」の「ポート」は0以上65535以下の数値を入力してください。"));
        return false;
    }
    return true;
}

void TFrameConfigFtp::CheckBoxFtpUseClick()
{
    const bool use = CheckBoxFtpUse->isChecked();
    // Every settings control follows the use box, including the one on the upload tab. The use box
    // itself and the tabs stay enabled.
    for (QWidget *control :
         {static_cast<QWidget *>(EditFtpHost), static_cast<QWidget *>(EditFtpPort), static_cast<QWidget *>(EditFtpUser),
          static_cast<QWidget *>(EditFtpPassword), static_cast<QWidget *>(EditFtpDirHtml),
          static_cast<QWidget *>(BtnFtpConnect), static_cast<QWidget *>(CheckBoxFtpPassive),
          static_cast<QWidget *>(CheckBoxFtpUploadOverrite)})
        control->setEnabled(use);
}

void TFrameConfigFtp::BtnFtpConnectClick()
{
    // Stops before the folder window opens, so that window never receives an empty host or an
    // out-of-range port.
    if (!Validate())
        return;
    Ftp::TFtpConfig config;
    GetConfig(config);
    {
        TFormFtpDir form(FPrompt, this);
        form.SetConfig(&config);
        form.exec();
    }
    // Only the HTML folder is copied back. Any other field the window changes in the local config
    // is dropped.
    EditFtpDirHtml->setText(config.FDirHtml);
}
