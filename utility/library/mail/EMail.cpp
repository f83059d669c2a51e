/*
 * Converts between address text and name/address pairs, and implements the address-pair and
 * attachment classes, their array comparers, factories and array helpers. Parsing goes from
 * ParseAddressListText, which splits a list at top-level commas, to ParseAddressText for each
 * entry; FormatAddressText turns a pair back into text and quotes the name when needed. Pairs and
 * attachments are held through shared_ptr, and the Clone helpers build a new object for each
 * element, so a cloned array shares no element with its source.
 */
#include "utility/library/mail/EMail.h"

#include "utility/library/mail/EMail.Private.h"

namespace EMail {

// ---- Address texts ----

namespace {

// Name must not be empty because front() and back() are read without a check; FormatAddressText
// returns early on an empty name. Names with edge blanks, control characters or address delimiters
// need quoting: "Doe, J" is quoted, "John Doe" is not.
bool NeedsQuoting(const QString &Name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    if (Name.front().isSpace() || Name.back().isSpace())
        return true;
    for (const QChar c : Name)
        if (specials.contains(c) || c.unicode() < 32)
            return true;
    return false;
}

// Backslash-escapes quote and backslash inside the quotes: He said "hi" becomes "He said \"hi\"",
// which UnquoteName reverses.
QString QuoteName(const QString &Name)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : Name) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// Only text that both starts and ends with a quote is unquoted; anything else comes back
// unchanged.
QString UnquoteName(const QString &Name)
{
    if (Name.size() < 2 || !Name.startsWith(u'"') || !Name.endsWith(u'"'))
        return Name;
    QString plain;
    const QString inner = Name.mid(1, Name.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // A backslash drops itself and keeps the next character as written; a lone backslash in
        // the last inner position is kept.
        if (inner[i] == u'\\' && i + 1 < inner.size())
            ++i;
        plain += inner[i];
    }
    return plain;
}

// Position of the first Wanted outside double quotes, or -1.
qsizetype FindOutsideQuotes(const QString &S, QChar Wanted, qsizetype From = 0)
{
    bool quoted = false;
    for (qsizetype i = From; i < S.size(); ++i) {
        const QChar c = S[i];
        // Inside quotes, a backslash skips the next character so that an escaped quote does not
        // end the quoted run. From is assumed to lie outside quotes.
        if (quoted && c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == Wanted)
            return i;
    }
    return -1;
}

} // namespace

TMailMessageAddress ParseAddressText(const QString &Text)
{
    const QString s = Text.trimmed();
    TMailMessageAddress result;
    // The angle form wins over the comment form: "\"Doe, J\" <j@x>" gives Name "Doe, J" and
    // Address "j@x".
    if (const qsizetype open = FindOutsideQuotes(s, u'<'); open >= 0) {
        const qsizetype close = FindOutsideQuotes(s, u'>', open + 1);
        result.Name = UnquoteName(s.left(open).trimmed());
        // When '>' is missing, close is -1 and mid takes everything after '<'.
        result.Address = s.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
        return result;
    }
    // open > 0 keeps a text that starts with '(' from being read as a comment. For "j@x (John)",
    // open is 4 and the name length is 10 - 4 - 2 = 4, giving "John". This name is not unquoted.
    if (const qsizetype open = FindOutsideQuotes(s, u'('); open > 0 && s.endsWith(u')')) {
        result.Address = s.left(open).trimmed();
        result.Name = s.mid(open + 1, s.size() - open - 2).trimmed();
        return result;
    }
    // With neither form, the whole trimmed text is the address and the name stays empty.
    result.Address = s;
    return result;
}

// An empty name gives the bare address; otherwise, for example, "Doe, J" and "j@x" give "\"Doe,
// J\" <j@x>".
QString FormatAddressText(const QString &Name, const QString &Address)
{
    if (Name.isEmpty())
        return Address;
    return (NeedsQuoting(Name) ? QuoteName(Name) : Name) + QStringLiteral(" <") + Address + u'>';
}

