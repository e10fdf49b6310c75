/*
 * A QCustomPlot widget that draws three TrendSeries traces, an optional reference run shifted in
 * time by an offset, the measuring cursors A and B, a hover line that follows the mouse, draggable
 * notes, and grey gap rectangles. Samples reach m_series through addPoint. updateView sets the
 * axes from m_view. After each layout, updateEnvelopes asks every series for a per-pixel-column
 * band and loads it into the graphs, unless the Drawn key shows nothing changed. Presses go first
 * to a cursor, then to a note, and otherwise to QCustomPlot's own time-axis drag. m_settingRanges
 * keeps the chart's own range changes from being recorded as the user's.
 */
#include "trend/ui/TrendChart.h"

#include "model/AtomicFile.h"
#include "model/PrintedPage.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFile>
#include <QPageLayout>
#include <QPdfWriter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vk6 {
namespace {

// Indexed by trace. updateEnvelopes copies each trace's current pen colour into its reference
// graph and fills, so these are only the starting colours.
const QColor kTraceColours[TrendChart::kTraces] = {Qt::blue, Qt::red, QColor(0, 160, 0)};
// The measuring cursors: a purple apart from the traces' blue, red and green.
const QColor kCursorColour(150, 0, 170);
// A press this close to a cursor line (pixels) grabs it; a press and release this close together
// is a click (QCustomPlot's own measure).
constexpr int kGrab = 4;
// Compared with the Manhattan length between the press and release points in mouseReleaseEvent.
constexpr int kClick = 3;
// The label text of each entry of m_measuring, by the same index.
const char* const kCursorNames[2] = {"A", "B"};
// Notes: a brown apart from the traces and the cursors, on a pale yellow label.
const QColor kNoteColour(150, 90, 0);
const QColor kNoteBackground(255, 248, 205);
// A stretch without the instrument: a pale grey over the plot.
const QColor kGapColour(120, 120, 120, 60);
// A note's label shows its first line up to this many characters.
constexpr int kNoteLabelChars = 40;

double NoteSeconds(const TrendNote& note)
{
    return static_cast<double>(note.msecsSinceEpoch) / 1000.0;
}

// Rounds to the nearest millisecond, so 12.3456 s becomes 12346 ms.
qint64 NoteMsecs(double seconds)
{
    return static_cast<qint64>(std::llround(seconds * 1000));
}

QString NoteLabel(const std::string& text)
{
    // Keeps only the first line of the note's text.
    QString line = QString::fromStdString(text).section('\n', 0, 0).trimmed();
    if (line.size() > kNoteLabelChars)
        line = line.left(kNoteLabelChars - 1) + QChar(0x2026);
    return line;
}

QString SecondsText(double time)
{
    // The cast truncates the milliseconds rather than rounding them, unlike NoteMsecs.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time * 1000)).toString("hh:mm:ss");
}

} // namespace

