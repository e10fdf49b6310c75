#include "trend/ui/TrendCursorPanel.h"

#include "model/DateText.h"
#include "trend/TrendCursors.h"
#include "trend/TrendReference.h"
#include "trend/ui/TrendChart.h"
#include "uikit/UiText.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vk6 {
namespace {

// The title says how to read the figures, where that takes no room from the table.
constexpr BiText kCursorPanelTitle{
    "カーソル(サンプル間の値は直前のサンプルの値)",
    "Cursors (values between samples are those of the sample before)"};
constexpr BiText kCursorHeads[TrendCursorPanel::CursorColumns] = {
    {"トレース", "Trace"}, {"A", "A"},      {"B", "B"},       {"ΔY", "ΔY"},
    {"最小", "Min"},       {"最大", "Max"}, {"平均", "Mean"}, {"ピーク間", "Peak to peak"},
    {"変化率", "Rate"},
};
constexpr BiText kPerMinute{"%/分", "%/min"};
constexpr BiText kDifferenceRow{"%1 差", "%1 − ref"};
// The table: a row per trace, then per trace the reference's and the difference's.
constexpr int kCursorRows = 9;
constexpr int kTraceDecimals = 1; // as the window's value labels show them

// A time difference as [-]h:mm:ss (the hours running on past a day), tenths when not whole.
QString DurationText(double seconds)
{
    const double tenths = std::round(std::abs(seconds) * 10);
    const auto whole = static_cast<qint64>(tenths / 10);
    QString text = QString("%1%2:%3:%4")
                       .arg(seconds < 0 && tenths > 0 ? "-" : "")
                       .arg(whole / 3600)
                       .arg(whole / 60 % 60, 2, 10, QChar('0'))
                       .arg(whole % 60, 2, 10, QChar('0'));
    if (static_cast<qint64>(tenths) % 10 != 0)
        text += QString(".%1").arg(static_cast<qint64>(tenths) % 10);
    return text;
}

} // namespace

// The table asks for the height of its header and at most five rows: with a reference run's nine
// it scrolls rather than take the chart's room (the dock's edge gives it more). Its columns are as
// wide as their widest text, heading included, and share what room is left, so that nothing is
// cut while there is room for all (on a narrow window it scrolls sideways).
class CursorTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    QSize sizeHint() const override
    {
        const QSize all = QTableWidget::sizeHint();
        const int most = horizontalHeader()->height() + 5 * rowHeight(0) + 2 * frameWidth();
        return {all.width(), std::min(all.height(), most)};
    }
    void fitColumns()
    {
        QHeaderView* header = horizontalHeader();
        const int columns = columnCount();
        std::vector<int> widths(static_cast<std::size_t>(columns));
        int total = 0;
        for (int c = 0; c < columns; ++c) {
            widths[static_cast<std::size_t>(c)] =
                std::max(header->sectionSizeHint(c), sizeHintForColumn(c));
            total += widths[static_cast<std::size_t>(c)];
        }
        // The room left goes to the figures' columns, the trace names' keeping their width.
        const int shared = columns - 1;
        const int extra = std::max(0, viewport()->width() - total);
        for (int c = 0; c < columns; ++c) {
            int width = widths[static_cast<std::size_t>(c)];
            if (c > 0)
                width += extra / shared + (c - 1 < extra % shared ? 1 : 0);
            header->resizeSection(c, width);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTableWidget::resizeEvent(event);
        fitColumns();
    }
};

