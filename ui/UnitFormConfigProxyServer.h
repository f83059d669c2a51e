#pragma once

#include <QDialog>

#include <memory>

class IPrompt;
class QCheckBox;
class QLineEdit;
class QPushButton;
class TProxyServerConfig;

// Edits the proxy settings of a project. The dialog holds only its controls;
// the caller builds a new settings object from them after OK.
class TFormConfigProxyServer final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormConfigProxyServer)

public:
    TFormConfigProxyServer(QWidget *owner, const TProxyServerConfig *config, IPrompt &prompt);

    // A new settings object; the caller owns it.
    std::unique_ptr<TProxyServerConfig> GetConfig() const;

    QCheckBox *CheckBoxUse = nullptr;
    QLineEdit *EditAddress = nullptr;
    QLineEdit *EditPort = nullptr;
    QCheckBox *CheckBoxUseIe = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

public slots:
    void CheckBoxUseClick();
    void CheckBoxUseIeClick();
    void BtnOkClick();

private:
    IPrompt &FPrompt;
};
