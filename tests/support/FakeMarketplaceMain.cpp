// Serves fixture pages as the marketplace would, so the program can be tried
// without the internet: point the project's fixed proxy at 127.0.0.1 and the
// port given here. For the test fixtures:
//   fake-marketplace --port 8080 --pages tests/fixtures/pages
//                    --routes tests/support/FakeMarketplaceRoutes.txt
#include "support/FakeMarketplace.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Each line of the routes file is collapsed by simplified() and split on single spaces, and only
// lines that give exactly two fields are used; blank lines, lines of other lengths and lines whose
// first field starts with '#' are skipped. For example, "  /shop/   shop.html " becomes the path
// "/shop/" and the file "shop.html". The first page file that cannot be read ends the whole load
// with false, and routes already set before it stay set.
bool AddRoutes(TestSupport::TFakeMarketplace &server, const QString &routesFile, const QString &pagesDir)
{
    QFile routes(routesFile);
    if (!routes.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fake-marketplace: cannot read %s\n", qPrintable(routesFile));
        return false;
    }
    while (!routes.atEnd()) {
        const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
        if (fields.size() != 2 || fields[0].startsWith('#'))
            continue;
        // The file name is resolved against the pages folder; QDir::filePath keeps an absolute
        // name as it is, and an empty pages folder means the current directory.
        QFile page(QDir(pagesDir).filePath(QString::fromUtf8(fields[1])));
        if (!page.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fake-marketplace: cannot read %s\n", qPrintable(page.fileName()));
            return false;
        }
        // The bytes are read once here, so the route serves the file as it was at startup, always
        // as text/html.
        server.SetPage(fields[0], page.readAll());
    }
    return true;
}

} // namespace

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
    const QCommandLineOption routesOption(
        QStringLiteral("routes"),
        QStringLiteral("File of lines \"<path> <file>\": serve that file of the pages folder for that path."),
        QStringLiteral("FILE"));
    parser.addOption(portOption);
    parser.addOption(pagesOption);
    parser.addOption(routesOption);
    // process() handles --help itself and ends the program on options it does not know.
    parser.process(app);

    bool ok = false;
    // toUInt rejects text that is not a number, but "70000" still converts, so the range check is
    // also needed; exit code 2 marks a bad argument, and 1 marks a failure to serve.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "fake-marketplace: bad port\n");
        return 2;
    }
    // Port 0 lets the server pick a free port, and BaseUrl() below reports the port it actually
    // got.
    TestSupport::TFakeMarketplace server(parser.value(pagesOption), static_cast<quint16>(port));
    if (!server.IsListening()) {
        std::fprintf(stderr, "fake-marketplace: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    if (parser.isSet(routesOption) && !AddRoutes(server, parser.value(routesOption), parser.value(pagesOption)))
        return 1;
    std::printf("fake-marketplace: serving %s on %s\n", qPrintable(parser.value(pagesOption)),
                qPrintable(server.BaseUrl()));
    // When stdout is a pipe it is fully buffered, so without this flush a parent waiting for the
    // serving line would not see it while exec() runs.
    std::fflush(stdout);
    // The event loop runs until the process is ended; the server answers on its own thread in the
    // meantime.
    return app.exec();
}
