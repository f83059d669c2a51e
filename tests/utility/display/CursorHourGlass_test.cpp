#include "utility/display/Utility.VclUtils.h"
#include "utility/files/StringUtility.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <optional>

using namespace Utility::VclUtils;

namespace {

// The shape shown over the whole application; empty when no override is set.
std::optional<Qt::CursorShape> Shown()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    if (!cursor)
        return std::nullopt;
    return cursor->shape();
}

} // namespace

TEST(CursorHourGlass, ShowsTheCursorWhileHeld)
{
    ASSERT_FALSE(Shown());
    {
        ICursorHourGlassPtr busy = TUtility::CreateCursorHourGlass(crHourGlass);
        EXPECT_EQ(Shown(), Qt::WaitCursor);
        ICursorHourGlassPtr copy = busy;
        busy.reset();
        EXPECT_EQ(Shown(), Qt::WaitCursor);
    }
    EXPECT_FALSE(Shown());
}

TEST(CursorHourGlass, NestedHoldersRestoreInAnyReleaseOrder)
{
    // Release orders of three holders, by index of creation.
    const std::vector<std::vector<int>> orders = {{2, 1, 0}, {0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {1, 2, 0}};
    const TCursor shapes[] = {Qt::WaitCursor, Qt::BusyCursor, Qt::CrossCursor};
    for (const auto &order : orders) {
        std::vector<ICursorHourGlassPtr> holders;
        for (TCursor shape : shapes)
            holders.push_back(CreateCursorHourGlass(shape));
        EXPECT_EQ(Shown(), Qt::CrossCursor);
        for (int index : order) {
            holders[index].reset();
            // The newest holder still alive decides what is shown.
            std::optional<Qt::CursorShape> expected;
            for (int i = 0; i < 3; ++i)
                if (holders[i])
                    expected = shapes[i];
            EXPECT_EQ(Shown(), expected) << "released " << index;
        }
    }
    EXPECT_FALSE(Shown());
}
