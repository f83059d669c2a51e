/*
 * Keeps one review kind's HTML templates in an INI section. A "__KEY__" entry lists the keys as
 * comma text, and each template is stored as the comma text of its lines. LoadFromFile decodes the
 * file by its byte-order mark before handing the text to a TIniFile. LoadDefault reads
 * "template.ini" from TemplateFolder, which a process-wide override can redirect.
 */
#include "engine/TReviewHtml.h"

#include "platform/CommaText.h"
#include "platform/Exceptions.h"
#include "platform/FileWriting.h"
#include "platform/TIniFile.h"
#include "utility/text/Utility.Common.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString KeyListKey = QStringLiteral("__KEY__");

// A function-local static, so it exists before first use; while empty, TemplateFolder searches
// from the executable.
QString &TemplateFolderOverride()
{
    static QString folder;
    return folder;
}

// CR, LF and a CR LF pair each end one line, and a final break adds no empty line. For example,
// "a\r\nb\r\n" gives "a", "b" and "a\n\nb" gives "a", "", "b". Empty text gives no lines.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// A byte-order mark decides the encoding; without one the file is in the
// system's ANSI code page.
QString DecodeTemplateFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The mark's first byte gives the order: FF FE is little-endian, FE FF big-endian.
        const bool littleEndian = bytes.at(0) == '\xFF';
        QString text;
        // Reads the bytes after the two-byte mark in pairs, one UTF-16 unit per pair; a last byte
        // without a partner adds nothing.
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto b0 = static_cast<unsigned char>(bytes.at(i));
            const auto b1 = static_cast<unsigned char>(bytes.at(i + 1));
            text.append(QChar(littleEndian ? char16_t(b0 | b1 << 8) : char16_t(b1 | b0 << 8)));
        }
        return text;
    }
    return Utility::Common::TStringUtils::ToUnicode(RawByteString{bytes, 932}, 932);
}

} // namespace

void TReviewHtml::SaveToIni(TIniFile *ini, const QString &section) const
{
    ini->WriteString(section, KeyListKey, CommaText::Write(QStringList(Keys.begin(), Keys.end())));
    for (const auto &[key, text] : Templates)
        ini->WriteString(section, key, TextToCommaText(text));
}

void TReviewHtml::LoadFromIni(const TIniFile *ini, const QString &section)
{
    Keys.clear();
    Templates.clear();
    // A listed key the file cannot hold is left out: it could never be
    // written back, and keeping it would make every later save fail.
    for (const QString &key : CommaText::Read(ini->ReadString(section, KeyListKey, QString())))
        if (TIniFile::IsWritableKey(key))
            Keys.push_back(key);
    // Only the keys kept in Keys get a template, so section entries the list does not name are
    // never read.
    for (const QString &key : Keys)
        Templates.emplace(key, CommaTextToText(ini->ReadString(section, key, QString())));
}

QString TReviewHtml::GetSectionName(TReviewType::TType type)
{
    return QStringLiteral("ReviewHtml") + QString::number(TReviewType::ToInt(type));
}

TReviewHtml TReviewHtml::LoadFromFile(const QString &fileName, TReviewType::TType type)
{
    TIniFile ini;
    // An empty name or a missing file leaves the INI empty, and the load below then gives an empty
    // set instead of failing.
    if (!fileName.isEmpty() && QFileInfo::exists(fileName))
        ini.SetText(DecodeTemplateFile(ReadWholeFile(fileName)));
    TReviewHtml html;
    html.LoadFromIni(&ini, GetSectionName(type));
    return html;
}

TReviewHtml TReviewHtml::LoadDefault(TReviewType::TType type)
{
    // Only these two kinds have a section; any other kind throws before the file is touched.
    if (type != TReviewType::Shop && type != TReviewType::Product)
        throw Exception();
    return LoadFromFile(QDir(TemplateFolder()).filePath(QStringLiteral("template.ini")), type);
}

QString TReviewHtml::TemplateFolder()
{
    if (!TemplateFolderOverride().isEmpty())
        return TemplateFolderOverride();
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString beside = QDir(appDir).filePath(QStringLiteral("template"));
    // The folder beside the executable wins when it exists. Otherwise the installed path is
    // returned without checking that it exists.
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(QDir(appDir).filePath(QStringLiteral("../share/velliqua/template")));
}

void TReviewHtml::SetTemplateFolder(const QString &folder)
{
    TemplateFolderOverride() = folder;
}

QString TReviewHtml::TextToCommaText(const QString &text)
{
    return CommaText::Write(SplitLines(text));
}

QString TReviewHtml::CommaTextToText(const QString &commaText)
{
    QString text;
    // Every line gets CR LF, the last included. So "a\r\nb" goes through TextToCommaText and back
    // as "a\r\nb\r\n", gaining a final break.
    for (const QString &line : CommaText::Read(commaText))
        text += line + QStringLiteral("\r\n");
    return text;
}
