/*
 * Runs commands through Guarded with a recording warning callback. Each case checks that nothing
 * escapes, that the error text reaches the callback once, and that the result is true only for
 * work that threw nothing.
 */
#include "ui/CommandGuard.h"

#include "platform/Exceptions.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Whatever a command raises stays inside the guard and reaches the user in
// the words every window uses.
TEST(CommandGuard, NothingEscapesAndEveryFailureShowsItsErrorText)
{
    struct Case
    {
        const char *name;
        std::function<void()> work;
        QStringList warnings;
    };
    // One case per kind of throw: none, the program's own error, a standard exception, and a bare
    // int, which has no message and so yields UnknownErrorText().
    const Case cases[] = {
        {"no failure", [] {}, {}},
        {"the program's own error",
         [] { throw EInOutError(QStringLiteral("書けません。")); },
         {QStringLiteral("書けません。")}},
        {"a standard library error", [] { throw std::runtime_error("bad value"); }, {QStringLiteral("bad value")}},
        {"anything else", [] { throw 42; }, {UnknownErrorText()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList warnings;
        const bool ran = Guarded(c.work, [&](const QString &message) { warnings << message; });
        // Guarded's result says whether the work ran through, so it must be true exactly when no
        // warning is expected.
        EXPECT_EQ(ran, c.warnings.isEmpty());
        EXPECT_EQ(warnings, c.warnings);
    }
}

} // namespace