// Graphs are added in a fixed order: the three traces, the three reference lines, then the lower
// band edges for the traces and for the reference. m_traces, m_referenceGraphs, m_bands and
// m_referenceBands keep the pointers by trace index.
TrendChart::TrendChart(QWidget* parent) : QCustomPlot(parent)
{
    setObjectName("chart");
    setMouseTracking(true); // the cursor line follows the mouse without a button held
    setNoAntialiasingOnDrag(true);
    for (int n = 0; n < kTraces; ++n) {
        QCPGraph* graph = addGraph();
        graph->setPen(QPen(kTraceColours[n], 1));
        graph->setAdaptiveSampling(true);
        graph->setLineStyle(QCPGraph::lsLine);
        m_traces[static_cast<std::size_t>(n)] = graph;
    }
    // Hidden until updateEnvelopes shows them, which happens when a reference is set and its trace
    // is visible.
    for (int n = 0; n < kTraces; ++n) {
        QCPGraph* graph = addGraph();
        graph->setPen(QPen(kTraceColours[n], 1, Qt::DashLine));
        graph->setAdaptiveSampling(true);
        graph->setLineStyle(QCPGraph::lsLine);
        graph->setVisible(false);
        graph->removeFromLegend();
        m_referenceGraphs[static_cast<std::size_t>(n)] = graph;
    }
    // The bands' lower edges, drawn under nothing else and kept out of the legend.
    for (auto* bands : {&m_bands, &m_referenceBands})
        for (QCPGraph*& graph : *bands) {
            // Each holds a line's lower edge. drawEnvelope makes it the line's channel fill
            // partner only when the series is thinned.
            graph = addGraph();
            graph->setAdaptiveSampling(false);
            graph->setLineStyle(QCPGraph::lsLine);
            graph->setAntialiased(false);
            graph->setVisible(false);
            graph->removeFromLegend();
        }
    // The legend, shown with a reference only, lies above the plot in two rows (the traces, then
    // the reference's) so that it hides none of the data.
    axisRect()->insetLayout()->take(legend);
    legend->setVisible(false);
    // With three items a row, filled columns first, the three traces fill the first row and the
    // reference lines the second.
    legend->setWrap(kTraces);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setBorderPen(Qt::NoPen);
    legend->setIconSize(24, 10);
    legend->setRowSpacing(0);
    legend->setMargins(QMargins(4, 2, 4, 0));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    legend->setFont(small);
    // Kept as a member so that updateView can switch between "hh:mm:ss" and "hh:mm".
    m_ticker.reset(new QCPAxisTickerDateTime);
    m_ticker->setDateTimeFormat("hh:mm:ss");
    m_ticker->setDateTimeSpec(Qt::LocalTime);
    xAxis->setTicker(m_ticker);
    yAxis->setNumberFormat("g");
    yAxis->setNumberPrecision(6);
    yAxis->setRange(0, 100);
    xAxis->grid()->setVisible(true);
    yAxis->grid()->setVisible(true);
    // The mouse wheel zooms and a drag pans the time axis only.
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    // rangeChanged also fires for updateView's own setRange. userMovedTimeAxis ignores those calls
    // through m_settingRanges.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &TrendChart::userMovedTimeAxis);
    // After the layout the plot's width is known; the drawing follows (also into a picture).
    connect(this, &QCustomPlot::afterLayout, this, &TrendChart::updateEnvelopes);

    // The hover line. It follows the pointer and is hidden in exported pictures.
    m_cursor = new QCPItemStraightLine(this);
    m_cursor->setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    m_cursor->setVisible(false);
    m_cursor->setSelectable(false);

    for (std::size_t k = 0; k < m_measuring.size(); ++k) {
        Measuring& m = m_measuring[k];
        m.line = new QCPItemStraightLine(this);
        m.line->setPen(QPen(kCursorColour, 1.5));
        m.line->setSelectable(false);
        m.line->setVisible(false);
        m.label = new QCPItemText(this);
        m.label->setText(kCursorNames[k]);
        m.label->setColor(Qt::white);
        m.label->setBrush(kCursorColour);
        m.label->setPadding(QMargins(3, 1, 3, 1));
        QFont bold = font();
        bold.setBold(true);
        m.label->setFont(bold);
        // X is a time in plot coordinates and Y a fraction of the axis rect. showMeasuring puts Y
        // at 0, so the label hangs from the top edge.
        m.label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m.label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        m.label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        m.label->setClipToAxisRect(true);
        m.label->setSelectable(false);
        m.label->setVisible(false);
    }
    m_referenceCursor.line = new QCPItemStraightLine(this);
    m_referenceCursor.line->setPen(QPen(kCursorColour, 1.5, Qt::DashLine));
    m_referenceCursor.line->setSelectable(false);
    m_referenceCursor.line->setVisible(false);
    m_referenceCursor.label = new QCPItemText(this);
    m_referenceCursor.label->setText("A ref");
    m_referenceCursor.label->setColor(kCursorColour);
    m_referenceCursor.label->setBrush(Qt::white);
    m_referenceCursor.label->setPen(QPen(kCursorColour, 1, Qt::DashLine));
    m_referenceCursor.label->setPadding(QMargins(3, 1, 3, 1));
    // Anchored at its bottom at Y = 1, on the axis rect's lower edge, so that it does not cover
    // A's label at the top.
    m_referenceCursor.label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_referenceCursor.label->position->setTypeX(QCPItemPosition::ptPlotCoords);
    m_referenceCursor.label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    m_referenceCursor.label->setClipToAxisRect(true);
    m_referenceCursor.label->setSelectable(false);
    m_referenceCursor.label->setVisible(false);
    setFocusPolicy(Qt::StrongFocus);
}

const QColor& TrendChart::noteColour()
{
    return kNoteColour;
}

void TrendChart::setNotes(std::vector<TrendNote> notes)
{
    // Indexes held by a note drag would refer to the old list, so the drag is dropped. Unlike the
    // single edits below, this emits no notesChanged.
    m_notes = std::move(notes);
    m_draggingNote.reset();
    showNotes();
}

int TrendChart::addNote(double time, const QString& text)
{
    m_notes.push_back({NoteMsecs(time), text.toStdString()});
    // m_notes is re-sorted, so the returned index is the new note's sorted place. With notes at 10
    // s and 30 s, one added at 20 s is pushed as index 2 and returned as 1.
    const int index = showNotes(static_cast<int>(m_notes.size()) - 1);
    emit notesChanged();
    return index;
}

