/*
 * A small dialog that asks for one number, the count of reviews per page for a review kind. Both
 * buttons close it directly, with no check of the entry, and GetCount reads the entry afterwards.
 */
#include "ui/UnitFormConfigReviewCount.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFormConfigReviewCount::TFormConfigReviewCount(QWidget *owner, int count, TReviewType::TType type) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfigReviewCount"));
    setWindowTitle(QStringLiteral("表示レビュー件数設定"));

    EditCount = new QLineEdit(QString::number(count), this);
    EditCount->setObjectName(QStringLiteral("EditCount"));
    // At most six digits, so the value always fits an int and only an empty entry fails to parse.
    EditCount->setMaxLength(6);
    EditCount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditCount));
    // Asks on-screen keyboards for a digit pad.
    EditCount->setInputMethodHints(Qt::ImhDigitsOnly);
    LabelCount = new QLabel(TReviewType::GetName(type) + QStringLiteral("のレビュー表示件数"), this);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    LabelCount->setBuddy(EditCount);

    auto *buttons = new QDialogButtonBox(this);
    BtnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelCount);
    layout->addWidget(EditCount);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(225);
}

int TFormConfigReviewCount::GetCount() const
{
    bool ok = false;
    const int value = EditCount->text().toInt(&ok);
    // For example, "0042" gives 42 and an empty entry gives -1, which the review HTML dialog's
    // SetCount turns into 15.
    return ok ? value : -1;
}
