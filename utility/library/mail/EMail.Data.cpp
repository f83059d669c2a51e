/*
 * Holds one mail's addresses, subject, body, headers, attachments and message id in TMailData, and
 * moves them to and from an INI section and into a TMailMessage. Headers are "name=value" lines.
 * IndexOfName, ValueOfName and SetValueOfName match these names in any case and treat an empty
 * value as removal; CopyHeaderLines uses them to merge one list into another. GetFrom hands out
 * the shared From object itself, while Clone gives the copy its own From and its own cloned lists.
 * LoadFromIni reads back the keys SaveToIni writes, with list entries numbered from 0 after a
 * Count key.
 */
#include "utility/library/mail/EMail.h"

#include "platform/CommaText.h"
#include "platform/TIniFile.h"
#include "utility/library/mail/EMail.Private.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace EMail {

// ---- "name=value" lines ----

QString NameOfLine(const QString &Line)
{
    const qsizetype eq = Line.indexOf(u'=');
    // A line without '=' has no name, so it is never matched or copied as a header.
    return eq < 0 ? QString() : Line.left(eq);
}

namespace {

qsizetype IndexOfName(const QStringList &Lines, const QString &Name)
{
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const qsizetype eq = Lines[i].indexOf(u'=');
        // Only the text before the first '=' is compared, ignoring case, so "subject=x" matches
        // the name "Subject".
        if (eq >= 0 && QStringView(Lines[i]).left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Copies every named line's name and the value of the first line of that
// name into Target; lines without a name are not headers and are skipped.
void CopyHeaderLines(const QStringList &Source, QStringList &Target)
{
    for (const QString &line : Source) {
        const QString name = NameOfLine(line);
        // For duplicate names in Source the first value wins each time, so Target ends with one
        // line per name. An empty value removes that name from Target.
        if (!name.isEmpty())
            SetValueOfName(Target, name, ValueOfName(Source, name));
    }
}

} // namespace

QString ValueOfName(const QStringList &Lines, const QString &Name)
{
    const qsizetype i = IndexOfName(Lines, Name);
    // The value is everything after the first '=' and may itself contain '='.
    return i < 0 ? QString() : Lines[i].mid(Lines[i].indexOf(u'=') + 1);
}

void SetValueOfName(QStringList &Lines, const QString &Name, const QString &Value)
{
    const qsizetype i = IndexOfName(Lines, Name);
    // An empty value deletes the line instead of storing "Name=".
    if (Value.isEmpty()) {
        if (i >= 0)
            Lines.removeAt(i);
        return;
    }
    const QString line = Name + u'=' + Value;
    // Only the first match is replaced, and the stored line takes Name's spelling.
    if (i >= 0)
        Lines[i] = line;
    else
        Lines << line;
}

// ---- TMailMessage ----

void TMailMessage::AddAttachmentFile(const QString &Path)
{
    TMailMessagePart part;
    part.Kind = TMailMessagePart::TKind::AttachmentFile;
    part.StoredPathName = Path;
    // The file name without its folders becomes the attachment's shown name.
    part.FileName = QFileInfo(Path).fileName();
    MessageParts.push_back(part);
}

// ---- TMailData ----

TMailData::TMailData() : FFrom(CreateMailAddressPair(QString(), QString())) {}

std::shared_ptr<IMailAddressPair> TMailData::GetFrom() const
{
    // Returns the shared From object itself, not a copy.
    return FFrom;
}

void TMailData::SetFrom(const std::shared_ptr<IMailAddressPair> &Value)
{
    FFrom = Value;
}

TMailAddressPairDynArray TMailData::GetTo() const
{
    return FTo;
}

void TMailData::SetTo(const TMailAddressPairDynArray &Value)
{
    FTo = Value;
}

TMailAddressPairDynArray TMailData::GetCc() const
{
    return FCc;
}

void TMailData::SetCc(const TMailAddressPairDynArray &Value)
{
    FCc = Value;
}

TMailAddressPairDynArray TMailData::GetBcc() const
{
    return FBcc;
}

void TMailData::SetBcc(const TMailAddressPairDynArray &Value)
{
    FBcc = Value;
}

TMailDataAttachedDynArray TMailData::GetAttached() const
{
    return FAttached;
}

void TMailData::SetAttached(const TMailDataAttachedDynArray &Value)
{
    FAttached = Value;
}

QStringList &TMailData::GetHeader()
{
    return FHeader;
}

const QStringList &TMailData::GetHeader() const
{
    return FHeader;
}

void TMailData::SetHeader(const QStringList &Value)
{
    FHeader = Value;
}

QString TMailData::GetSubject() const
{
    return FSubject;
}

void TMailData::SetSubject(const QString &Value)
{
    FSubject = Value;
}

QString TMailData::GetBody() const
{
    return FBody;
}

void TMailData::SetBody(const QString &Value)
{
    FBody = Value;
}

QString TMailData::GetMessageId() const
{
    return FMessageId;
}

void TMailData::SetMessageId(const QString &Value)
{
    FMessageId = Value;
}

QString TMailData::GetErrorMessage() const
{
    return FErrorMessage;
}

QString TMailData::GetRecipientsText() const
{
    return MailData::ToText(FTo);
}

void TMailData::SetRecipientsText(const QString &Value)
{
    // Replaces the whole To list with the addresses parsed from Value.
    FTo = MailData::ToMailAddressList(Value);
}

void TMailData::SetCcText(const QString &Value)
{
    FCc = MailData::ToMailAddressList(Value);
}

QString TMailData::GetCcText() const
{
    return MailData::ToText(FCc);
}

QString TMailData::GetBccText() const
{
    return MailData::ToText(FBcc);
}

void TMailData::SetBccText(const QString &Value)
{
    FBcc = MailData::ToMailAddressList(Value);
}

void TMailData::AddRecipients(const QString &Name, const QString &Address)
{
    FTo.push_back(CreateMailAddressPair(Name, Address));
}

void TMailData::AddRecipients(const QString &Text)
{
    FTo.push_back(CreateMailAddressPair(Text));
}

void TMailData::AddCc(const QString &Name, const QString &Address)
{
    FCc.push_back(CreateMailAddressPair(Name, Address));
}

void TMailData::AddCc(const QString &Text)
{
    FCc.push_back(CreateMailAddressPair(Text));
}

void TMailData::AddBcc(const QString &Name, const QString &Address)
{
    FBcc.push_back(CreateMailAddressPair(Name, Address));
}

void TMailData::AddBcc(const QString &Text)
{
    FBcc.push_back(CreateMailAddressPair(Text));
}

void TMailData::AddAttached(const std::shared_ptr<IMailDataAttached> &Attached)
{
    FAttached.push_back(Attached);
}

void TMailData::AddHeader(const QString &Header, const QString &Data)
{
    // An empty Data removes the header named Header.
    SetValueOfName(FHeader, Header, Data);
}

bool TMailData::Check()
{
    // Both problems are reported at once, joined by a line break, and the call returns true only
    // when neither is found.
    FErrorMessage.clear();
    if (FFrom->GetAddress().isEmpty())
        FErrorMessage = QStringLiteral("差出人のメールアドレスが設定されていません。");
    if (FTo.empty()) {
        if (!FErrorMessage.isEmpty())
            FErrorMessage += u'\n';
        FErrorMessage += QStringLiteral("宛先のメールアドレスが設定されていません。");
    }
    return FErrorMessage.isEmpty();
}

bool TMailData::Equal(const std::shared_ptr<IMailData> &Other) const
{
    // A null Other is unequal.
    return Other && Equal(*this, *Other);
}

bool TMailData::NotEqual(const std::shared_ptr<IMailData> &Other) const
{
    return !Equal(Other);
}

std::shared_ptr<IMailData> TMailData::Clone() const
{
    auto mail = std::make_shared<TMailData>();
    // Pairs and attachments are cloned so the copy can change without touching this mail; the
    // string lists are plain value copies.
    mail->FFrom = FFrom->Clone();
    mail->FTo = MailAddressPairDynArray::Clone(FTo);
    mail->FCc = MailAddressPairDynArray::Clone(FCc);
    mail->FBcc = MailAddressPairDynArray::Clone(FBcc);
    mail->FAttached = MailDataAttachedDynArray::Clone(FAttached);
    mail->FHeader = FHeader;
    mail->FSubject = FSubject;
    mail->FBody = FBody;
    mail->FErrorMessage = FErrorMessage;
    mail->FMessageId = FMessageId;
    return mail;
}

bool TMailData::Equal(const IMailData &a, const IMailData &b)
{
    // Headers compare as one joined text, so the order and case of the lines matter.
    const auto wholeText = [](const QStringList &lines) {
        QString text;
        for (const QString &line : lines)
            text += line + QStringLiteral("\r\n");
        return text;
    };
    return !a.GetFrom()->NotEqual(b.GetFrom()) && EMail::Equal(a.GetTo(), b.GetTo()) &&
           a.GetSubject() == b.GetSubject() && a.GetBody() == b.GetBody() && EMail::Equal(a.GetCc(), b.GetCc()) &&
           EMail::Equal(a.GetBcc(), b.GetBcc()) && EMail::Equal(a.GetAttached(), b.GetAttached()) &&
           wholeText(a.GetHeader()) == wholeText(b.GetHeader()) && a.GetMessageId() == b.GetMessageId();
}

bool TMailData::NotEqual(const IMailData &a, const IMailData &b)
{
    return !Equal(a, b);
}

// ---- Storage in an INI section ----

QString TMailData::ToCommaText(const QString &S)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    if (S.isEmpty())
        return CommaText::Write({});
    QStringList lines = S.split(lineBreak);
    // "a\r\nb\r\n" gives the lines a and b, with no third empty line. An empty S gives an empty
    // comma text.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast(); // a break at the very end starts no line
    return CommaText::Write(lines);
}

QString TMailData::FromCommaText(const QString &S)
{
    QString text;
    for (const QString &line : CommaText::Read(S))
        text += line + QStringLiteral("\r\n");
    return text;
}

bool TMailData::HasKeyInSection(const TIniFile &IniFile, const QString &Section, const QString &Key)
{
    // Looks for the key among the section's keys, ignoring case; its value is not read.
    return IniFile.ReadSection(Section).contains(Key, Qt::CaseInsensitive);
}

namespace {

void WritePairs(TIniFile &Ini, const QString &Section, const QString &Kind, const TMailAddressPairDynArray &Pairs)
{
    // For Kind "To" the keys are ToCount, then ToName0, ToAddress0, ToName1 and so on.
    Ini.WriteInteger(Section, Kind + QStringLiteral("Count"), static_cast<int>(Pairs.size()));
    for (size_t i = 0; i < Pairs.size(); ++i) {
        const QString index = QString::number(i);
        Ini.WriteString(Section, Kind + QStringLiteral("Name") + index, Pairs[i]->GetName());
        Ini.WriteString(Section, Kind + QStringLiteral("Address") + index, Pairs[i]->GetAddress());
    }
}

// Entries without an address are dropped: they cannot receive anything.
TMailAddressPairDynArray ReadPairs(const TIniFile &Ini, const QString &Section, const QString &Kind)
{
    TMailAddressPairDynArray pairs;
    const int count = Ini.ReadInteger(Section, Kind + QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString index = QString::number(i);
        const QString address = Ini.ReadString(Section, Kind + QStringLiteral("Address") + index, QString());
        // Later pairs move down, so after a dropped index 1 the pair stored at index 2 comes back
        // at position 1.
        if (!address.isEmpty())
            pairs.push_back(CreateMailAddressPair(
                Ini.ReadString(Section, Kind + QStringLiteral("Name") + index, QString()), address));
    }
    return pairs;
}

QString TrimTrailingBlanksAndBreaks(const QString &S)
{
    qsizetype end = S.size();
    // Strips every trailing character at or below U+0020, CR and LF included, which also removes
    // the CR LF that FromCommaText adds.
    while (end > 0 && S[end - 1].unicode() <= u' ')
        --end;
    return S.left(end);
}

} // namespace

void TMailData::SaveToIni(TIniFile &IniFile, const QString &Section) const
{
    IniFile.WriteString(Section, QStringLiteral("FromName"), FFrom->GetName());
    IniFile.WriteString(Section, QStringLiteral("FromAddress"), FFrom->GetAddress());
    WritePairs(IniFile, Section, QStringLiteral("To"), FTo);
    WritePairs(IniFile, Section, QStringLiteral("Cc"), FCc);
    WritePairs(IniFile, Section, QStringLiteral("Bcc"), FBcc);
    IniFile.WriteInteger(Section, QStringLiteral("AttachedCount"), static_cast<int>(FAttached.size()));
    for (size_t i = 0; i < FAttached.size(); ++i) {
        const QString index = QString::number(i);
        IniFile.WriteString(Section, QStringLiteral("AttachedPath") + index, FAttached[i]->GetPath());
        IniFile.WriteString(Section, QStringLiteral("AttachedName") + index, FAttached[i]->GetName());
        IniFile.WriteString(Section, QStringLiteral("AttachedContentType") + index, FAttached[i]->GetContentType());
    }
    // Subject and body go through ToCommaText so their line breaks survive in one INI value; the
    // header is already a list of lines.
    IniFile.WriteString(Section, QStringLiteral("Subject"), ToCommaText(FSubject));
    IniFile.WriteString(Section, QStringLiteral("Body"), ToCommaText(FBody));
    IniFile.WriteString(Section, QStringLiteral("Header"), CommaText::Write(FHeader));
    IniFile.WriteString(Section, QStringLiteral("MessageID"), FMessageId);
}

void TMailData::LoadFromIni(const TIniFile &IniFile, const QString &Section)
{
    const auto read = [&](const QString &key) { return IniFile.ReadString(Section, key, QString()); };

    // From is changed in place, so every holder of the object GetFrom returned sees the loaded
    // values.
    FFrom->SetName(read(QStringLiteral("FromName")));
    FFrom->SetAddress(read(QStringLiteral("FromAddress")));

    // Without ToCount, the single-recipient keys are read, and FTo gets that one pair even if its
    // address is empty.
    if (HasKeyInSection(IniFile, Section, QStringLiteral("ToCount")))
        FTo = ReadPairs(IniFile, Section, QStringLiteral("To"));
    else // the older form held a single recipient without an index
        FTo = {CreateMailAddressPair(read(QStringLiteral("ToName")), read(QStringLiteral("ToAddress")))};
    FCc = ReadPairs(IniFile, Section, QStringLiteral("Cc"));
    FBcc = ReadPairs(IniFile, Section, QStringLiteral("Bcc"));

    FAttached.clear();
    const int attachedCount = IniFile.ReadInteger(Section, QStringLiteral("AttachedCount"), 0);
    for (int i = 0; i < attachedCount; ++i) {
        const QString index = QString::number(i);
        const QString path = read(QStringLiteral("AttachedPath") + index);
        // Attachments with an empty path are dropped, like address entries without an address.
        if (!path.isEmpty())
            FAttached.push_back(CreateMailDataAttached(path, read(QStringLiteral("AttachedName") + index),
                                                       read(QStringLiteral("AttachedContentType") + index)));
    }

    // Only the subject loses its trailing blanks and breaks; the body keeps the final CR LF that
    // FromCommaText appends.
    FSubject = TrimTrailingBlanksAndBreaks(FromCommaText(read(QStringLiteral("Subject"))));
    FBody = FromCommaText(read(QStringLiteral("Body")));
    // FHeader is not cleared first. Stored lines are merged into it, and existing lines whose
    // names are not stored stay.
    CopyHeaderLines(CommaText::Read(read(QStringLiteral("Header"))), FHeader);
    FMessageId = read(QStringLiteral("MessageID"));
}

// ---- Copying into a message ----

void TMailData::SetMessage(TMailMessage &Message, bool RequireAttachedFile) const
{
    const auto toAddresses = [](const TMailAddressPairDynArray &pairs) {
        std::vector<TMailMessageAddress> items;
        for (const auto &pair : pairs)
            items.push_back({pair->GetName(), pair->GetAddress()});
        return items;
    };
    Message.From = {FFrom->GetName(), FFrom->GetAddress()};
    Message.Recipients = toAddresses(FTo);
    Message.CCList = toAddresses(FCc);
    Message.BccList = toAddresses(FBcc);
    // Attachments are added only when requested, and they are appended to whatever parts Message
    // already holds.
    if (RequireAttachedFile)
        for (const auto &attached : FAttached)
            Message.AddAttachmentFile(attached->GetPath());
    Message.Subject = FSubject;
    Message.Body = FBody;
    // Headers are replaced, not merged. The message id goes to ExtraHeaders, and an empty id
    // leaves ExtraHeaders as they were.
    Message.Headers.clear();
    CopyHeaderLines(FHeader, Message.Headers);
    if (!FMessageId.isEmpty())
        SetValueOfName(Message.ExtraHeaders, QStringLiteral("Message-Id"), FMessageId);
}

} // namespace EMail
