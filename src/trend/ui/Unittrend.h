#pragma once

#include "trend/ui/TrendCursorPanel.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QProgressBar;
class QTableWidget;
class QToolButton;

namespace vk6 {

class InstrumentLink;
class TrendChart;
class TrendRunTools;

// The trend monitor's window: a chart of three traces with paging and zooming along the time
// axis, the time-span list, per trace a colour swatch, a check box that shows it and its value,
// the Fixed value axis; Realtime Start/Stop (the realtime monitor) and Record Read (the record
// read-out), run by a TrendMonitorRun that hands every step over to this window; the chart to the
// clipboard or a file; a log reopened for review; the measuring cursors A and B with a panel of
// what lies between them (TrendCursorPanel). The window cannot be closed while a monitor runs.
// Made once, the first time it is shown, and reused.
class TFormTrend : public QMainWindow {
    Q_OBJECT
public:
    // The monitors take the port of `link`, which must outlive the window.
    explicit TFormTrend(InstrumentLink& link, QWidget* parent = nullptr);
    ~TFormTrend() override;

    bool realtimeActive() const;
    bool recordBusy() const;

    TrendChart* chart() const;
    QComboBox* spanList() const;
    QCheckBox* traceBox(int n) const; // 0..2
    QToolButton* swatch(int n) const;
    QLabel* valueLabel(int n) const;
    QCheckBox* fixedBox() const;
    QLabel* timeLabel() const;
    QLabel* cycleLabel() const;
    QProgressBar* progressBar() const;
    QString cursorText() const;
    // The cursor panel (TrendCursorPanel): the cursors' times and Δt above a table whose columns
    // are these.
    using CursorColumn = TrendCursorPanel::Column;
    using enum TrendCursorPanel::Column;
    QDockWidget* cursorPanel() const;
    QLabel* cursorTimes() const;
    QTableWidget* cursorTable() const;
    QAction* cursorAction(int k) const; // the Cursors menu's items in order, separators left out
    // Notes, the reference run and the export of a range.
    TrendRunTools* runTools() const;
    // The samples a realtime log holds before the next begins (60000); the chart goes on across
    // them.
    void setRowsPerLog(int rows);

    // The commands, as the menus and the toolbar run them.
    QAction* startAction() const;
    QAction* stopAction() const;
    QAction* readAction() const;
    QAction* openLogAction() const;
    void startRealtime();
    void stopRealtime();
    void readRecords();
    void goToStart();
    void goToLatest();
    // Shifts the view by a fraction of its width (positive: later times).
    void page(double fraction);
    void zoom(bool in);
    void undoZoom();
    void copyChart();
    // Loads a trend log written by this program; false (with a message) when it is refused.
    bool openLog(const QString& path);

signals:
    // The window was closed (the main window comes back).
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
    friend struct Private;
};

} // namespace vk6
