/*
 * Hands the cursor to Utility::VclUtils::CreateCursorHourGlass and returns its result unchanged.
 */
#include "utility/files/StringUtility.h"

Utility::VclUtils::ICursorHourGlassPtr TUtility::CreateCursorHourGlass(Utility::VclUtils::TCursor Cursor)
{
    return Utility::VclUtils::CreateCursorHourGlass(Cursor);
}
