/*
 * Tests the EMail library: parsing and formatting name/address pairs, equality and the ordering
 * comparers, the mail object's checks, headers, shared lists and cloning, storage in an INI
 * section, and copying into a TMailMessage. The two helpers build inputs: Pairs turns literal
 * name/address pairs into an array, and FullMail builds a mail with every field set. Each FullMail
 * call gives a fresh object, so a test can change one mail and compare it with another. Most tests
 * run a table of cases and stream the input into the failure message so a failing row can be
 * identified.
 */
#include "utility/library/mail/EMail.h"

#include "platform/TIniFile.h"

#include <gtest/gtest.h>

using namespace EMail;

namespace {

// Builds the pairs in the given order through the two-argument CreateMailAddressPair; an empty
// list gives an empty array. Tests use it as the expected value for Equal.
TMailAddressPairDynArray Pairs(std::initializer_list<std::pair<const char *, const char *>> items)
{
    TMailAddressPairDynArray pairs;
    for (const auto &[name, address] : items)
        pairs.push_back(CreateMailAddressPair(QString::fromUtf8(name), QString::fromUtf8(address)));
    return pairs;
}

// A mail with every field set, as a user would compose it.
std::shared_ptr<IMailData> FullMail()
{
    // Each call builds a new mail, so two calls give equal but separate objects.
    auto mail = CreateMailData();
    mail->SetFrom(CreateMailAddressPair(QStringLiteral("店長"), QStringLiteral("shop@example.jp")));
    mail->AddRecipients(QStringLiteral("山田 太郎"), QStringLiteral("taro@example.jp"));
    // The one-argument form parses the text, so a bare address gives an empty name.
    mail->AddRecipients(QStringLiteral("hanako@example.jp"));
    // The comma in this name forces quoting when the pair is written as text.
    mail->AddCc(QStringLiteral("Sato, Ichiro"), QStringLiteral("ichiro@example.com"));
    mail->AddBcc(QString(), QStringLiteral("archive@example.jp"));
    mail->AddAttached(CreateMailDataAttached(QStringLiteral("/tmp/a b.csv"), QStringLiteral("reviews.csv"),
                                             QStringLiteral("text/csv")));
    // Only a path is given; name and content type keep their defaults. This becomes the third
    // message part in the SetMessage test.
    mail->AddAttached(CreateMailDataAttached(QStringLiteral("/tmp/p.png")));
    mail->AddHeader(QStringLiteral("X-Priority"), QStringLiteral("3"));
    mail->AddHeader(QStringLiteral("Reply-To"), QStringLiteral("help@example.jp"));
    // The comma and quotes make the subject need quoting when it is stored as comma text.
    mail->SetSubject(QStringLiteral("レビューのお礼, \"特典\" のご案内"));
    // Several CRLF lines holding commas and quotes, so the INI round trip must quote and rejoin
    // them.
    mail->SetBody(QStringLiteral("いつもありがとうございます。\r\n\r\n価格は 1,000 円 \"税込\" です。\r\n"));
    // SetMessage writes this to ExtraHeaders as a Message-Id line.
    mail->SetMessageId(QStringLiteral("<20150105.002A.c2hvcA==@example.jp>"));
    return mail;
}

} // namespace

// ---- Addresses ----

