/*
 * Fills a TArgsParser with raw command-line words through Add and queries it with Has and Get. A
 * word counts as a switch when it starts with "-" and its name begins with the query, compared
 * with ASCII-only case folding. Get returns whatever follows the query, minus one colon right
 * after it, and the earliest added match wins.
 */
#include "utility/text/Utility.Common.h"

#include <gtest/gtest.h>

using Utility::Common::TArgsParser;

TEST(ArgsParser, MatchesSwitchesByPrefixIgnoringCase)
{
    TArgsParser args;
    for (const char *a : {"project.ini", "-out:x", "/v", "-Q", "-t:first", "-T:second", "-ä"})
        args.Add(QString::fromUtf8(a));

    struct Case
    {
        const char *name;
        bool has;
        const char *value;
    };
    // Query "o" matches -out:x and leaves "ut:x", because a colon is only dropped when it directly
    // follows the query. An empty query matches nothing.
    const Case cases[] = {
        {"o", true, "ut:x"},    {"out", true, "x"}, {"OUT", true, "x"},
        {"outx", false, ""},    {"q", true, ""},    {"t", true, "first"}, // the first match wins
        {"v", false, ""},                                                 // "/" starts a path, not a switch
        {"project", false, ""}, {"", false, ""},    {"Ä", false, ""},     // only ASCII letters are folded
        {"ä", true, ""},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(args.Has(name), c.has) << c.name;
        EXPECT_EQ(args.Get(name), QString::fromUtf8(c.value)) << c.name;
    }
}

TEST(ArgsParser, DropsOnlyOneColon)
{
    TArgsParser args;
    args.Add(QStringLiteral("-o::name"));
    args.Add(QStringLiteral("-pname"));
    EXPECT_EQ(args.Get(QStringLiteral("o")), QStringLiteral(":name"));
    EXPECT_EQ(args.Get(QStringLiteral("p")), QStringLiteral("name"));
}

TEST(ArgsParser, AbsolutePathsAreNeverSwitches)
{
    TArgsParser args;
    args.Add(QStringLiteral("/home/user/review.ini"));
    EXPECT_FALSE(args.Has(QStringLiteral("h")));
    EXPECT_FALSE(args.Has(QStringLiteral("home")));
}
