/*
 * Answers version-string lookups by key index. The key picks a name from KeyNames, and that name
 * is looked up in the fixed VersionStrings table. Keys out of range, and names with no entry in
 * the table, give an empty string. The constructor throws when no version was compiled in, and
 * otherwise records the translation code.
 */
#include "ui/TkAppInfo.h"

#include "platform/Exceptions.h"

#include <array>

namespace {

// The names a version key looks up, by key.
constexpr std::array<const char *, 11> KeyNames = {
    "Comments",        "CompanyName",      "FileDescription", "FileVersion", "InternalName",   "LegalCopyright",
    "LegalTradeMarks", "OriginalFilename", "PrivateBuild",    "ProductName", "ProductVersion",
};

struct TVersionString
{
    const char *Name;
    const char *Value;
};

#ifdef VELLIQUA_VERSION
// Set from the build definition; without it the version is empty and construction fails.
constexpr const char *Version = VELLIQUA_VERSION;
#else
constexpr const char *Version = "";
#endif

// The version strings of the program, Japanese (0x0411) in UTF-16 (1200).
constexpr std::uint32_t TranslationJapaneseUnicode = (1200u << 16) | 0x0411u;

const std::array<TVersionString, 7> &VersionStrings()
{
    // Built once, on first use, and shared by every lookup.
    static const std::array<TVersionString, 7> strings = {{
        {"FileDescription", "Velliqua"},
        {"FileVersion", Version},
        {"InternalName", "velliqua"},
        {"LegalCopyright", "2026 Velliqua"},
        {"OriginalFilename", "velliqua"},
        {"ProductName", "Velliqua"},
        {"ProductVersion", Version},
    }};
    return strings;
}

} // namespace

TkAppInfo::TkAppInfo()
{
    // An empty Version means the build set none.
    if (*Version == '\0')
        throw Exception(QStringLiteral("バージョン情報を取得できません"));
    // 1200 is 0x4B0, so the value is 0x04B00411.
    Translation = TranslationJapaneseUnicode;
}

QString TkAppInfo::GetVersionInfo(int key) const
{
    // Valid keys are 0..10, one per name in KeyNames.
    if (key < 0 || key >= static_cast<int>(KeyNames.size()))
        return {};
    const QLatin1String name(KeyNames[static_cast<std::size_t>(key)]);
    // Key 3 is "FileVersion" and gives Version; key 1 is "CompanyName", which has no entry, so it
    // gives an empty string.
    for (const TVersionString &entry : VersionStrings())
        if (name == QLatin1String(entry.Name))
            return QString::fromUtf8(entry.Value);
    return {};
}
