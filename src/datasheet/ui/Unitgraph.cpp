/*
 * Shows one breakpoint table of the core's configuration image as a polyline in its own window,
 * with a combo box to pick the table and a Close button that only hides the window. Choosing a
 * combo entry sets the left axis label and calls replot. replot rebuilds the points from the image
 * through BreakpointGraphPoints, keeps a copy for points() and rescales both axes. The core's
 * imageChanged signal also triggers replot. A child event filter saves the window placement
 * whenever the window hides or closes.
 */
#include "datasheet/ui/Unitgraph.h"

#include "datasheet/BreakpointGraph.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/Language.h"
#include "model/ProgramSettings.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace vk6 {
namespace {

constexpr BiText kCaption{"折線グラフ", "Break point graph"};
constexpr BiText kClose{"閉じる", "Close"};
// The array order is the combo index, which selectedTable hands to BreakpointGraphPoints as the
// table number; entries at or after kFirstTimeTable get the seconds label.
constexpr BiText kTables[kBreakpointTableCount] = {
    {"折線テーブル1", "Linearization table 1"},
    {"折線テーブル2", "Linearization table 2"},
    {"折線テーブル3", "Linearization table 3"},
    {"PTBテーブル1", "PTB table 1"},
    {"PTBテーブル2", "PTB table 2"},
    {"PTBテーブル3", "PTB table 3"},
    {"PTBテーブル4", "PTB table 4"},
    {"TTBテーブル1", "TTB table 1"},
    {"TTBテーブル2", "TTB table 2"},
    {"TTBテーブル3", "TTB table 3"},
    {"TTBテーブル4", "TTB table 4"},
};
const QColor kLineColour(68, 102, 163);

// Stores the window's placement whenever it hides or closes.
class PlacementSaver : public QObject {
public:
    // Parented to the window, so the filter is deleted together with it.
    explicit PlacementSaver(QWidget* window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window &&
            (event->type() == QEvent::Hide || event->type() == QEvent::Close))
            SavePlacement(m_window, setting::kGraphPlacement);
        // Returning false lets the hide or close proceed normally; the filter only observes.
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

// points mirrors what the last replot drew, so points() matches the screen.
struct TFormGraph::Private {
    TCore& core;
    QCustomPlot* plot = nullptr;
    QComboBox* tables = nullptr;
    QVector<QPointF> points;
};

TFormGraph::TFormGraph(TCore& core, QWidget* parent)
    : QWidget(parent, Qt::Window), d(new Private{core})
{
    // Private is not a QObject, so it is freed from the widget's destroyed signal; the lambda
    // captures the pointer itself rather than this.
    connect(this, &QObject::destroyed, [p = d] { delete p; });
    setWindowTitle(Tr(kCaption));

    d->plot = new QCustomPlot(this);
    d->plot->legend->setVisible(false);
    d->plot->xAxis->setLabel(QStringLiteral("[%]"));
    d->plot->yAxis->setLabel(QStringLiteral("[%]"));
    // The only graph on the plot; replot finds it again as graph(0).
    QCPGraph* series = d->plot->addGraph();
    series->setPen(QPen(kLineColour, 1));
    series->setLineStyle(QCPGraph::lsLine);
    series->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));

    auto* panel = new QWidget(this);
    panel->setFixedHeight(36);
    d->tables = new QComboBox(panel);
    for (const BiText& name : kTables)
        d->tables->addItem(Tr(name));
    d->tables->setMaxVisibleItems(12);
    d->tables->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* close = new QPushButton(Tr(kClose), panel);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(6, 4, 6, 4);
    panelLayout->addWidget(d->tables);
    panelLayout->addStretch();
    panelLayout->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->plot, 1);
    layout->addWidget(panel);

    // Runs for user choices and for selectTable alike; for example, an index at or past
    // kFirstTimeTable labels the y axis "[s]".
    connect(d->tables, &QComboBox::currentIndexChanged, this, [this](int entry) {
        d->plot->yAxis->setLabel(QString::fromLatin1(entry >= kFirstTimeTable ? "[s]" : "[%]"));
        replot();
    });

    resize(560, 420);
    // Runs after the default resize, so a saved placement overrides 560×420.
    RestorePlacement(this, setting::kGraphPlacement);
    installEventFilter(new PlacementSaver(this));
    // The curve follows every change of the configuration.
    connect(&core, &TCore::imageChanged, this, [this] { replot(); });
    // Initial draw; later draws come from the imageChanged connection above.
    replot();
}

void TFormGraph::replot()
{
    d->points.clear();
    QVector<double> keys;
    QVector<double> values;
    for (const GraphPoint& point : BreakpointGraphPoints(d->core.image(), selectedTable())) {
        d->points.append(QPointF(point.x, point.y));
        keys.append(point.x);
        values.append(point.y);
    }

    QCPGraph* series = d->plot->graph(0);
    // The third argument tells QCustomPlot the keys are already in ascending order, so it does not
    // sort them.
    series->setData(keys, values, true);
    series->rescaleAxes();
    // A little room around the curve, so that points on the extremes stay visible.
    d->plot->xAxis->scaleRange(1.05, d->plot->xAxis->range().center());
    d->plot->yAxis->scaleRange(1.05, d->plot->yAxis->range().center());
    d->plot->replot();
}

int TFormGraph::selectedTable() const
{
    const int entry = d->tables->currentIndex();
    // Falls back to table 0 when the combo has no current item (index -1).
    return entry >= 0 && entry < kBreakpointTableCount ? entry : 0;
}

void TFormGraph::selectTable(int entry)
{
    // Out-of-range entries are ignored and the current table stays.
    if (entry < 0 || entry >= kBreakpointTableCount)
        return;
    d->tables->setCurrentIndex(entry); // the change handler sets the axis title and replots
}

QVector<QPointF> TFormGraph::points() const
{
    return d->points;
}

} // namespace vk6
