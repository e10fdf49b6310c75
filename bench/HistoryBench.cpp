// The history of changes: what a thousand typed values kept for undo cost in memory (the heap's
// growth while they are made, as glibc counts it), and the time to undo and redo one step with
// its follow-ups (the image restored and the change announced).

#include "document/UCore.h"
#include "model/ParameterCatalogue.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

namespace {

// 1000 accepted edits of C01 (ADMINISTRATION NO., 0..30000) and C07 taking turns.
void MakeEdits(vk6::TCore& core, int count)
{
    for (int k = 0; k < count; ++k) {
        if (k % 2 == 0)
            core.setFromText(1, 1, 1, std::to_string(1 + k % 30000));
        else
            core.setFromText(1, 1, 7, std::to_string(k % 100) + ".5");
    }
}

void BM_ThousandEditsInTheHistory(benchmark::State& state)
{
    double bytes = 0;
    for (auto _ : state) {
        vk6::TCore core;
        const std::size_t before = mallinfo2().uordblks;
        MakeEdits(core, 1000);
        const std::size_t after = mallinfo2().uordblks;
        if (core.undoStack().count() != 1000)
            state.SkipWithError("not every edit became a step");
        bytes = static_cast<double>(after - before);
    }
    state.counters["history_MiB"] = bytes / (1024.0 * 1024.0);
    state.counters["limit_MiB"] = 4;
}
BENCHMARK(BM_ThousandEditsInTheHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoAndRedoOneStep(benchmark::State& state)
{
    vk6::TCore core;
    MakeEdits(core, 1000);
    for (auto _ : state) {
        core.undoStack().undo();
        core.undoStack().redo();
    }
    state.counters["limit_us_per_step"] = 1000;
}
BENCHMARK(BM_UndoAndRedoOneStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
