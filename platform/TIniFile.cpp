/*
 * Parses INI text into sections and lines kept in file order, and writes them back in that order.
 * Comments, blank lines and text before the first section are dropped while parsing. Each section,
 * and the data object, keeps a hash from the case-folded name to the first index that holds it,
 * and every lookup goes through these hashes. Additions append through an indexing helper; erases
 * rebuild the hash, because a removal shifts the later indices.
 */
#include "platform/TIniFile.h"

#include "platform/Exceptions.h"
#include "platform/FileWriting.h"

#include <QFileInfo>
#include <QHash>

#include <limits>
#include <vector>

namespace {

// One parsed line, with key and value trimmed of blanks. For a line without "=", key holds the
// whole trimmed line and value stays empty.
struct TLine
{
    QString key;
    QString value;
    bool hasValue = true; // a line without "=" is kept but never matches a key
};

// Names are looked up by their case-folded form, which matches exactly when
// a case-insensitive comparison does.
QString Folded(const QString &name)
{
    return name.toCaseFolded();
}

// Holds a section's lines in file order. firstLine stores positions into lines, so it must be
// rebuilt whenever lines are erased.
struct TSection
{
    QString name;
    std::vector<TLine> lines;
    // The first line of each key: a project's templates hold tens of
    // thousands of keys, and a linear search per write made saving quadratic.
    QHash<QString, std::size_t> firstLine;

    void Append(TLine line)
    {
        lines.push_back(std::move(line));
        IndexLine(lines.size() - 1);
    }

    void Reindex()
    {
        firstLine.clear();
        for (std::size_t i = 0; i < lines.size(); ++i)
            IndexLine(i);
    }

    // Only the first valued line of a folded key enters the index. A later duplicate, such as
    // "A=2" after "a=1", is written back but never read. Valueless lines are never indexed.
    void IndexLine(std::size_t i)
    {
        const QString key = Folded(lines[i].key);
        if (lines[i].hasValue && !firstLine.contains(key))
            firstLine.insert(key, i);
    }

    TLine *FindLine(const QString &key)
    {
        const auto found = firstLine.constFind(Folded(key));
        return found == firstLine.constEnd() ? nullptr : &lines[*found];
    }
};

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Every code unit up to and including the space counts as a blank, so tabs and other control
// characters are trimmed while other Unicode spaces are not.
bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

QString TrimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool HasBlankEnds(const QString &text)
{
    return !text.isEmpty() && (IsBlank(text.front()) || IsBlank(text.back()));
}

bool HasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// A CR, an LF or a CR LF pair each count as one break: "a\r\nb\rc\n" gives "a", "b", "c". Two
// breaks in a row yield an empty string, and a trailing break adds no final empty one.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

// The parsed file. firstSection maps each folded section name to its first index and must be
// rebuilt, as SetSections does, whenever sections are erased.
struct TIniFile::TData
{
    QString fileName;
    std::vector<TSection> sections;
    QHash<QString, std::size_t> firstSection; // the first section of each name
    bool isPrivate = false;

    void SetSections(std::vector<TSection> newSections)
    {
        sections = std::move(newSections);
        firstSection.clear();
        for (std::size_t i = 0; i < sections.size(); ++i)
            IndexSection(i);
    }

    TSection &Append(const QString &name)
    {
        sections.push_back({name, {}, {}});
        IndexSection(sections.size() - 1);
        return sections.back();
    }

    void IndexSection(std::size_t i)
    {
        const QString name = Folded(sections[i].name);
        if (!firstSection.contains(name))
            firstSection.insert(name, i);
    }

    // The first section of that name, as a reader finds it.
    TSection *Find(const QString &name)
    {
        const auto found = firstSection.constFind(Folded(name));
        return found == firstSection.constEnd() ? nullptr : &sections[*found];
    }

