#include "trend/ui/TrendChart.h"
#include "trend/TrendSeries.h"

#include <QtTest>

#include <cmath>
#include <map>

using namespace vk6;

namespace {

constexpr double kStart = 1.8e9; // seconds since the epoch

// A noisy trace with single-sample spikes, the kind of detail a thinned drawing loses.
double Signal(int n, int k)
{
    double v = 50 + 30 * std::sin(k / (40.0 + n)) + ((k * 7919LL + n * 104729LL) % 97) / 10.0;
    if (k % 1013 == 500)
        v = n == 1 ? -20 : 130;
    return v;
}

struct MinMax {
    double min = 0;
    double max = 0;
    bool operator==(const MinMax&) const = default;
};

} // namespace

class TrendChartTest : public QObject {
    Q_OBJECT

private slots:
    void eachPixelColumnShowsTheMinAndMaxOfItsSamples()
    {
        TrendChart chart;
        chart.resize(640, 360);
        chart.replot(QCustomPlot::rpImmediateRefresh); // lays the plot out
        const int columns = chart.axisRect()->width();
        QVERIFY(columns > 100);
        // 37 samples a column, the column edges half-way between two samples; samples before
        // and after the range too.
        constexpr int kPerColumn = 37;
        const int samples = columns * kPerColumn + 2000;
        for (int k = 0; k < samples; ++k)
            chart.addPoint(kStart + k, {Signal(0, k), Signal(1, k), Signal(2, k)});
        const double lower = kStart + 1000 - 0.5;
        chart.xAxis->setRange(lower, lower + columns * kPerColumn);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        QCOMPARE(chart.axisRect()->width(), columns);

        const auto columnOf = [&](double t) {
            return int(std::floor(chart.xAxis->coordToPixel(t) - chart.axisRect()->left()));
        };
        for (int n = 0; n < TrendChart::kTraces; ++n) {
            const TrendSeries& series = chart.series(n);
            std::map<int, MinMax> raw;
            std::map<int, MinMax> drawn;
            const auto add = [&](std::map<int, MinMax>& to, double t, double v) {
                const int c = columnOf(t);
                if (c < 0 || c >= columns)
                    return;
                auto [it, fresh] = to.try_emplace(c, MinMax{v, v});
                it->second = {std::min(it->second.min, v), std::max(it->second.max, v)};
            };
            for (const TrendSample& s : series.samples())
                add(raw, s.t, s.v);
            // Thinned, the trace is a band: its line the columns' largest samples, the band's
            // lower edge their smallest, filled between.
            QCOMPARE(chart.trace(n)->channelFillGraph(), chart.band(n));
            QVERIFY(chart.band(n)->visible());
            QVERIFY(chart.trace(n)->brush().style() != Qt::NoBrush);
            for (const QCPGraph* edge : {chart.trace(n), chart.band(n)}) {
                const QCPGraphDataContainer& graph = *edge->data();
                // Far fewer points than samples, every one of them a sample.
                QVERIFY2(graph.size() <= columns + 2, qPrintable(QString::number(graph.size())));
                for (auto it = graph.constBegin(); it != graph.constEnd(); ++it) {
                    const QCPGraphData& p = *it;
                    const std::size_t at = series.lowerIndex(p.key);
                    QVERIFY(at < series.size());
                    QCOMPARE(series[at].v, p.value);
                    add(drawn, p.key, p.value);
                }
            }
            QCOMPARE(raw.size(), std::size_t(columns));
            QCOMPARE(drawn.size(), raw.size());
            for (const auto& [c, want] : raw)
                QVERIFY2(drawn[c] == want, qPrintable(QString("trace %1 column %2").arg(n).arg(c)));
        }
    }

