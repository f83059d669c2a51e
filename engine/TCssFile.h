#pragma once

#include "engine/TReviewType.h"

#include <QString>

// The style sheets of the HTML pages: one file per review kind in the
// template folder, copied unchanged where the user saves one.
class TCssFile final
{
public:
    TCssFile() = delete;

    // "shop.css" or "product.css"; any other kind throws Exception.
    static QString GetFileName(TReviewType::TType type);
    // Copies the kind's style sheet byte for byte to destination. Throws
    // EFOpenError when the source cannot be read (nothing is written then)
    // and EFCreateError when the destination cannot be written.
    static void SaveToFile(const QString &destination, TReviewType::TType type);
};
