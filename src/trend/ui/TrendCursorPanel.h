#pragma once

#include <QDockWidget>

class QLabel;
class QTableWidget;

namespace vk6 {

class CursorTable;
class TrendChart;

// The trend window's cursor panel: a dock under the chart with the times of the cursors A and B
// and Δt above a table with a row per shown trace and the columns of Column; with a reference
// run, rows 3..5 are the reference's traces and rows 6..8 the figures of the difference "this run
// minus the reference" (TrendReference.h). Hidden until the first cursor is placed.
class TrendCursorPanel : public QDockWidget {
    Q_OBJECT
public:
    enum Column {
        TraceColumn,
        AColumn,
        BColumn,
        DeltaColumn,
        MinColumn,
        MaxColumn,
        MeanColumn,
        PeakToPeakColumn,
        RateColumn,
        CursorColumns
    };

    explicit TrendCursorPanel(QWidget* parent);

    QLabel* times() const { return m_times; }
    QTableWidget* table() const;

    // The figures from the chart's cursors and samples; the panel is shown when the first cursor
    // is placed.
    void fill(const TrendChart& chart);

private:
    QLabel* m_times = nullptr;
    CursorTable* m_table = nullptr;
    bool m_anyCursor = false; // a cursor was placed when the panel was last filled
};

} // namespace vk6
