/*
 * Tests the font helpers that turn a TFont into a one-line text of -key:value items and back, the
 * texts for styles and character sets, and the folder dialog of SelectDirectory. Font tests build
 * fonts with MakeFont, write them with FontToStr and read them with StrToFont, whose new TFont is
 * held in a unique_ptr. SelectDirectory blocks in a modal dialog, so AnswerFolderDialog must be
 * armed before each call to answer the dialog from inside that loop.
 */
#include "utility/display/Utility.VclUtils.h"

#include "platform/Exceptions.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Utility::VclUtils;

namespace {

// Sets the five fields the font line writes; every other field keeps TFont's default.
TFont MakeFont(TFontCharset charset, TColor color, const QString &name, int size, TFontStyles style)
{
    TFont font;
    font.Charset = charset;
    font.Color = color;
    font.Name = name;
    font.Size = size;
    font.Style = style;
    return font;
}

TEST(FontUtility, FontLineReadsBackToTheSameFont)
{
    // Cases cover a name holding a comma and quotes, which must survive quoting, a colour with its
    // high byte set, a size of 1, and every style on and off.
    const TFont fonts[] = {
        MakeFont(SHIFTJIS_CHARSET, clWindowText, QStringLiteral("Noto Sans CJK JP"), 12, {fsBold, fsUnderline}),
        MakeFont(ANSI_CHARSET, 0x00FF8040, QStringLiteral("Face, with \"quotes\""), 8, {}),
        MakeFont(GREEK_CHARSET, 0x0000FF, QStringLiteral("ＭＳ ゴシック"), 30,
                 {fsBold, fsItalic, fsUnderline, fsStrikeOut}),
        MakeFont(OEM_CHARSET, static_cast<TColor>(0xFF00000F), QStringLiteral("A"), 1, {fsStrikeOut}),
    };
    for (const TFont &font : fonts) {
        const QString line = TFontUtility::FontToStr(&font);
        SCOPED_TRACE(line.toStdString());
        const std::unique_ptr<TFont> read(TFontUtility::StrToFont(line));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, font);
    }
}

TEST(FontUtility, FontLineItemsAndColourNames)
{
    const TFont font = MakeFont(SHIFTJIS_CHARSET, clWindowText, QStringLiteral("MS Gothic"), 10, {fsBold, fsUnderline});
    // The name item is quoted whole because it holds a space, a known colour is written by name,
    // and style 5 is bold and underline, taking bits 1 and 4.
    EXPECT_EQ(TFontUtility::FontToStr(&font),
              QStringLiteral(R"(-charset:128,-color:clWindowText,"-name:MS Gothic",-size:10,-style:5)"));
    const TFont plain = MakeFont(ANSI_CHARSET, 0x00123456, QStringLiteral("Sans"), 9, {});
    // With no colour name the colour is written as $ and eight hex digits.
    EXPECT_EQ(TFontUtility::FontToStr(&plain),
              QStringLiteral("-charset:0,-color:$00123456,-name:Sans,-size:9,-style:0"));
    // A null font gives an empty string rather than raising.
    EXPECT_EQ(TFontUtility::FontToStr(nullptr), QString());
}

