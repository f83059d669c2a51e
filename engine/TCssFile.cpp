#include "engine/TCssFile.h"

#include "engine/TReviewHtml.h"
#include "platform/Exceptions.h"
#include "platform/FileWriting.h"

#include <QDir>
#include <QFile>

QString TCssFile::GetFileName(TReviewType::TType type)
{
    switch (type) {
    case TReviewType::Shop:
        return QStringLiteral("shop.css");
    case TReviewType::Product:
        return QStringLiteral("product.css");
    }
    throw Exception(QStringLiteral(u"レビューの種類が不正です。"));
}

void TCssFile::SaveToFile(const QString &destination, TReviewType::TType type)
{
    const QString source = QDir(TReviewHtml::TemplateFolder()).filePath(GetFileName(type));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral(u"ファイル %1 を開けません。%2").arg(source, in.errorString()));
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral(u"ファイル %1 を読めません。%2").arg(source, in.errorString()));

    WriteWholeFile(destination, bytes, TFileWriteOptions::Raising(TFileWriteOptions::CreateError));
}
