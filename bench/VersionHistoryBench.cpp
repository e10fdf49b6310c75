// The history of configurations in git: the time one save takes to record (its project file and
// text form, packing now and then included), the time to list a thousand versions of a file with
// their change counts, and the repository's size on disk after a thousand single-value saves.

#include "document/InstrumentSession.h"
#include "document/UCore.h"
#include "history/ConfigurationHistory.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Saves with one value changed each time, as an engineer tuning a loop would: C01 and C07 in turn.
void SaveEdits(vk6::TCore& core, const std::string& file, int count, int from = 0)
{
    for (int k = from; k < from + count; ++k) {
        if (k % 2 == 0)
            core.setFromText(1, 1, 1, std::to_string(1 + k % 30000));
        else
            core.setFromText(1, 1, 7, std::to_string(k % 100) + ".5");
        core.save(file);
    }
}

qint64 FolderBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        bytes += QFileInfo(it.next()).size();
    return bytes;
}

// The recording a save makes after writing its file (the text form made, the commit, packing now
// and then), through the same document function, without the file's own write.
void BM_RecordOneSave(benchmark::State& state)
{
    QTemporaryDir dir;
    vk6::ConfigurationHistory history(dir.filePath("history").toStdString());
    vk6::TCore core;
    core.setVersionHistory(&history);
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        core.setFromText(1, 1, 1, std::to_string(1 + k++ % 30000));
        state.ResumeTiming();
        vk6::InstrumentSession::Record(core, vk6::Exchange::Read, vk6::ExchangeEnd::Done,
                                       core.image(), "bench");
    }
    if (!core.lastRecording().ok)
        state.SkipWithError(core.lastRecording().reason.c_str());
    state.counters["limit_ms"] = 20;
}
BENCHMARK(BM_RecordOneSave)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ListThousandVersions(benchmark::State& state)
{
    QTemporaryDir dir;
    vk6::ConfigurationHistory history(dir.filePath("history").toStdString());
    vk6::TCore core;
    core.setVersionHistory(&history);
    const std::string file = dir.filePath("PLANT.VK6").toStdString();
    SaveEdits(core, file, 1000);
    const qint64 size = FolderBytes(dir.filePath("history"));
    for (auto _ : state) {
        vk6::ConfigurationHistory reader(history.folder());
        const auto versions = reader.versions(core.historyPathOfFile(), core.definitions());
        if (versions.size() != 1000 || versions.front().changes != 1)
            state.SkipWithError("not the thousand versions");
        benchmark::DoNotOptimize(versions.data());
    }
    state.counters["limit_ms"] = 200;
    state.counters["repository_MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
    state.counters["repository_limit_MiB"] = 5;
}
BENCHMARK(BM_ListThousandVersions)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
