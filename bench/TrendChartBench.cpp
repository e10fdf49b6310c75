// The trend chart's redraw with a day of data: a replot with 3 x 60 000 and 3 x 86 400 points (a
// day at one-second sampling), and one realtime sample added at the end of a full day, the view
// moved to it and redrawn. The target is under 10 ms each on one core. The chart is the window's
// own (TrendChart), 706 x 400 pixels, drawn offscreen unless a display is chosen.

#include "trend/ui/TrendChart.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr double kStart = 1.8e9; // seconds since the epoch, an afternoon in 2027

// A chart holding `points` one-second samples of three signals like the simulator's.
std::unique_ptr<vk6::TrendChart> Chart(int points, vk6::TrendSpan span)
{
    auto chart = std::make_unique<vk6::TrendChart>();
    chart->resize(706, 400);
    for (int k = 0; k < points; ++k) {
        const double t = kStart + k;
        chart->addPoint(t, {50 + 40 * std::sin(t / 9.5), std::fmod(t, 24) * 3 + 10,
                            std::fmod(t, 10) < 5 ? 25.0 : 75.0});
    }
    chart->view().setSpan(span);
    chart->updateView(kStart + points);
    chart->replot(QCustomPlot::rpImmediateRefresh);
    return chart;
}

void Replot(benchmark::State& state)
{
    const auto chart = Chart(static_cast<int>(state.range(0)), vk6::TrendSpan::Auto);
    for (auto _ : state)
        chart->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(Replot)->Arg(60000)->Arg(86400)->Unit(benchmark::kMillisecond);

void AddSampleAndReplot(benchmark::State& state)
{
    const auto span = static_cast<vk6::TrendSpan>(state.range(0));
    const auto chart = Chart(86400, span);
    double t = kStart + 86400;
    for (auto _ : state) {
        chart->addPoint(t, {50, 50, 50});
        chart->updateView(t);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        t += 1;
    }
}
// The whole day shown ("auto") and the last minute of it ("1min").
BENCHMARK(AddSampleAndReplot)
    ->Arg(static_cast<int>(vk6::TrendSpan::Auto))
    ->Arg(static_cast<int>(vk6::TrendSpan::Min1))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
