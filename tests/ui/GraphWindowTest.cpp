/*
 * Checks the break-point graph window TFormGraph against the configuration held by a TCore.
 * Helpers write the raw 16-bit X and Y words of a table's sixteen points into the core's image,
 * finding each item through the parameter catalogue. A test then builds the window, selects one of
 * its eleven tables and compares two things with the raw words scaled by 0.1: the points the
 * window reports, and the points its plot's first series holds. Other slots cover the axis units
 * per table, points skipped when they turn left, redrawing on every core change, hiding on close
 * and the captions in both display languages.
 */
#include "datasheet/ui/Unitgraph.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterCatalogue.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <qcustomplot.h>

#include <vector>

using namespace vk6;

namespace {

// Table entry 0..10 of the graph as a data-sheet category and instance.
struct TableParameters {
    int category;
    int instance;
};

// Entries 0..2 map to category 5, instances 1..3; entries 3..6 to category 6, instances 1..4;
// entries 7..10 to category 7, instances 1..4. For example entry 8 gives {7, 2} and entry 10 gives
// {7, 4}, the last time table.
TableParameters ParametersOf(int entry)
{
    if (entry < 3)
        return {5, entry + 1};
    if (entry < 7)
        return {6, entry - 2};
    return {7, entry - 6};
}

// Stores the raw words of point p (0..15) of a table, found through the catalogue, as a new
// configuration of the core: items 1..16 are the X points A01..A16, items 17..32 the Y points
// B01..B16.
void PutPoint(TCore& core, int entry, int p, int x, int y)
{
    const TableParameters t = ParametersOf(entry);
    // Item numbers are 1-based: point 0 is items 1 and 17, point 15 is items 16 and 32.
    const ParameterDef* xDef = Find(t.category, t.instance, p + 1);
    const ParameterDef* yDef = Find(t.category, t.instance, p + 17);
    // On failure QVERIFY returns from this helper only; the caller goes on, but the test is
    // already marked failed.
    QVERIFY(xDef && yDef);
    // The image is copied, changed and handed back whole, so every call makes a complete new
    // configuration; replotFollowsEveryChangeOfTheCore relies on the window noticing such a
    // replacement.
    ConfigImage image = core.image();
    // The cast keeps only the low 16 bits, so a negative raw value is stored as its
    // two's-complement word: -100 becomes 65436, and the X words read back as signed in every
    // table (-100 gives -10.0).
    image.parameters.setU16(static_cast<std::size_t>(xDef->storage), static_cast<uint16_t>(x));
    image.parameters.setU16(static_cast<std::size_t>(yDef->storage), static_cast<uint16_t>(y));
    core.replaceImage(image);
}

// xs and ys are indexed without checks and must hold at least sixteen values each; every point is
// a separate image replacement.
void PutTable(TCore& core, int entry, const std::vector<int>& xs, const std::vector<int>& ys)
{
    for (int p = 0; p < 16; ++p)
        PutPoint(core, entry, p, xs[static_cast<std::size_t>(p)], ys[static_cast<std::size_t>(p)]);
}

// Returns the first QCustomPlot among the window's children, or null; callers dereference it
// directly.
QCustomPlot* Plot(QWidget* graph)
{
    return graph->findChild<QCustomPlot*>();
}

// The points the series holds.
QVector<QPointF> SeriesPoints(QWidget* graph)
{
    QVector<QPointF> points;
    // Reads what the plot's first graph actually holds, so the drawn series can be checked apart
    // from what points() reports.
    const auto data = Plot(graph)->graph(0)->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it)
        points << QPointF(it->key, it->value);
    return points;
}

// Formats points as "(x, y)" pairs separated by spaces, for failure messages only.
QString PointsText(const QVector<QPointF>& points)
{
    QStringList parts;
    for (const QPointF& p : points)
        parts << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
    return parts.join(' ');
}

// Points must match pairwise and in order, each coordinate within 1e-9, which absorbs the rounding
// of the 0.1 scaling.
bool SamePoints(const QVector<QPointF>& a, const QVector<QPointF>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype k = 0; k < a.size(); ++k)
        if (qAbs(a[k].x() - b[k].x()) > 1e-9 || qAbs(a[k].y() - b[k].y()) > 1e-9)
            return false;
    return true;
}

} // namespace

class GraphWindowTest : public QObject {
    Q_OBJECT

private slots:
    // init runs before every test slot, so each slot starts in English whatever the previous one
    // left.
    void init() { SetDisplayLanguage(Language::English); }

