/*
 * Lets the user choose between no proxy, the system's proxy settings, and an own address and port.
 * The constructor fills the controls from the given configuration, or from a default-built one
 * when none is passed. It then runs CheckBoxUseClick so that the enabled states match. BtnOkClick
 * checks the entries only as far as the chosen mode needs them, and GetConfig builds a new
 * configuration from the controls afterwards.
 */
#include "ui/UnitFormConfigProxyServer.h"

#include "engine/TProxyServerConfig.h"
#include "ui/IPrompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The port as a whole number; a text that is none (empty, letters, out of
// int range) gives false.
bool PortValue(const QString &text, int &port)
{
    // The text is trimmed first, so " 8080 " gives 8080; "" or "12a" leave port untouched and
    // return false.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        port = value;
    return ok;
}

} // namespace

TFormConfigProxyServer::TFormConfigProxyServer(QWidget *owner, const TProxyServerConfig *config, IPrompt &prompt)
    : QDialog(owner), FPrompt(prompt)
{
    setObjectName(QStringLiteral("FormConfigProxyServer"));
    setWindowTitle(QStringLiteral("プロキシサーバー設定"));

    CheckBoxUse = new QCheckBox(QStringLiteral("プロキシサーバーを使用する(&X)"), this);
    CheckBoxUse->setObjectName(QStringLiteral("CheckBoxUse"));
    EditAddress = new QLineEdit(this);
    EditAddress->setObjectName(QStringLiteral("EditAddress"));
    EditPort = new QLineEdit(this);
    EditPort->setObjectName(QStringLiteral("EditPort"));
    EditPort->setAlignment(Qt::AlignRight);
    // Typing is limited to digits; a pasted text is still checked on OK.
    EditPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditPort));
    // Wide enough for about eight digits.
    EditPort->setMaximumWidth(EditPort->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8);
    CheckBoxUseIe = new QCheckBox(QStringLiteral("システムのプロキシ設定を使用する"), this);
    CheckBoxUseIe->setObjectName(QStringLiteral("CheckBoxUseIe"));

    auto *buttons = new QDialogButtonBox(this);
    BtnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

    auto *form = new QFormLayout;
    auto *labelAddress = new QLabel(QStringLiteral("アドレス(&E)"), this);
    labelAddress->setBuddy(EditAddress);
    auto *labelPort = new QLabel(QStringLiteral("ポート(&T)"), this);
    labelPort->setBuddy(EditPort);
    form->addRow(labelAddress, EditAddress);
    form->addRow(labelPort, EditPort);
    form->addRow(QString(), CheckBoxUseIe);
    // Indented by 24 pixels so the fields read as options under the use check box.
    form->setContentsMargins(24, 0, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CheckBoxUse);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(363);

    // The buttons' own accept is not connected: OK closes only after the checks.
    connect(BtnOk, &QPushButton::clicked, this, &TFormConfigProxyServer::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckBoxUse, &QCheckBox::clicked, this, &TFormConfigProxyServer::CheckBoxUseClick);
    connect(CheckBoxUseIe, &QCheckBox::clicked, this, &TFormConfigProxyServer::CheckBoxUseIeClick);

    const TProxyServerConfig defaults;
    const TProxyServerConfig &source = config ? *config : defaults;
    CheckBoxUse->setChecked(source.Use);
    EditAddress->setText(source.Address);
    EditPort->setText(QString::number(source.Port));
    CheckBoxUseIe->setChecked(source.UseIe);
    // setChecked does not emit clicked, so this call is needed to bring the enabled states in line
    // with the loaded values.
    CheckBoxUseClick();
}

void TFormConfigProxyServer::CheckBoxUseClick()
{
    // The system option only applies while a proxy is in use; the chained call then settles the
    // address fields.
    CheckBoxUseIe->setEnabled(CheckBoxUse->isChecked());
    CheckBoxUseIeClick();
}

void TFormConfigProxyServer::CheckBoxUseIeClick()
{
    // Address and port are editable only for an own proxy, that is, with Use checked and the
    // system settings unchecked.
    const bool own = CheckBoxUse->isChecked() && !CheckBoxUseIe->isChecked();
    EditAddress->setEnabled(own);
    EditPort->setEnabled(own);
}

void TFormConfigProxyServer::BtnOkClick()
{
    // With no proxy there is nothing to check.
    if (!CheckBoxUse->isChecked()) {
        accept();
        return;
    }
    if (CheckBoxUseIe->isChecked()) {
        const QString question = QStringLiteral(
            "【制限事項】\nシステムのプロキシ設定で自動構成スクリプトのアドレスを「file://～」と指定していると、\n"
            "プロキシサーバーの情報を使用することができません。\nよろしいですか？");
        // With system settings the own fields are ignored, so only the limitation is confirmed;
        // any answer other than Yes keeps the dialog open.
        if (FPrompt.Ask(this, question) == IPrompt::TAnswer::Yes)
            accept();
        return;
    }
    // An own proxy needs an address and a whole-number port; each failure shows a warning and
    // keeps the dialog open.
    if (EditAddress->text().isEmpty()) {
        FPrompt.ShowWarning(this, QStringLiteral("アドレスが入力されていません。"));
        return;
    }
    int port = 0;
    if (!PortValue(EditPort->text(), port)) {
        FPrompt.ShowWarning(this, QStringLiteral("ポートは数値を入力してください。"));
        return;
    }
    accept();
}

std::unique_ptr<TProxyServerConfig> TFormConfigProxyServer::GetConfig() const
{
    const bool use = CheckBoxUse->isChecked();
    // 80 is kept when no proxy is used, or when the port text does not parse; OK rejects the
    // latter case in own-proxy mode.
    int port = 80;
    if (use)
        PortValue(EditPort->text(), port);
    // The system-settings flag is taken as ticked even when no proxy is used, but the address is
    // kept only when a proxy is in use.
    return std::make_unique<TProxyServerConfig>(use, use ? EditAddress->text() : QString(), port,
                                                CheckBoxUseIe->isChecked());
}
