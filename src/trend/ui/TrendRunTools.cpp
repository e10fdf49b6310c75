/*
 * Wires the trend window's run tools to the chart. The constructor builds one QAction per Command,
 * and each action calls a note, reference or export method that reads or changes the chart through
 * its public calls. setRun and addRunLog keep m_logs, the run's logs each with the time it starts
 * from. saveNotes splits the chart's notes by those starts, so each log's notes file holds its own
 * stretch, and exportRange writes the chosen stretch with its notes beside the new file.
 * m_alignment and m_typed hold the reference's last alignment so that realign can repeat it, and
 * markAlignment keeps the checked menu item in step with them.
 */
#include "trend/ui/TrendRunTools.h"

#include "model/DateText.h"
#include "model/DisplayLanguage.h"
#include "trend/TrendCursors.h"
#include "trend/TrendExport.h"
#include "trend/TrendLog.h"
#include "trend/TrendNotes.h"
#include "trend/TrendSeries.h"
#include "trend/ui/TrendChart.h"
#include "uikit/FileDialogs.h"
#include "uikit/FileMessages.h"
#include "uikit/MenuKeys.h"
#include "uikit/PlainMessage.h"
#include "uikit/UiText.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QThread>

#include <cmath>
#include <limits>

namespace vk6 {
namespace {

// Indexed by Command: the constructor builds action c from entry c, so the order must match the
// enum.
constexpr BiText kCommandTexts[TrendRunTools::Commands] = {
    {"メモを追加(&N)...", "Add &note..."},
    {"比較用ログを開く(&R)...", "Open &reference log..."},
    {"開始時刻で合わせる(&S)", "Align at the &starts"},
    {"カーソルAで合わせる(&A)", "Align at cursor &A"},
    {"ずらす時間を入力(&O)...", "Shift by a typed &offset..."},
    {"比較用ログを閉じる(&L)", "C&lose reference"},
    {"範囲をCSVで書き出す(&X)...", "&Export range as CSV..."},
};
constexpr BiText kAddNote{"メモを追加...", "Add note..."};
constexpr BiText kEditNote{"メモを編集...", "Edit note..."};
constexpr BiText kDeleteNote{"メモを削除", "Delete note"};
constexpr BiText kCursorAHere{"カーソルAをここに置く", "Place cursor A here"};
constexpr BiText kCursorBHere{"カーソルBをここに置く", "Place cursor B here"};
constexpr BiText kReferenceAHere{"比較用カーソルAをここに置く",
                                 "Place the reference's cursor A here"};
// %1 is filled with the note's time as TimeText gives it.
constexpr BiText kNoteAt{"%1 のメモ:", "Note at %1:"};
constexpr BiText kAddNoteTitle{"メモを追加", "Add note"};
constexpr BiText kEditNoteTitle{"メモを編集", "Edit note"};
constexpr BiText kNotesNotKept{"ログがないため、メモはこの記録を表示している間だけ残ります。",
                               "There is no log to keep the notes beside: they last while this "
                               "run is shown."};
constexpr BiText kPlaceCursorsFirst{
    "先にこの記録にカーソルAを、比較用ログに比較用カーソルA(Ctrl+クリック)を置いてください。",
    "Place cursor A on this run and the reference's cursor A (Ctrl+click) on the reference first."};
constexpr BiText kShiftTitle{"比較用ログをずらす", "Shift reference"};
constexpr BiText kShiftLabel{"この記録の開始から比較用ログの開始までの秒数(前なら負):",
                             "Seconds from the start of this run to the start of the reference "
                             "(negative: before):"};
// %1 is the reference log's channel name, or the Graph n fallback, so the reference's traces can
// be told from the run's.
constexpr BiText kReferenceName{"%1 比較", "%1 ref"};
constexpr BiText kGraphName{"グラフ%1", "Graph %1"};
constexpr BiText kOpenReferenceTitle{"比較用ログを開く", "Open reference log"};
constexpr BiText kTrendLogFilter{"トレンドログ (*.csv)", "Trend log (*.csv)"};
constexpr BiText kExportTitle{"範囲をCSVで書き出す", "Export range as CSV"};
// %1 is the time from which the chart holds every sample, as fullResolutionFrom reports it.
constexpr BiText kThinned{
    "%1 より前はこの画面では間引いて保持しています。その範囲は元のログから書き出してください。",
    "Before %1 the window keeps only the extremes of the samples: open the run's log to export "
    "that stretch whole."};
// %1 is the number of rows written, %2 the path with native separators.
constexpr BiText kExported{"%1 行を %2 に書き出しました。", "%1 rows written to %2."};

// Whatever DisplayLanguage returns at the time of the call, so texts and files follow the language
// current then.
Language Lang()
{
    return DisplayLanguage();
}

QString TimeText(double seconds)
{
    // Seconds since the epoch are rounded to the nearest millisecond before display, e.g. 12.3456
    // s becomes 12346 ms.
    return DateText(
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000))), Lang(),
        TimeDetail::Seconds);
}

