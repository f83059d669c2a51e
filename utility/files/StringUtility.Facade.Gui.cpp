/*
 * Sends the web address on to the platform shell.
 */
#include "utility/files/StringUtility.h"

#include "utility/system/Utility.Windows.h"

void TUtility::OpenWebSite(const QString &URL)
{
    Utility::Windows::TShell::OpenWebSite(URL);
}