void TrendChart::setNoteText(int index, const QString& text)
{
    // at() throws std::out_of_range for an index outside the notes. showNotes refreshes the label.
    m_notes.at(static_cast<std::size_t>(index)).text = text.toStdString();
    showNotes();
    emit notesChanged();
}

void TrendChart::moveNote(int index, double time)
{
    m_notes.at(static_cast<std::size_t>(index)).msecsSinceEpoch = NoteMsecs(time);
    showNotes();
    emit notesChanged();
}

void TrendChart::removeNote(int index)
{
    m_notes.erase(m_notes.begin() + index);
    showNotes();
    emit notesChanged();
}

int TrendChart::showNotes(int index)
{
    // Sorted by time, the one asked for followed to its place (equal times keep their order).
    std::vector<std::size_t> order(m_notes.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // stable_sort keeps notes with equal times in their previous order. That keeps item k and the
    // rows stable between calls.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return m_notes[a].msecsSinceEpoch < m_notes[b].msecsSinceEpoch;
    });
    std::vector<TrendNote> sorted;
    sorted.reserve(m_notes.size());
    int moved = -1;
    for (std::size_t k = 0; k < order.size(); ++k) {
        sorted.push_back(std::move(m_notes[order[k]]));
        // moved stays -1 when no note had the index passed in.
        if (static_cast<int>(order[k]) == index)
            moved = static_cast<int>(k);
    }
    m_notes = std::move(sorted);

    // Items are reused by position: surplus ones are removed and missing ones created. The loop
    // below then places all of them, so item k always shows note k.
    while (m_noteItems.size() > m_notes.size()) {
        removeItem(m_noteItems.back().line);
        removeItem(m_noteItems.back().label);
        m_noteItems.pop_back();
    }
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    while (m_noteItems.size() < m_notes.size()) {
        NoteItems items;
        items.line = new QCPItemStraightLine(this);
        items.line->setPen(QPen(kNoteColour, 1, Qt::DotLine));
        items.line->setSelectable(false);
        items.label = new QCPItemText(this);
        items.label->setColor(kNoteColour.darker(130));
        items.label->setBrush(kNoteBackground);
        items.label->setPen(QPen(kNoteColour, 1));
        items.label->setPadding(QMargins(3, 1, 3, 1));
        items.label->setFont(small);
        items.label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        items.label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        items.label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        items.label->setClipToAxisRect(true);
        items.label->setSelectable(false);
        m_noteItems.push_back(items);
    }
    for (std::size_t k = 0; k < m_notes.size(); ++k) {
        const double t = NoteSeconds(m_notes[k]);
        m_noteItems[k].line->point1->setCoords(t, 0);
        m_noteItems[k].line->point2->setCoords(t, 1);
        m_noteItems[k].label->setText(NoteLabel(m_notes[k].text));
        // Three rows under the cursors' labels, so that notes close together stay readable.
        m_noteItems[k].label->position->setCoords(t, 0.08 + 0.07 * static_cast<double>(k % 3));
    }
    // A queued replot merges the replots of several calls into one redraw.
    replot(QCustomPlot::rpQueuedReplot);
    return moved;
}

std::optional<int> TrendChart::noteAt(const QPoint& pos) const
{
    // Presses outside the plot area never hit a note, even where a label is clipped.
    if (!axisRect()->rect().contains(pos))
        return std::nullopt;
    // The label drawn last (on top) first: anywhere on its box, or a few pixels off it.
    for (std::size_t k = m_notes.size(); k-- > 0;) {
        const QCPItemText* label = m_noteItems[k].label;
        const QRectF box =
            QRectF(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition())
                .normalized()
                .adjusted(-kGrab, -kGrab, kGrab, kGrab);
        // Only visible labels are hit, each inside its box widened by kGrab pixels on every side.
        // The lines are tried only after every label has missed.
        if (label->visible() && box.contains(pos))
            return static_cast<int>(k);
    }
    // A line is hit within kGrab pixels horizontally, at any height.
    for (std::size_t k = m_notes.size(); k-- > 0;)
        if (std::abs(xAxis->coordToPixel(NoteSeconds(m_notes[k])) - pos.x()) <= kGrab)
            return static_cast<int>(k);
    return std::nullopt;
}