QStatusBar* StatusBarOf(QWidget& window)
{
    // Null when the window is not a QMainWindow; callers then skip their status message.
    auto* main = qobject_cast<QMainWindow*>(&window);
    return main ? main->statusBar() : nullptr;
}

} // namespace

TrendLogResult ReadTrendLogWhileWaiting(QWidget& window, const QString& path)
{
    // The worker writes into result through a reference, so this function must not return before
    // the thread has ended.
    TrendLogResult result;
    const std::string file = path.toStdString();
    const Language lang = Lang();
    // The path and language are taken here on the GUI thread and copied into the lambda.
    QThread* reader = QThread::create([&result, file, lang] { result = ReadTrendLog(file, lang); });
    QEventLoop loop;
    // Connected before start; finished reaches the loop queued on this thread, so even a read that
    // ends before exec begins still quits the loop once it runs.
    QObject::connect(reader, &QThread::finished, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The nested loop keeps events flowing, so the window is disabled to keep the user from
    // starting other work meanwhile.
    window.setEnabled(false);
    reader->start();
    loop.exec();
    // The loop quits on finished; wait makes sure the thread has fully stopped before it is
    // deleted.
    reader->wait();
    delete reader;
    window.setEnabled(true);
    QApplication::restoreOverrideCursor();
    return result;
}

TrendRunTools::TrendRunTools(TrendChart& chart, QWidget& window)
    : QObject(&window), m_chart(chart), m_window(window)
{
    for (int c = 0; c < Commands; ++c) {
        m_actions[c] = new QAction(Tr(kCommandTexts[c]), &window);
        // Object names runTool0 to runTool6 follow the Command order.
        m_actions[c]->setObjectName(QStringLiteral("runTool%1").arg(c));
    }
    // A plain N key: added to the chart with WidgetWithChildrenShortcut, it fires only while the
    // chart or a child of it has the focus.
    m_actions[AddNote]->setShortcut(QKeySequence(Qt::Key_N));
    m_actions[AddNote]->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    chart.addAction(m_actions[AddNote]);
    connect(m_actions[AddNote], &QAction::triggered, this, [this] {
        // The note goes at the focused cursor's time, or the middle of the visible time range when
        // that cursor is not placed.
        const std::optional<double> a = m_chart.cursorTime(m_chart.focusedCursor());
        addNoteAt(a ? *a : m_chart.xAxis->range().center());
    });
    connect(m_actions[OpenReference], &QAction::triggered, this, [this] {
        const QString path =
            AskOpenFileName(&m_window, Tr(kOpenReferenceTitle),
                            QString::fromStdString(TrendLogFolder()), Tr(kTrendLogFilter));
        if (!path.isEmpty())
            openReference(path);
    });
    // The reference's position: one of three, the current one marked.
    auto* positions = new QActionGroup(this);
    positions->setExclusive(true);
    for (Command c : {AlignStarts, AlignCursors, ShiftReference}) {
        m_actions[c]->setCheckable(true);
        positions->addAction(m_actions[c]);
    }
    connect(m_actions[AlignStarts], &QAction::triggered, this,
            [this] { alignReference(ReferenceAlignment::Starts); });
    connect(m_actions[AlignCursors], &QAction::triggered, this,
            [this] { alignReference(ReferenceAlignment::CursorA); });
    connect(m_actions[ShiftReference], &QAction::triggered, this, [this] {
        bool ok = false;
        // The dialog starts from the last typed offset and accepts -1e8 to 1e8 seconds with one
        // decimal.
        const double typed = QInputDialog::getDouble(&m_window, Tr(kShiftTitle), Tr(kShiftLabel),
                                                     m_typed, -1e8, 1e8, 1, &ok);
        if (ok)
            alignReference(ReferenceAlignment::Typed, typed);
        else
            markAlignment(); // the position stays as it was
    });
    connect(m_actions[CloseReference], &QAction::triggered, this, &TrendRunTools::closeReference);
    connect(m_actions[ExportRange], &QAction::triggered, this, [this] {
        // The suggested name comes from the newest log, e.g. run.csv gives run-range.csv; without
        // a log it is log-range.csv.
        const QString base =
            m_logs.empty()
                ? QStringLiteral("log")
                : QFileInfo(QString::fromStdString(m_logs.back().path)).completeBaseName();
        const QString name = QString("%1-range.csv").arg(base);
        QString path = AskSaveFileName(
            &m_window, Tr(kExportTitle),
            QDir(QString::fromStdString(TrendLogFolder())).filePath(name), Tr(kTrendLogFilter));
        if (path.isEmpty())
            return;
        // The extension is added when the dialog returns a name without it.
        if (!path.endsWith(".csv", Qt::CaseInsensitive))
            path += ".csv";
        exportRange(path);
    });
    // Checks Align at the starts, which matches m_alignment's initial value.
    markAlignment();
    // Every change to the chart's notes is written to the notes files at once.
    connect(&chart, &TrendChart::notesChanged, this, &TrendRunTools::saveNotes);
    connect(&chart, &TrendChart::noteEditWanted, this, &TrendRunTools::editNote);
    connect(&chart, &TrendChart::menuWanted, this,
            [this](double time, std::optional<int> note, const QPoint& at) {
                // The menu deletes itself when closed, so nothing here keeps it.
                chartMenu(time, note)->popup(at);
            });
    updateActions();
}

void TrendRunTools::setRun(const TrendLogContents& info, const std::string& logPath)
{
    // The run's description is copied without its samples, which the chart holds.
    m_info = info;
    m_info.points.clear();
    m_logs.clear();
    if (!logPath.empty())
        m_logs.push_back({-std::numeric_limits<double>::infinity(), logPath});
    updateActions();
}

void TrendRunTools::addRunLog(const std::string& logPath, double startSeconds)
{
    // Not sorted: saveNotes ends each log's range at the next entry's start, so the starts are
    // expected in rising order.
    m_logs.push_back({startSeconds, logPath});
}

std::string TrendRunTools::notesPath() const
{
    // The newest log is the last one pushed.
    return m_logs.empty() ? std::string() : NotesPathForLog(m_logs.back().path);
}

void TrendRunTools::loadNotes()
{
    if (m_logs.empty()) {
        // With no log the chart's notes are cleared.
        m_chart.setNotes({});
        return;
    }
    NotesResult loaded = LoadNotes(notesPath(), Lang());
    // Whatever notes were loaded are set even when an error follows; with an error the skipped
    // lines are not shown.
    m_chart.setNotes(std::move(loaded.notes));
    if (!loaded.error.empty()) {
        ShowPlainMessage(&m_window, QString::fromStdString(loaded.error));
        return;
    }
    if (!loaded.skipped.empty()) {
        QStringList lines;
        for (const std::string& line : loaded.skipped)
            lines << QString::fromStdString(line);
        // All skipped lines are shown together in one message, one per line.
        ShowPlainMessage(&m_window, lines.join('\n'));
    }
}

void TrendRunTools::updateActions()
{
    const bool samples = m_chart.pointCount() > 0;
    const bool reference = m_chart.hasReference();
    // Notes and export need samples on the chart; the four reference commands need a reference.
    // Open reference is not touched here and stays enabled.
    m_actions[AddNote]->setEnabled(samples);
    m_actions[ExportRange]->setEnabled(samples);
    for (Command c : {AlignStarts, AlignCursors, ShiftReference, CloseReference})
        m_actions[c]->setEnabled(reference);
}

QMenu* TrendRunTools::chartMenu(double time, std::optional<int> note)
{
    auto* menu = new QMenu(&m_window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName("chartMenu");
    KeepPlainKeysInMenu(menu);
    QAction* add = menu->addAction(Tr(kAddNote), this, [this, time] { addNoteAt(time); });
    // Greyed without samples; addNoteAt makes the same check.
    add->setEnabled(m_chart.pointCount() > 0);
    // Edit and delete appear only when the click was on a note; the index is copied into each
    // lambda.
    if (note) {
        const int index = *note;
        menu->addAction(Tr(kEditNote), this, [this, index] { editNote(index); });
        menu->addAction(Tr(kDeleteNote), this, [this, index] { m_chart.removeNote(index); });
    }
    menu->addSeparator();
    menu->addAction(Tr(kCursorAHere), this,
                    [this, time] { m_chart.placeCursor(TrendChart::kCursorA, time); });
    menu->addAction(Tr(kCursorBHere), this,
                    [this, time] { m_chart.placeCursor(TrendChart::kCursorB, time); });
    if (m_chart.hasReference())
        menu->addAction(Tr(kReferenceAHere), this,
                        [this, time] { m_chart.placeReferenceCursorA(time); });
    return menu;
}

std::optional<QString> TrendRunTools::askNoteText(const QString& title, const QString& label,
                                                  const QString& text)
{
    QInputDialog dialog(&m_window);
    dialog.setObjectName("noteDialog");
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(text);
    // At least 420 pixels wide, so longer notes fit; the height stays the dialog's own.
    dialog.resize(std::max(dialog.sizeHint().width(), 420), dialog.sizeHint().height());
    // nullopt on cancel, so callers can tell a cancel from an emptied text.
    return dialog.exec() == QDialog::Accepted ? std::optional<QString>(dialog.textValue())
                                              : std::nullopt;
}

void TrendRunTools::addNoteAt(double time)
{
    if (m_chart.pointCount() == 0)
        return;
    const std::optional<QString> text =
        askNoteText(Tr(kAddNoteTitle), Tr(kNoteAt).arg(TimeText(time)), QString());
    // Blank or whitespace-only text adds nothing; a note that is kept gets its text untrimmed.
    if (text && !text->trimmed().isEmpty())
        m_chart.addNote(time, *text);
}

void TrendRunTools::editNote(int index)
{
    // Indices outside the chart's notes are ignored.
    if (index < 0 || index >= static_cast<int>(m_chart.notes().size()))
        return;
    const TrendNote& note = m_chart.notes()[static_cast<std::size_t>(index)];
    const std::optional<QString> text =
        askNoteText(Tr(kEditNoteTitle), Tr(kNoteAt).arg(TimeText(note.msecsSinceEpoch / 1000.0)),
                    QString::fromStdString(note.text));
    if (!text)
        return;
    if (text->trimmed().isEmpty())
        m_chart.removeNote(index); // a note emptied is a note removed
    else
        m_chart.setNoteText(index, *text);
}

void TrendRunTools::saveNotes()
{
    if (m_logs.empty()) {
        if (QStatusBar* status = StatusBarOf(m_window))
            status->showMessage(Tr(kNotesNotKept), 15000);
        return;
    }
    // Each log keeps the notes from its start up to the next log's.
    for (std::size_t k = 0; k < m_logs.size(); ++k) {
        // E.g. logs starting at minus infinity and at 3600 s: the first keeps the notes before
        // 3600, the second those from 3600 on.
        const double end =
            k + 1 < m_logs.size() ? m_logs[k + 1].start : std::numeric_limits<double>::infinity();
        std::vector<TrendNote> notes;
        for (const TrendNote& note : m_chart.notes()) {
            const double t = static_cast<double>(note.msecsSinceEpoch) / 1000.0;
            if (t >= m_logs[k].start && t < end)
                notes.push_back(note);
        }
        const std::string path = NotesPathForLog(m_logs[k].path);
        // A log without notes gets no file; one whose last note went keeps an empty list.
        if (notes.empty() && !QFileInfo::exists(QString::fromStdString(path)))
            continue;
        const FileStatus saved = SaveNotes(path, notes, Lang());
        // Stops at the first file that fails, so the later logs' notes are not written.
        if (!saved) {
            ShowFileError(&m_window, saved);
            return;
        }
    }
}

bool TrendRunTools::openReference(const QString& path)
{
    const TrendLogResult result = ReadTrendLogWhileWaiting(m_window, path);
    if (!result.contents) {
        ShowPlainMessage(&m_window, QString::fromStdString(result.error));
        return false;
    }
    // Three trace names: each is the log's name trimmed, or Graph n when it is empty, wrapped as
    // the reference's name.
    std::array<QString, 3> names;
    for (std::size_t n = 0; n < names.size(); ++n) {
        QString name = QString::fromStdString(result.contents->names[n]).trimmed();
        if (name.isEmpty())
            name = Tr(kGraphName).arg(n + 1);
        names[n] = Tr(kReferenceName).arg(name);
    }
    m_chart.setReference(TrendSeriesFromLog(*result.contents), names);
    // A new reference always starts aligned at the starts, whatever was chosen for the one before.
    alignReference(ReferenceAlignment::Starts);
    updateActions();
    return true;
}

void TrendRunTools::closeReference()
{
    m_chart.closeReference();
    // Offset, alignment and typed value are all reset, so the next reference starts at the starts
    // with a typed offset of 0.
    m_chart.setReferenceOffset(0);
    m_alignment = ReferenceAlignment::Starts;
    m_typed = 0;
    markAlignment();
    updateActions();
}

void TrendRunTools::markAlignment()
{
    // Checks the action for m_alignment, and the exclusive group unchecks the other two. After a
    // cancelled or refused change this puts the check back on the position that still holds, not
    // on the item just clicked.
    const Command marked = m_alignment == ReferenceAlignment::CursorA ? AlignCursors
                           : m_alignment == ReferenceAlignment::Typed ? ShiftReference
                                                                      : AlignStarts;
    m_actions[marked]->setChecked(true);
}

bool TrendRunTools::alignReference(ReferenceAlignment alignment, double typed)
{
    if (!m_chart.hasReference())
        return false;
    ReferenceAlignmentInput input;
    input.alignment = alignment;
    input.typedOffset = typed;
    const std::optional<double> referenceStart = RunStart(m_chart.reference());
    const std::optional<double> currentStart = RunStart(m_chart.allSeries());
    // Without a run on either side the starts line up with nothing: the reference stays.
    input.referenceStart = referenceStart.value_or(0);
    // E.g. a reference starting at 1000 s with no samples on this run: both starts become 1000.
    input.currentStart = referenceStart && currentStart ? *currentStart : input.referenceStart;
    // Cursor alignment needs cursor A on the run and the reference's own cursor A; without both,
    // nothing changes and the user is told.
    if (alignment == ReferenceAlignment::CursorA) {
        const std::optional<double> a = m_chart.cursorTime(TrendChart::kCursorA);
        const std::optional<double> referenceA = m_chart.referenceCursorA();
        if (!a || !referenceA) {
            markAlignment(); // the position stays as it was
            ShowPlainMessage(&m_window, Tr(kPlaceCursorsFirst));
            return false;
        }
        input.currentCursorA = *a;
        input.referenceCursorA = *referenceA;
    }
    // Set only once the input is complete, so realign repeats the last alignment that took effect;
    // m_typed holds a value only for Typed.
    m_alignment = alignment;
    m_typed = alignment == ReferenceAlignment::Typed ? typed : 0;
    markAlignment();
    m_chart.setReferenceOffset(ReferenceOffset(input));
    return true;
}

void TrendRunTools::realign()
{
    // A cursor alignment is left as it is; the starts and a typed offset are worked out again from
    // the runs' current starts.
    if (m_chart.hasReference() && m_alignment != ReferenceAlignment::CursorA)
        alignReference(m_alignment, m_typed);
}

bool TrendRunTools::exportRange(const QString& path)
{
    const std::optional<double> a = m_chart.cursorTime(TrendChart::kCursorA);
    const std::optional<double> b = m_chart.cursorTime(TrendChart::kCursorB);
    // The visible range by default; when both cursors are placed they replace it, in either order.
    double from = m_chart.xAxis->range().lower;
    double to = m_chart.xAxis->range().upper;
    if (a && b) {
        from = std::min(*a, *b);
        to = std::max(*a, *b);
    }
    // From the sample that gives the earlier cursor its value, as the cursor panel's figures.
    const TrendSeries& times = m_chart.series(0);
    const SampleSpan span = SamplesOfStretch(times, from, to);
    // When span.first names a sample earlier than from, start moves back to that sample's time;
    // with no such sample, start stays at from.
    const double start = span.first < times.size() ? std::min(from, times[span.first].t) : from;
    // A stretch of which the chart holds only the extremes is refused: the log has it whole.
    for (int n = 0; n < TrendChart::kTraces; ++n)
        if (const std::optional<double> whole = m_chart.series(n).fullResolutionFrom();
            whole && start < *whole) {
            ShowPlainMessage(&m_window, Tr(kThinned).arg(TimeText(*whole)));
            return false;
        }
    TrendLogContents contents = m_info;
    // Bounded by the sizes of series 1 and 2, so indexing them with series 0's index stays in
    // range.
    const std::size_t last =
        std::min({span.last, m_chart.series(1).size(), m_chart.series(2).size()});
    for (std::size_t k = span.first; k < last; ++k)
        contents.points.push_back({static_cast<qint64>(std::llround(times[k].t * 1000)),
                                   {times[k].v, m_chart.series(1)[k].v, m_chart.series(2)[k].v}});
    // The range starts at the first row's time, or at from rounded down when no row was taken; the
    // end is to rounded up, so a sample at the cursor's fraction of a millisecond stays inside.
    const qint64 fromMsecs = contents.points.empty() ? static_cast<qint64>(std::floor(from * 1000))
                                                     : contents.points.front().msecsSinceEpoch;
    const qint64 toMsecs = static_cast<qint64>(std::ceil(to * 1000));
    // encodeName gives the path in the file system's 8-bit encoding for the std::string file
    // calls.
    const std::string file = QFile::encodeName(path).toStdString();
    const FileStatus written = ExportTrendLogRange(file, contents, fromMsecs, toMsecs);
    if (!written) {
        ShowFileError(&m_window, written);
        return false;
    }
    // The notes on the stretch written go beside it; an older notes file there is emptied, so
    // that it does not speak of another log.
    std::vector<TrendNote> notes;
    for (const TrendNote& note : m_chart.notes())
        if (note.msecsSinceEpoch >= fromMsecs && note.msecsSinceEpoch <= toMsecs)
            notes.push_back(note);
    const std::string notesFile = NotesPathForLog(file);
    if (!notes.empty() || QFile::exists(QFile::decodeName(notesFile.c_str()))) {
        const FileStatus saved = SaveNotes(notesFile, notes, Lang());
        if (!saved) {
            ShowFileError(&m_window, saved);
            return false;
        }
    }
    if (QStatusBar* status = StatusBarOf(m_window))
        status->showMessage(
            Tr(kExported).arg(contents.points.size()).arg(QDir::toNativeSeparators(path)), 15000);
    return true;
}

} // namespace vk6
