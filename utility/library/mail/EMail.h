#pragma once

// Unit EMail: one mail being composed (sender, recipients, attachments, header
// lines, subject, body, message id), its storage in an INI section, the text
// functions for addresses, mail dates, message ids and encoded header words,
// a plain message object to hand a mail to a sender, and the settings of an
// SMTP sender with a POP3 login.

#include "platform/Exceptions.h"
#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TIniFile;

namespace EMail {

// A POP3 connection or login that failed.
VELLIQUA_EXCEPTION(EPop3Error, Exception)

// ---- Addresses and attachments ----
// Handles are shared: a pair, an attachment or a mail lives as long as one
// holder keeps it. Handles given to these classes are never null.

class IMailAddressPair;
class IMailDataAttached;
class IMailData;

using TMailAddressPairDynArray = std::vector<std::shared_ptr<IMailAddressPair>>;
using TMailDataAttachedDynArray = std::vector<std::shared_ptr<IMailDataAttached>>;

// One address with its display name.
class IMailAddressPair
{
public:
    virtual ~IMailAddressPair() = default;

    virtual QString GetAddress() const = 0;
    virtual QString GetName() const = 0;
    virtual void SetAddress(const QString &Value) = 0;
    virtual void SetName(const QString &Value) = 0;
    // The pair as one address text: "address", or "name <address>" with the
    // name quoted when it holds characters that delimit addresses.
    virtual QString GetText() const = 0;
    // Parses one address text ("name <address>", "\"name\" <address>",
    // "address (name)" or a bare address) into name and address.
    virtual void SetText(const QString &Value) = 0;
    virtual std::shared_ptr<IMailAddressPair> Clone() const = 0;
    // Names and addresses compared exactly, case included.
    virtual bool Equal(const std::shared_ptr<IMailAddressPair> &Other) const = 0;
    virtual bool NotEqual(const std::shared_ptr<IMailAddressPair> &Other) const = 0;
};

class TMailAddressPair final : public IMailAddressPair
{
public:
    explicit TMailAddressPair(const QString &Text);
    TMailAddressPair(const QString &AName, const QString &AAddress);

    QString GetAddress() const override;
    QString GetName() const override;
    void SetAddress(const QString &Value) override;
    void SetName(const QString &Value) override;
    QString GetText() const override;
    void SetText(const QString &Value) override;
    std::shared_ptr<IMailAddressPair> Clone() const override;
    bool Equal(const std::shared_ptr<IMailAddressPair> &Other) const override;
    bool NotEqual(const std::shared_ptr<IMailAddressPair> &Other) const override;

private:
    QString FName;
    QString FAddress;
};

// One attached file: its path, the name it is attached under, its MIME type.
class IMailDataAttached
{
public:
    virtual ~IMailDataAttached() = default;

    virtual QString GetPath() const = 0;
    virtual void SetPath(const QString &Value) = 0;
    virtual QString GetName() const = 0;
    virtual void SetName(const QString &Value) = 0;
    virtual QString GetContentType() const = 0;
    virtual void SetContentType(const QString &Value) = 0;
    virtual std::shared_ptr<IMailDataAttached> Clone() const = 0;
    virtual bool Equal(const std::shared_ptr<IMailDataAttached> &Other) const = 0;
    virtual bool NotEqual(const std::shared_ptr<IMailDataAttached> &Other) const = 0;
};

class TMailDataAttached final : public IMailDataAttached
{
public:
    // Values not given stay empty; the content type is never guessed here.
    explicit TMailDataAttached(const QString &APath, const QString &AName = {}, const QString &AContentType = {});

    QString GetPath() const override;
    void SetPath(const QString &Value) override;
    QString GetName() const override;
    void SetName(const QString &Value) override;
    QString GetContentType() const override;
    void SetContentType(const QString &Value) override;
    std::shared_ptr<IMailDataAttached> Clone() const override;
    bool Equal(const std::shared_ptr<IMailDataAttached> &Other) const override;
    bool NotEqual(const std::shared_ptr<IMailDataAttached> &Other) const override;

private:
    QString FPath;
    QString FName;
    QString FContentType;
};

// Orders arrays by length, then by the first differing element's name, then
// address (ordinal). Gives -1, 0 or 1.
class TMailAddressPairDynArrayComparer final
{
public:
    int Compare(const TMailAddressPairDynArray &Left, const TMailAddressPairDynArray &Right) const;
};

// Orders arrays by length, then by path, name and content type.
class TMailDataAttachedDynArrayComparer final
{
public:
    int Compare(const TMailDataAttachedDynArray &Left, const TMailDataAttachedDynArray &Right) const;
};

// ---- A plain message handed to a sender ----

struct TMailMessageAddress
{
    QString Name;
    QString Address;
};

// A part of a message: a text part or a file attachment.
struct TMailMessagePart
{
    enum class TKind
    {
        Text,
        AttachmentFile,
        Other,
    };

