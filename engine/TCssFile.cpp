/*
 * Copies the stylesheet for a review kind, shop.css or product.css, from the template folder byte
 * for byte to a chosen destination, raising an error when it cannot be written.
 */
#include "engine/TCssFile.h"

#include "engine/TReviewHtml.h"
#include "platform/Exceptions.h"
#include "platform/FileWriting.h"

#include <QDir>

QString TCssFile::GetFileName(TReviewType::TType type)
{
    switch (type) {
    case TReviewType::Shop:
        return QStringLiteral("shop.css");
    case TReviewType::Product:
        return QStringLiteral("product.css");
    }
    // Only a value outside the two enumerated kinds reaches this point.
    throw Exception(QStringLiteral(u"レビューの種類が不正です。"));
}

void TCssFile::SaveToFile(const QString &destination, TReviewType::TType type)
{
    const QString source = QDir(TReviewHtml::TemplateFolder()).filePath(GetFileName(type));
    const QByteArray bytes = ReadWholeFile(source);
    WriteWholeFile(destination, bytes, TFileWriteOptions::Raising(TFileWriteOptions::CreateError));
}