void TrendChart::setReference(std::array<TrendSeries, kTraces> series,
                              const std::array<QString, kTraces>& names)
{
    m_reference = std::move(series);
    m_hasReference = true;
    // The changed count alters the Drawn key, so updateEnvelopes redraws even when the range has
    // not moved.
    ++m_references;
    // A reference cursor is a time of the old run, so it is dropped.
    m_referenceCursorA.reset();
    for (std::size_t n = 0; n < m_referenceGraphs.size(); ++n) {
        m_referenceGraphs[n]->setName(names[n]);
        m_referenceGraphs[n]->data()->clear();
    }
    // The legend tells the runs apart: the traces, then their references.
    legend->clearItems();
    for (QCPGraph* graph : m_traces)
        graph->addToLegend();
    for (QCPGraph* graph : m_referenceGraphs)
        graph->addToLegend();
    // The legend row is inserted only the first time. A second reference reuses it.
    if (!legend->visible()) {
        plotLayout()->insertRow(0);
        plotLayout()->addElement(0, 0, legend);
        // The tiny stretch factor keeps the legend row at its minimum height, leaving the height
        // to the plot.
        plotLayout()->setRowStretchFactor(0, 0.001);
        legend->setVisible(true);
    }
    showReferenceCursor();
}

void TrendChart::closeReference()
{
    m_reference = {};
    m_hasReference = false;
    ++m_references;
    m_referenceCursorA.reset();
    for (std::size_t n = 0; n < m_referenceGraphs.size(); ++n) {
        m_referenceGraphs[n]->data()->clear();
        m_referenceGraphs[n]->setVisible(false);
        // Without a fill partner the line stops filling against its cleared band.
        m_referenceGraphs[n]->setChannelFillGraph(nullptr);
        m_referenceBands[n]->data()->clear();
        m_referenceBands[n]->setVisible(false);
    }
    if (legend->visible()) {
        plotLayout()->take(legend);
        // simplify removes the empty row that the legend left behind.
        plotLayout()->simplify();
        legend->setVisible(false);
    }
    showReferenceCursor();
}

void TrendChart::setReferenceOffset(double seconds)
{
    // A non-finite offset falls back to 0, so the reference never moves off the axis.
    m_referenceOffset = std::isfinite(seconds) ? seconds : 0;
    showReferenceCursor();
}

void TrendChart::placeReferenceCursorA(double timeOnAxis)
{
    if (!m_hasReference)
        return;
    // Stored in the reference's own time, so a new offset moves the cursor with the reference
    // traces. With offset 3600, a click at axis time 10 000 s stores 6400 s; with the offset then
    // changed to 7200 it is drawn at 13 600 s.
    m_referenceCursorA = timeOnAxis - m_referenceOffset;
    showReferenceCursor();
}

void TrendChart::placeReferenceCursorAtPointer()
{
    // m_pointer holds the pointer's time while it is over the plot. Otherwise the middle of the
    // time axis is used.
    placeReferenceCursorA(m_pointer ? *m_pointer : xAxis->range().center());
}

void TrendChart::showReferenceCursor()
{
    const bool shown = m_hasReference && m_referenceCursorA;
    if (shown) {
        const double t = *m_referenceCursorA + m_referenceOffset;
        m_referenceCursor.line->point1->setCoords(t, 0);
        m_referenceCursor.line->point2->setCoords(t, 1);
        m_referenceCursor.label->position->setCoords(t, 1);
    }
    m_referenceCursor.line->setVisible(shown);
    m_referenceCursor.label->setVisible(shown);
    replot(QCustomPlot::rpQueuedReplot);
    emit cursorsChanged();
}

const QColor& TrendChart::gapColour()
{
    return kGapColour;
}

void TrendChart::markGap(double from, double to)
{
    auto* gap = new QCPItemRect(this);
    gap->topLeft->setTypeX(QCPItemPosition::ptPlotCoords);
    gap->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
    gap->bottomRight->setTypeX(QCPItemPosition::ptPlotCoords);
    gap->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
    gap->topLeft->setCoords(from, 0);
    gap->bottomRight->setCoords(to, 1);
    gap->setPen(Qt::NoPen);
    gap->setBrush(kGapColour);
    gap->setSelectable(false);
    gap->setClipToAxisRect(true);
    m_gaps.push_back(gap);
    replot(QCustomPlot::rpQueuedReplot);
}

QImage TrendChart::image()
{
    // The hover line is left out of the picture and then restored as it was.
    const bool following = m_cursor->visible();
    m_cursor->setVisible(false);
    QImage picture = toPixmap().toImage();
    m_cursor->setVisible(following);
    return picture;
}

const QColor& TrendChart::cursorColour()
{
    return kCursorColour;
}

std::optional<double> TrendChart::cursorTime(int which) const
{
    return m_measuring.at(static_cast<std::size_t>(which)).time;
}

void TrendChart::showMeasuring(int which)
{
    Measuring& m = m_measuring.at(static_cast<std::size_t>(which));
    const bool shown = m.time.has_value();
    if (shown) {
        m.line->point1->setCoords(*m.time, 0);
        m.line->point2->setCoords(*m.time, 1);
        m.label->position->setCoords(*m.time, 0);
    }
    m.line->setVisible(shown);
    m.label->setVisible(shown);
    replot(QCustomPlot::rpQueuedReplot);
    emit cursorsChanged();
}

