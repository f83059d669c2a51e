/*
 * Maps an errno value to a message: fixed Japanese texts for common causes, and the system's text
 * through strerror_r for the rest.
 */
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <cstring>

QString SystemErrorText(int error)
{
    // Any number not listed here, zero included, falls through to the system's text.
    switch (error) {
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダーが見つかりません");
    case EACCES:
        return QStringLiteral("アクセスが拒否されました");
    case EPERM:
        return QStringLiteral("この操作は許可されていません");
    case ENOSPC:
        return QStringLiteral("ディスクの空き領域が足りません");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダーがあります");
    default:
        break;
    }
    // strerror is not safe across threads; the GNU form returns its text.
    char buffer[256] = {};
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}
