// Who of a page's readers a new file in its place would not serve.
#include "utility/ftp/FTP.PageReplacement.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

Ftp::TReplacedFile Page(std::optional<unsigned> mode, const char *owner, const char *group)
{
    Ftp::TReplacedFile page;
    page.Mode = mode;
    page.Owner = QLatin1String(owner);
    page.Group = QLatin1String(group);
    return page;
}

// A page whose readers a path, read as text, leaves unknown.
Ftp::TReplacedFile Unseen(unsigned mode, const char *owner, const char *group)
{
    Ftp::TReplacedFile page = Page(mode, owner, group);
    page.ReadersSeen = false;
    return page;
}

TEST(FtpLostReaders, ANewFileKeepsThoseTheOthersBitOrTheirOwnBitLetRead)
{
    struct Case
    {
        const char *name;
        Ftp::TReplacedFile page;
        Ftp::TListedFile made;
        QStringList losing, untold;
    };
    const QString others = QStringLiteral("他のユーザー");
    const Case cases[] = {
        {"the others' bit keeps everyone", Page(0640, "root", "www"), {0644, "ftp", "ftp"}, {}, {}},
        {"others, the group and another owner lose it",
         Page(0644, "root", "www"),
         {0600, "ftp", "ftp"},
         {others, "グループ www のユーザー", "所有者（root）"},
         {}},
        {"the FTP user's own page: its owner needs nothing",
         Page(0604, "ftp", "www"),
         {0600, "ftp", "ftp"},
         {others},
         {}},
        {"the same group by its name: it may be made up",
         Page(0640, "ftp", "www"),
         {0640, "ftp", "www"},
         {},
         {"グループ www のユーザー"}},
        {"another group", Page(0640, "ftp", "www"), {0640, "ftp", "ftp"}, {"グループ www のユーザー"}, {}},
        {"the group's bit gone", Page(0640, "ftp", "www"), {0600, "ftp", "www"}, {"グループ www のユーザー"}, {}},
        {"a group the listing does not name", Page(0640, "ftp", ""), {0640, "ftp", ""}, {}, {"グループのユーザー"}},
        {"only the user reads it", Page(0600, "ftp", "ftp"), {0600, "ftp", "ftp"}, {}, {}},
        {"no one reads it", Page(0200, "root", "root"), {0600, "ftp", "ftp"}, {}, {}},
        {"another owner who reads it", Page(0600, "root", "root"), {0600, "ftp", "ftp"}, {"所有者（root）"}, {}},
        {"an owner the listing does not name", Page(0600, "", ""), {0600, "ftp", "ftp"}, {}, {"所有者"}},
        {"neither owner named", Page(0400, "", ""), {0600, "", ""}, {}, {"所有者"}},
        // Only a new file's listed owner says who the user is: a server may
        // write as another user than the login name (virtual users).
        {"the new file's owner not known",
         Page(0440, "ftp", "www"),
         {std::nullopt, "", ""},
         {},
         {"グループ www のユーザー", "所有者（ftp）"}},
        {"the new file another user's", Page(0600, "ftp", "ftp"), {0600, "nobody", "nogroup"}, {"所有者（ftp）"}, {}},
        {"a new file's owner not known", Page(0600, "root", "root"), {0600, "", ""}, {}, {"所有者（root）"}},
        {"a new file's mode not known",
         Page(0644, "root", "www"),
         {std::nullopt, "ftp", "ftp"},
         {},
         {others, "グループ www のユーザー", "所有者（root）"}},
        {"a page's mode not known",
         Page(std::nullopt, "root", "www"),
         {0640, "root", "www"},
         {},
         {"読めていたユーザー"}},
        // Whoever read it, a new file everyone reads keeps them.
        {"a page's mode not known, a new file everyone reads", Page(std::nullopt, "", ""), {0604, "", ""}, {}, {}},
        {"readers not seen", Unseen(0640, "root", "www"), {0640, "root", "www"}, {}, {"読めていたユーザー"}},
        {"readers not seen, a new file everyone reads", Unseen(0640, "root", "www"), {0644, "ftp", "ftp"}, {}, {}},
        // A new file's group not named: its group's bit tells nothing.
        {"the new file's group not named",
         Page(0640, "ftp", "www"),
         {0640, "ftp", ""},
         {},
         {"グループ www のユーザー"}},
        {"the new file's group not named, its group's bit gone",
         Page(0640, "ftp", "www"),
         {0600, "ftp", ""},
         {"グループ www のユーザー"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Ftp::TLostReaders lost = Ftp::LostReaders(c.page, c.made);
        EXPECT_EQ(lost.Losing, c.losing);
        EXPECT_EQ(lost.Untold, c.untold);
        EXPECT_EQ(lost.Any(), !c.losing.isEmpty() || !c.untold.isEmpty());
    }
}

// Only the line of the very name counts: not one whose name ends in it,
// nor a bare name, nor a line a column short, whose owners may be any two
// of its columns.
TEST(FtpListedFile, OnlyTheLineOfThatVeryNameGivesItsModeAndOwners)
{
    struct Case
    {
        const char *name;
        QString listing;
        std::optional<unsigned> mode;
        QString owner, group;
    };
    const QString other = QStringLiteral("-rw-r--r--   1 web      www          5 Dec 12 15:00 xa.html\r\n");
    const QString own = QStringLiteral("-rw-------   1 alice    staff        9 Dec 13 05:55 a.html\r\n");
    const Case cases[] = {
        {"after a name that ends in it", other + own, 0600, "alice", "staff"},
        {"before a name that ends in it", own + other, 0600, "alice", "staff"},
        {"only a name that ends in it", other, std::nullopt, "", ""},
        {"a bare name", QStringLiteral("xa.html\r\na.html\r\n"), std::nullopt, "", ""},
        {"no line", QString(), std::nullopt, "", ""},
        {"after a name that ends in a space and it",
         QStringLiteral("-rw-r--r--   1 web      www          5 Dec 12 15:00 b a.html\r\n") + own, 0600, "alice",
         "staff"},
        // A column short: its mode shows, but not whose it is.
        {"a column short", QStringLiteral("-rw-r--r-- 65534 65534 9 Dec 12 15:00 a.html\r\n"), 0644, "", ""},
        {"a folder of that name", QStringLiteral("drwxr-xr-x 2 alice staff 4096 Dec 12 15:00 a.html\r\n"), std::nullopt,
         "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Ftp::TListedFile listed = Ftp::ListedFile(c.listing, QStringLiteral("a.html"));
        EXPECT_EQ(listed.Mode, c.mode);
        EXPECT_EQ(listed.Owner, c.owner);
        EXPECT_EQ(listed.Group, c.group);
    }
}

} // namespace
