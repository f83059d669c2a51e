// links: velliqua_ui
// What an upload does with a folder's listing before its first store: read
// the LIST reply, index its files, look every planned page up (whether it is
// there, what it passes on to its store) and pick the leftovers of the
// planned pages to delete. Listings of 2,000, 20,000 and 80,000 entries, 134
// or 2,000 pages: work that grows with the listing plus the pages shows as
// the same rate of entries per second at every size.
#include "ui/TFtpItem.h"

#include <QByteArray>
#include <QDate>
#include <QSet>
#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

QString PageName(int page)
{
    return QStringLiteral("review%1.html").arg(page + 1);
}

// The folder as a server lists it: the pages, a leftover for every tenth
// one, and other files up to the size asked for.
QByteArray Listing(int entries, int pages)
{
    const auto line = [](const QString &name) {
        return QStringLiteral("-rw-r--r--   1 shop     www          4321 Dec 13 05:55 %1\r\n").arg(name).toUtf8();
    };
    QByteArray text;
    int listed = 0;
    for (int page = 0; page < pages && listed < entries; ++page, ++listed)
        text += line(PageName(page));
    for (int page = 0; page < pages && listed < entries; page += 10, ++listed)
        text += line(QStringLiteral(".%1.4242.tmp").arg(PageName(page)));
    for (int other = 0; listed < entries; ++other, ++listed)
        text += line(QStringLiteral("photo-%1.jpg").arg(other));
    return text;
}

QSet<QString> PageNames(int pages)
{
    QSet<QString> names;
    for (int page = 0; page < pages; ++page)
        names.insert(PageName(page));
    return names;
}

// The look-ups of the plan and the choice of leftovers, on a parsed listing.
qsizetype Match(const std::vector<TFtpItem> &items, const QSet<QString> &pages)
{
    const TFtpFileIndex files(items);
    qsizetype found = 0;
    for (const QString &page : pages) {
        found += files.Find(page) != nullptr;
        found += ReplacedFileIn(files, QStringLiteral("/www"), page, pages).Mode.has_value();
    }
    return found + TemporaryLeftovers(items, pages).size();
}

void Args(benchmark::internal::Benchmark *bench)
{
    bench->ArgNames({"entries", "pages"})->ArgsProduct({{2000, 20000, 80000}, {134, 2000}});
    bench->Unit(benchmark::kMillisecond);
}

// From the reply's bytes to what is to be deleted.
void ListingToPlan(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    const QByteArray listing = Listing(entries, static_cast<int>(state.range(1)));
    const QSet<QString> pages = PageNames(static_cast<int>(state.range(1)));
    const QDate today(2026, 12, 13);
    for (auto _ : state) {
        const std::vector<TFtpItem> items = ToFtpItems(ParseFtpListing(listing, today).Entries);
        benchmark::DoNotOptimize(Match(items, pages));
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(ListingToPlan)->Apply(Args);

// The matching alone, on a listing read before.
void PlanOfAReadListing(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    const std::vector<TFtpItem> items =
        ToFtpItems(ParseFtpListing(Listing(entries, static_cast<int>(state.range(1))), QDate(2026, 12, 13)).Entries);
    const QSet<QString> pages = PageNames(static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Match(items, pages));
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(PlanOfAReadListing)->Apply(Args);

} // namespace
