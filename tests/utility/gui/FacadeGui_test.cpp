/*
 * Checks that TUtility::OpenWebSite hands a web address to the page opener installed through
 * TShell and drops a file address, using a recorder that keeps each address it gets and putting
 * the previous opener back afterwards.
 */
#include "utility/files/StringUtility.h"
#include "utility/system/Utility.Windows.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace Utility::Windows;

namespace {

class TRecordingOpener final : public IWebPageOpener
{
public:
    bool OpenUrl(const QUrl &Url) override
    {
        Opened << Url.toString();
        return true;
    }
    QStringList Opened;
};

} // namespace

TEST(FacadeGuiTest, OpenWebSiteGoesThroughTheShellAndItsChecks)
{
    const auto recorder = std::make_shared<TRecordingOpener>();
    const auto previous = TShell::SetWebPageOpener(recorder);
    TUtility::OpenWebSite("https://example.com/a?b=1");
    TUtility::OpenWebSite("file:///etc/passwd");
    TShell::SetWebPageOpener(previous);
    EXPECT_EQ(recorder->Opened, QStringList({"https://example.com/a?b=1"}));
}
