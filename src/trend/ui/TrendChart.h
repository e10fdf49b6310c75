#pragma once

#include "model/FileStatus.h"
#include "trend/TrendNotes.h"
#include "trend/TrendSeries.h"
#include "trend/TrendView.h"

#include <qcustomplot.h>

#include <array>
#include <optional>

class QCPItemRect;
class QCPItemStraightLine;
class QCPItemText;

// The trend chart: three traces (blue, red, green) over a date-time axis, the value axis in
// percent. What part of the data it shows comes from a TrendView; the mouse wheel zooms and a
// drag pans the time axis, and a vertical cursor line follows the mouse.
//
// Two measuring cursors, A and B, are labelled vertical lines at times of their own: a click (a
// press and release without moving) places A, Shift+click places B, and a press within a few
// pixels of a placed cursor drags it along the time axis instead of panning. The window's Cursors
// menu moves and removes them from the keyboard (placeCursor, stepCursor, removeCursor).
//
// The samples live in a TrendSeries per trace. A trace's graph holds only what the screen can
// show: the envelope of the visible time range at the plot's pixel width, worked out again before
// a redraw when the range, the width or the samples it depends on changed. Where the range holds
// more than two samples a pixel column, the envelope is drawn as a band (TrendSeries::band): the
// columns' largest samples as the trace's line, their smallest as a second line, and the space
// between filled in the trace's colour, which covers what a line through every sample would and
// costs about what a short run costs, however long the run.
// A sample appended after the visible range's end changes nothing drawn, so following the newest
// sample costs an envelope per redraw whatever the length of the run.
//
// Notes are dotted lines with their text at the top, at times of their own. The line and the label
// are both handles: a press on either drags the note (the chart does not pan), a double-click on
// either asks for its text to be edited (noteEditWanted; no cursor is placed), and a right-click
// asks for the chart's menu at that time (menuWanted); the window words the menu and keeps the
// file.
//
// A reference run is a second set of three traces drawn dashed in the traces' colours, its times
// moved by an offset onto this run's axis, named "<name> ref" in the legend shown while it is
// there. It has a cursor of its own, "A ref", placed with Ctrl+click, kept in the reference's time
// so that it moves with the reference.

namespace vk6 {

class TrendChart : public QCustomPlot {
    Q_OBJECT
public:
    static constexpr int kTraces = 3;
    explicit TrendChart(QWidget* parent = nullptr);

    // The graph of trace n: it holds the drawn points only; the samples are series(n).
    QCPGraph* trace(int n) const { return m_traces[static_cast<std::size_t>(n)]; }
    // While trace n is thinned to its pixel columns: the lower edge of its band (the trace's
    // graph is then the upper edge, filled down to this one); empty otherwise.
    QCPGraph* band(int n) const { return m_bands[static_cast<std::size_t>(n)]; }
    const TrendSeries& series(int n) const { return m_series[static_cast<std::size_t>(n)]; }
    const std::array<TrendSeries, kTraces>& allSeries() const { return m_series; }
    TrendView& view() { return m_view; }
    const TrendView& view() const { return m_view; }

    // Points: x in seconds since the epoch, y in percent.
    void clearTraces();
    void addPoint(double time, const std::array<double, kTraces>& values);
    int pointCount() const;
    // The data the view is computed from (the shown traces' values); `now` stands for the last
    // time while there is no point.
    TrendExtent extent(double now) const;
    // Sets both axes from the view and the data and redraws (queued, so a burst of samples draws
    // once).
    void updateView(double now);

    // The trace values at `time`: the last point at or before it, per trace (nothing before the
    // first point).
    bool valuesAt(double time, std::array<double, kTraces>& values) const;
    // The cursor line at `time` (hidden when out of the data); the read-out goes out as
    // cursorMoved.
    void setCursor(double time);
    void hideCursor();

    // The chart as shown, as a PNG picture or as a one-page PDF the size of the chart, at `path`
    // (replaced whole or not at all); why not when it cannot be written.
    FileStatus writePng(const QString& path);
    FileStatus writePdf(const QString& path);

    // The measuring cursors, 0 = A and 1 = B: their times (none while not placed).
    static constexpr int kCursorA = 0;
    static constexpr int kCursorB = 1;
    static const QColor& cursorColour();
    std::optional<double> cursorTime(int which) const;
    // The cursor the keys act on: the one last placed, dragged or moved (A at first).
    int focusedCursor() const { return m_focused; }
    // Places cursor `which` at `time` and gives it the focus.
    void placeCursor(int which, double time);
    // Places it under the mouse, or at the centre of the time axis when the mouse is not over the
    // plot.
    void placeCursorAtPointer(int which);
    // Moves the focused cursor to the next sample (steps 1) or the previous one (-1); with
    // `tenths`, by a tenth of the time axis per step instead. Nothing when it is not placed.
    void stepCursor(int steps, bool tenths);
    // Removes the focused cursor (the other takes the focus) or both.
    void removeCursor();
    void removeCursors();

