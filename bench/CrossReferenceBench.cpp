// The whole cross-reference of the dense program (50 units, every terminal and output wired, the
// three trends assigned): where every signal is read and every unit's sources. Target: under
// 100 µs.

#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "support/Programs.h"
#include "units/CrossReference.h"

#include <benchmark/benchmark.h>

namespace {

void WholeCrossReference(benchmark::State& state)
{
    vk6::ConfigImage image = vk6::DenseProgram();
    for (int n = 1; n <= 3; ++n)
        vk6::StoreRaw(image, *vk6::Find(17, 1, n), 10 * n);
    for (auto _ : state) {
        const vk6::CrossReference xref = vk6::BuildCrossReference(image);
        benchmark::DoNotOptimize(xref.readings.data());
    }
}
BENCHMARK(WholeCrossReference)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
