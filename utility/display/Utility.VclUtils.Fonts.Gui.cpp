/*
 * Turns fonts to and from one line of comma text for the settings files, gives display names for
 * font styles and character sets, and opens a folder chooser. FontToStr writes each field as a
 * "-key:value" item through CommaText. StrToFont feeds the items to a TArgsParser and reads each
 * value back by its key, with StrToInt and StringToColor turning the numbers and colour names into
 * values; the ColorNames table therefore serves both directions. TFont converts to and from QFont,
 * starting from the application font. Character-set names come from the writing systems of
 * installed fonts, found through the Charsets table, with the set's identifier as the fallback.
 */
#include "utility/display/Utility.VclUtils.h"

#include "platform/CommaText.h"
#include "platform/Exceptions.h"
#include "utility/text/Utility.Common.h"

#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace Utility::VclUtils {

namespace {

// The high byte that marks a system colour; each row below ORs an index into it. For example,
// clWindowText in the header (0xFF000008) equals SystemColor | 8 here, so a default TFont writes
// its colour as "clWindowText" rather than as a number.
constexpr TColor SystemColor = static_cast<TColor>(0xFF000000);

// The colour names settings files are written with, and their values.
constexpr std::pair<TColor, const char *> ColorNames[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {SystemColor | 0, "clScrollBar"},
    {SystemColor | 1, "clBackground"},
    {SystemColor | 2, "clActiveCaption"},
    {SystemColor | 3, "clInactiveCaption"},
    {SystemColor | 4, "clMenu"},
    {SystemColor | 5, "clWindow"},
    {SystemColor | 6, "clWindowFrame"},
    {SystemColor | 7, "clMenuText"},
    {SystemColor | 8, "clWindowText"},
    {SystemColor | 9, "clCaptionText"},
    {SystemColor | 10, "clActiveBorder"},
    {SystemColor | 11, "clInactiveBorder"},
    {SystemColor | 12, "clAppWorkSpace"},
    {SystemColor | 13, "clHighlight"},
    {SystemColor | 14, "clHighlightText"},
    {SystemColor | 15, "clBtnFace"},
    {SystemColor | 16, "clBtnShadow"},
    {SystemColor | 17, "clGrayText"},
    {SystemColor | 18, "clBtnText"},
    {SystemColor | 19, "clInactiveCaptionText"},
    {SystemColor | 20, "clBtnHighlight"},
    {SystemColor | 21, "cl3DDkShadow"},
    {SystemColor | 22, "cl3DLight"},
    {SystemColor | 23, "clInfoText"},
    {SystemColor | 24, "clInfoBk"},
    {SystemColor | 26, "clHotLight"},
    {SystemColor | 27, "clGradientActiveCaption"},
    {SystemColor | 28, "clGradientInactiveCaption"},
    {SystemColor | 29, "clMenuHighlight"},
    {SystemColor | 30, "clMenuBar"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
};

// One row of the Charsets table: the Windows number, the identifier text that GetName falls back
// to, and the writing system to ask the font database about.
struct TCharsetInfo
{
    TFontCharset Charset;
    const char *Ident;
    // Empty for MAC_CHARSET and OEM_CHARSET, so GetName does no font lookup for them.
    std::optional<QFontDatabase::WritingSystem> Script;
};

// Character sets, their identifiers and the script whose fonts serve them.
// The Western sets of Windows (Turkish, Baltic, Central European) are all
// written with Latin fonts here.
const std::array<TCharsetInfo, 19> &Charsets()
{
    // Built once, on the first call. The array size must equal the number of rows, because missing
    // rows would be value-initialized with a null Ident.
    static const std::array<TCharsetInfo, 19> charsets{{
        {ANSI_CHARSET, "ANSI_CHARSET", QFontDatabase::Latin},
        {DEFAULT_CHARSET, "DEFAULT_CHARSET", QFontDatabase::Any},
        {SYMBOL_CHARSET, "SYMBOL_CHARSET", QFontDatabase::Symbol},
        {MAC_CHARSET, "MAC_CHARSET", std::nullopt},
        {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET", QFontDatabase::Japanese},
        {HANGEUL_CHARSET, "HANGEUL_CHARSET", QFontDatabase::Korean},
        {JOHAB_CHARSET, "JOHAB_CHARSET", QFontDatabase::Korean},
        {GB2312_CHARSET, "GB2312_CHARSET", QFontDatabase::SimplifiedChinese},
        {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET", QFontDatabase::TraditionalChinese},
        {GREEK_CHARSET, "GREEK_CHARSET", QFontDatabase::Greek},
        {TURKISH_CHARSET, "TURKISH_CHARSET", QFontDatabase::Latin},
        {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET", QFontDatabase::Vietnamese},
        {HEBREW_CHARSET, "HEBREW_CHARSET", QFontDatabase::Hebrew},
        {ARABIC_CHARSET, "ARABIC_CHARSET", QFontDatabase::Arabic},
        {BALTIC_CHARSET, "BALTIC_CHARSET", QFontDatabase::Latin},
        {RUSSIAN_CHARSET, "RUSSIAN_CHARSET", QFontDatabase::Cyrillic},
        {THAI_CHARSET, "THAI_CHARSET", QFontDatabase::Thai},
        {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET", QFontDatabase::Latin},
        {OEM_CHARSET, "OEM_CHARSET", std::nullopt},
    }};
    return charsets;
}

// A linear search of the table that returns the first row with that number, or nullptr for a
// number not listed (for example 3), which callers must check.
const TCharsetInfo *FindCharset(TFontCharset Charset)
{
    for (const TCharsetInfo &info : Charsets())
        if (info.Charset == Charset)
            return &info;
    return nullptr;
}

// Decimal with an optional sign, or hexadecimal after "$" or "0x" (which may
// run up to 32 bits, as colours do).
int StrToInt(const QString &Text)
{
    // Trimmed, so " 12 " reads as 12. The error message still quotes the text as given.
    const QString t = Text.trimmed();
    bool ok = false;
    int value = 0;
    // The hexadecimal branch. For example, "$FF000008" gives the digits "FF000008", toUInt reads
    // them as 4278190088, and the cast to int wraps that to -16777208, which is the TColor value
    // of clWindowText.
    if (t.startsWith(u'$') || t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(t.startsWith(u'$') ? 1 : 2);
        const uint bits = digits.toUInt(&ok, 16);
        // A sign after the prefix is refused, so "$-1" and "0x+5" raise EConvertError.
        ok = ok && !digits.startsWith(u'+') && !digits.startsWith(u'-');
        value = static_cast<int>(bits);
    } else {
        // Signed decimal in int range only. "2147483648" fails and raises EConvertError.
        value = t.toInt(&ok, 10);
    }
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' は有効な整数値ではありません").arg(Text));
    return value;
}

// Returns the table name when the value has one; otherwise "$" followed by eight upper-case hex
// digits.
QString ColorToString(TColor Color)
{
    for (const auto &[value, name] : ColorNames)
        if (value == Color)
            return QString::fromLatin1(name);
    // The cast to quint32 prints negative system colours in full. For example, SystemColor | 25,
    // which has no name, becomes "$FF000019".
    return u'$' + QStringLiteral("%1").arg(static_cast<quint32>(Color), 8, 16, QChar(u'0')).toUpper();
}

// Names match without regard to case, so "clred" works. Anything else goes to StrToInt, so
// "$0000FF" and "255" both read as clRed.
TColor StringToColor(const QString &Text)
{
    for (const auto &[value, name] : ColorNames)
        if (Text.compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0)
            return value;
    return StrToInt(Text);
}

// Qt gives -1 for a font whose size was set in pixels; such fonts are taken as 9 points.
int DefaultPointSize(const QFont &Font)
{
    return Font.pointSize() > 0 ? Font.pointSize() : 9;
}

// Builds a Qt name filter. For example, DisplayName "Texts" with FileMask "*.txt; *.*" becomes
// "Texts (*.txt *)".
QString NameFilter(const TFileDialogFileType &Type)
{
    // "*.*" means every file to Windows users; here a name need not hold a dot.
    QStringList masks = Type.FileMask.split(u';', Qt::SkipEmptyParts);
    for (QString &mask : masks) {
        // Trimming lets a mask written after "; " still match "*.*".
        mask = mask.trimmed();
        if (mask == u"*.*")
            mask = QStringLiteral("*");
    }
    // Qt's filter syntax: the display name, then the masks separated by spaces inside parentheses.
    return QStringLiteral("%1 (%2)").arg(Type.DisplayName, masks.join(u' '));
}

} // namespace

// The size is the application font's point size, or 9 when that font is sized in pixels. Charset
// and Color keep their in-class defaults.
TFont::TFont()
{
    const QFont font = QGuiApplication::font();
    Name = font.family();
    Size = DefaultPointSize(font);
}

QFont TFont::ToQFont() const
{
    QFont font(Name);
    // A Size of 0 or below falls back to the point size the new QFont already has, or to 9.
    font.setPointSize(Size > 0 ? Size : DefaultPointSize(font));
    // Only face, size and the four styles go into the QFont; Charset and Color are not carried
    // over.
    font.setBold(Style.Contains(fsBold));
    font.setItalic(Style.Contains(fsItalic));
    font.setUnderline(Style.Contains(fsUnderline));
    font.setStrikeOut(Style.Contains(fsStrikeOut));
    return font;
}

// The bits follow the header's layout, 1 << style. For example, bold plus underline gives 1 | 4 =
// 5.
TFont TFont::FromQFont(const QFont &Font)
{
    TFont result;
    result.Name = Font.family();
    result.Size = DefaultPointSize(Font);
    result.Style =
        TFontStyles::FromInt((Font.bold() ? 1 << fsBold : 0) | (Font.italic() ? 1 << fsItalic : 0) |
                             (Font.underline() ? 1 << fsUnderline : 0) | (Font.strikeOut() ? 1 << fsStrikeOut : 0));
    return result;
}

// For a default font this writes items such as "-charset:1", "-color:clWindowText" and "-style:0",
// in the fixed order charset, color, name, size, style. The character set is written as a decimal
// number.
QString TFontUtility::FontToStr(const TFont *Font)
{
    if (!Font)
        return QString();
    return CommaText::Write({
        QStringLiteral("-charset:") + QString::number(Font->Charset),
        QStringLiteral("-color:") + ColorToString(Font->Color),
        QStringLiteral("-name:") + Font->Name,
        QStringLiteral("-size:") + QString::number(Font->Size),
        QStringLiteral("-style:") + QString::number(Font->Style.ToInt()),
    });
}

// Starts from a default TFont, so a missing or empty item keeps the default. The unique_ptr frees
// the font if a conversion throws partway through; release hands ownership to the caller only on
// success.
TFont *TFontUtility::StrToFont(const QString &S)
{
    Utility::Common::TArgsParser args;
    for (const QString &item : CommaText::Read(S))
        args.Add(item);
    auto font = std::make_unique<TFont>();
    if (const QString v = args.Get(QStringLiteral("charset")); !v.isEmpty())
        font->Charset = static_cast<TFontCharset>(StrToInt(v));
    if (const QString v = args.Get(QStringLiteral("color")); !v.isEmpty())
        font->Color = StringToColor(v);
    if (const QString v = args.Get(QStringLiteral("name")); !v.isEmpty())
        font->Name = v;
    if (const QString v = args.Get(QStringLiteral("size")); !v.isEmpty())
        font->Size = StrToInt(v);
    if (const QString v = args.Get(QStringLiteral("style")); !v.isEmpty())
        font->Style = TFontStyles::FromInt(StrToInt(v));
    return font.release();
}

// The switch covers the four enumerators; any other value cast to TFontStyle falls through to the
// throw.
QString TFontUtility::GetStyleText(TFontStyle FontStyle)
{
    switch (FontStyle) {
    case fsBold:
        return QStringLiteral("太字");
    case fsItalic:
        return QStringLiteral("斜体");
    case fsUnderline:
        return QStringLiteral("下線");
    case fsStrikeOut:
        return QStringLiteral("打ち消し線");
    }
    throw EArgumentException(QStringLiteral("不明なフォントのスタイル特性です"));
}

// Texts always come out in the order bold, italic, underline, strike-out, whatever order the set
// was built in. For example, {fsUnderline, fsBold} gives the bold text, then the underline text.
QString TFontUtility::GetStylesText(TFontStyles FontStyles)
{
    QStringList texts;
    for (const TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        if (FontStyles.Contains(style))
            texts << GetStyleText(style);
    // An empty set returns an empty string directly rather than whatever CommaText::Write gives
    // for an empty list.
    return texts.isEmpty() ? QString() : CommaText::Write(texts);
}

// A fresh TFontCharsetUtility on each call means Name starts empty, so no name carries over from
// an earlier call.
QString TFontUtility::GetCharsetText(TFontCharset CharSet)
{
    return TFontCharsetUtility().GetName(CharSet);
}

// Name is assigned only when a font lookup yields a script. Otherwise it keeps whatever it already
// holds, and the identifier is used only if Name is still empty.
QString TFontCharsetUtility::GetName(TFontCharset FontCharset)
{
    const TCharsetInfo *info = FindCharset(FontCharset);
    if (info && info->Script) {
        // The script of the first installed font that serves the set.
        const QStringList families = QFontDatabase::families(*info->Script);
        if (!families.isEmpty()) {
            QFontDatabase::WritingSystem script = *info->Script;
            // Any belongs to DEFAULT_CHARSET. The name then comes from the first writing system of
            // the first family listed.
            if (script == QFontDatabase::Any) {
                const auto systems = QFontDatabase::writingSystems(families.constFirst());
                script = systems.isEmpty() ? QFontDatabase::Any : systems.constFirst();
            }
            // Any has no useful name, so it is skipped. Other script names are cut to 32
            // characters.
            if (script != QFontDatabase::Any)
                Name = QFontDatabase::writingSystemName(script).left(32);
        }
    }
    if (Name.isEmpty() && info)
        Name = QString::fromLatin1(info->Ident);
    return Name;
}

TFileDialogFileType::TFileDialogFileType(const QString &ADisplayName, const QString &AFileMask)
    : DisplayName(ADisplayName), FileMask(AFileMask)
{}

// Passes a single all-files type; NameFilter turns its "*.*" into "*".
bool SelectDirectory(QWidget *AOwner, const QString &Caption, const QString &Prompt, const QString &InitialDir,
                     QString &Directory)
{
    return SelectDirectory(AOwner, Caption, Prompt, InitialDir,
                           {TFileDialogFileType(QStringLiteral("すべてのファイル"), QStringLiteral("*.*"))}, Directory);
}

bool SelectDirectory(QWidget *AOwner, const QString &Caption, const QString &Prompt, const QString &InitialDir,
                     const TFileDialogFileTypeDynArray &FileTypes, QString &Directory)
{
    // The dialog lives on the stack, and exec blocks until the user closes it.
    QFileDialog dialog(AOwner, Caption, InitialDir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // An empty Prompt keeps Qt's own label for the name field.
    if (!Prompt.isEmpty())
        dialog.setLabelText(QFileDialog::FileName, Prompt);
    QStringList filters;
    for (const TFileDialogFileType &type : FileTypes)
        filters << NameFilter(type);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // On cancel, Directory is left as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    // Only the first selected path is used.
    Directory = chosen.constFirst();
    return true;
}

} // namespace Utility::VclUtils
