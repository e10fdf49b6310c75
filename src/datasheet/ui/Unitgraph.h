#pragma once

#include <QWidget>

namespace vk6 {

class TCore;

// The breakpoint graph: one of the 11 breakpoint tables as a polyline.
class TFormGraph : public QWidget {
    Q_OBJECT
public:
    explicit TFormGraph(TCore& core, QWidget* parent = nullptr);
    // Redraws the selected table from the image.
    void replot();
    int selectedTable() const;   // 0..10
    void selectTable(int entry); // also sets the left axis title
    // The points plotted, after the rule that skips a point whose X is below the last one.
    QVector<QPointF> points() const;

private:
    struct Private;
    Private* d;
};

} // namespace vk6