    TKind Kind = TKind::Other;
    QString CharSet;        // text parts
    QString Body;           // text parts
    QString StoredPathName; // attachment parts: the file to send
    QString FileName;       // attachment parts: the name the reader sees
};

struct TMailMessage
{
    QString CharSet;
    TMailMessageAddress From;
    std::vector<TMailMessageAddress> Recipients;
    std::vector<TMailMessageAddress> CCList;
    std::vector<TMailMessageAddress> BccList;
    QString Subject;
    QString Body;
    std::vector<TMailMessagePart> MessageParts;
    QStringList Headers;      // "name=value" lines
    QStringList ExtraHeaders; // "name=value" lines

    // An attachment part for a file, named by the file's own name.
    void AddAttachmentFile(const QString &Path);
};

// ---- The mail ----

class IMailData
{
public:
    virtual ~IMailData() = default;

    virtual std::shared_ptr<IMailAddressPair> GetFrom() const = 0;
    virtual void SetFrom(const std::shared_ptr<IMailAddressPair> &Value) = 0;
    virtual TMailAddressPairDynArray GetTo() const = 0;
    virtual void SetTo(const TMailAddressPairDynArray &Value) = 0;
    virtual TMailAddressPairDynArray GetCc() const = 0;
    virtual void SetCc(const TMailAddressPairDynArray &Value) = 0;
    virtual TMailAddressPairDynArray GetBcc() const = 0;
    virtual void SetBcc(const TMailAddressPairDynArray &Value) = 0;
    virtual TMailDataAttachedDynArray GetAttached() const = 0;
    virtual void SetAttached(const TMailDataAttachedDynArray &Value) = 0;
    // The mail's own "name=value" lines; the caller may change them in place.
    virtual QStringList &GetHeader() = 0;
    virtual const QStringList &GetHeader() const = 0;
    virtual void SetHeader(const QStringList &Value) = 0;
    virtual QString GetSubject() const = 0;
    virtual void SetSubject(const QString &Value) = 0;
    virtual QString GetBody() const = 0;
    virtual void SetBody(const QString &Value) = 0;
    virtual QString GetMessageId() const = 0;
    virtual void SetMessageId(const QString &Value) = 0;
    virtual QString GetErrorMessage() const = 0;
    virtual QString GetRecipientsText() const = 0;
    virtual void SetRecipientsText(const QString &Value) = 0;
    virtual void SetCcText(const QString &Value) = 0;
    virtual QString GetCcText() const = 0;
    virtual QString GetBccText() const = 0;
    virtual void SetBccText(const QString &Value) = 0;
    virtual void AddRecipients(const QString &Name, const QString &Address) = 0;
    virtual void AddRecipients(const QString &Text) = 0;
    virtual void AddCc(const QString &Name, const QString &Address) = 0;
    virtual void AddCc(const QString &Text) = 0;
    virtual void AddBcc(const QString &Name, const QString &Address) = 0;
    virtual void AddBcc(const QString &Text) = 0;
    virtual void AddAttached(const std::shared_ptr<IMailDataAttached> &Attached) = 0;
    // Sets the line named Header (any case); an empty Data removes it.
    virtual void AddHeader(const QString &Header, const QString &Data) = 0;
    virtual void SaveToIni(TIniFile &IniFile, const QString &Section) const = 0;
    virtual void LoadFromIni(const TIniFile &IniFile, const QString &Section) = 0;
    // Copies the mail into Message; attachments become file parts only when
    // RequireAttachedFile is true.
    virtual void SetMessage(TMailMessage &Message, bool RequireAttachedFile) const = 0;
    // Whether a sender address and at least one recipient are set; otherwise
    // GetErrorMessage says what is missing.
    virtual bool Check() = 0;
    virtual bool Equal(const std::shared_ptr<IMailData> &Other) const = 0;
    virtual bool NotEqual(const std::shared_ptr<IMailData> &Other) const = 0;
    // A deep copy: no pair, attachment or header list is shared.
    virtual std::shared_ptr<IMailData> Clone() const = 0;
};

class TMailData final : public IMailData
{
public:
    TMailData();

