// Serves fixture pages as the marketplace would, so the program can be tried
// without the internet: point the project's fixed proxy at 127.0.0.1 and the
// port given here.
#include "support/FakeMarketplace.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves review and search pages from a folder by path."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption pagesOption(QStringLiteral("pages"), QStringLiteral("Folder of the pages."),
                                         QStringLiteral("DIR"));
    parser.addOption(portOption);
    parser.addOption(pagesOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "fake-marketplace: bad port\n");
        return 2;
    }
    TestSupport::TFakeMarketplace server(parser.value(pagesOption), static_cast<quint16>(port));
    if (!server.IsListening()) {
        std::fprintf(stderr, "fake-marketplace: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("fake-marketplace: serving %s on %s\n", qPrintable(parser.value(pagesOption)),
                qPrintable(server.BaseUrl()));
    std::fflush(stdout);
    return app.exec();
}
