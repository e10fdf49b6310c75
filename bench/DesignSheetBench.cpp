// Speed of the design sheet: a full redraw of a dense unit program, and the derivation with the
// wiring that follows every edit.

#include "designsheet/DesignSheetRenderer.h"
#include "designsheet/Routing.h"
#include "model/ParameterStorage.h"
#include "support/Programs.h"
#include "units/UnitDerivation.h"
#include "units/UnitRecord.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vk6;

// The dense program of the tests (50 ADD units, every terminal and output wired), drawn with five
// bypass lines.
ConfigImage RoutedDenseProgram()
{
    ConfigImage image = vk6::DenseProgram();
    image.setBypassCount(5);
    RouteAllConnections(image);
    return image;
}

void BM_Redraw(benchmark::State& state)
{
    const ConfigImage image = RoutedDenseProgram();
    for (auto _ : state) {
        MonoPicture picture = RenderDesignSheet(image, BuiltInDefinitions());
        benchmark::DoNotOptimize(picture.bits.data());
    }
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond);

void BM_DeriveAndRoute(benchmark::State& state)
{
    ConfigImage image = RoutedDenseProgram();
    for (auto _ : state) {
        ResetDerived(image);
        ResetLayoutData(image);
        DeriveUnitProgram(image, BuiltInDefinitions());
        RouteAllConnections(image);
        benchmark::DoNotOptimize(image.layout.bytes.data());
    }
}
BENCHMARK(BM_DeriveAndRoute)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
