#pragma once

#include <QString>

#include <cstdint>

// The product's web pages: settings of the build, overridable by compile
// definitions.
#ifndef VELLIQUA_PRODUCT_PAGE_URL
#define VELLIQUA_PRODUCT_PAGE_URL "https://velliqua.example.jp/"
#endif
#ifndef VELLIQUA_NEWSLETTER_PAGE_URL
#define VELLIQUA_NEWSLETTER_PAGE_URL "https://velliqua.example.jp/mailmagazine/"
#endif

// The program's own version information: a table of version strings made at
// build time from the project's version.
class TkAppInfo final
{
public:
    enum TKey
    {
        Comments = 0,
        CompanyName = 1,
        FileDescription = 2,
        FileVersion = 3,
        InternalName = 4,
        LegalCopyright = 5,
        LegalTradeMarks = 6,
        OriginalFilename = 7,
        PrivateBuild = 8,
        ProductName = 9,
        ProductVersion = 10,
    };

    // Throws Exception "バージョン情報を取得できません" when the program carries no
    // version information.
    TkAppInfo();

    // The value of the version string named by key; empty when there is none
    // (also for a key outside 0 to 10).
    QString GetVersionInfo(int key) const;

    // Low 16 bits the language, high 16 bits the code page of the strings.
    std::uint32_t Translation = 0;

    static QString ProductPageUrl() { return QStringLiteral(VELLIQUA_PRODUCT_PAGE_URL); }
    static QString NewsletterPageUrl() { return QStringLiteral(VELLIQUA_NEWSLETTER_PAGE_URL); }
};
