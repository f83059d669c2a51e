/*
 * Forwards each TMailUtils member unchanged to the function of the same name in EMail::TMailUtils;
 * ConvertJis alone calls the MECS mapping function from Unicode to JIS X 0208 instead. Nothing is
 * checked, kept or changed here, so results, side effects and exceptions are exactly those of the
 * called functions.
 */
#include "utility/files/StringUtility.h"

#include "utility/charset/MECSUtils.h"
#include "utility/library/mail/EMail.h"

// Kept apart from the other facade members so that only callers of the mail
// functions link the mail unit.

QString TMailUtils::GetMailAddress(const QString &S)
{
    return EMail::TMailUtils::GetMailAddress(S);
}

void TMailUtils::GetMailAddressAll(const QString &S, QStringList &List)
{
    // List is filled by the EMail function; this wrapper adds nothing to it.
    EMail::TMailUtils::GetMailAddressAll(S, List);
}

QStringList TMailUtils::ToBodyStringArray(const QStringList &Strings)
{
    return EMail::TMailUtils::ToBodyStringArray(Strings);
}

QString TMailUtils::GetMailName(const QString &S)
{
    return EMail::TMailUtils::GetMailName(S);
}

TDateTime TMailUtils::ConvertDateTime(const QString &S)
{
    return EMail::TMailUtils::ConvertDateTime(S);
}

bool TMailUtils::IsMailAddress(const QString &S)
{
    return EMail::TMailUtils::IsMailAddress(S);
}

QString TMailUtils::GenerateMessageId(const QString &MailAddress, int SequenceNumber, TDateTime DateTime)
{
    return EMail::TMailUtils::GenerateMessageId(MailAddress, SequenceNumber, DateTime);
}

TDateTime TMailUtils::ConvertDateTime_RFC2822(const QString &S)
{
    return EMail::TMailUtils::ConvertDateTime_RFC2822(S);
}

QString TMailUtils::DateToStrRFC2822(TDateTime DateTime)
{
    return EMail::TMailUtils::DateToStrRFC2822(DateTime);
}

QString TMailUtils::B64HeaderEncode(const QString &S, int CodePage)
{
    return EMail::TMailUtils::B64HeaderEncode(S, CodePage);
}

QString TMailUtils::ConvertJis(const QString &Str)
{
    // The only member that does not go through EMail::TMailUtils.
    return MecsMappingFix_UnicodeToJISX0208(Str);
}

QString TMailUtils::ConvertCharSet(const QString &Str, int CodePage)
{
    return EMail::TMailUtils::ConvertCharSet(Str, CodePage);
}

void TMailUtils::EncodeIdMessage(EMail::TMailMessage &IdMessage)
{
    // IdMessage is passed by reference, so it is encoded in place.
    EMail::TMailUtils::EncodeIdMessage(IdMessage);
}
