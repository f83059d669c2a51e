#pragma once

// Unit Utility.VclUtils: the scoped busy cursor. The bodies need a display and
// live in the GUI part of the library (velliqua_utility_gui).

#include <QtCore/qnamespace.h>

#include <memory>

namespace Utility::VclUtils {

using TCursor = Qt::CursorShape;

inline constexpr TCursor crHourGlass = Qt::WaitCursor;

// Holding a reference shows the busy cursor; the cursor from before comes back
// when the last reference goes.
class ICursorHourGlass
{
public:
    virtual ~ICursorHourGlass() = default;
};

using ICursorHourGlassPtr = std::shared_ptr<ICursorHourGlass>;

class TCursorHourGlass final : public ICursorHourGlass
{
public:
    explicit TCursorHourGlass(TCursor Cursor);
    ~TCursorHourGlass() override;

    TCursorHourGlass(const TCursorHourGlass &) = delete;
    TCursorHourGlass &operator=(const TCursorHourGlass &) = delete;

private:
    TCursor FCursor;
};

// Shows Cursor at once (pending paint events are processed, user input is
// not) and returns the holder. User-interface thread only.
ICursorHourGlassPtr CreateCursorHourGlass(TCursor Cursor = crHourGlass);

} // namespace Utility::VclUtils
