/*
 * Sends web addresses to one replaceable opener shared by the whole process, which starts as the
 * desktop's default-browser opener.
 */
#include "utility/system/Utility.Windows.h"

#include <QDesktopServices>
#include <QUrl>

namespace Utility::Windows {

namespace {

class TDesktopWebPageOpener final : public IWebPageOpener
{
public:
    bool OpenUrl(const QUrl &Url) override { return QDesktopServices::openUrl(Url); }
};

std::shared_ptr<IWebPageOpener> &CurrentOpener()
{
    // Made on first use; SetWebPageOpener swaps into this same object, so every later OpenWebSite
    // uses the replacement.
    static std::shared_ptr<IWebPageOpener> opener = std::make_shared<TDesktopWebPageOpener>();
    return opener;
}

} // namespace

void TShell::OpenWebSite(const QString &URL)
{
    // Only web addresses: a file or custom-scheme address would start a program.
    if (!IsWebAddress(URL))
        return;
    CurrentOpener()->OpenUrl(QUrl(URL, QUrl::StrictMode));
}

std::shared_ptr<IWebPageOpener> TShell::SetWebPageOpener(std::shared_ptr<IWebPageOpener> Opener)
{
    if (!Opener)
        Opener = std::make_shared<TDesktopWebPageOpener>();
    // After the swap Opener holds the previous opener, which is returned.
    std::swap(CurrentOpener(), Opener);
    return Opener;
}

} // namespace Utility::Windows