void TrendChart::placeCursor(int which, double time)
{
    m_measuring.at(static_cast<std::size_t>(which)).time = time;
    m_focused = which;
    showMeasuring(which);
}

void TrendChart::placeCursorAtPointer(int which)
{
    placeCursor(which, m_pointer ? *m_pointer : xAxis->range().center());
}

void TrendChart::stepCursor(int steps, bool tenths)
{
    // Acts on the focused cursor only, and does nothing while that cursor is unplaced.
    std::optional<double>& time = m_measuring[static_cast<std::size_t>(m_focused)].time;
    if (!time || steps == 0)
        return;
    if (tenths) {
        *time += xAxis->range().size() / 10 * steps;
    } else {
        const TrendSeries& s = m_series[0];
        // Steps go to the next sample time of trace 0, and stop at the last sample. upperIndex
        // skips every sample at the current time, so samples sharing a time count as one step.
        for (; steps > 0 && s.upperIndex(*time) < s.size(); --steps)
            *time = s[s.upperIndex(*time)].t;
        // lowerIndex gives the first sample at or after the time, so the sample before it is the
        // previous distinct time. Stepping stops at the first sample.
        for (; steps < 0 && s.lowerIndex(*time) > 0; ++steps)
            *time = s[s.lowerIndex(*time) - 1].t;
    }
    showMeasuring(m_focused);
}

void TrendChart::removeCursor()
{
    m_measuring[static_cast<std::size_t>(m_focused)].time.reset();
    showMeasuring(m_focused);
    // Focus passes to the other cursor, so a second remove takes that one.
    m_focused = 1 - m_focused;
}

void TrendChart::removeCursors()
{
    for (int which : {kCursorA, kCursorB}) {
        m_measuring[static_cast<std::size_t>(which)].time.reset();
        showMeasuring(which);
    }
    m_focused = kCursorA;
}

std::optional<int> TrendChart::cursorNear(int x) const
{
    std::optional<int> nearest;
    // The half pixel lets a line exactly kGrab pixels away still count, since pixel positions are
    // fractional.
    double best = kGrab + 0.5;
    // The focused cursor first, so that of two lines on each other it is the one grabbed.
    for (int which : {m_focused, 1 - m_focused}) {
        const std::optional<double>& t = m_measuring[static_cast<std::size_t>(which)].time;
        if (!t)
            continue;
        const double distance = std::abs(xAxis->coordToPixel(*t) - x);
        // With strict <, a tie goes to the one tried first, the focused cursor.
        if (distance < best) {
            best = distance;
            nearest = which;
        }
    }
    return nearest;
}

void TrendChart::clearTraces()
{
    // Only when a cursor is placed, which avoids redraws and signals for nothing.
    if (m_measuring[0].time || m_measuring[1].time)
        removeCursors();
    for (std::size_t n = 0; n < m_traces.size(); ++n) {
        m_series[n].clear();
        m_traces[n]->data()->clear();
        m_bands[n]->data()->clear();
    }
    // Changes the Drawn key, so the next layout redraws the emptied graphs.
    ++m_clears;
    setNotes({}); // the notes belong to the run cleared
    for (QCPItemRect* gap : m_gaps)
        removeItem(gap);
    m_gaps.clear();
    hideCursor();
}

void TrendChart::addPoint(double time, const std::array<double, kTraces>& values)
{
    // Only stores the samples. They are drawn when a replot next triggers afterLayout and so
    // updateEnvelopes.
    for (std::size_t n = 0; n < m_traces.size(); ++n)
        m_series[n].append(time, values[n]);
}

int TrendChart::pointCount() const
{
    return static_cast<int>(m_series[0].size());
}

TrendExtent TrendChart::extent(double now) const
{
    TrendExtent e;
    e.last = now;
    // The first and last times come from trace 0 alone.
    const TrendSeries& times = m_series[0];
    if (times.empty())
        return e;
    e.empty = false;
    e.first = times[0].t;
    e.last = times[times.size() - 1].t;
    // The value axis follows the shown traces only when it is not fixed, over all their samples.
    if (!m_view.fixed()) {
        bool any = false;
        for (std::size_t n = 0; n < m_traces.size(); ++n) {
            const TrendSeries& s = m_series[n];
            if (!m_traces[n]->visible() || s.empty())
                continue;
            // extremes over the whole series is O(log n), so this stays cheap however long the
            // run.
            const TrendExtremes x = s.extremes(0, s.size());
            e.low = any ? std::min(e.low, s[x.min].v) : s[x.min].v;
            e.high = any ? std::max(e.high, s[x.max].v) : s[x.max].v;
            any = true;
        }
    }
    return e;
}

