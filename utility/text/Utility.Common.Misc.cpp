/*
 * Reads dates from text into TDateTime values, picks the latest or earliest of a list, matches
 * command-line switches and makes temporary files that delete themselves. ConvertDateTime first
 * tries ConvertInternetDate, which reads header dates through two regular expressions with
 * MonthOf, ZoneOffset and FullYear and shifts the result to local time. Only if that fails does it
 * try ParseLocalDateTime for dates and times as a user types them. TDateTime values are counted in
 * days, so a time of day is a fraction built from milliseconds. CreateTempFile makes the file
 * through MakeTempFile and wraps it in a TTempFileImpl, whose destructor removes the file when the
 * last shared pointer is released.
 */
#include "utility/text/Utility.Common.h"

#include "platform/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

namespace Utility::Common {

namespace {

constexpr double MSecsPerDay = 86400000.0;
// One millisecond in days, about 1.16e-8. Values closer together than this count as the same time.
constexpr double OneMillisecond = 1.0 / MSecsPerDay;

// ---- Internet dates ----

std::optional<int> MonthOf(const QString &name)
{
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Only the first three letters count, in any case: "November", "nov" and "NOVEMBER" all give
    // 11.
    const QString key = name.left(3).toUpper();
    for (int i = 0; i < 12; ++i)
        if (key == QLatin1String(months[i]))
            return i + 1;
    return std::nullopt;
}

// Offset east of UTC in seconds; no zone counts as UTC, as in mail headers.
std::optional<int> ZoneOffset(const QString &zone)
{
    if (zone.isEmpty())
        return 0;
    // "+0900" gives 32400 and "-0530" gives -19800. Hours above 23 or minutes above 59 reject the
    // whole date.
    if (zone[0] == u'+' || zone[0] == u'-') {
        const int hh = zone.mid(1, 2).toInt();
        const int mm = zone.mid(3, 2).toInt();
        if (hh > 23 || mm > 59)
            return std::nullopt;
        const int seconds = (hh * 60 + mm) * 60;
        return zone[0] == u'-' ? -seconds : seconds;
    }
    struct Named
    {
        const char *name;
        int hours;
    };
    static const Named named[] = {
        {"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4}, {"CST", -6},
        {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}, {"JST", 9},
    };
    // A zone name not in this list, such as "CET", makes the whole date unreadable; it is not
    // taken as UTC.
    const QString key = zone.toUpper();
    for (const Named &n : named)
        if (key == QLatin1String(n.name))
            return n.hours * 3600;
    return std::nullopt;
}

// More than two digits are taken as written. "94" is 1994, "07" is 2007, "49" is 2049 and "50" is
// 1950.
int FullYear(const QString &digits)
{
    const int year = digits.toInt();
    if (digits.size() > 2)
        return year;
    return year < 50 ? 2000 + year : 1900 + year; // two-digit years as mail readers take them
}

// "Sun, 06 Nov 1994 08:49:37 +0900", "Sunday, 06-Nov-94 08:49:37 GMT" and
// "Sun Nov  6 08:49:37 1994", with an optional zone and trailing comment.
std::optional<QDateTime> ParseInternetDate(const QString &s)
{
    // An optional leading weekday, then day, month name and year separated by blanks or "-".
    // Seconds are optional, followed by an optional zone and a parenthesised comment.
    static const QRegularExpression rfc(
        QStringLiteral(R"(^\s*(?:[A-Za-z]+,?\s+)?(\d{1,2})(?:\s+|-)([A-Za-z]{3,9})(?:\s+|-)(\d{2}|\d{4})\s+)"
                       R"((\d{1,2}):(\d{2})(?::(\d{2}))?\s*([+-]\d{4}|[A-Za-z]{1,5})?\s*(?:\([^)]*\))?\s*$)"));
    // asctime order: the weekday is required, the month comes before the day, and a four-digit
    // year follows the time.
    static const QRegularExpression asctime(QStringLiteral(
        R"(^\s*[A-Za-z]+,?\s+([A-Za-z]{3,9})\s+(\d{1,2})\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s+(\d{4})\s*([+-]\d{4}|[A-Za-z]{1,5})?\s*$)"));

    QString day, month, year, hour, minute, second, zone;
    // The RFC form is tried first. Both forms fill the same fields, so the checks below serve
    // either.
    if (const auto m = rfc.match(s); m.hasMatch()) {
        day = m.captured(1), month = m.captured(2), year = m.captured(3);
        hour = m.captured(4), minute = m.captured(5), second = m.captured(6), zone = m.captured(7);
    } else if (const auto a = asctime.match(s); a.hasMatch()) {
        month = a.captured(1), day = a.captured(2), hour = a.captured(3);
        minute = a.captured(4), second = a.captured(5), year = a.captured(6), zone = a.captured(7);
    } else
        return std::nullopt;

    const std::optional<int> monthNumber = MonthOf(month);
    const std::optional<int> offset = ZoneOffset(zone);
    if (!monthNumber || !offset)
        return std::nullopt;
    // QDate rejects a day the month lacks, so "31 Feb" gives nothing instead of rolling over into
    // March.
    const QDate date(FullYear(year), *monthNumber, day.toInt());
    const QTime time(hour.toInt(), minute.toInt(), second.isEmpty() ? 0 : second.toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The time is read at its own offset and then shifted to the machine's local zone.
    return QDateTime(date, time, Qt::OffsetFromUTC, *offset).toLocalTime();
}

// ---- Dates and times as the user writes them ----

std::optional<QDate> ParseLocalDate(const QString &s)
{
    const QLocale locale = QLocale::system();
    // The fixed year-first formats are tried before the locale's, and the first one that parses
    // wins.
    const QString formats[] = {QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy.M.d"),
                               locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat)};
    for (const QString &f : formats) {
        const QDate d = QDate::fromString(s, f);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

std::optional<QTime> ParseLocalTime(const QString &s)
{
    // The order matters: "18:00" fails the first two formats and is read by "H:m".
    for (const char *f : {"H:m:s.z", "H:m:s", "H:m"}) {
        const QTime t = QTime::fromString(s, QLatin1String(f));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

double DayFraction(const QTime &t)
{
    // 18:00 gives 64800000 / 86400000 = 0.75.
    return t.msecsSinceStartOfDay() / MSecsPerDay;
}

// A date, a time, or a date and a time separated by blanks or "T". The
// parts are combined as plain numbers, so no local-time gap can shift them.
std::optional<TDateTime> ParseLocalDateTime(const QString &text)
{
    const QString s = text.trimmed();
    if (const auto d = ParseLocalDate(s))
        return TDateTime::FromDate(*d);
    // A time alone becomes a bare fraction, that is, a time on day 0.
    if (const auto t = ParseLocalTime(s))
        return TDateTime(DayFraction(*t));
    // Exactly two parts without blanks, as in "2015/03/01 18:00" or "2015-03-01T18:00". A date
    // with a space inside it does not split.
    static const QRegularExpression split(QStringLiteral(R"(^(\S+)(?:\s+|T)(\S+)$)"));
    const auto m = split.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    const auto d = ParseLocalDate(m.captured(1));
    const auto t = ParseLocalTime(m.captured(2));
    if (!d || !t)
        return std::nullopt;
    // "2015/03/01 18:00" is FromDate(2015-03-01) plus 0.75.
    return TDateTime(TDateTime::FromDate(*d).Value() + DayFraction(*t));
}

bool SameDateTime(TDateTime a, TDateTime b)
{
    // True when the values are less than one millisecond apart, in either direction.
    return std::abs(a.Value() - b.Value()) < OneMillisecond;
}

void RequireDays(const std::vector<TDateTime> &days)
{
    if (days.empty())
        throw EArgumentException(QStringLiteral("日付が指定されていません。"));
}

// ---- Switches ----

QString AsciiUpper(QString s)
{
    // Only a-z change; QString::toUpper would also change non-ASCII letters such as full-width
    // ones.
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

// ---- Temporary files ----

QString SystemMessage(int error)
{
    // The system's text for an errno value such as ENOENT.
    return QString::fromStdString(std::generic_category().message(error));
}

// mkstemps picks the unique name and creates the file in one step, so no
// other file can take the name in between (and none is overwritten).
std::optional<QString> MakeTempFile(const QString &suffix, int &error)
{
    // Qt answers "" for a temporary folder that does not exist; the file
    // must not land in the root folder instead.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty()) {
        // With ENOENT, the error that CreateTempFile finally raises reads as a missing file or
        // folder.
        error = ENOENT;
        return std::nullopt;
    }
    QByteArray path = QFile::encodeName(folder + QStringLiteral("/tmpXXXXXX") + suffix);
    // mkstemps replaces the six X's. Its second argument is the suffix length in encoded bytes, so
    // ".txt" (4 bytes) stays after them.
    const int fd = ::mkstemps(path.data(), static_cast<int>(QFile::encodeName(suffix).size()));
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    ::close(fd);
    return QFile::decodeName(path);
}

} // namespace

std::optional<TDateTime> TDateUtility::ConvertInternetDate(const QString &S)
{
    if (const auto internet = ParseInternetDate(S)) {
        const TDateTime value = TDateTime::FromDateTime(*internet);
        if (value.Value() > 1.0) // later than 31 December 1899
            return value;
    }
    return std::nullopt;
}

TDateTime TDateUtility::ConvertDateTime(const QString &S)
{
    // Built on demand, so the empty case and the unreadable case throw the same message.
    const auto notADate = [&S] {
        return EConvertError(u'"' + S + QStringLiteral("\"は日付または時刻ではありません。"));
    };
    if (S.isEmpty())
        throw notADate();
    // Internet forms go first. "01 Mar 2015 18:00" has no zone, so it is read as UTC and shifted
    // to local time rather than taken as local.
    if (const auto internet = ConvertInternetDate(S))
        return *internet;
    if (const auto local = ParseLocalDateTime(S))
        return *local;
    throw notADate();
}

TDateTime TDateUtility::GetFromDateAndTime(TDateTime Date, TDateTime Time)
{
    // Only the day part of Date and the fraction of Time are used: Date 42064.3 with Time 5.75
    // gives 42064.75.
    const double fraction = Time.Value() - std::floor(Time.Value());
    return TDateTime(std::floor(Date.Value()) + fraction);
}

TDateTime TDateUtility::Max(const std::vector<TDateTime> &Days)
{
    RequireDays(Days);
    TDateTime result = Days.front();
    for (const TDateTime d : Days)
        if (d > result && !SameDateTime(d, result))
            result = d;
    return result;
}

TDateTime TDateUtility::Min(const std::vector<TDateTime> &Days)
{
    RequireDays(Days);
    TDateTime result = Days.front();
    for (const TDateTime d : Days)
        if (d < result && !SameDateTime(d, result))
            result = d;
    return result;
}

void TArgsParser::Add(const QString &Arg)
{
    // Arguments keep their order, and Find returns the first one that matches.
    FArgs.append(Arg);
}

const QString *TArgsParser::Find(const QString &Switch) const
{
    // An empty switch would make the prefix "-" match every switch, so it matches nothing.
    if (Switch.isEmpty())
        return nullptr;
    const QString prefix = u'-' + AsciiUpper(Switch);
    for (const QString &arg : FArgs)
        if (AsciiUpper(arg.left(prefix.size())) == prefix)
            return &arg;
    return nullptr;
}

bool TArgsParser::Has(const QString &Switch) const
{
    return Find(Switch) != nullptr;
}

QString TArgsParser::Get(const QString &Switch) const
{
    const QString *arg = Find(Switch);
    if (arg == nullptr)
        return {};
    // Skips the "-" and the switch: for Get("o"), both "-o:name" and "-oname" give "name".
    QString rest = arg->mid(Switch.size() + 1);
    if (rest.startsWith(u':'))
        rest.remove(0, 1);
    return rest;
}

// The path is resolved against the working folder at construction.
TTempFileImpl::TTempFileImpl(const QString &FileName) : FFileName(QFileInfo(FileName).absoluteFilePath()) {}

TTempFileImpl::~TTempFileImpl()
{
    ::unlink(QFile::encodeName(FFileName).constData());
}

ITempFilePtr CreateTempFile(const QString &Extension)
{
    QString suffix = Extension;
    // "txt" and ".txt" both become ".txt".
    if (!suffix.isEmpty() && !suffix.startsWith(u'.'))
        suffix.prepend(u'.');
    // An extension that cannot stand in a name (a "/" in it, a name too long)
    // leaves the file with its plain name; only a file that cannot be made
    // at all is an error.
    int error = 0;
    // An error from this attempt is overwritten by the plain-name attempt below, so the message
    // reports the last failure.
    if (!suffix.isEmpty() && !suffix.contains(u'/'))
        if (const std::optional<QString> name = MakeTempFile(suffix, error))
            return std::make_shared<TTempFileImpl>(*name);
    if (const std::optional<QString> name = MakeTempFile(QString(), error))
        return std::make_shared<TTempFileImpl>(*name);
    throw EInOutError(SystemMessage(error));
}

ITempFilePtr CreateTempFile(const QString &SourceFileName, const QString &FileName)
{
    std::error_code error;
    // Overwrites an existing FileName. When the copy fails, FileName is never wrapped, so this
    // code never deletes it.
    std::filesystem::copy_file(QFile::encodeName(SourceFileName).toStdString(),
                               QFile::encodeName(FileName).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        throw EInOutError(QString::fromStdString(error.message()));
    // TTempFileImpl turns a relative FileName into a full path here.
    return std::make_shared<TTempFileImpl>(FileName);
}

} // namespace Utility::Common