TEST(FontUtility, StrToFontKeepsDefaultsForMissingItems)
{
    // Each case starts from these defaults, so an item missing from a line leaves its field at
    // them.
    const TFont defaults;
    EXPECT_EQ(defaults.Charset, DEFAULT_CHARSET);
    EXPECT_EQ(defaults.Color, clWindowText);
    EXPECT_EQ(defaults.Name, QGuiApplication::font().family());

    struct Case
    {
        const char16_t *line;
        std::function<void(TFont &)> change;
    };
    // Keys and colour names match without regard to case; in style 18 only bit 2 (italic) is a
    // known style and bit 16 is dropped; an empty value leaves its field at the default.
    const Case cases[] = {
        {u"", [](TFont &) {}},
        {u"-size:14", [](TFont &f) { f.Size = 14; }},
        {u"-NAME:Serif,-color:clred",
         [](TFont &f) {
             f.Name = QStringLiteral("Serif");
             f.Color = 0x0000FF;
         }},
        {u"-color:$000000FF,-style:18",
         [](TFont &f) {
             f.Color = 0x0000FF;
             f.Style = {fsItalic};
         }},
        {u"-name:,-charset:", [](TFont &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        TFont expected;
        c.change(expected);
        const std::unique_ptr<TFont> read(TFontUtility::StrToFont(QString::fromUtf16(c.line)));
        // The result is dereferenced unchecked, so even an empty line must give a font, not null.
        EXPECT_EQ(*read, expected);
    }
}

TEST(FontUtility, StrToFontRaisesForUnreadableNumbersAndColours)
{
    for (const char *line : {"-size:abc", "-charset:x", "-style:1.5", "-color:clNoSuchColour", "-size:12pt"}) {
        SCOPED_TRACE(line);
        // The delete frees the font only if StrToFont returns; each of these lines must raise
        // EConvertError instead.
        EXPECT_THROW(delete TFontUtility::StrToFont(QString::fromLatin1(line)), EConvertError);
    }
}

TEST(FontUtility, StyleTexts)
{
    // Style texts come in a fixed order whatever order the set was built in, joined by commas with
    // no spaces.
    EXPECT_EQ(TFontUtility::GetStylesText({fsBold, fsUnderline}), QStringLiteral("太字,下線"));
    EXPECT_EQ(TFontUtility::GetStylesText({fsStrikeOut, fsItalic, fsBold, fsUnderline}),
              QStringLiteral("太字,斜体,下線,打ち消し線"));
    EXPECT_EQ(TFontUtility::GetStylesText({}), QString());
    try {
        TFontUtility::GetStyleText(static_cast<TFontStyle>(4));
        FAIL() << "no error";
    } catch (const EArgumentException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("不明なフォントのスタイル特性です"));
    }
}

TEST(FontUtility, CharsetTextIsTheScriptOfInstalledFontsOrTheIdentifier)
{
    // The expected text depends on the installed fonts, so it is worked out the same way here.
    const QString japanese = QFontDatabase::families(QFontDatabase::Japanese).isEmpty()
                                 ? QStringLiteral("SHIFTJIS_CHARSET")
                                 : QFontDatabase::writingSystemName(QFontDatabase::Japanese);
    EXPECT_EQ(TFontUtility::GetCharsetText(SHIFTJIS_CHARSET), japanese);
    EXPECT_EQ(TFontUtility::GetCharsetText(MAC_CHARSET), QStringLiteral("MAC_CHARSET"));
    EXPECT_EQ(TFontUtility::GetCharsetText(OEM_CHARSET), QStringLiteral("OEM_CHARSET"));
}

// Runs Answer on the folder dialog as soon as it is shown.
void AnswerFolderDialog(std::function<void(QFileDialog *)> Answer)
{
    // The timer is parented to qApp and polls every 10 ms; its ticks are delivered by the modal
    // dialog's own loop, and the first tick that finds a QFileDialog stops the timer and schedules
    // its deletion before running Answer, so each call answers one dialog.
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, Answer] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            Answer(dialog);
        }
    });
    timer->start(10);
}

TEST(SelectDirectory, CancelLeavesTheFolderAndConfirmSetsIt)
{
    // The test answers Qt's own dialog; a desktop's native one would wait for a person.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("html")));
    // canonicalPath resolves links in the temporary path so the chosen folder can be compared
    // exactly.
    const QString target = QDir(root.filePath(QStringLiteral("html"))).canonicalPath();

    QString chosen = QStringLiteral("unchanged");
    QString title, prompt;
    QStringList filters;
    AnswerFolderDialog([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        prompt = dialog->labelText(QFileDialog::FileName);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    // Rejecting makes SelectDirectory return false and leave chosen as it was; with no file types
    // the only filter is all files.
    EXPECT_FALSE(
        SelectDirectory(nullptr, QStringLiteral("フォルダの選択"), QStringLiteral("出力先:"), root.path(), chosen));
    EXPECT_EQ(chosen, QStringLiteral("unchanged"));
    EXPECT_EQ(title, QStringLiteral("フォルダの選択"));
    EXPECT_EQ(prompt, QStringLiteral("出力先:"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("すべてのファイル (*)")});

    AnswerFolderDialog([&](QFileDialog *dialog) {
        dialog->setDirectory(target);
        static_cast<QDialog *>(dialog)->accept(); // through the public slot
    });
    // This overload takes file types; on accept it returns true and writes the dialog's folder
    // into chosen.
    EXPECT_TRUE(SelectDirectory(nullptr, QStringLiteral("フォルダの選択"), QString(), root.path(),
                                {TFileDialogFileType(QStringLiteral("HTML"), QStringLiteral("*.html;*.htm"))}, chosen));
    EXPECT_EQ(QDir(chosen).canonicalPath(), target);
}

} // namespace