// Splits only at commas that lie outside quotes, angle brackets and parentheses, so "\"Doe, J\"
// <j@x>, b@y" gives two entries.
std::vector<TMailMessageAddress> ParseAddressListText(const QString &S)
{
    std::vector<TMailMessageAddress> result;
    QString current;
    bool quoted = false;
    int angle = 0;
    int paren = 0;
    const auto flush = [&] {
        if (!current.trimmed().isEmpty())
            result.push_back(ParseAddressText(current));
        current.clear();
    };
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        // The escape pair is copied whole so that ParseAddressText still sees the escape and an
        // escaped quote does not toggle the quoted state.
        if (quoted && c == u'\\' && i + 1 < S.size()) {
            current += c;
            current += S[++i];
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted) {
            // A stray closing bracket is ignored rather than letting a depth go negative, which
            // would otherwise stop every later comma from splitting.
            if (c == u'<')
                ++angle;
            else if (c == u'>' && angle > 0)
                --angle;
            else if (c == u'(')
                ++paren;
            else if (c == u')' && paren > 0)
                --paren;
            else if (c == u',' && angle == 0 && paren == 0) {
                // The separating comma is dropped. flush skips blank entries, so "a@x,,b@y" gives
                // two addresses.
                flush();
                continue;
            }
        }
        // Quotes and brackets stay in the entry because ParseAddressText parses it again.
        current += c;
    }
    flush();
    return result;
}

// ---- TMailAddressPair ----

TMailAddressPair::TMailAddressPair(const QString &Text)
{
    SetText(Text);
}

TMailAddressPair::TMailAddressPair(const QString &AName, const QString &AAddress) : FName(AName), FAddress(AAddress) {}

QString TMailAddressPair::GetAddress() const
{
    return FAddress;
}

QString TMailAddressPair::GetName() const
{
    return FName;
}

void TMailAddressPair::SetAddress(const QString &Value)
{
    FAddress = Value;
}

void TMailAddressPair::SetName(const QString &Value)
{
    FName = Value;
}

QString TMailAddressPair::GetText() const
{
    return FormatAddressText(FName, FAddress);
}

void TMailAddressPair::SetText(const QString &Value)
{
    // Both fields are replaced; the name becomes empty when the text has none.
    const TMailMessageAddress parsed = ParseAddressText(Value);
    FName = parsed.Name;
    FAddress = parsed.Address;
}

// A new object with the same strings, so setters on the copy leave the original untouched.
std::shared_ptr<IMailAddressPair> TMailAddressPair::Clone() const
{
    return std::make_shared<TMailAddressPair>(FName, FAddress);
}

bool TMailAddressPair::Equal(const std::shared_ptr<IMailAddressPair> &Other) const
{
    // A null Other gives false. Both fields are compared case-sensitively.
    return Other && FName == Other->GetName() && FAddress == Other->GetAddress();
}

bool TMailAddressPair::NotEqual(const std::shared_ptr<IMailAddressPair> &Other) const
{
    return !Equal(Other);
}

// ---- TMailDataAttached ----

TMailDataAttached::TMailDataAttached(const QString &APath, const QString &AName, const QString &AContentType)
    : FPath(APath), FName(AName), FContentType(AContentType)
{}

QString TMailDataAttached::GetPath() const
{
    return FPath;
}

void TMailDataAttached::SetPath(const QString &Value)
{
    FPath = Value;
}

QString TMailDataAttached::GetName() const
{
    return FName;
}

void TMailDataAttached::SetName(const QString &Value)
{
    FName = Value;
}

QString TMailDataAttached::GetContentType() const
{
    return FContentType;
}

void TMailDataAttached::SetContentType(const QString &Value)
{
    FContentType = Value;
}

std::shared_ptr<IMailDataAttached> TMailDataAttached::Clone() const
{
    return std::make_shared<TMailDataAttached>(FPath, FName, FContentType);
}

bool TMailDataAttached::Equal(const std::shared_ptr<IMailDataAttached> &Other) const
{
    return Other && FPath == Other->GetPath() && FName == Other->GetName() && FContentType == Other->GetContentType();
}

bool TMailDataAttached::NotEqual(const std::shared_ptr<IMailDataAttached> &Other) const
{
    return !Equal(Other);
}

// ---- Comparers ----

namespace {

int Sign(int value)
{
    // Clamps to -1, 0 or 1 because QString::compare may return any magnitude: 5 becomes 1.
    return (value > 0) - (value < 0);
}

int CompareOrdinal(const QString &a, const QString &b)
{
    return Sign(QString::compare(a, b, Qt::CaseSensitive));
}

} // namespace

int TMailAddressPairDynArrayComparer::Compare(const TMailAddressPairDynArray &Left,
                                              const TMailAddressPairDynArray &Right) const
{
    // Length decides first, whatever the contents: [a] against [b, c] gives -1.
    if (Left.size() != Right.size())
        return Left.size() < Right.size() ? -1 : 1;
    for (size_t i = 0; i < Left.size(); ++i) {
        if (Left[i]->Equal(Right[i]))
            continue;
        // The first element that differs decides, by name and then by address.
        if (const int byName = CompareOrdinal(Left[i]->GetName(), Right[i]->GetName()))
            return byName;
        if (const int byAddress = CompareOrdinal(Left[i]->GetAddress(), Right[i]->GetAddress()))
            return byAddress;
    }
    return 0;
}

