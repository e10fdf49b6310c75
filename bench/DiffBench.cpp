// Speed of the comparison of two configurations: every catalogued parameter differs (and in the
// second case every field of the 50 units as well), and every difference is listed as its line.

#include "support/Programs.h"
#include "units/ComputationDefinition.h"
#include "units/DiffTestSupport.h"
#include "units/UnitDiff.h"
#include "units/UnitRecord.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vk6;

void Run(benchmark::State& state, const ConfigImage& ours, const ConfigImage& theirs)
{
    std::size_t lines = 0;
    for (auto _ : state) {
        const std::vector<std::string> listed =
            DiffLines(CompareConfigurations(ours, theirs, BuiltInDefinitions(), Language::English));
        lines = listed.size();
        benchmark::DoNotOptimize(listed.data());
    }
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_EveryParameterDiffers(benchmark::State& state)
{
    const ConfigImage ours = DenseProgram();
    Run(state, ours, EveryParameterChanged(ours));
}
BENCHMARK(BM_EveryParameterDiffers)->Unit(benchmark::kMicrosecond);

// Besides, every unit has another formula and position and takes other fixed values everywhere.
void BM_EveryParameterAndUnitDiffers(benchmark::State& state)
{
    const ConfigImage ours = DenseProgram();
    ConfigImage theirs = EveryParameterChanged(ours);
    for (int u = 1; u <= static_cast<int>(kUnitCount); ++u) {
        UnitRecordRef unit(theirs, u);
        unit.setFormula(2);
        unit.setPosition(51 - u);
        for (int t = 0; t < kTerminalCount; ++t) {
            unit.setSource(t, kFixedData);
            unit.setFixed(t, static_cast<int16_t>(u * 10 + t));
        }
    }
    Run(state, ours, theirs);
}
BENCHMARK(BM_EveryParameterAndUnitDiffers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
