// links: velliqua_engine
// A project whose templates hold many keys, saved to its file: the time grew
// with the square of the key count while every write searched the keys.
#include "engine/TProject.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A project with keyCount template keys, half per review kind.
std::unique_ptr<TProject> ProjectWithKeys(int keyCount)
{
    TReviewHtml::SetTemplateFolder(QStringLiteral("/nonexistent"));
    auto project = std::make_unique<TProject>();
    for (const TReviewType::TType kind : {TReviewType::Shop, TReviewType::Product}) {
        TReviewHtml html;
        for (int i = 0; i < keyCount / 2; ++i) {
            const QString key = QStringLiteral(u"テンプレート%1").arg(i);
            html.Keys.push_back(key);
            html.Templates[key] = QStringLiteral("<div class=\"review\"><#REVIEWERNAME> %1</div>\r\n").arg(i);
        }
        project->SetReviewHtml(kind, html);
    }
    return project;
}

void BM_ProjectSave(benchmark::State &state)
{
    const auto project = ProjectWithKeys(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.vlq"));
    for (auto _ : state)
        project->SaveToFile(path);
    state.counters["keys"] = static_cast<double>(state.range(0));
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}

} // namespace

BENCHMARK(BM_ProjectSave)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Iterations(3);
