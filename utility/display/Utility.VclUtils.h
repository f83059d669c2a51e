#pragma once

// Unit Utility.VclUtils: the scoped busy cursor, fonts written as one line of
// text, names of font styles and character sets, and the folder chooser. The
// bodies need a display and live in the GUI part of the library
// (velliqua_utility_gui); this header stays free of GUI headers because the
// whole library includes it.

#include <QString>
#include <QtCore/qnamespace.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class QFont;
class QWidget;

namespace Utility::VclUtils {

using TCursor = Qt::CursorShape;

inline constexpr TCursor crHourGlass = Qt::WaitCursor;

// Holding a reference shows the busy cursor; the cursor from before comes back
// when the last reference goes.
class ICursorHourGlass
{
public:
    virtual ~ICursorHourGlass() = default;
};

using ICursorHourGlassPtr = std::shared_ptr<ICursorHourGlass>;

class TCursorHourGlass final : public ICursorHourGlass
{
public:
    explicit TCursorHourGlass(TCursor Cursor);
    ~TCursorHourGlass() override;

    TCursorHourGlass(const TCursorHourGlass &) = delete;
    TCursorHourGlass &operator=(const TCursorHourGlass &) = delete;

private:
    TCursor FCursor;
};

// Shows Cursor at once (pending paint events are processed, user input is
// not) and returns the holder. User-interface thread only.
ICursorHourGlassPtr CreateCursorHourGlass(TCursor Cursor = crHourGlass);

// ---- fonts ----

// Character sets of fonts, by their Windows numbers.
using TFontCharset = std::uint8_t;

inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset SYMBOL_CHARSET = 2;
inline constexpr TFontCharset MAC_CHARSET = 77;
inline constexpr TFontCharset SHIFTJIS_CHARSET = 128;
inline constexpr TFontCharset HANGEUL_CHARSET = 129;
inline constexpr TFontCharset JOHAB_CHARSET = 130;
inline constexpr TFontCharset GB2312_CHARSET = 134;
inline constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
inline constexpr TFontCharset GREEK_CHARSET = 161;
inline constexpr TFontCharset TURKISH_CHARSET = 162;
inline constexpr TFontCharset VIETNAMESE_CHARSET = 163;
inline constexpr TFontCharset HEBREW_CHARSET = 177;
inline constexpr TFontCharset ARABIC_CHARSET = 178;
inline constexpr TFontCharset BALTIC_CHARSET = 186;
inline constexpr TFontCharset RUSSIAN_CHARSET = 204;
inline constexpr TFontCharset THAI_CHARSET = 222;
inline constexpr TFontCharset EASTEUROPE_CHARSET = 238;
inline constexpr TFontCharset OEM_CHARSET = 255;

// A colour as 0x00BBGGRR, or a system colour (0xFF000000 + its index).
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);

enum TFontStyle : int
{
    fsBold,
    fsItalic,
    fsUnderline,
    fsStrikeOut,
};

// A set of font styles. As a number: bit 0 bold, bit 1 italic, bit 2
// underline, bit 3 strike-out.
class TFontStyles final
{
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> Styles)
    {
        for (const TFontStyle style : Styles)
            FBits |= 1 << style;
    }
    // Bits above the four styles are dropped.
    static constexpr TFontStyles FromInt(int Bits)
    {
        TFontStyles styles;
        styles.FBits = Bits & 0x0F;
        return styles;
    }

    constexpr int ToInt() const { return FBits; }
    constexpr bool Contains(TFontStyle Style) const
    {
        return Style >= fsBold && Style <= fsStrikeOut && (FBits >> Style & 1);
    }
    constexpr bool IsEmpty() const { return FBits == 0; }
    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

private:
    int FBits = 0;
};

// A font as the settings keep it: what a QFont holds plus the character set
// and the colour. Like everything below, it needs the GUI application and its
// thread.
struct TFont
{
    // The application's default font, DEFAULT_CHARSET, clWindowText.
    TFont();

    TFontCharset Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    QString Name;
    int Size = 0; // points
    TFontStyles Style;

    QFont ToQFont() const;
    // Face, size and styles of Font; the character set and colour are the defaults.
    static TFont FromQFont(const QFont &Font);

    friend bool operator==(const TFont &, const TFont &) = default;
};

class TFontUtility final
{
public:
    TFontUtility() = delete;

    // Comma text of "-charset:", "-color:", "-name:", "-size:" and "-style:"
    // items; no font gives the empty text.
    static QString FontToStr(const TFont *Font);
    // The font of such a line; missing items keep the defaults. A character
    // set, size, style or colour that cannot be read raises EConvertError.
    // The caller owns the result.
    static TFont *StrToFont(const QString &S);
    // "太字", "斜体", "下線", "打ち消し線"; EArgumentException for anything else.
    static QString GetStyleText(TFontStyle FontStyle);
    // The texts of the styles in the set as comma text; empty for no style.
    static QString GetStylesText(TFontStyles FontStyles);
    static QString GetCharsetText(TFontCharset CharSet);
};

// The script name the font system gives a character set, or the set's
// identifier (such as SHIFTJIS_CHARSET) when no installed font supports it.
class TFontCharsetUtility final
{
public:
    QString Name;

    QString GetName(TFontCharset FontCharset);
};

// ---- folder chooser ----

// One entry of a dialog's file-type list.
struct TFileDialogFileType
{
    QString DisplayName;
    QString FileMask;

    TFileDialogFileType() = default;
    TFileDialogFileType(const QString &ADisplayName, const QString &AFileMask);
};

using TFileDialogFileTypeDynArray = std::vector<TFileDialogFileType>;

// Lets the user pick a folder, starting at InitialDir. True and Directory set
// when the user confirms; false and Directory untouched otherwise.
bool SelectDirectory(QWidget *AOwner, const QString &Caption, const QString &Prompt, const QString &InitialDir,
                     QString &Directory);
bool SelectDirectory(QWidget *AOwner, const QString &Caption, const QString &Prompt, const QString &InitialDir,
                     const TFileDialogFileTypeDynArray &FileTypes, QString &Directory);

} // namespace Utility::VclUtils
