#pragma once

#include "engine/TReviewType.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Edits how many reviews one HTML page shows for a review kind.
class TFormConfigReviewCount final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormConfigReviewCount)

public:
    TFormConfigReviewCount(QWidget *owner, int count, TReviewType::TType type);

    // The entry as a whole number, -1 when it is none.
    int GetCount() const;

    QLabel *LabelCount = nullptr;
    QLineEdit *EditCount = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;
};