    void eachTableReadsItsOwnWords()
    {
        for (int entry = 0; entry < 11; ++entry) {
            TCore core;
            std::vector<int> xs;
            std::vector<int> ys;
            QVector<QPointF> expected;
            for (int p = 0; p < 16; ++p) {
                // X rises by 60 from -500 + entry, so no point is skipped. The entry offset makes
                // every table's words distinct, so a table that read another table's words would
                // fail. Y falls by 90 from 1500 - entry; the smallest, at p = 15 and entry 10, is
                // 140.
                xs.push_back(-500 + 60 * p + entry);
                ys.push_back(1500 - 90 * p - entry); // positive: TTB values are unsigned
                // Expected values are the raw words scaled by 0.1: entry 2, p 0 gives (-49.8,
                // 149.8).
                expected << QPointF(xs.back() * 0.1, ys.back() * 0.1);
            }
            PutTable(core, entry, xs, ys);
            TFormGraph graph(core);
            graph.selectTable(entry);
            QCOMPARE(graph.selectedTable(), entry);
            QVERIFY2(SamePoints(graph.points(), expected),
                     qPrintable(QString::number(entry) + ": " + PointsText(graph.points())));
            // The series must hold exactly the points that points() reports.
            QVERIFY(SamePoints(SeriesPoints(&graph), expected));
        }
    }