    void aSampleAddedWhileFollowingIsDrawnAndTheValueAxisFollowsAll()
    {
        TrendChart chart;
        chart.resize(640, 360);
        chart.view().setSpan(TrendSpan::Min10);
        for (int k = 0; k < 5000; ++k)
            chart.addPoint(kStart + k, {Signal(0, k), Signal(1, k), Signal(2, k)});
        chart.updateView(kStart + 5000);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        for (int k = 5000; k < 5003; ++k) {
            chart.addPoint(kStart + k, {k * 1.0, 1.0, 2.0});
            chart.updateView(kStart + k);
            chart.replot(QCustomPlot::rpImmediateRefresh);
            for (int n = 0; n < TrendChart::kTraces; ++n) {
                const QCPGraphData last = *(chart.trace(n)->data()->constEnd() - 1);
                QCOMPARE(last.key, kStart + k);
                QCOMPARE(last.value, chart.series(n)[std::size_t(k)].v);
            }
        }
        // Unfixed, the value axis spans every sample of the shown traces, drawn or not.
        chart.view().setFixed(false);
        chart.updateView(kStart + 5002);
        QCOMPARE(chart.yAxis->range().upper, 5002.0);
        QCOMPARE(chart.yAxis->range().lower, -20.0);
        chart.clearTraces();
        chart.replot(QCustomPlot::rpImmediateRefresh);
        QCOMPARE(chart.pointCount(), 0);
        QVERIFY(chart.trace(0)->data()->isEmpty());
    }

    void aWeekAtOneSecondKeepsTheChartsMemoryBounded()
    {
        // A realtime run of a week, fed as fast as it comes, the view following it; then a second
        // week: the memory is what it was after the first.
        TrendChart chart;
        chart.resize(706, 400);
        chart.view().setSpan(TrendSpan::Auto);
        constexpr int kWeek = 7 * 86400;
        constexpr std::size_t kBound = 17u << 20; // bytes a trace, whatever the length of the run
        std::size_t afterAWeek = 0;
        for (int k = 0; k < 2 * kWeek; ++k) {
            chart.addPoint(kStart + k, {Signal(0, k), Signal(1, k), Signal(2, k)});
            if (k % 600 == 0)
                chart.updateView(kStart + k);
            if (k == kWeek - 1) {
                chart.replot(QCustomPlot::rpImmediateRefresh);
                for (int n = 0; n < TrendChart::kTraces; ++n) {
                    afterAWeek += chart.series(n).allocatedBytes();
                    QVERIFY(chart.series(n).allocatedBytes() <= kBound);
                    QVERIFY(chart.trace(n)->data()->size() <= chart.axisRect()->width() + 2);
                }
            }
        }
        chart.replot(QCustomPlot::rpImmediateRefresh);
        std::size_t afterTwo = 0;
        for (int n = 0; n < TrendChart::kTraces; ++n) {
            const TrendSeries& s = chart.series(n);
            afterTwo += s.allocatedBytes();
            // The newest days as they came, every sample.
            const std::size_t recent = TrendSeries::kFullResolution / 4;
            QVERIFY(s.size() > recent);
            for (std::size_t i = 1; i <= recent; i += 997) {
                const int k = 2 * kWeek - int(i);
                QCOMPARE(s[s.size() - i], (TrendSample{kStart + k, Signal(n, k)}));
            }
            // The spikes of the first day are still drawn when the whole run is shown.
            const TrendExtremes all = s.extremes(0, s.size());
            QCOMPARE(s[all.max].v == 130 || s[all.min].v == -20, true);
        }
        QCOMPARE(afterTwo, afterAWeek);
        QVERIFY(afterTwo <= 3 * kBound);
    }

    void valuesAtATimeAreTheSamplesHeldThen_data()
    {
        QTest::addColumn<double>("at");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("sample"); // whose values
        QTest::newRow("before the first") << kStart - 0.5 << false << 0;
        QTest::newRow("at the first") << kStart << true << 0;
        QTest::newRow("between samples") << kStart + 2.7 << true << 2;
        QTest::newRow("at a sample") << kStart + 3 << true << 3;
        QTest::newRow("after the last") << kStart + 99 << true << 9;
    }

    void valuesAtATimeAreTheSamplesHeldThen()
    {
        QFETCH(double, at);
        QFETCH(bool, found);
        QFETCH(int, sample);
        TrendChart chart;
        chart.resize(640, 360);
        for (int k = 0; k < 10; ++k)
            chart.addPoint(kStart + k, {Signal(0, k), Signal(1, k), Signal(2, k)});
        std::array<double, TrendChart::kTraces> values{};
        QCOMPARE(chart.valuesAt(at, values), found);
        if (found)
            for (int n = 0; n < TrendChart::kTraces; ++n)
                QCOMPARE(values[std::size_t(n)], Signal(n, sample));
    }
};

QTEST_MAIN(TrendChartTest)
#include "TrendChartTest.moc"