    const TLine *FindLine(const QString &section, const QString &key)
    {
        TSection *found = Find(section);
        return found ? found->FindLine(key) : nullptr;
    }
};

TIniFile::TIniFile(const QString &fileName) : FData(std::make_unique<TData>())
{
    FData->fileName = fileName;
    // A missing file is not an error: the object starts empty, and a later UpdateFile creates the
    // file.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QByteArray bytes = ReadWholeFile(fileName, TFileReadError::InOutError);
    // The UTF-8 byte-order mark is removed before decoding. SetText separately drops a decoded
    // U+FEFF from text passed to it directly.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    SetText(QString::fromUtf8(bytes));
}

TIniFile::~TIniFile() = default;

void TIniFile::SetText(const QString &text)
{
    std::vector<TSection> sections;
    const QString body = text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    for (const QString &raw : SplitLines(body)) {
        const QString line = TrimBlanks(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // "[ Main ]" opens section "Main" and "[]" opens a section with an empty name. "[a]b" does
        // not end in "]", so it becomes a line of the current section.
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            sections.push_back({TrimBlanks(line.mid(1, line.size() - 2)), {}, {}});
            continue;
        }
        // Lines before the first header belong to no section and are dropped, so they are not
        // written back.
        if (sections.empty())
            continue;
        // Only the first "=" splits the line: "url=a=b" gives key "url" and value "a=b".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            sections.back().Append({line, QString(), false});
        else
            sections.back().Append({TrimBlanks(line.left(equals)), TrimBlanks(line.mid(equals + 1)), true});
    }
    FData->SetSections(std::move(sections));
}

QString TIniFile::GetText() const
{
    static const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (const TSection &section : FData->sections) {
        // A section without lines still writes its header, so it still exists after a reload.
        text += u'[' + section.name + u']' + crlf;
        for (const TLine &line : section.lines)
            text += (line.hasValue ? line.key + u'=' + line.value : line.key) + crlf;
        text += crlf;
    }
    return text;
}

const QString &TIniFile::FileName() const
{
    return FData->fileName;
}

void TIniFile::SetPrivate(bool isPrivate)
{
    FData->isPrivate = isPrivate;
}

bool TIniFile::IsPrivate() const
{
    return FData->isPrivate;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const TLine *line = FData->FindLine(section, key);
    return line ? line->value : defaultValue;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const TLine *line = FData->FindLine(section, key);
    return line ? ParseInteger(line->value, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any nonzero number reads as true: "2" gives true and "0" false. Unparsable text such as
    // "yes" falls back to the default, passed as 1 or 0.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::CheckWritable(const QString &section, const QString &key, const QString &value)
{
    // A section name holding "]" would end the header early. One with blank ends would come back
    // trimmed. Either could not be found again under the same name after a reload.
    const bool badSection = HasLineBreak(section) || section.contains(u']') || HasBlankEnds(section);
    // The value is not named: it may be a password.
    if (badSection || !IsWritableKey(key) || HasLineBreak(value))
        throw EIniFileException(QStringLiteral("INI ファイルに書き込めない名前または値です: [%1] %2")
                                    .arg(section.simplified(), key.simplified()));
}

bool TIniFile::IsWritableKey(const QString &key)
{
    return !HasLineBreak(key) && !key.contains(u'=') && !key.startsWith(u';') && !key.startsWith(u'[') &&
           !HasBlankEnds(key);
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // The check runs before any change, so a refused write leaves the sections untouched.
    CheckWritable(section, key, value);
    TSection *found = FData->Find(section);
    if (!found)
        found = &FData->Append(section);
    // Only the first valued line of that key is updated. Its stored key takes the caller's
    // spelling, so writing "Name" over "name" changes the case written to the file.
    if (TLine *line = found->FindLine(key)) {
        line->key = key;
        line->value = value;
    } else {
        found->Append({key, value, true});
    }
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &section) const
{
    return FData->Find(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return FData->FindLine(section, key) != nullptr;
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (const TSection &section : FData->sections)
        names.append(section.name);
    return names;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const TSection *found = FData->Find(section))
        for (const TLine &line : found->lines)
            if (line.hasValue)
                keys.append(line.key);
    return keys;
}

void TIniFile::EraseSection(const QString &section)
{
    // Every section matching the name is removed, not only the first one that readers find. The
    // index is then rebuilt, because erasing shifts positions.
    std::vector<TSection> sections = std::move(FData->sections);
    std::erase_if(sections, [&](const TSection &s) { return SameName(s.name, section); });
    FData->SetSections(std::move(sections));
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    if (TSection *found = FData->Find(section)) {
        // Works only within the first section of that name. It removes every valued line of the
        // key, duplicates included, and keeps valueless lines whatever their text. Reindex then
        // recomputes the positions the erase shifted.
        std::erase_if(found->lines, [&](const TLine &line) { return line.hasValue && SameName(line.key, key); });
        found->Reindex();
    }
}

void TIniFile::Clear()
{
    FData->SetSections({});
}

void TIniFile::UpdateFile() const
{
    SaveToFile(FData->fileName);
}

void TIniFile::SaveToFile(const QString &fileName) const
{
    TFileWriteOptions options;
    // When the file is not private, permissions stay unset, so the new file keeps the mode of the
    // file it replaces.
    if (FData->isPrivate)
        options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    WriteWholeFile(fileName, QByteArrayLiteral("\xEF\xBB\xBF") + GetText().toUtf8(), options);
}

int TIniFile::ParseInteger(const QString &text, int defaultValue)
{
    // Parsed by hand: library number parsers also take blanks, "0x" after "$"
    // or a sign inside a hexadecimal number, which the file format does not.
    qsizetype pos = 0;
    int base = 10;
    bool negative = false;
    // A sign is accepted only for decimal. "-$10", "$-10" and "-0x10" each reach a non-digit and
    // give the default.
    if (text.startsWith(u'$')) {
        base = 16;
        pos = 1;
    } else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        pos = 2;
    } else if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.front() == u'-';
        pos = 1;
    }
    // A prefix with no digits after it, such as "$", "0x" or "-", gives the default, as empty text
    // does.
    if (pos >= text.size())
        return defaultValue;
    // The negative limit is 2147483648, one above the positive limit. So "-2147483648" parses to
    // INT_MIN, while "2147483648" gives the default.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    qint64 value = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        int digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return defaultValue;
        // The check runs after each digit, so value never exceeds the limit by more than one step
        // and cannot overflow qint64. Hex is bounded like decimal, so "$FFFFFFFF" (4294967295)
        // gives the default rather than -1.
        value = value * base + digit;
        if (value > limit)
            return defaultValue;
    }
    return static_cast<int>(negative ? -value : value);
}