    // A point is drawn only if its X is not less than the X of the last point drawn; an equal X
    // counts as not going back, as the run of 600.0 in the second case shows.
    void pointsLeftOfTheLastOneDrawnAreSkipped()
    {
        struct Case {
            std::vector<int> xs; // raw, tenths
            std::vector<int> kept;
        };
        // In the third case 900 is drawn first. -100 and -200 lie left of it and the second 900
        // equals it and is drawn. 950 follows; 10 to 100 lie left of 95.0, and 990 is drawn last.
        // That leaves indices 0, 3, 4 and 15.
        const Case cases[] = {
            // 40.0 turns back: skipped, the line goes on with 60.0.
            {{0, 500, 400, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700,
              1800},
             {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
            // Compared with the last point drawn, not the last one read: 45.0 is skipped too.
            {{0, 500, 400, 450, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600, 600},
             {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
            // The first point always counts, even far to the right.
            {{900, -100, -200, 900, 950, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 990},
             {0, 3, 4, 15}},
        };
        for (const Case& c : cases) {
            TCore core;
            std::vector<int> ys;
            for (int p = 0; p < 16; ++p)
                ys.push_back(10 * p);
            // Table 4 is category 6, instance 2, a [%] table; the raw Y of 10 * p scales to p, so
            // each kept point's expected Y equals its index.
            PutTable(core, 4, c.xs, ys);
            TFormGraph graph(core);
            graph.selectTable(4);
            QVector<QPointF> expected;
            for (int p : c.kept)
                expected << QPointF(c.xs[static_cast<std::size_t>(p)] * 0.1, p * 1.0);
            QVERIFY2(SamePoints(graph.points(), expected), qPrintable(PointsText(graph.points())));
            QVERIFY(SamePoints(SeriesPoints(&graph), expected));
        }
    }

    // The same raw word 60000 reads as signed in the [%] tables, 60000 - 65536 = -5536, giving
    // -553.6. It reads as unsigned in the time tables, giving 6000.0 seconds.
    void timeTablesHaveUnsignedValuesInSeconds()
    {
        struct Case {
            int entry;
            double y; // of the raw word 60000
            const char* left;
        };
        const Case cases[] = {{0, -553.6, "[%]"},
                              {3, -553.6, "[%]"},
                              {6, -553.6, "[%]"},
                              {7, 6000.0, "[s]"},
                              {10, 6000.0, "[s]"}};
        for (const Case& c : cases) {
            TCore core;
            // Only point 0 is written; the other fifteen keep the core's defaults.
            PutPoint(core, c.entry, 0, -100, 60000);
            TFormGraph graph(core);
            graph.selectTable(c.entry);
            QVERIFY(!graph.points().isEmpty());
            QCOMPARE(graph.points().first().x(), -10.0);
            QVERIFY2(qAbs(graph.points().first().y() - c.y) < 1e-9,
                     qPrintable(QString::number(graph.points().first().y())));
            // The Y label follows the kind of table, while the X label is [%] for every table.
            QCOMPARE(Plot(&graph)->yAxis->label(), QString(c.left));
            QCOMPARE(Plot(&graph)->xAxis->label(), QString("[%]"));
        }
    }

    // A new window starts on table 0. Changing the combo box index must reach the window the way a
    // user's choice does, updating both the selection and the Y axis unit.
    void axisTitleFollowsTheChoice()
    {
        TCore core;
        TFormGraph graph(core);
        QCOMPARE(graph.selectedTable(), 0);
        QCOMPARE(Plot(&graph)->yAxis->label(), QString("[%]"));
        for (int entry : {7, 2, 10, 6, 8, 0}) {
            graph.findChild<QComboBox*>()->setCurrentIndex(entry); // as the user chooses
            QCOMPARE(graph.selectedTable(), entry);
            QCOMPARE(Plot(&graph)->yAxis->label(), QString(entry >= 7 ? "[s]" : "[%]"));
            QCOMPARE(Plot(&graph)->xAxis->label(), QString("[%]"));
        }
    }

    // In a fresh core every table has sixteen points and none is skipped. For entries 0..6 the
    // first point is (-999.9, -999.9) and the other fifteen are (999.9, 999.9). The time tables
    // are checked for the count only.
    void defaultTablesPlotAllSixteenPoints()
    {
        TCore core;
        TFormGraph graph(core);
        for (int entry = 0; entry < 11; ++entry) {
            graph.selectTable(entry);
            QCOMPARE(graph.points().size(), 16);
            if (entry < 7) {
                QVector<QPointF> expected{QPointF(-999.9, -999.9)};
                for (int p = 1; p < 16; ++p)
                    expected << QPointF(999.9, 999.9);
                QVERIFY2(SamePoints(graph.points(), expected), qPrintable(QString::number(entry)));
            }
        }
    }

    // The window must redraw on its own after each kind of core change: a replaced image, a single
    // cell set from text and a new configuration. No replot call is made before these checks.
    void replotFollowsEveryChangeOfTheCore()
    {
        TCore core;
        TFormGraph graph(core);
        graph.selectTable(1);
        QCOMPARE(graph.points().first(), QPointF(-999.9, -999.9));
        // A configuration from elsewhere (as a device read brings one).
        PutPoint(core, 1, 0, 123, 456);
        QVERIFY(qAbs(graph.points().first().x() - 12.3) < 1e-9);
        QVERIFY(qAbs(graph.points().first().y() - 45.6) < 1e-9);
        QVERIFY(SamePoints(SeriesPoints(&graph), graph.points()));
        // A cell edit (A01 of linearization table 2), then New.
        QVERIFY(core.setFromText(5, 2, 1, "20.0"));
        QVERIFY(qAbs(graph.points().first().x() - 20.0) < 1e-9);
        QVERIFY(SamePoints(SeriesPoints(&graph), graph.points()));
        // A new data-sheet configuration brings the defaults back, so the first point is again
        // (-999.9, -999.9).
        core.newConfiguration(TCore::NewChoice::DataSheet);
        QCOMPARE(graph.points().first(), QPointF(-999.9, -999.9));
        QVERIFY(SamePoints(SeriesPoints(&graph), graph.points()));
        // Replot by hand reads the same image again.
        graph.replot();
        QCOMPARE(graph.points().first(), QPointF(-999.9, -999.9));
    }

    // The close button hides the window rather than destroying it, and showing it again keeps
    // table 5 selected.
    void closeHidesAndTheChoiceSurvives()
    {
        TCore core;
        TFormGraph graph(core);
        graph.show();
        // Waits until the window is really on screen before the selection and the click.
        QVERIFY(QTest::qWaitForWindowExposed(&graph));
        graph.selectTable(5);
        graph.findChild<QPushButton*>("closeButton")->click();
        QVERIFY(!graph.isVisible());
        graph.show();
        QCOMPARE(graph.selectedTable(), 5);
    }

    // For each language the slot checks the title, the close button, the first and last of the
    // eleven table names, twelve visible combo rows and the series pen colour. The window is built
    // after SetDisplayLanguage so that it takes that language's texts.
    void captionsAndLook()
    {
        struct Case {
            Language lang;
            const char* caption;
            const char* close;
            const char* first;
            const char* last;
        };
        const Case cases[] = {
            {Language::English, "Break point graph", "Close", "Linearization table 1",
             "TTB table 4"},
            {Language::Japanese, "折線グラフ", "閉じる", "折線テーブル1", "TTBテーブル4"},
        };
        for (const Case& c : cases) {
            SetDisplayLanguage(c.lang);
            TCore core;
            TFormGraph graph(core);
            QCOMPARE(graph.windowTitle(), QString::fromUtf8(c.caption));
            QCOMPARE(graph.findChild<QPushButton*>("closeButton")->text(),
                     QString::fromUtf8(c.close));
            auto* tables = graph.findChild<QComboBox*>();
            QCOMPARE(tables->count(), 11);
            QCOMPARE(tables->itemText(0), QString::fromUtf8(c.first));
            QCOMPARE(tables->itemText(10), QString::fromUtf8(c.last));
            QCOMPARE(tables->maxVisibleItems(), 12);
            QCOMPARE(Plot(&graph)->graph(0)->pen().color(), QColor(68, 102, 163));
        }
        // Back to English, so nothing after this slot runs in Japanese.
        SetDisplayLanguage(Language::English);
    }
};

QTEST_MAIN(GraphWindowTest)
#include "GraphWindowTest.moc"