    std::shared_ptr<IMailAddressPair> GetFrom() const override;
    void SetFrom(const std::shared_ptr<IMailAddressPair> &Value) override;
    TMailAddressPairDynArray GetTo() const override;
    void SetTo(const TMailAddressPairDynArray &Value) override;
    TMailAddressPairDynArray GetCc() const override;
    void SetCc(const TMailAddressPairDynArray &Value) override;
    TMailAddressPairDynArray GetBcc() const override;
    void SetBcc(const TMailAddressPairDynArray &Value) override;
    TMailDataAttachedDynArray GetAttached() const override;
    void SetAttached(const TMailDataAttachedDynArray &Value) override;
    QStringList &GetHeader() override;
    const QStringList &GetHeader() const override;
    void SetHeader(const QStringList &Value) override;
    QString GetSubject() const override;
    void SetSubject(const QString &Value) override;
    QString GetBody() const override;
    void SetBody(const QString &Value) override;
    QString GetMessageId() const override;
    void SetMessageId(const QString &Value) override;
    QString GetErrorMessage() const override;
    QString GetRecipientsText() const override;
    void SetRecipientsText(const QString &Value) override;
    void SetCcText(const QString &Value) override;
    QString GetCcText() const override;
    QString GetBccText() const override;
    void SetBccText(const QString &Value) override;
    void AddRecipients(const QString &Name, const QString &Address) override;
    void AddRecipients(const QString &Text) override;
    void AddCc(const QString &Name, const QString &Address) override;
    void AddCc(const QString &Text) override;
    void AddBcc(const QString &Name, const QString &Address) override;
    void AddBcc(const QString &Text) override;
    void AddAttached(const std::shared_ptr<IMailDataAttached> &Attached) override;
    void AddHeader(const QString &Header, const QString &Data) override;
    void SaveToIni(TIniFile &IniFile, const QString &Section) const override;
    void LoadFromIni(const TIniFile &IniFile, const QString &Section) override;
    void SetMessage(TMailMessage &Message, bool RequireAttachedFile) const override;
    bool Check() override;
    bool Equal(const std::shared_ptr<IMailData> &Other) const override;
    bool NotEqual(const std::shared_ptr<IMailData> &Other) const override;
    std::shared_ptr<IMailData> Clone() const override;

    // Compares sender, To, subject, body, Cc, Bcc, attachments, header lines
    // and message id; the error message does not count.
    static bool Equal(const IMailData &a, const IMailData &b);
    static bool NotEqual(const IMailData &a, const IMailData &b);

    // Lines (split at CR LF, LF or CR) as one comma-text value, and back
    // (every line followed by CR LF).
    static QString ToCommaText(const QString &S);
    static QString FromCommaText(const QString &S);
    static bool HasKeyInSection(const TIniFile &IniFile, const QString &Section, const QString &Key);

private:
    std::shared_ptr<IMailAddressPair> FFrom;
    TMailAddressPairDynArray FTo;
    TMailAddressPairDynArray FCc;
    TMailAddressPairDynArray FBcc;
    TMailDataAttachedDynArray FAttached;
    QStringList FHeader;
    QString FSubject;
    QString FBody;
    QString FErrorMessage;
    QString FMessageId;
};

std::shared_ptr<IMailAddressPair> CreateMailAddressPair(const QString &Text);
std::shared_ptr<IMailAddressPair> CreateMailAddressPair(const QString &AName, const QString &AAddress);
std::shared_ptr<IMailDataAttached> CreateMailDataAttached(const QString &APath);
std::shared_ptr<IMailDataAttached> CreateMailDataAttached(const QString &APath, const QString &AName);
std::shared_ptr<IMailDataAttached> CreateMailDataAttached(const QString &APath, const QString &AName,
                                                          const QString &AContentType);
std::shared_ptr<IMailData> CreateMailData();

// Same length and every element equal.
bool Equal(const TMailAddressPairDynArray &A, const TMailAddressPairDynArray &B);
bool Equal(const TMailDataAttachedDynArray &A, const TMailDataAttachedDynArray &B);

struct MailAddressPair final
{
    MailAddressPair() = delete;
    // The address-list text: the pairs' texts joined by ", ".
    static QString ToCommaText(const TMailAddressPairDynArray &Address);
    // With Sep other than "," the pairs' texts joined by Sep as it stands.
    static QString ToCommaText(const TMailAddressPairDynArray &Address, const QString &Sep);
};

struct MailData final
{
    MailData() = delete;
    // One pair per address of a comma-separated list (commas inside quotes,
    // angle brackets or parentheses do not separate); empty entries skipped.
    static TMailAddressPairDynArray ToMailAddressList(const QString &S);
    static QString ToText(const TMailAddressPairDynArray &AddressList);
};

struct MailAddressPairDynArray final
{
    MailAddressPairDynArray() = delete;
    static TMailAddressPairDynArray Clone(const TMailAddressPairDynArray &Source);
};

struct MailDataAttachedDynArray final
{
    MailDataAttachedDynArray() = delete;
    static TMailDataAttachedDynArray Clone(const TMailDataAttachedDynArray &Source);
};

struct MailDataAttached final
{
    MailDataAttached() = delete;
    // The MIME type for a file name's extension (any case);
    // "application/octet-stream" for any other.
    static QString GetFileContentType(const QString &FileName);
};

// ---- Text functions ----

struct TMailUtils final
{
    TMailUtils() = delete;

