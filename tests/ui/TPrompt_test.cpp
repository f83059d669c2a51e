#include "ui/THeadlessPrompt.h"
#include "ui/TQtPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>

TEST(TQtPrompt, FilterPairsBecomeQtFiltersMatchingBothCases)
{
    struct Case
    {
        QString filter;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("CSVファイル(*.CSV)|*.CSV|すべてのファイル(*.*)|*.*"),
         QStringLiteral("CSVファイル(*.CSV) (*.CSV *.csv);;すべてのファイル(*.*) (*)")},
        {QStringLiteral("スタイルシートファイル(*.CSS)|*.css"),
         QStringLiteral("スタイルシートファイル(*.CSS) (*.css *.CSS)")},
        {QStringLiteral("Two|*.a;*.B"), QStringLiteral("Two (*.a *.A *.B *.b)")},
        {QStringLiteral("dangling description only"), QString()},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TQtPrompt::ToQtFilter(c.filter), c.expected) << c.filter.toStdString();
}

TEST(TQtPrompt, OnlyWebAddressesAreOpened)
{
    TQtPrompt prompt;
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "", "/tmp/x"})
        EXPECT_FALSE(prompt.OpenUrl(QUrl(QString::fromLatin1(address)))) << address;
}

// The one test that drives a real box: outside text stays plain and the
// standard buttons speak Japanese.
TEST(TQtPrompt, QuestionBoxIsPlainTextWithJapaneseButtons)
{
    ASSERT_TRUE(TQtPrompt::InstallTranslations(*QCoreApplication::instance()));
    TQtPrompt prompt;
    QString format;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat() == Qt::PlainText ? "plain" : "other";
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(prompt.Ask(nullptr, QStringLiteral("<b>上書きしますか?</b>")), IPrompt::TAnswer::No);
    EXPECT_EQ(format, "plain");
    EXPECT_TRUE(buttons.contains(QStringLiteral("はい(&Y)"))) << buttons.join(',').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("いいえ(&N)"))) << buttons.join(',').toStdString();
}

TEST(THeadlessPrompt, MessagesGoToTheStreamAndNothingWaits)
{
    char buffer[512] = {};
    std::FILE *out = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(out, nullptr);
    {
        THeadlessPrompt prompt(out);
        prompt.ShowWarning(nullptr, QStringLiteral("警告です"));
        prompt.ShowInfo(nullptr, QStringLiteral("完了"));
        EXPECT_EQ(prompt.Ask(nullptr, QStringLiteral("上書き?")), IPrompt::TAnswer::Cancel);
        EXPECT_TRUE(prompt.SaveFileName(nullptr, {}).isEmpty());
        EXPECT_TRUE(prompt.OpenFileName(nullptr, {}).isEmpty());
        EXPECT_TRUE(prompt.FolderName(nullptr, QStringLiteral("t")).isEmpty());
        EXPECT_FALSE(prompt.OpenUrl(QUrl(QStringLiteral("https://example.com/"))));
    }
    std::fclose(out);
    const QString text = QString::fromUtf8(buffer);
    EXPECT_TRUE(text.contains(QStringLiteral("warning: 警告です\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("info: 完了\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("上書き?")));
}
