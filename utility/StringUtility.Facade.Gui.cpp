/*
 * Implements TUtility::OpenWebSite in the GUI part by passing the address to TShell.
 */
#include "utility/StringUtility.h"

#include "utility/Utility.Windows.h"

void TUtility::OpenWebSite(const QString &URL)
{
    Utility::Windows::TShell::OpenWebSite(URL);
}