TEST(EMailAddress, SetTextReadsTheCommonForms)
{
    // One row: the text to parse and the name and address expected from it.
    struct Case
    {
        const char *text;
        const char *name;
        const char *address;
    };
    // Rows cover a bare address, surrounding spaces trimmed, the angle form, a quoted name holding
    // a comma, escaped quotes unescaped, a non-ASCII name, angle brackets alone, a parenthesised
    // comment read as the name, and empty text giving an empty name and address.
    const Case cases[] = {
        {"taro@example.jp", "", "taro@example.jp"},
        {"  taro@example.jp  ", "", "taro@example.jp"},
        {"Taro Yamada <taro@example.jp>", "Taro Yamada", "taro@example.jp"},
        {"\"Yamada, Taro\" <taro@example.jp>", "Yamada, Taro", "taro@example.jp"},
        {"\"Say \\\"hi\\\"\" <a@example.jp>", "Say \"hi\"", "a@example.jp"},
        {"山田 太郎 <taro@example.jp>", "山田 太郎", "taro@example.jp"},
        {"<taro@example.jp>", "", "taro@example.jp"},
        {"taro@example.jp (Taro)", "Taro", "taro@example.jp"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        // The one-argument CreateMailAddressPair parses the whole text.
        const auto pair = CreateMailAddressPair(QString::fromUtf8(c.text));
        EXPECT_EQ(pair->GetName(), QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(pair->GetAddress(), QString::fromUtf8(c.address)) << c.text;
    }
}

TEST(EMailAddress, GetTextQuotesNamesThatWouldSplitTheAddressAndReadsBack)
{
    struct Case
    {
        const char *name;
        const char *text;
    };
    // An empty name gives the bare address. Plain names, spaces included, stay unquoted. A comma,
    // quote or angle bracket forces quoting, with inner quotes escaped by a backslash.
    const Case cases[] = {
        {"", "taro@example.jp"},
        {"Taro", "Taro <taro@example.jp>"},
        {"山田 太郎", "山田 太郎 <taro@example.jp>"},
        {"Yamada, Taro", "\"Yamada, Taro\" <taro@example.jp>"},
        {"Say \"hi\"", "\"Say \\\"hi\\\"\" <taro@example.jp>"},
        {"a<b>", "\"a<b>\" <taro@example.jp>"},
    };
    for (const Case &c : cases) {
        const auto pair = CreateMailAddressPair(QString::fromUtf8(c.name), QStringLiteral("taro@example.jp"));
        EXPECT_EQ(pair->GetText(), QString::fromUtf8(c.text)) << c.name;
        // Parsing the written text back must give an equal pair, so quoting and escaping are
        // reversible.
        const auto back = CreateMailAddressPair(pair->GetText());
        EXPECT_TRUE(back->Equal(pair)) << c.name;
    }
}

TEST(EMailAddress, ListTextSplitsOnlyAtCommasBetweenAddresses)
{
    // Commas inside quotes do not split. The empty entry from ",," and the trailing comma are
    // dropped.
    const auto list = MailData::ToMailAddressList(
        QStringLiteral("\"Yamada, Taro\" <taro@example.jp>, hanako@example.jp,, 佐藤 <sato@example.jp>,"));
    const auto expected =
        Pairs({{"Yamada, Taro", "taro@example.jp"}, {"", "hanako@example.jp"}, {"佐藤", "sato@example.jp"}});
    EXPECT_TRUE(Equal(list, expected));
    // ToText joins with a comma and a space and quotes names the way GetText does.
    EXPECT_EQ(MailData::ToText(list),
              QStringLiteral("\"Yamada, Taro\" <taro@example.jp>, hanako@example.jp, 佐藤 <sato@example.jp>"));
    EXPECT_TRUE(Equal(MailData::ToMailAddressList(MailData::ToText(list)), list));
    // A null string gives an empty list, not one empty pair.
    EXPECT_TRUE(MailData::ToMailAddressList(QString()).empty());
}

TEST(EMailAddress, ToCommaTextWithASeparatorJoinsThePairTexts)
{
    const auto pairs = Pairs({{"Taro", "taro@example.jp"}, {"", "hanako@example.jp"}});
    // With an explicit separator the pair texts are joined with no space added. The default
    // separator gives the same text as MailData::ToText, and an empty array gives an empty string.
    EXPECT_EQ(MailAddressPair::ToCommaText(pairs, QStringLiteral(";")),
              QStringLiteral("Taro <taro@example.jp>;hanako@example.jp"));
    EXPECT_EQ(MailAddressPair::ToCommaText(pairs, QStringLiteral(",")), MailData::ToText(pairs));
    EXPECT_EQ(MailAddressPair::ToCommaText(pairs), QStringLiteral("Taro <taro@example.jp>, hanako@example.jp"));
    EXPECT_EQ(MailAddressPair::ToCommaText({}, QStringLiteral(";")), QString());
}

// ---- Equality and order ----

TEST(EMailEquality, ArraysAreEqualOnlyWithTheSameLengthAndEqualElements)
{
    struct Case
    {
        TMailAddressPairDynArray a;
        TMailAddressPairDynArray b;
        bool equal;
    };
    // Names and addresses compare case sensitively. Arrays of different length are unequal even
    // when one pair repeats. An empty array differs from one holding a single empty pair.
    const Case cases[] = {
        {{}, {}, true},
        {Pairs({{"A", "x"}}), Pairs({{"A", "x"}}), true},
        {Pairs({{"A", "x"}}), Pairs({{"a", "x"}}), false},
        {Pairs({{"A", "x"}}), Pairs({{"A", "X"}}), false},
        {Pairs({{"A", "x"}}), Pairs({{"A", "x"}, {"A", "x"}}), false},
        {{}, Pairs({{"", ""}}), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Equal(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;

    // Attachment arrays compare path, name and content type, with content type case sensitive.
    const TMailDataAttachedDynArray one{CreateMailDataAttached("p", "n", "t")};
    EXPECT_TRUE(Equal(one, TMailDataAttachedDynArray{CreateMailDataAttached("p", "n", "t")}));
    EXPECT_FALSE(Equal(one, TMailDataAttachedDynArray{CreateMailDataAttached("p", "n", "T")}));
    EXPECT_FALSE(Equal(one, TMailDataAttachedDynArray{}));
}

TEST(EMailEquality, PairComparerOrdersByLengthThenNameThenAddress)
{
    struct Case
    {
        TMailAddressPairDynArray left;
        TMailAddressPairDynArray right;
        int result;
    };
    // Length decides first: one pair sorts before two even though "z" is greater than "a". "A"
    // sorts before "a". The name decides before the address ("ab" before "abc" despite addresses
    // "x" and "a"). When the first pairs match, the second pair's address decides, "z" above "y"
    // giving 1.
    const Case cases[] = {
        {Pairs({{"z", "z"}}), Pairs({{"a", "a"}, {"a", "a"}}), -1},
        {Pairs({{"a", "a"}, {"a", "a"}}), Pairs({{"z", "z"}}), 1},
        {Pairs({{"A", "x"}}), Pairs({{"a", "x"}}), -1},
        {Pairs({{"a", "x"}}), Pairs({{"A", "x"}}), 1},
        {Pairs({{"ab", "x"}}), Pairs({{"abc", "a"}}), -1},
        {Pairs({{"n", "a"}}), Pairs({{"n", "b"}}), -1},
        {Pairs({{"n", "a"}, {"m", "z"}}), Pairs({{"n", "a"}, {"m", "y"}}), 1},
        {Pairs({{"n", "a"}}), Pairs({{"n", "a"}}), 0},
        {{}, {}, 0},
    };
    // Compare returns -1, 0 or 1 as the rows expect.
    const TMailAddressPairDynArrayComparer comparer;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(comparer.Compare(cases[i].left, cases[i].right), cases[i].result) << "case " << i;
}

TEST(EMailEquality, AttachmentComparerOrdersByPathThenNameThenContentType)
{
    // One attachment object used on both sides must compare as 0.
    const auto shared = CreateMailDataAttached("p");
    struct Case
    {
        TMailDataAttachedDynArray left;
        TMailDataAttachedDynArray right;
        int result;
    };
    // A smaller path wins regardless of name and type. With equal paths the name decides, then the
    // content type. The last row shows a shorter array sorting first.
    const Case cases[] = {
        {{shared}, {shared}, 0},
        {{CreateMailDataAttached("a", "z", "z")}, {CreateMailDataAttached("b", "a", "a")}, -1},
        {{CreateMailDataAttached("a", "b", "a")}, {CreateMailDataAttached("a", "a", "z")}, 1},
        {{CreateMailDataAttached("a", "a", "a")}, {CreateMailDataAttached("a", "a", "b")}, -1},
        {{CreateMailDataAttached("a", "a", "a")}, {CreateMailDataAttached("a", "a", "a")}, 0},
        {{shared}, {shared, shared}, -1},
    };
    const TMailDataAttachedDynArrayComparer comparer;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(comparer.Compare(cases[i].left, cases[i].right), cases[i].result) << "case " << i;
}

TEST(EMailEquality, EveryFieldButTheErrorMessageCounts)
{
    using Change = void (*)(IMailData &);
    // Captureless lambdas convert to the plain function pointer type. Each one changes a single
    // field: sender name, an extra recipient, an address differing only in case, cc, bcc, the
    // second attachment's content type, the X-Priority value (replaced by name), a trailing space
    // on the subject, an emptied body and an emptied message id.
    const Change changes[] = {
        [](IMailData &m) { m.GetFrom()->SetName(QStringLiteral("x")); },
        [](IMailData &m) { m.AddRecipients(QStringLiteral("x@example.jp")); },
        [](IMailData &m) { m.GetTo()[0]->SetAddress(QStringLiteral("TARO@example.jp")); },
        [](IMailData &m) { m.AddCc(QStringLiteral("x@example.jp")); },
        [](IMailData &m) { m.AddBcc(QStringLiteral("x@example.jp")); },
        [](IMailData &m) { m.GetAttached()[1]->SetContentType(QStringLiteral("image/png")); },
        [](IMailData &m) { m.AddHeader(QStringLiteral("X-Priority"), QStringLiteral("1")); },
        [](IMailData &m) { m.SetSubject(m.GetSubject() + u' '); },
        [](IMailData &m) { m.SetBody(QString()); },
        [](IMailData &m) { m.SetMessageId(QString()); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        const auto mail = FullMail();
        const auto changed = FullMail();
        // Both mails must be equal before the change, so any inequality comes from the change
        // alone.
        ASSERT_TRUE(mail->Equal(changed));
        changes[i](*changed);
        EXPECT_TRUE(mail->NotEqual(changed)) << "change " << i;
        // The static form is called with the operands reversed, to check inequality in both
        // directions.
        EXPECT_TRUE(TMailData::NotEqual(*changed, *mail)) << "change " << i;
    }

    const auto checked = FullMail();
    // An empty sender address makes Check fail and set an error message.
    checked->SetFrom(CreateMailAddressPair(QStringLiteral("店長"), QString()));
    // The clone is taken before Check, so it carries no error message.
    const auto unchecked = checked->Clone();
    EXPECT_FALSE(checked->Check());
    EXPECT_NE(checked->GetErrorMessage(), unchecked->GetErrorMessage());
    // The mails stay equal although their error messages differ.
    EXPECT_TRUE(checked->Equal(unchecked));
}

// ---- The mail ----

TEST(EMailData, CheckNamesWhatIsMissing)
{
    // The first text is expected when the sender address is empty, the second when no recipient
    // was added.
    const QString noSender = QStringLiteral("差出人のメールアドレスが設定されていません。");
    const QString noRecipient = QStringLiteral("宛先のメールアドレスが設定されていません。");
    struct Case
    {
        const char *sender;
        bool recipient;
        bool ok;
        QString message;
    };
    // With both missing, the two messages are joined by a newline, sender first. A single space
    // counts as a set address.
    const Case cases[] = {
        {"", false, false, noSender + u'\n' + noRecipient},
        {"", true, false, noSender},
        {"shop@example.jp", false, false, noRecipient},
        {"shop@example.jp", true, true, QString()},
        {" ", true, true, QString()}, // only emptiness is tested
    };
    for (const Case &c : cases) {
        auto mail = CreateMailData();
        // GetFrom returns the mail's own pair, so SetAddress changes the mail.
        mail->GetFrom()->SetAddress(QString::fromUtf8(c.sender));
        if (c.recipient)
            mail->AddRecipients(QString(), QString()); // an empty address still counts as a recipient
        EXPECT_EQ(mail->Check(), c.ok) << c.sender << c.recipient;
        EXPECT_EQ(mail->GetErrorMessage(), c.message) << c.sender << c.recipient;
    }

    // A later check that passes clears the earlier message.
    auto mail = CreateMailData();
    // A new mail has an empty sender and no recipients, so it fails.
    EXPECT_FALSE(mail->Check());
    mail->GetFrom()->SetAddress(QStringLiteral("shop@example.jp"));
    mail->AddRecipients(QStringLiteral("taro@example.jp"));
    EXPECT_TRUE(mail->Check());
    // The passing check leaves an empty message, not the earlier one.
    EXPECT_EQ(mail->GetErrorMessage(), QString());
}

TEST(EMailData, AddHeaderSetsReplacesAndRemovesByNameInAnyCase)
{
    auto mail = CreateMailData();
    mail->AddHeader(QStringLiteral("X-Mailer"), QStringLiteral("Velliqua"));
    mail->AddHeader(QStringLiteral("Reply-To"), QStringLiteral("a@example.jp"));
    mail->AddHeader(QStringLiteral("reply-to"), QStringLiteral("b@example.jp"));
    // Headers are kept as name=value strings. Names match in any case, and the replacement keeps
    // the new spelling.
    EXPECT_EQ(mail->GetHeader(), QStringList({"X-Mailer=Velliqua", "reply-to=b@example.jp"}));

    // An empty value removes the header whose name matches in any case; an absent name changes
    // nothing.
    mail->AddHeader(QStringLiteral("X-MAILER"), QString());
    EXPECT_EQ(mail->GetHeader(), QStringList({"reply-to=b@example.jp"}));
    mail->AddHeader(QStringLiteral("Absent"), QString());
    EXPECT_EQ(mail->GetHeader(), QStringList({"reply-to=b@example.jp"}));

    // The list is the mail's own; SetHeader copies.
    mail->GetHeader() << QStringLiteral("X-A=1");
    // GetHeader returns the mail's list itself, so appending to it adds a header.
    EXPECT_EQ(mail->GetHeader().size(), 2);
    QStringList given{QStringLiteral("X-B=2")};
    mail->SetHeader(given);
    given << QStringLiteral("X-C=3");
    // The later append to given does not reach the mail.
    EXPECT_EQ(mail->GetHeader(), QStringList({"X-B=2"}));
}

TEST(EMailData, ListsShareTheCallersPairsAndTextsReplaceThem)
{
    auto mail = CreateMailData();
    const auto to = Pairs({{"Taro", "taro@example.jp"}, {"", "hanako@example.jp"}});
    mail->SetTo(to);
    ASSERT_EQ(mail->GetTo().size(), 2u);
    // SetTo keeps the caller's pair objects, so the pointers match and edits made through the
    // array show in the mail.
    EXPECT_EQ(mail->GetTo()[0].get(), to[0].get());
    EXPECT_EQ(mail->GetTo()[1].get(), to[1].get());
    to[0]->SetName(QStringLiteral("changed"));
    EXPECT_EQ(mail->GetTo()[0]->GetName(), QStringLiteral("changed"));

    // The text setters parse the text and replace the list with new pairs.
    mail->SetRecipientsText(QStringLiteral("a@example.jp, B <b@example.jp>"));
    EXPECT_EQ(mail->GetRecipientsText(), QStringLiteral("a@example.jp, B <b@example.jp>"));
    mail->SetCcText(QStringLiteral("c@example.jp"));
    mail->SetBccText(QStringLiteral("\"D, E\" <d@example.jp>"));
    EXPECT_EQ(mail->GetCcText(), QStringLiteral("c@example.jp"));
    EXPECT_EQ(mail->GetBccText(), QStringLiteral("\"D, E\" <d@example.jp>"));
    EXPECT_EQ(to[0]->GetName(), QStringLiteral("changed")); // the old pairs are not touched

    // The one-argument AddCc parses the text and appends a pair.
    mail->AddCc(QStringLiteral("F <f@example.jp>"));
    ASSERT_EQ(mail->GetCc().size(), 2u);
    EXPECT_EQ(mail->GetCc()[1]->GetName(), QStringLiteral("F"));
    EXPECT_EQ(mail->GetCc()[1]->GetAddress(), QStringLiteral("f@example.jp"));
}

TEST(EMailData, CloneIsEqualAndSharesNothing)
{
    const auto mail = FullMail();
    // Clone must copy deeply: every pair and attachment is a new object, and the header list is
    // separate.
    const auto clone = mail->Clone();
    EXPECT_TRUE(mail->Equal(clone));
    EXPECT_NE(mail->GetFrom().get(), clone->GetFrom().get());
    for (size_t i = 0; i < mail->GetTo().size(); ++i)
        EXPECT_NE(mail->GetTo()[i].get(), clone->GetTo()[i].get());
    EXPECT_NE(mail->GetCc()[0].get(), clone->GetCc()[0].get());
    EXPECT_NE(mail->GetBcc()[0].get(), clone->GetBcc()[0].get());
    EXPECT_NE(mail->GetAttached()[0].get(), clone->GetAttached()[0].get());

    // Each change to the clone must leave the original's values as FullMail set them.
    clone->GetFrom()->SetName(QStringLiteral("other"));
    clone->GetTo()[0]->SetAddress(QStringLiteral("other@example.jp"));
    clone->GetAttached()[0]->SetPath(QStringLiteral("/other"));
    clone->GetHeader().clear();
    EXPECT_EQ(mail->GetFrom()->GetName(), QStringLiteral("店長"));
    EXPECT_EQ(mail->GetTo()[0]->GetAddress(), QStringLiteral("taro@example.jp"));
    EXPECT_EQ(mail->GetAttached()[0]->GetPath(), QStringLiteral("/tmp/a b.csv"));
    EXPECT_EQ(mail->GetHeader().size(), 2);
}

// ---- Storage in an INI section ----

TEST(EMailIni, SaveThenLoadGivesAnEqualMail)
{
    TIniFile ini;
    const auto mail = FullMail();
    // Each FullMail field goes into the "Mail" section.
    mail->SaveToIni(ini, QStringLiteral("Mail"));

    TIniFile reread;
    // Reading from the written text shows the text alone holds everything needed.
    reread.SetText(ini.GetText());
    auto loaded = CreateMailData();
    const auto sender = loaded->GetFrom();
    // Loading from "mail" finds the section written as "Mail", so section names match in any case.
    loaded->LoadFromIni(reread, QStringLiteral("mail"));
    // LoadFromIni fills the existing sender pair rather than replacing it.
    EXPECT_EQ(loaded->GetFrom().get(), sender.get()); // the sender is filled in place
    EXPECT_TRUE(loaded->Equal(mail)) << ini.GetText().toStdString();
    EXPECT_EQ(loaded->GetBody(), mail->GetBody());
    EXPECT_EQ(loaded->GetSubject(), mail->GetSubject());
}

TEST(EMailIni, KeysAreWrittenInTheirFixedOrder)
{
    auto mail = CreateMailData();
    mail->SetFrom(CreateMailAddressPair(QStringLiteral("S"), QStringLiteral("s@example.jp")));
    mail->AddRecipients(QStringLiteral("A"), QStringLiteral("a@example.jp"));
    mail->AddRecipients(QStringLiteral("B"), QStringLiteral("b@example.jp"));
    mail->AddAttached(CreateMailDataAttached(QStringLiteral("/p"), QStringLiteral("n"), QStringLiteral("t/t")));
    mail->AddHeader(QStringLiteral("X-A"), QStringLiteral("1 2"));
    mail->SetSubject(QStringLiteral("line one\r\nline two"));
    mail->SetBody(QStringLiteral("a,b\r\n"));
    mail->SetMessageId(QStringLiteral("<id@example.jp>"));
    TIniFile ini;
    mail->SaveToIni(ini, QStringLiteral("M"));
    // Keys come in this order: sender, To count then name and address per index, Cc and Bcc counts
    // even when zero, the attachment fields per index, then Subject, Body, Header and MessageID.
    // Lines end in CRLF and a blank line closes the section. Multi-line text becomes comma text:
    // each line is a field, and fields with spaces or commas are quoted.
    EXPECT_EQ(ini.GetText(), QStringLiteral("[M]\r\n"
                                            "FromName=S\r\n"
                                            "FromAddress=s@example.jp\r\n"
                                            "ToCount=2\r\n"
                                            "ToName0=A\r\n"
                                            "ToAddress0=a@example.jp\r\n"
                                            "ToName1=B\r\n"
                                            "ToAddress1=b@example.jp\r\n"
                                            "CcCount=0\r\n"
                                            "BccCount=0\r\n"
                                            "AttachedCount=1\r\n"
                                            "AttachedPath0=/p\r\n"
                                            "AttachedName0=n\r\n"
                                            "AttachedContentType0=t/t\r\n"
                                            "Subject=\"line one\",\"line two\"\r\n"
                                            "Body=\"a,b\"\r\n"
                                            "Header=\"X-A=1 2\"\r\n"
                                            "MessageID=<id@example.jp>\r\n"
                                            "\r\n"));

    auto loaded = CreateMailData();
    loaded->LoadFromIni(ini, QStringLiteral("M"));
    // The subject comes back without a trailing CRLF, while the body keeps its own.
    EXPECT_EQ(loaded->GetSubject(), QStringLiteral("line one\r\nline two"));
    EXPECT_EQ(loaded->GetBody(), QStringLiteral("a,b\r\n"));
    EXPECT_EQ(loaded->GetHeader(), QStringList({"X-A=1 2"}));
}

TEST(EMailIni, CommaTextOfLines)
{
    struct Case
    {
        const char *text;
        const char *comma;
        const char *back;
    };
    // CRLF, LF and CR all end a line. Quotes inside a field are doubled. A lone empty line becomes
    // "" so it differs from empty text, yet a trailing empty line after "a" is written bare.
    // FromCommaText ends every field with CRLF, so "one" returns as "one\r\n".
    const Case cases[] = {
        {"", "", ""},
        {"one", "one", "one\r\n"},
        {"one\r\ntwo\ntri\rfour\r\n", "one,two,tri,four", "one\r\ntwo\r\ntri\r\nfour\r\n"},
        {"\r\n", "\"\"", "\r\n"},
        {"say \"hi\", you", "\"say \"\"hi\"\", you\"", "say \"hi\", you\r\n"},
        {"a\r\n\r\n", "a,", "a\r\n\r\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TMailData::ToCommaText(QString::fromUtf8(c.text)), QString::fromUtf8(c.comma)) << c.text;
        EXPECT_EQ(TMailData::FromCommaText(QString::fromUtf8(c.comma)), QString::fromUtf8(c.back)) << c.text;
    }
}

TEST(EMailIni, LoadingReadsTheOlderSingleRecipientAndSkipsEntriesWithoutAddress)
{
    struct Case
    {
        const char *section;
        TMailAddressPairDynArray to;
    };
    // The older ToName/ToAddress keys give one recipient when there is no ToCount. An indexed
    // entry with an empty address is skipped. An empty section gives one empty pair. Keys match in
    // any case. A count that is not a number reads as 0, and the older keys are then ignored.
    const Case cases[] = {
        {"[M]\nToName=Taro\nToAddress=taro@example.jp\n", Pairs({{"Taro", "taro@example.jp"}})},
        {"[M]\nToCount=2\nToName0=A\nToAddress0=a@example.jp\nToName1=B\nToAddress1=\n",
         Pairs({{"A", "a@example.jp"}})},
        {"[M]\n", Pairs({{"", ""}})},
        {"[M]\ntocount=1\ntoname0=A\ntoaddress0=a@example.jp\n", Pairs({{"A", "a@example.jp"}})},
        {"[M]\nToCount=x\nToName=A\nToAddress=a@example.jp\n", {}}, // a count that is no number reads as 0
    };
    for (const Case &c : cases) {
        TIniFile ini;
        ini.SetText(QString::fromUtf8(c.section));
        auto mail = CreateMailData();
        // The cc and attachment set here show that loading clears those lists even when the
        // section has no keys for them.
        mail->AddCc(QStringLiteral("old@example.jp"));
        mail->AddAttached(CreateMailDataAttached(QStringLiteral("/old")));
        mail->LoadFromIni(ini, QStringLiteral("M"));
        EXPECT_TRUE(Equal(mail->GetTo(), c.to)) << c.section;
        EXPECT_TRUE(mail->GetCc().empty()) << c.section;
        EXPECT_TRUE(mail->GetBcc().empty()) << c.section;
        EXPECT_TRUE(mail->GetAttached().empty()) << c.section;
    }
}

TEST(EMailIni, LoadingKeepsHeaderLinesTheSectionDoesNotName)
{
    TIniFile ini;
    // The section repeats a header name in another case, gives X-B twice, has a line with no '=',
    // and has an attachment with an empty path.
    ini.SetText(QStringLiteral("[M]\nHeader=\"x-a=new\",X-B=2,\"X-B=3\",no-value-line\nAttachedCount=2\n"
                               "AttachedPath0=\nAttachedPath1=/f.txt\nAttachedName1=f\nSubject=\"Hi  \",\"\"\n"));
    auto mail = CreateMailData();
    mail->AddHeader(QStringLiteral("X-A"), QStringLiteral("old"));
    mail->AddHeader(QStringLiteral("X-Keep"), QStringLiteral("kept"));
    mail->LoadFromIni(ini, QStringLiteral("M"));
    // The loaded x-a replaces X-A in its place with its own spelling. X-Keep, absent from the
    // section, stays. Only the first X-B line remains, and the line without '=' is dropped.
    EXPECT_EQ(mail->GetHeader(), QStringList({"x-a=new", "X-Keep=kept", "X-B=2"}));
    ASSERT_EQ(mail->GetAttached().size(), 1u);
    // The empty-path attachment is skipped. A missing content type ends up equal to the
    // two-argument CreateMailDataAttached default.
    EXPECT_TRUE(mail->GetAttached()[0]->Equal(CreateMailDataAttached(QStringLiteral("/f.txt"), QStringLiteral("f"))));
    // The trailing spaces and the empty second line are trimmed from the subject.
    EXPECT_EQ(mail->GetSubject(), QStringLiteral("Hi"));
}

TEST(EMailIni, HasKeyInSectionIgnoresCase)
{
    TIniFile ini;
    ini.SetText(QStringLiteral("[A]\nToCount=1\n[B]\nOther=1\n"));
    // Section and key both match in any case. A key in another section or a missing section gives
    // false.
    EXPECT_TRUE(TMailData::HasKeyInSection(ini, QStringLiteral("a"), QStringLiteral("TOCOUNT")));
    EXPECT_FALSE(TMailData::HasKeyInSection(ini, QStringLiteral("B"), QStringLiteral("ToCount")));
    EXPECT_FALSE(TMailData::HasKeyInSection(ini, QStringLiteral("C"), QStringLiteral("ToCount")));
}

// ---- Copying into a message ----

TEST(EMailMessage, SetMessageCopiesTheMailAndAddsFilePartsOnlyWhenAsked)
{
    // Each pass uses a new message, so the two flag values do not affect each other.
    for (const bool requireFiles : {false, true}) {
        TMailMessage message;
        // The prefilled recipients and headers must be replaced, while the prefilled text part
        // must stay.
        message.Recipients = {{QStringLiteral("old"), QStringLiteral("old@example.jp")}};
        message.Headers = {QStringLiteral("X-Old=1")};
        TMailMessagePart existing;
        existing.Kind = TMailMessagePart::TKind::Text;
        message.MessageParts.push_back(existing);

        FullMail()->SetMessage(message, requireFiles);

        EXPECT_EQ(message.From.Name, QStringLiteral("店長"));
        EXPECT_EQ(message.From.Address, QStringLiteral("shop@example.jp"));
        ASSERT_EQ(message.Recipients.size(), 2u);
        EXPECT_EQ(message.Recipients[0].Name, QStringLiteral("山田 太郎"));
        EXPECT_EQ(message.Recipients[1].Address, QStringLiteral("hanako@example.jp"));
        ASSERT_EQ(message.CCList.size(), 1u);
        EXPECT_EQ(message.CCList[0].Name, QStringLiteral("Sato, Ichiro"));
        ASSERT_EQ(message.BccList.size(), 1u);
        EXPECT_EQ(message.BccList[0].Address, QStringLiteral("archive@example.jp"));
        // A second FullMail call gives an equal mail to compare against.
        EXPECT_EQ(message.Subject, FullMail()->GetSubject());
        EXPECT_EQ(message.Body, FullMail()->GetBody());
        EXPECT_EQ(message.Headers, QStringList({"X-Priority=3", "Reply-To=help@example.jp"}));
        // The message id goes to ExtraHeaders as "Message-Id=" followed by the id, not into
        // Headers.
        EXPECT_EQ(message.ExtraHeaders, QStringList({"Message-Id=<20150105.002A.c2hvcA==@example.jp>"}));

        if (!requireFiles) {
            // Without requireFiles no attachment parts are added; only the prefilled part remains.
            EXPECT_EQ(message.MessageParts.size(), 1u);
            continue;
        }
        // Attachment parts follow the existing part in mail order.
        ASSERT_EQ(message.MessageParts.size(), 3u);
        EXPECT_EQ(message.MessageParts[0].Kind, TMailMessagePart::TKind::Text);
        EXPECT_EQ(message.MessageParts[1].Kind, TMailMessagePart::TKind::AttachmentFile);
        EXPECT_EQ(message.MessageParts[1].StoredPathName, QStringLiteral("/tmp/a b.csv"));
        // FileName is taken from the stored path, not from the attachment name "reviews.csv".
        EXPECT_EQ(message.MessageParts[1].FileName, QStringLiteral("a b.csv"));
        EXPECT_EQ(message.MessageParts[2].StoredPathName, QStringLiteral("/tmp/p.png"));
    }
}

TEST(EMailMessage, AnEmptyMessageIdSetsNoHeader)
{
    auto mail = FullMail();
    mail->SetMessageId(QString());
    TMailMessage message;
    mail->SetMessage(message, false);
    // Only an empty id is tested here; it adds no Message-Id line.
    EXPECT_TRUE(message.ExtraHeaders.isEmpty());
}