    // The first address in S, line by line; "" when there is none.
    static QString GetMailAddress(const QString &S);
    // Adds every address of S that List does not hold yet (any case).
    static void GetMailAddressAll(const QString &S, QStringList &List);
    // Each line with the inward JIS X 0208 mapping fix.
    static QStringList ToBodyStringArray(const QStringList &Strings);
    // The display name beside the first address of S ("name <a>",
    // "\"name\" <a>" or "a (name)"); "" when there is none.
    static QString GetMailName(const QString &S);
    // The zero date for ""; otherwise TDateUtility::ConvertDateTime.
    static TDateTime ConvertDateTime(const QString &S);
    // Whether S is one plausible address: ASCII local part and domain around
    // a single "@", no blanks.
    static bool IsMailAddress(const QString &S);
    // "<yyyymmddhhnnsszzz.SEQ.base64(local part)@domain>", SEQ at least four
    // upper-case hex digits.
    static QString GenerateMessageId(const QString &MailAddress, int SequenceNumber, TDateTime DateTime);
    // A mail date: a well-formed date in local time, otherwise read loosely
    // and returned in Japan Standard Time. Raises EConvertError (E0313).
    static TDateTime ConvertDateTime_RFC2822(const QString &S);
    // "Mon, 5 Jan 2015 08:09:10 +0900 (JST)": the value as it stands.
    static QString DateToStrRFC2822(TDateTime DateTime);
    // S as "B" encoded words of the code page's charset, one per line, later
    // lines beginning with a blank; plain ASCII words are returned as they are.
    static QString B64HeaderEncode(const QString &S, int CodePage);
    static QString ConvertJis(const QString &Str);
    // ConvertJis for 50220 (ISO-2022-JP), otherwise Str unchanged.
    static QString ConvertCharSet(const QString &Str, int CodePage);
    // Encodes the names, subject and file names of Message for its CharSet
    // (UTF-8 when the charset is unknown) and fixes its texts for JIS.
    static void EncodeIdMessage(TMailMessage &IdMessage);
};

// ---- SMTP sender settings and POP3 login ----

// Keeps the settings of an SMTP sender; sends nothing. The password is kept
// only in memory and never put into a message.
class TSendMailer final
{
public:
    TSendMailer();
    ~TSendMailer();
    TSendMailer(const TSendMailer &) = delete;
    TSendMailer &operator=(const TSendMailer &) = delete;

    void SetSmtp(const QString &Host, int Port, int SmtpAuthType, const QString &UserID, const QString &Password,
                 int SmtpSSLMethod);
    void SetXMailer(const QString &XMailer);

    // Logs in to a POP3 server and out again after WaitMiniSecond ms, reading
    // nothing (a login before sending). Port 995 speaks TLS from the start.
    // Raises EPop3Error; its message never holds the password.
    void ConnectPop(const QString &Host, int Port, const QString &UserName, const QString &Password,
                    int WaitMiniSecond);

    // Progress of the POP3 transfer: lets waiting events run when called on
    // the application's thread.
    void IdPOP3OnWork(int WorkMode, qint64 WorkCount);

    const QString &Host() const { return FHost; }
    int Port() const { return FPort; }
    int SmtpAuthType() const { return FSmtpAuthType; }
    int SmtpSSLMethod() const { return FSmtpSSLMethod; }
    const QString &AuthUserID() const { return FAuthUserID; }
    const QString &AuthPassword() const { return FAuthPassword; }
    const QString &XMailer() const { return FXMailer; }

private:
    QString FHost;
    int FPort = 0;
    int FSmtpAuthType = 0;
    int FSmtpSSLMethod = 0;
    QString FAuthUserID;
    QString FAuthPassword;
    QString FXMailer;
};

} // namespace EMail
