#pragma once

#include "ui/IPrompt.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace Ftp {
class TFtpConfig;
}

// Shows one set of FTP settings in its controls, checks host and port, and
// can browse the server (the FTP window) to pick the remote HTML folder.
class TFrameConfigFtp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrameConfigFtp)

public:
    // The prompt must outlive the frame.
    explicit TFrameConfigFtp(IPrompt &prompt, QWidget *parent = nullptr);

    void SetConfig(const Ftp::TFtpConfig &Config);
    void GetConfig(Ftp::TFtpConfig &Config) const;
    bool IsUse() const;
    // Warns and returns false when the host is empty or the port is not a
    // number from 0 to 65535.
    bool Validate();

    QWidget *PanelOutputFtp = nullptr;
    QWidget *PanelFtpUse = nullptr;
    QCheckBox *CheckBoxFtpUse = nullptr;
    QTabWidget *PageControl2 = nullptr;
    QWidget *TabSheetFtpServer = nullptr;
    QLineEdit *EditFtpHost = nullptr;
    QLineEdit *EditFtpPort = nullptr;
    QLineEdit *EditFtpUser = nullptr;
    QLineEdit *EditFtpPassword = nullptr;
    QLineEdit *EditFtpDirHtml = nullptr;
    QCheckBox *CheckBoxFtpPassive = nullptr;
    QPushButton *BtnFtpConnect = nullptr;
    QWidget *TabSheetFtpUpload = nullptr;
    QCheckBox *CheckBoxFtpUploadOverrite = nullptr;

public slots:
    void CheckBoxFtpUseClick();
    void BtnFtpConnectClick();

private:
    void CreateComponents();

    IPrompt &FPrompt;
};
