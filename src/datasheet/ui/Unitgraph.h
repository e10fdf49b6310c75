#pragma once

#include <QWidget>

namespace vk6 {

class TCore;

// The breakpoint graph: one of the 11 breakpoint tables as a polyline, redrawn whenever the core
// announces a change of the configuration.
class TFormGraph : public QWidget {
    Q_OBJECT
public:
    explicit TFormGraph(TCore& core, QWidget* parent = nullptr);
    // Redraws the selected table from the image (done by the window itself on every change).
    void replot();
    int selectedTable() const;   // 0..10
    void selectTable(int entry); // also sets the left axis title
    // The points plotted (BreakpointGraphPoints of the selected table).
    QVector<QPointF> points() const;

private:
    struct Private;
    Private* d;
};

} // namespace vk6
