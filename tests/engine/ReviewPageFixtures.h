#pragma once

#include "platform/RawByteString.h"
#include "support/TestSupport.h"
#include "utility/text/Utility.Common.h"

#include <QString>

// A fixture page decoded the way the downloader decodes what the server sent.
inline QString LoadPage(const QString &name)
{
    const QByteArray bytes = TestSupport::ReadFileBytes(TestSupport::FixturePath(QStringLiteral("pages/") + name));
    if (bytes.contains("charset=EUC-JP"))
        return Utility::Common::TStringUtils::ToUnicode(RawByteString(bytes), 20932);
    return QString::fromUtf8(bytes);
}

// The review section start that both page kinds use.
inline QString BlockStart()
{
    return QStringLiteral(R"re(<div class="revRvwUserSec hreview">)re");
}
