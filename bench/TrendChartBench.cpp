// The trend chart's redraw against the length of the run: a replot with 3 x 1 000 points, a day
// (3 x 86 400) and a week (3 x 604 800) at one-second sampling, side by side, each also with a
// reference run of the same length laid over it (reference:1); and one realtime
// sample added at the end of a week, the view moved to it and redrawn. The chart draws only the
// envelope of what it shows; the target is the day and the week within 1.5 x the 1 000 points.
// The chart is the window's own (TrendChart), 706 x 400 pixels, drawn offscreen unless a display
// is chosen. The memory a week of samples takes is reported as the process's resident size after
// feeding it (rss_MB).

#include "trend/ui/TrendChart.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr double kStart = 1.8e9; // seconds since the epoch, an afternoon in 2027
constexpr int kDay = 86400;
constexpr int kWeek = 7 * kDay;

// The resident size of this process in megabytes (0 when it cannot be read).
double ResidentMegabytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

// A chart holding `points` one-second samples of three signals like the simulator's, fed without
// pause.
std::unique_ptr<vk6::TrendChart> Chart(int points, vk6::TrendSpan span, bool reference = false)
{
    auto chart = std::make_unique<vk6::TrendChart>();
    chart->resize(706, 400);
    const auto signal = [](double t) -> std::array<double, 3> {
        return {50 + 40 * std::sin(t / 9.5), std::fmod(t, 24) * 3 + 10,
                std::fmod(t, 10) < 5 ? 25.0 : 75.0};
    };
    for (int k = 0; k < points; ++k)
        chart->addPoint(kStart + k, signal(kStart + k));
    if (reference) {
        // The run before, a week earlier, aligned at the starts.
        std::array<vk6::TrendSeries, 3> before;
        const double from = kStart - kWeek;
        for (int k = 0; k < points; ++k) {
            const auto v = signal(from + k + 3);
            for (std::size_t n = 0; n < 3; ++n)
                before[n].append(from + k, v[n]);
        }
        chart->setReference(std::move(before), {"PV1 ref", "SP1 ref", "MV ref"});
        chart->setReferenceOffset(kWeek);
    }
    chart->view().setSpan(span);
    chart->updateView(kStart + points);
    chart->replot(QCustomPlot::rpImmediateRefresh);
    return chart;
}

void Replot(benchmark::State& state)
{
    const double before = ResidentMegabytes();
    const auto chart =
        Chart(static_cast<int>(state.range(0)), vk6::TrendSpan::Auto, state.range(1) != 0);
    state.counters["rss_MB"] = ResidentMegabytes();
    state.counters["grown_MB"] = ResidentMegabytes() - before;
    for (auto _ : state)
        chart->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(Replot)
    ->ArgNames({"points", "reference"})
    ->ArgsProduct({{1000, kDay, kWeek}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void AddSampleAndReplot(benchmark::State& state)
{
    const auto span = static_cast<vk6::TrendSpan>(state.range(0));
    const auto chart = Chart(kWeek, span);
    double t = kStart + kWeek;
    for (auto _ : state) {
        chart->addPoint(t, {50, 50, 50});
        chart->updateView(t);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        t += 1;
    }
}
// The whole week shown ("auto") and the last minute of it ("1min").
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