    // The notes, in time order; times in milliseconds since the epoch.
    const std::vector<TrendNote>& notes() const { return m_notes; }
    // Replaces the notes (a log opened): no notesChanged.
    void setNotes(std::vector<TrendNote> notes);
    // Each of these changes a note and emits notesChanged; the index is in notes().
    int addNote(double time, const QString& text);
    void setNoteText(int index, const QString& text);
    void moveNote(int index, double time);
    void removeNote(int index);
    // The note whose line or text lies under `pos` (within a few pixels).
    std::optional<int> noteAt(const QPoint& pos) const;
    // The colour notes are drawn in.
    static const QColor& noteColour();

    // The reference run: its traces (times in its own time), the names shown for them, and the
    // offset added to its times to place them on this run's axis.
    void setReference(std::array<TrendSeries, kTraces> series,
                      const std::array<QString, kTraces>& names);
    void closeReference();
    bool hasReference() const { return m_hasReference; }
    const std::array<TrendSeries, kTraces>& reference() const { return m_reference; }
    QCPGraph* referenceTrace(int n) const { return m_referenceGraphs[static_cast<std::size_t>(n)]; }
    double referenceOffset() const { return m_referenceOffset; }
    void setReferenceOffset(double seconds);
    // The reference's cursor A, in the reference's own time (none while not placed).
    std::optional<double> referenceCursorA() const { return m_referenceCursorA; }
    // Places it under `timeOnAxis` of this run's axis.
    void placeReferenceCursorA(double timeOnAxis);
    void placeReferenceCursorAtPointer();

    // A stretch of the run without samples because the instrument's port was gone: shaded, with
    // its label. Removed with the traces.
    void markGap(double from, double to);
    int gapCount() const { return static_cast<int>(m_gaps.size()); }
    static const QColor& gapColour();

    // The chart as a picture, without the line that follows the mouse.
    QImage image();

signals:
    // A measuring cursor was placed, moved or removed.
    void cursorsChanged();

    // The time under the mouse and the three values there; an empty text when it left the chart.
    void cursorMoved(const QString& text);

    // A note was added, moved (when the drag ends), edited or removed.
    void notesChanged();
    // A double-click on note `index`.
    void noteEditWanted(int index);
    // A right-click (or the menu key) at `time` on the axis, on `note` when there is one there.
    void menuWanted(double time, std::optional<int> note, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void userMovedTimeAxis(const QCPRange& range);
    // The graphs given the envelope of the visible range, when what they show has changed.
    void updateEnvelopes();

    std::array<QCPGraph*, kTraces> m_traces{};
    std::array<QCPGraph*, kTraces> m_bands{};
    std::array<QCPGraph*, kTraces> m_referenceBands{};
    // Gives `line` (and its band) the envelope of `series` over [lower, upper], times moved by
    // `offset`.
    void drawEnvelope(QCPGraph* line, QCPGraph* band, const TrendSeries& series, double lower,
                      double upper, int columns, double offset, const QColor& fill);
    std::array<TrendSeries, kTraces> m_series;
    // What the graphs' envelopes were made of: the range, the columns and the number of samples
    // they depend on (up to the first after the range) and the clears seen.
    struct Drawn {
        double lower = 0;
        double upper = 0;
        int columns = 0;
        std::size_t samples = 0;
        quint64 clears = 0;
        double referenceOffset = 0;
        quint64 references = 0;
        bool operator==(const Drawn&) const = default;
    };
    std::optional<Drawn> m_drawn;
    quint64 m_clears = 0;
    QSharedPointer<QCPAxisTickerDateTime> m_ticker;
    QCPItemStraightLine* m_cursor = nullptr;
    struct Measuring {
        QCPItemStraightLine* line = nullptr;
        QCPItemText* label = nullptr;
        std::optional<double> time;
    };
    std::array<Measuring, 2> m_measuring;
    int m_focused = kCursorA;
    std::optional<double> m_pointer;   // the time under the mouse, while it is over the plot
    std::optional<QPoint> m_pressedAt; // where the left button went down on the plot
    std::optional<int> m_dragging;     // the cursor being dragged
    void showMeasuring(int which);
    // The placed cursor whose line is within a few pixels of x.
    std::optional<int> cursorNear(int x) const;
    TrendView m_view;
    bool m_settingRanges = false; // the program, not the user, is moving the axes

    struct NoteItems {
        QCPItemStraightLine* line = nullptr;
        QCPItemText* label = nullptr;
    };
    std::vector<TrendNote> m_notes;
    std::vector<NoteItems> m_noteItems;
    std::optional<int> m_draggingNote;
    bool m_noteMoved = false;
    double m_noteGrab = 0; // pixels from the dragged note's line to where it was grabbed
    // Sorts the notes by time and draws one item pair per note; returns where `index` went.
    int showNotes(int index = -1);

    std::array<TrendSeries, kTraces> m_reference;
    std::array<QCPGraph*, kTraces> m_referenceGraphs{};
    bool m_hasReference = false;
    double m_referenceOffset = 0;
    quint64 m_references = 0; // references set, so that a new one is drawn anew
    std::optional<double> m_referenceCursorA;
    std::vector<QCPItemRect*> m_gaps;
    Measuring m_referenceCursor;
    void showReferenceCursor();
};

} // namespace vk6
