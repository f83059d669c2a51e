// links: velliqua_engine
// Any file as a project file: loading never fails on its content, leaves the
// project within its invariants, saving it never fails, and what is saved
// loads back to the same project (saved again, the same bytes).
#include "FuzzFiles.h"
#include "engine/TProject.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString input = FuzzFiles::Write(QStringLiteral("input.vpj"),
                                           QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TProject project;
    project.LoadFromFile(input);
    if (project.Assessment < 0 || project.Assessment > 5 || project.ReviewHtml.size() != 2 ||
        project.ReviewCount.size() != 2)
        std::abort();

    // Every project that loads also saves: nothing read from a file can be
    // refused by the writer.
    const QString first = FuzzFiles::Write(QStringLiteral("first.vpj"), {});
    try {
        project.SaveToFile(first);
    } catch (const Exception &) {
        std::abort();
    }
    TProject again;
    again.LoadFromFile(first);
    const QString second = FuzzFiles::Write(QStringLiteral("second.vpj"), {});
    again.SaveToFile(second);
    if (FuzzFiles::Read(first) != FuzzFiles::Read(second))
        std::abort();
    return 0;
}
