// Changes as text: applying a patch that names every parameter (756 lines) and every field of the
// dense unit program (the text form of one configuration applied to the start-up one), with every
// check the data sheet and the unit editor make.

#include "document/ConfigurationPatch.h"
#include "document/UCore.h"
#include "support/Programs.h"
#include "units/ConfigurationText.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ApplyEveryParameterAndUnitField(benchmark::State& state)
{
    const vk6::ComputationDefinitionTable& definitions = vk6::BuiltInDefinitions();
    vk6::ConfigImage dense = vk6::DenseProgram();
    vk6::DeriveAndWire(dense, definitions, true);
    vk6::ConfigImage startup;
    vk6::MakeStartupImage(startup);
    const std::string text = vk6::ConfigurationText(dense, definitions, vk6::Language::English);
    std::size_t lines = 0;
    for (auto _ : state) {
        const vk6::ParsedPatch parsed = vk6::ParsePatch(text, vk6::Language::English);
        const vk6::PatchResult result =
            vk6::ApplyPatch(startup, parsed.lines, definitions, vk6::Language::English);
        lines = parsed.lines.size();
        if (!result.rejected.empty())
            state.SkipWithError(result.rejected.front().reason.c_str());
        benchmark::DoNotOptimize(result.image.parameters);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["limit_ms"] = 10;
}
BENCHMARK(BM_ApplyEveryParameterAndUnitField)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
