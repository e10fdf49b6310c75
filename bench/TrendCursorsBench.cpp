// The cursor panel's figures over a day of three traces (3 x 86 400 one-second samples): the whole
// day, and a stretch of an hour moved along the day as a cursor is dragged. The target is under
// 2 ms for the three traces. Also the chart's envelope of the whole day on 706 columns, and the
// cost of appending a sample (the pyramid kept up to date).

#include "trend/TrendCursors.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

namespace {

constexpr double kStart = 1.8e9;
constexpr int kDay = 86400;

const std::array<vk6::TrendSeries, 3>& Day()
{
    static const std::array<vk6::TrendSeries, 3> traces = [] {
        std::array<vk6::TrendSeries, 3> s;
        for (int k = 0; k < kDay; ++k) {
            const double t = kStart + k;
            s[0].append(t, 50 + 40 * std::sin(t / 9.5));
            s[1].append(t, std::fmod(t, 24) * 3 + 10);
            s[2].append(t, std::fmod(t, 10) < 5 ? 25.0 : 75.0);
        }
        return s;
    }();
    return traces;
}

void StatisticsOfTheDay(benchmark::State& state)
{
    const auto& traces = Day();
    for (auto _ : state)
        for (const auto& trace : traces)
            benchmark::DoNotOptimize(CursorStatisticsOf(trace, kStart - 10, kStart + kDay + 10));
}
BENCHMARK(StatisticsOfTheDay)->Unit(benchmark::kMicrosecond);

void StatisticsOfAnHourDragged(benchmark::State& state)
{
    const auto& traces = Day();
    double a = kStart + 0.5;
    for (auto _ : state) {
        for (const auto& trace : traces)
            benchmark::DoNotOptimize(CursorStatisticsOf(trace, a, a + 3600.25));
        a = a + 37 > kStart + kDay ? kStart + 0.5 : a + 37;
    }
}
BENCHMARK(StatisticsOfAnHourDragged)->Unit(benchmark::kMicrosecond);

void EnvelopeOfTheDay(benchmark::State& state)
{
    const auto& traces = Day();
    for (auto _ : state)
        for (const auto& trace : traces)
            benchmark::DoNotOptimize(trace.envelope(kStart, kStart + kDay, 706));
}
BENCHMARK(EnvelopeOfTheDay)->Unit(benchmark::kMicrosecond);

void AppendADay(benchmark::State& state)
{
    for (auto _ : state) {
        vk6::TrendSeries s;
        for (int k = 0; k < kDay; ++k)
            s.append(kStart + k, k % 97);
        benchmark::DoNotOptimize(s.size());
    }
}
BENCHMARK(AppendADay)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
