#pragma once

#include "engine/TReviewType.h"

#include <QString>

#include <map>
#include <vector>

class TIniFile;

// One review kind's set of HTML templates: key to template text, and the keys
// in the order the editor shows and stores them. The two are independent:
// loading fills both, nothing keeps them in step afterwards.
class TReviewHtml
{
public:
    std::map<QString, QString> Templates;
    std::vector<QString> Keys;

    TReviewHtml() = default;
    TReviewHtml(const TReviewHtml &) = default;
    TReviewHtml &operator=(const TReviewHtml &) = default;
    ~TReviewHtml() = default;

    // Writes "__KEY__" with the keys in order, then every template in key order,
    // each as one comma text of its lines.
    void SaveToIni(TIniFile *ini, const QString &section) const;
    // Replaces the set by the section's content; a section without "__KEY__"
    // gives an empty set. Listed keys the file cannot hold are left out.
    void LoadFromIni(const TIniFile *ini, const QString &section);

    // "ReviewHtml0" for shop reviews, "ReviewHtml1" for product reviews.
    static QString GetSectionName(TReviewType::TType type);
    // The template of key, "" when the map has none.
    static QString GetValue(const std::map<QString, QString> &templates, const QString &key)
    {
        const auto found = templates.find(key);
        return found == templates.end() ? QString() : found->second;
    }

    // The kind's set from a template file: a byte-order mark selects UTF-8 or
    // UTF-16, a file without one is read in code page 932. A missing file gives
    // an empty set; an existing one that cannot be read throws EFOpenError.
    static TReviewHtml LoadFromFile(const QString &fileName, TReviewType::TType type);
    // The kind's set from the default template file.
    static TReviewHtml LoadDefault(TReviewType::TType type);

    // The folder of the default templates and style sheets: "template" beside
    // the executable, else "../share/velliqua/template" from it (installed
    // layout). Tests point it elsewhere; an empty text restores the search.
    static QString TemplateFolder();
    static void SetTemplateFolder(const QString &folder);

    // A text's lines as one comma text, and back (every line then ends with CR LF).
    static QString TextToCommaText(const QString &text);
    static QString CommaTextToText(const QString &commaText);
};