int TMailDataAttachedDynArrayComparer::Compare(const TMailDataAttachedDynArray &Left,
                                               const TMailDataAttachedDynArray &Right) const
{
    if (Left.size() != Right.size())
        return Left.size() < Right.size() ? -1 : 1;
    for (size_t i = 0; i < Left.size(); ++i) {
        // This compares handles, not fields. Distinct objects with equal fields fall through three
        // zero comparisons and the loop continues.
        if (Left[i] == Right[i])
            continue;
        if (const int byPath = CompareOrdinal(Left[i]->GetPath(), Right[i]->GetPath()))
            return byPath;
        if (const int byName = CompareOrdinal(Left[i]->GetName(), Right[i]->GetName()))
            return byName;
        if (const int byType = CompareOrdinal(Left[i]->GetContentType(), Right[i]->GetContentType()))
            return byType;
    }
    return 0;
}

// ---- Free functions ----

std::shared_ptr<IMailAddressPair> CreateMailAddressPair(const QString &Text)
{
    return std::make_shared<TMailAddressPair>(Text);
}

std::shared_ptr<IMailAddressPair> CreateMailAddressPair(const QString &AName, const QString &AAddress)
{
    return std::make_shared<TMailAddressPair>(AName, AAddress);
}

std::shared_ptr<IMailDataAttached> CreateMailDataAttached(const QString &APath)
{
    return std::make_shared<TMailDataAttached>(APath);
}

std::shared_ptr<IMailDataAttached> CreateMailDataAttached(const QString &APath, const QString &AName)
{
    return std::make_shared<TMailDataAttached>(APath, AName);
}

std::shared_ptr<IMailDataAttached> CreateMailDataAttached(const QString &APath, const QString &AName,
                                                          const QString &AContentType)
{
    return std::make_shared<TMailDataAttached>(APath, AName, AContentType);
}

std::shared_ptr<IMailData> CreateMailData()
{
    return std::make_shared<TMailData>();
}

bool Equal(const TMailAddressPairDynArray &A, const TMailAddressPairDynArray &B)
{
    // Order matters: [a, b] and [b, a] are not equal.
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i]->NotEqual(B[i]))
            return false;
    return true;
}

bool Equal(const TMailDataAttachedDynArray &A, const TMailDataAttachedDynArray &B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i]->NotEqual(B[i]))
            return false;
    return true;
}

QString MailAddressPair::ToCommaText(const TMailAddressPairDynArray &Address)
{
    // Delegates so that both overloads share the ", " separator.
    return MailData::ToText(Address);
}

QString MailAddressPair::ToCommaText(const TMailAddressPairDynArray &Address, const QString &Sep)
{
    // Only a Sep of exactly "," gives the ", " form; any other Sep, such as ";", gives "a@x;b@y".
    if (Sep == QStringLiteral(","))
        return ToCommaText(Address);
    QStringList texts;
    for (const auto &pair : Address)
        texts << pair->GetText();
    return texts.join(Sep);
}

TMailAddressPairDynArray MailData::ToMailAddressList(const QString &S)
{
    TMailAddressPairDynArray result;
    // Each parsed entry becomes a new pair, so the result shares nothing with earlier arrays.
    for (const TMailMessageAddress &a : ParseAddressListText(S))
        result.push_back(CreateMailAddressPair(a.Name, a.Address));
    return result;
}

QString MailData::ToText(const TMailAddressPairDynArray &AddressList)
{
    QStringList texts;
    // Formats through the interface getters, so it works for any IMailAddressPair implementation.
    for (const auto &pair : AddressList)
        texts << FormatAddressText(pair->GetName(), pair->GetAddress());
    return texts.join(QStringLiteral(", "));
}

TMailAddressPairDynArray MailAddressPairDynArray::Clone(const TMailAddressPairDynArray &Source)
{
    TMailAddressPairDynArray result;
    // Reserves once, and each element is replaced by its own Clone.
    result.reserve(Source.size());
    for (const auto &pair : Source)
        result.push_back(pair->Clone());
    return result;
}

TMailDataAttachedDynArray MailDataAttachedDynArray::Clone(const TMailDataAttachedDynArray &Source)
{
    TMailDataAttachedDynArray result;
    result.reserve(Source.size());
    for (const auto &attached : Source)
        result.push_back(attached->Clone());
    return result;
}

} // namespace EMail