void TrendChart::updateEnvelopes()
{
    const QCPRange range = xAxis->range();
    // One column per pixel of the plot's width, and at least one.
    const int columns = std::max(1, axisRect()->width());
    const std::size_t size = m_series[0].size();
    // The reference follows its trace's colour and visibility, the bands their lines'.
    for (std::size_t n = 0; n < m_traces.size(); ++n) {
        QCPGraph* ref = m_referenceGraphs[n];
        ref->setVisible(m_hasReference && m_traces[n]->visible());
        const QColor colour = m_traces[n]->pen().color();
        // A changed trace colour is passed to the reference line here.
        if (ref->pen().color() != colour) {
            ref->setPen(QPen(colour, 1, Qt::DashLine));
            m_drawn.reset(); // the fills take the colour too
        }
        // A band is shown only while its line fills down to it. drawEnvelope sets that pairing.
        for (auto [line, band] :
             {std::pair{m_traces[n], m_bands[n]}, std::pair{ref, m_referenceBands[n]}})
            band->setVisible(line->visible() && line->channelFillGraph() != nullptr);
    }
    // The sample count stops one past the right edge, so only samples that are drawn, including
    // the first one after the range, change the key. For a range ending at 100 s with samples at
    // 99, 101 and 102 s, appending 102 leaves the key as it was.
    const Drawn now{range.lower, range.upper,
                    columns,     std::min(size, m_series[0].upperIndex(range.upper) + 1),
                    m_clears,    m_referenceOffset,
                    m_references};
    if (m_drawn == now)
        return;
    m_drawn = now;
    for (std::size_t n = 0; n < m_traces.size(); ++n) {
        const QColor colour = m_traces[n]->pen().color();
        drawEnvelope(m_traces[n], m_bands[n], m_series[n], range.lower, range.upper, columns, 0,
                     colour);
        // The reference: the same stretch of the axis in its own time, its band paler.
        QColor pale = colour;
        pale.setAlpha(90);
        // With no reference an empty series is drawn, which clears the reference graphs.
        drawEnvelope(m_referenceGraphs[n], m_referenceBands[n],
                     m_hasReference ? m_reference[n] : TrendSeries(), range.lower, range.upper,
                     columns, m_referenceOffset, pale);
    }
}

void TrendChart::drawEnvelope(QCPGraph* line, QCPGraph* band, const TrendSeries& series,
                              double lower, double upper, int columns, double offset,
                              const QColor& fill)
{
    // The reference is asked for the same stretch of axis in its own time, and the offset is added
    // back to every point. The traces use an offset of 0.
    const TrendSeries::Band shown = series.band(lower - offset, upper - offset, columns);
    const auto set = [offset](QCPGraph* graph, const std::vector<TrendSample>& samples) {
        QVector<QCPGraphData> points(static_cast<qsizetype>(samples.size()));
        for (std::size_t k = 0; k < samples.size(); ++k)
            points[static_cast<qsizetype>(k)] = QCPGraphData(samples[k].t + offset, samples[k].v);
        // The true flag tells QCustomPlot the points are already in time order, which band's
        // output keeps.
        graph->data()->set(points, true);
    };
    set(line, shown.upper);
    set(band, shown.lower);
    // When not thinned, the lower list is empty and the band stays hidden. The line then draws the
    // samples on its own, with no fill.
    band->setVisible(shown.thinned && line->visible());
    QPen edge = line->pen();
    edge.setWidthF(1);
    band->setPen(edge);
    // Thinned, the columns are filled rather than drawn as smoothed lines: as fast as a short run.
    line->setChannelFillGraph(shown.thinned ? band : nullptr);
    line->setBrush(shown.thinned ? QBrush(fill) : Qt::NoBrush);
    // Antialiasing applies only to unthinned lines. Thinned columns are drawn as a plain fill.
    line->setAntialiased(!shown.thinned);
    line->setAntialiasedFill(false);
}

void TrendChart::updateView(double now)
{
    const TrendExtent shown = extent(now);
    const AxisRange time = m_view.timeRange(shown);
    const AxisRange value = m_view.valueRange(shown);
    // Seconds appear for the minute spans, and whenever the view was paged or zoomed, because then
    // the width is not one of the hour spans.
    m_ticker->setDateTimeFormat(SpanShowsSeconds(m_view.span()) || !m_view.following() ? "hh:mm:ss"
                                                                                       : "hh:mm");
    // Without the flag, userMovedTimeAxis would store these ranges in m_view. The view would then
    // stop following after its first update.
    m_settingRanges = true;
    xAxis->setRange(time.lower, time.upper);
    yAxis->setRange(value.lower, value.upper);
    m_settingRanges = false;
    replot(QCustomPlot::rpQueuedReplot);
}

void TrendChart::userMovedTimeAxis(const QCPRange& range)
{
    if (!m_settingRanges)
        m_view.setTimeRange({range.lower, range.upper});
}

