/*
 * Checks that SystemErrorText gives fixed Japanese wording for seven common errno values, and for
 * every other code falls back to the system's strerror text decoded as local 8-bit.
 */
#include "platform/SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

TEST(SystemErrorText, CommonCausesAreJapaneseOthersTheSystemsOwn)
{
    struct Case
    {
        int error;
        const char16_t *text;
    };
    const Case cases[] = {
        {ENOENT, u"ファイルまたはフォルダーが見つかりません"},
        {EACCES, u"アクセスが拒否されました"},
        {EPERM, u"この操作は許可されていません"},
        {ENOSPC, u"ディスクの空き領域が足りません"},
        {EROFS, u"読み取り専用のファイルシステムです"},
        {ENAMETOOLONG, u"ファイル名が長すぎます"},
        {EISDIR, u"同じ名前のフォルダーがあります"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SystemErrorText(c.error), QString::fromUtf16(c.text)) << c.error;
    // Zero and a number far outside the errno range also take the strerror path.
    for (const int error : {EFBIG, EIO, EMFILE, 0, 100000})
        EXPECT_EQ(SystemErrorText(error), QString::fromLocal8Bit(std::strerror(error))) << error;
}
