#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// An INI file held in memory, with the reading and writing rules of the
// project file: read as UTF-8 (a byte-order mark skipped), names compared
// without regard to case, the first of duplicate sections and keys found;
// written whole with a byte-order mark, CR LF, sections in order of first
// write and an empty line after each section.
class TIniFile final
{
public:
    // An empty name or a missing file reads as an empty file, without error.
    // An existing file that cannot be read throws EInOutError.
    explicit TIniFile(const QString &fileName = {});
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    // Reads the INI text itself (already decoded), replacing what is held.
    void SetText(const QString &text);
    // The file as it would be written (without the byte-order mark).
    QString GetText() const;

    const QString &FileName() const;

    // A private file (it holds a password) is written with mode 0600, also
    // when it existed before with a wider mode.
    void SetPrivate(bool isPrivate);
    bool IsPrivate() const;

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // Writing refuses (EIniFileException) a name or value that would change
    // the file's structure when written.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;                      // names in file order
    QStringList ReadSection(const QString &section) const; // key names in order
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    void Clear();

    // Writes the whole file at once, atomically (a failed write leaves the old
    // file as it was); throws EInOutError with the system's message.
    void UpdateFile() const;
    // The same, to another file name.
    void SaveToFile(const QString &fileName) const;

    // Integer parsing of the reading rules: decimal with sign, "$" or "0x" hex,
    // 32-bit range; anything else gives the default.
    static int ParseInteger(const QString &text, int defaultValue);

    // Whether the file can hold a key of that name: one holding "=" or a line
    // break, beginning with ";" or "[", or with blanks at its ends would read
    // back as another key, a comment or a section. The writers refuse such
    // keys; readers of key lists leave them out, so that what loads also saves.
    static bool IsWritableKey(const QString &key);

private:
    static void CheckWritable(const QString &section, const QString &key, const QString &value);

    struct TData;
    std::unique_ptr<TData> FData;
};