TrendCursorPanel::TrendCursorPanel(QWidget* parent) : QDockWidget(Tr(kCursorPanelTitle), parent)
{
    setObjectName("cursorPanel");
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    auto* readout = new QWidget(this);
    auto* readoutLayout = new QVBoxLayout(readout);
    readoutLayout->setContentsMargins(6, 0, 6, 2);
    readoutLayout->setSpacing(2);
    m_times = new QLabel(readout);
    m_times->setObjectName("cursorTimes");
    m_times->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_table = new CursorTable(kCursorRows, CursorColumns, readout);
    m_table->setObjectName("cursorTable");
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // As tall as its shown rows, and scrolling when the window has no room for them.
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < CursorColumns; ++c) {
        m_table->setHorizontalHeaderItem(c, new QTableWidgetItem(Tr(kCursorHeads[c])));
        for (int n = 0; n < kCursorRows; ++n) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(c == TraceColumn ? Qt::AlignLeft | Qt::AlignVCenter
                                                    : Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(n, c, item);
        }
    }
    m_table->horizontalHeaderItem(RateColumn)
        ->setText(Tr(kCursorHeads[RateColumn]) + " (" + Tr(kPerMinute) + ")");
    m_table->resizeRowsToContents();
    m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() +
                              m_table->rowHeight(0) + 2 * m_table->frameWidth());
    for (int r = 3; r < kCursorRows; ++r)
        m_table->setRowHidden(r, true);
    readoutLayout->addWidget(m_times);
    readoutLayout->addWidget(m_table);
    setWidget(readout);
    toggleViewAction()->setText(Tr({"カーソルパネル(&E)", "Cursor pan&el"}));
}

QTableWidget* TrendCursorPanel::table() const
{
    return m_table;
}

void TrendCursorPanel::fill(const TrendChart& chart)
{
    const std::optional<double> a = chart.cursorTime(TrendChart::kCursorA);
    const std::optional<double> b = chart.cursorTime(TrendChart::kCursorB);
    const bool any = a || b;
    if (any && !m_anyCursor)
        show();
    m_anyCursor = any;
    const auto timeText = [&](const std::optional<double>& t) {
        return t ? DateText(
                       QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::round(*t * 1000))),
                       DisplayLanguage(), TimeDetail::Seconds)
                 : QString("---");
    };
    m_times->setText(
        QString("A: %1    B: %2    Δt: %3")
            .arg(timeText(a), timeText(b), a && b ? DurationText(*b - *a) : QString("---")));
    const bool both = a && b;
    const auto value = [](const std::optional<double>& v, const QString& unit) {
        const QString text = QString::fromStdString(FormatTrendValue(v, kTraceDecimals));
        return v ? text + unit : text;
    };
    const auto fillRow = [&](int row, const QString& name, const QColor& colour,
                             const CursorStatistics& s, bool shown) {
        const auto none = std::optional<double>();
        const QString texts[CursorColumns] = {
            name,
            value(a ? s.valueA : none, "%"),
            value(b ? (a ? s.valueB : s.valueA) : none, "%"),
            value(both ? s.deltaY : none, "%"),
            value(both ? s.min : none, "%"),
            value(both ? s.max : none, "%"),
            value(both ? s.mean : none, "%"),
            value(both ? s.peakToPeak : none, "%"),
            value(both ? s.ratePerMinute : none, Tr(kPerMinute)),
        };
        for (int c = 0; c < CursorColumns; ++c) {
            QTableWidgetItem* item = m_table->item(row, c);
            item->setText(texts[c]);
            if (c == TraceColumn)
                item->setForeground(colour);
        }
        m_table->setRowHidden(row, !shown);
    };
    // One cursor alone: its value, from the statistics of the stretch of no length there.
    const double from = a ? *a : b.value_or(0);
    const double to = b ? *b : a.value_or(0);
    const double offset = chart.referenceOffset();
    for (int n = 0; n < 3; ++n) {
        const QColor colour = chart.trace(n)->pen().color();
        const bool shown = chart.trace(n)->visible();
        const CursorStatistics now = CursorStatisticsOf(chart.series(n), from, to);
        fillRow(n, chart.trace(n)->name(), colour, now, shown);
        // The reference at the same places of the axis, and this run minus the reference.
        const bool reference = chart.hasReference() && shown;
        const TrendSeries& past = chart.reference()[static_cast<std::size_t>(n)];
        fillRow(3 + n, chart.referenceTrace(n)->name(), colour,
                reference ? ReferenceStatisticsOf(past, offset, from, to) : CursorStatistics{},
                reference);
        fillRow(6 + n, Tr(kDifferenceRow).arg(chart.trace(n)->name()), colour,
                reference ? ReferenceDifferenceStatisticsOf(chart.series(n), past, offset, from, to)
                          : CursorStatistics{},
                reference);
    }
    m_table->fitColumns();
    m_table->updateGeometry();
}

} // namespace vk6
