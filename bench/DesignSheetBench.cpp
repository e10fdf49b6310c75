// Speed of the design sheet: a full redraw of a dense unit program, and the derivation with the
// wiring that follows every edit.

#include "designsheet/DesignSheetRenderer.h"
#include "designsheet/Routing.h"
#include "model/ParameterStorage.h"
#include "units/UnitDerivation.h"
#include "units/UnitRecord.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vk6;

// 50 ADD units at positions 1..50, every terminal wired to an input or another unit's output, and
// every output assigned.
ConfigImage DenseProgram()
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    image.setBypassCount(5);
    const int16_t inputs[] = {9111, 9112, 9113, 9101, 9102, 9103};
    for (int u = 1; u <= 50; ++u) {
        UnitRecordRef unit(image, u);
        unit.setFormula(1);
        unit.setPosition(u);
        unit.setSource(H1, inputs[u % 6]);
        unit.setSource(H2, static_cast<int16_t>((u + 4) % 50 + 1));
        unit.setSource(P1, static_cast<int16_t>((u + 16) % 50 + 1));
        unit.setSource(P2, static_cast<int16_t>((u + 31) % 50 + 1));
    }
    for (int k = 1; k <= 3; ++k)
        image.parameters.setI16(ConfigImage::outputTerminal(k), static_cast<int16_t>(10 * k));
    for (int k = 4; k <= 11; ++k)
        image.parameters.setI16(ConfigImage::outputTerminal(k), static_cast<int16_t>(9497 + k));
    DeriveUnitProgram(image, BuiltInDefinitions());
    RouteAllConnections(image);
    return image;
}

void BM_Redraw(benchmark::State& state)
{
    const ConfigImage image = DenseProgram();
    for (auto _ : state) {
        MonoPicture picture = RenderDesignSheet(image, BuiltInDefinitions());
        benchmark::DoNotOptimize(picture.bits.data());
    }
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond);

void BM_DeriveAndRoute(benchmark::State& state)
{
    ConfigImage image = DenseProgram();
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
