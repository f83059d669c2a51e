#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The about box: product name, file version and rights notice from the
// program's version information, and the product's web page as a link.
class TFormAboutBox final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormAboutBox)

public:
    // Throws Exception when the version information cannot be read.
    explicit TFormAboutBox(QWidget *owner);

    QFrame *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *LabelUrl = nullptr;
    QPushButton *OKButton = nullptr;

public slots:
    void LabelUrlClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