bool TrendChart::valuesAt(double time, std::array<double, kTraces>& values) const
{
    for (std::size_t n = 0; n < m_traces.size(); ++n) {
        // Every trace must hold a value, hidden ones too. Before the first sample there is none,
        // and the whole readout fails.
        const std::optional<double> v = m_series[n].valueAt(time);
        if (!v)
            return false;
        values[n] = *v;
    }
    return true;
}

void TrendChart::setCursor(double time)
{
    std::array<double, kTraces> values{};
    // The hover line is also hidden after trace 0's last sample, where valueAt would still repeat
    // that last value.
    if (!valuesAt(time, values) || time > m_series[0][m_series[0].size() - 1].t) {
        hideCursor();
        return;
    }
    m_cursor->point1->setCoords(time, 0);
    m_cursor->point2->setCoords(time, 1);
    m_cursor->setVisible(true);
    replot(QCustomPlot::rpQueuedReplot);
    QString text = SecondsText(time);
    for (int n = 0; n < kTraces; ++n)
        if (m_traces[static_cast<std::size_t>(n)]->visible())
            text += QString("   %1: %2%")
                        .arg(m_traces[static_cast<std::size_t>(n)]->name())
                        .arg(values[static_cast<std::size_t>(n)], 0, 'f', 1);
    emit cursorMoved(text);
}

void TrendChart::hideCursor()
{
    if (m_cursor->visible()) {
        m_cursor->setVisible(false);
        replot(QCustomPlot::rpQueuedReplot);
    }
    // The empty text is emitted even when the line was already hidden. Only the replot is skipped.
    emit cursorMoved(QString());
}

void TrendChart::mousePressEvent(QMouseEvent* event)
{
    const bool onPlot = axisRect()->rect().contains(event->pos());
    // m_pressedAt is set only for left presses on the plot that do not grab a cursor or note.
    // mouseReleaseEvent relies on that for click detection.
    if (event->button() == Qt::LeftButton && onPlot) {
        m_pressedAt = event->pos();
        m_dragging = cursorNear(event->pos().x());
        if (m_dragging) {
            // A grabbed cursor moves; the time axis stays where it is.
            m_focused = *m_dragging;
            event->accept();
            return;
        }
        m_draggingNote = noteAt(event->pos());
        m_noteMoved = false;
        if (m_draggingNote) {
            // Held by its line, the line follows the mouse; held by its label, the label keeps
            // its place under the mouse.
            const double fromLine =
                event->pos().x() - xAxis->coordToPixel(NoteSeconds(
                                       m_notes[static_cast<std::size_t>(*m_draggingNote)]));
            m_noteGrab = std::abs(fromLine) <= kGrab ? 0 : fromLine;
            event->accept();
            return;
        }
    }
    QCustomPlot::mousePressEvent(event);
}

void TrendChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->pos();
    if (m_dragging) {
        const QCPRange range = xAxis->range();
        // The dragged cursor is clamped to the shown time range.
        placeCursor(*m_dragging, std::clamp(xAxis->pixelToCoord(at.x()), range.lower, range.upper));
        event->accept();
    } else if (m_draggingNote) {
        // Dragged along without sorting; put in its place when the drag ends.
        const QCPRange range = xAxis->range();
        const double t =
            std::clamp(xAxis->pixelToCoord(at.x() - m_noteGrab), range.lower, range.upper);
        const auto k = static_cast<std::size_t>(*m_draggingNote);
        // Notes are sorted only on release, so *m_draggingNote stays a valid index for the whole
        // drag.
        m_notes[k].msecsSinceEpoch = NoteMsecs(t);
        m_noteItems[k].line->point1->setCoords(t, 0);
        m_noteItems[k].line->point2->setCoords(t, 1);
        // Keeps the label in its row while it moves.
        m_noteItems[k].label->position->setCoords(t, m_noteItems[k].label->position->value());
        m_noteMoved = true;
        replot(QCustomPlot::rpQueuedReplot);
        event->accept();
    } else {
        QCustomPlot::mouseMoveEvent(event);
    }
    // The hover readout is updated during drags too.
    if (axisRect()->rect().contains(at)) {
        m_pointer = xAxis->pixelToCoord(at.x());
        setCursor(*m_pointer);
        // The resize pointer is shown only without a button held, so it does not change during a
        // pan.
        if (!event->buttons())
            QWidget::setCursor(cursorNear(at.x()) || noteAt(at) ? Qt::SizeHorCursor
                                                                : Qt::ArrowCursor);
    } else {
        m_pointer.reset();
        hideCursor();
    }
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<QPoint> pressed = m_pressedAt;
    const bool dragged = m_dragging.has_value();
    const std::optional<int> note = m_draggingNote;
    // All drag state is cleared before any return, so no path leaves a drag active.
    m_pressedAt.reset();
    m_dragging.reset();
    m_draggingNote.reset();
    if (dragged) {
        event->accept();
        return;
    }
    if (note) {
        // A note let go: in its place among the others, and kept.
        if (m_noteMoved) {
            showNotes();
            emit notesChanged();
        }
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
    // A press and release in one place is a click: it places A, with Shift B, with Ctrl the
    // reference's A.
    if (event->button() == Qt::LeftButton && pressed &&
        (event->pos() - *pressed).manhattanLength() <= kClick) {
        const double t = xAxis->pixelToCoord(event->pos().x());
        // Ctrl without a reference falls through and places A, or B with Shift.
        if (event->modifiers() & Qt::ControlModifier && m_hasReference)
            placeReferenceCursorA(t);
        else
            placeCursor(event->modifiers() & Qt::ShiftModifier ? kCursorB : kCursorA, t);
    }
}

void TrendChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on a note opens it for editing, and does not go to QCustomPlot.
    if (const std::optional<int> note = noteAt(event->pos())) {
        event->accept();
        emit noteEditWanted(*note);
        return;
    }
    QCustomPlot::mouseDoubleClickEvent(event);
}

bool TrendChart::event(QEvent* event)
{
    // A note's whole text as its tooltip (the label shows its first line).
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<int> note = noteAt(help->pos()))
            QToolTip::showText(
                help->globalPos(),
                QString::fromStdString(m_notes[static_cast<std::size_t>(*note)].text), this);
        else
            QToolTip::hideText();
        // The tooltip event is consumed even when no note is under the pointer.
        return true;
    }
    return QCustomPlot::event(event);
}

void TrendChart::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint at = event->pos();
    if (event->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard: at the focused cursor, else the middle of the time axis.
        const std::optional<double> t = m_measuring[static_cast<std::size_t>(m_focused)].time;
        // The keyboard menu opens at the focused cursor's time, or at the middle of the time axis,
        // at mid-height of the plot.
        at = QPoint(int(std::round(xAxis->coordToPixel(t ? *t : xAxis->range().center()))),
                    axisRect()->center().y());
    }
    // When that point is off the plot, for example because the cursor has scrolled out of view, no
    // menu opens.
    if (!axisRect()->rect().contains(at))
        return;
    event->accept();
    // Passes the time under the point, the note there if any, and the screen position for the
    // menu.
    emit menuWanted(xAxis->pixelToCoord(at.x()), noteAt(at), mapToGlobal(at));
}

void TrendChart::leaveEvent(QEvent* event)
{
    QCustomPlot::leaveEvent(event);
    // The hover line has no pointer time to follow once the mouse leaves.
    m_pointer.reset();
    hideCursor();
}

FileStatus TrendChart::writePng(const QString& path)
{
    const std::string file = QFile::encodeName(path).toStdString();
    QImage image = this->image();
    // 96 / 0.0254 is about 3779.5, which qRound turns into 3780 dots per metre.
    constexpr double kDotsPerMetre = 96 / 0.0254; // the screen's 96 dpi
    image.setDotsPerMeterX(qRound(kDotsPerMetre));
    image.setDotsPerMeterY(qRound(kDotsPerMetre));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into memory first means a failed encode returns NotDrawn before any file is
    // touched.
    if (!image.save(&buffer, "PNG"))
        return FileFailure(FileProblem::NotDrawn, file);
    return WriteFileAtomically(file, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

FileStatus TrendChart::writePdf(const QString& path)
{
    // The page is w x h points, one for each pixel of the widget.
    const int w = width();
    const int h = height();
    // One point of the page for each pixel of the chart, drawn as vectors.
    const QPageLayout page(
        QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF());
    return WritePdfFile(QFile::encodeName(path).toStdString(), page,
                        QStringLiteral("TWP-VK6 trend"), [&](QPagedPaintDevice& device) {
                            // Texts keep their size against the chart only at the screen's
                            // resolution.
                            if (auto* pdf = dynamic_cast<QPdfWriter*>(&device))
                                pdf->setResolution(logicalDpiX());
                            QCPPainter painter;
                            if (!painter.begin(&device))
                                return false;
                            painter.setMode(QCPPainter::pmVectorized);
                            // The painter's window maps the chart's w x h pixel coordinates onto
                            // the whole page.
                            painter.setWindow(0, 0, w, h);
                            // The hover line is left out of the PDF and then restored as it was.
                            const bool following = m_cursor->visible();
                            m_cursor->setVisible(false);
                            toPainter(&painter, w, h);
                            m_cursor->setVisible(following);
                            return painter.end();
                        });
}

} // namespace vk6
