#include "utility/display/Utility.VclUtils.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <vector>

namespace Utility::VclUtils {

namespace {

// The live holders in the order they were made. Qt keeps one override cursor
// per holder on its stack, but its entries need not belong to the holders that
// remain once one in the middle has gone; so after every release the top is
// set to the newest remaining holder's shape, and holders may be released in
// any order. User-interface thread only.
std::vector<const TCursorHourGlass *> &Holders()
{
    static std::vector<const TCursorHourGlass *> holders;
    return holders;
}

} // namespace

TCursorHourGlass::TCursorHourGlass(TCursor Cursor) : FCursor(Cursor)
{
    QGuiApplication::setOverrideCursor(QCursor(Cursor));
    Holders().push_back(this);
}

TCursorHourGlass::~TCursorHourGlass()
{
    auto &holders = Holders();
    const auto it = std::find(holders.begin(), holders.end(), this);
    if (it == holders.end())
        return;
    holders.erase(it);
    QGuiApplication::restoreOverrideCursor();
    if (!holders.empty())
        QGuiApplication::changeOverrideCursor(QCursor(holders.back()->FCursor));
}

ICursorHourGlassPtr CreateCursorHourGlass(TCursor Cursor)
{
    auto holder = std::make_shared<TCursorHourGlass>(Cursor);
    // Let the new cursor show before the caller's long work starts; user input
    // waits, so no command can start in the middle of another.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return holder;
}

} // namespace Utility::VclUtils
