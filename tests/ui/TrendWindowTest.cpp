/*
 * Drives the trend window TFormTrend through what its user sees: realtime monitoring and record
 * read-out against a simulated instrument, opening, exporting and comparing logs, cursors, notes,
 * zoom and colours, and its captions in both display languages. Each test builds its own
 * InstrumentLink and window; Connect starts a SimulatedInstrument with its trend registers filled
 * and points the link at it, while StepLog writes a known realtime log that a test can open
 * without an instrument. init points TWPVK6_LOG_DIR at a temporary folder, resets settings and
 * language and deletes earlier logs, and cleanup drops the simulator. Long activity is awaited
 * with QTRY timeouts, and dialogs are answered through WithModal and MessageOf.
 */
#include "app/Application.h"
#include "app/Unitmenu.h"
#include "comm/InstrumentLink.h"
#include "comm/ui/Unitcommprogress.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "sim/SimulatedInstrument.h"
#include "support/ModalDialogs.h"
#include "support/SmallDisk.h"
#include "trend/TrendCursors.h"
#include "trend/TrendLog.h"
#include "trend/TrendLogReader.h"
#include "trend/TrendNotes.h"
#include "trend/TrendReference.h"
#include "trend/ui/TrendChart.h"
#include "trend/ui/TrendRunTools.h"
#include "trend/ui/Unittrend.h"
#include "uikit/WindowPlacement.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace vk6;

namespace {

// Top-level menu titles, each followed by its items indented by two spaces with separators left
// out, so one list comparison checks both order and text, & mnemonics included.
QStringList MenuTexts(const QMainWindow& window)
{
    QStringList texts;
    for (QAction* menu : window.menuBar()->actions()) {
        texts << menu->text();
        for (QAction* item : menu->menu()->actions())
            if (!item->isSeparator())
                texts << "  " + item->text();
    }
    return texts;
}

// Whether Read, Start and Stop are enabled, in that order; the defaulted equality lets a whole
// triple be compared at once.
struct Enabled {
    bool read, start, stop;
    bool operator==(const Enabled&) const = default;
};

Enabled Commands(const TFormTrend& w)
{
    return {w.readAction()->isEnabled(), w.startAction()->isEnabled(), w.stopAction()->isEnabled()};
}

// How the window differs from before any monitor started (its caption, the traces named by their
// group, no value, time, cycle or point, every command enabled); empty when it does not.
QString NotIdle(const TFormTrend& w)
{
    QStringList found;
    // Records a field only when it differs from its idle text, quoting what it shows, so a failure
    // lists every field that is off rather than the first.
    const auto expect = [&](const QString& what, const QString& is, const QString& idle) {
        if (is != idle)
            found << what + " \"" + is + "\"";
    };
    // The idle texts are the English ones, so NotIdle only holds while the display language is
    // English, which init sets.
    expect("caption", w.windowTitle(), "TWP-VK6");
    for (int n = 0; n < 3; ++n) {
        const QString group = QString("Graph %1").arg(n + 1);
        expect("check box", w.traceBox(n)->text(), group);
        expect("trace", w.chart()->trace(n)->name(), group);
        expect("value", w.valueLabel(n)->text(), "");
    }
    expect("time", w.timeLabel()->text(), "");
    expect("cycle", w.cycleLabel()->text(), "");
    // The point count is compared as text so it fits the same helper as the labels; "0" means
    // nothing has been drawn.
    expect("points", QString::number(w.chart()->pointCount()), "0");
    if (!(Commands(w) == Enabled{true, true, true}))
        found << "a command disabled";
    // Joined with "; "; with nothing found the result is an empty string, which callers compare
    // with QString().
    return found.join("; ");
}

double Now()
{
    // Wall-clock time in seconds with a millisecond fraction, the unit of the chart's time axis.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000;
}

// Waits until the clock has moved on from `t`; returns the time then.
double After(double t)
{
    // Polls every 5 ms until the clock is more than 10 ms past t, so the returned time is strictly
    // later than anything the window computed before the call.
    while (Now() <= t + 0.01)
        QThread::msleep(5);
    return Now();
}

} // namespace

class TrendWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    // The log folder of every test; init empties it of log*.csv files and exports its path as
    // TWPVK6_LOG_DIR.
    QTemporaryDir m_logs;
    // The simulator is held by the test object so it outlives the window inside a test body;
    // cleanup resets it after each test.
    std::unique_ptr<sim::SimulatedInstrument> m_sim;

    // A simulated instrument with PV1, SP1 and MV assigned at a one-second cycle (`assign`
    // false: nothing assigned), reached by `link`.
    void Connect(InstrumentLink& link, bool assign = true, uint16_t cycle = 1)
    {
        // A new simulator replaces any left from an earlier call in the same test.
        m_sim = std::make_unique<sim::SimulatedInstrument>();
        if (assign) {
            // The three words after the base take the trace assignments and the fourth takes
            // `cycle`; with `assign` false the registers keep the simulator's initial contents,
            // which the start-failure tests rely on.
            m_sim->setWord(sim::kTrendAssignmentRegister + 0, 0x8001);
            m_sim->setWord(sim::kTrendAssignmentRegister + 1, 0x8000);
            m_sim->setWord(sim::kTrendAssignmentRegister + 2, 0x8018);
            m_sim->setWord(sim::kTrendAssignmentRegister + 3, cycle);
        }
        std::string error;
        QVERIFY2(m_sim->start({}, &error), error.c_str());
        // The link is pointed at the device path the started simulator publishes, so the window
        // reaches it through that path.
        link.setDevicePath(m_sim->devicePath());
    }

    // Names only, without the folder; callers join them with m_logs.filePath and sort them where
    // order matters.
    QStringList Logs() const { return QDir(m_logs.path()).entryList({"log*.csv"}, QDir::Files); }

    // A realtime log of `seconds` + 1 one-second samples from `start` in `lang`: trace 1 steps
    // from 20 % to `high` at `stepAt` seconds, trace 2 is a ramp, trace 3 is flat at 50 %.
    std::string StepLog(const QDateTime& start, Language lang, int stepAt, int high,
                        int seconds = 600)
    {
        TrendLog log;
        TrendChannels channels;
        // Traces named T1 to T3; the reference test expects the reference trace to be shown as "T1
        // ref".
        for (std::size_t n = 0; n < 3; ++n)
            channels[n].name = "T" + std::to_string(n + 1);
        channels[3].code = 1;
        // Any failure returns an empty path, which every caller checks before opening the log.
        if (!log.startRealtime(m_logs.path().toStdString(), start, lang, channels))
            return {};
        // Values are in tenths of a percent, with seconds + 1 rows because the last second is
        // included: 200 is 20 %, `high` * 10 is `high` %, s gives a ramp of 0.1 % a second (25.0 %
        // at 250 s) and 500 is 50 %. With the default 600 seconds the log holds 601 rows.
        for (int s = 0; s <= seconds; ++s)
            if (!log.writeSample(start.addSecs(s),
                                 {int16_t(s < stepAt ? 200 : high * 10), int16_t(s), int16_t(500)}))
                return {};
        // The log is closed before its path is returned, so whoever opens it reads a finished
        // file.
        log.close();
        return log.path();
    }

    // Answers a note's dialog with `text`.
    static std::function<void(QWidget*)> NoteText(const QString& text)
    {
        // The text is captured by value because the returned handler runs after this function has
        // returned.
        return [text](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            // A failed check here returns from the handler only; the dialog is then left
            // unanswered.
            QVERIFY(dialog);
            dialog->setTextValue(text);
            dialog->accept();
        };
    }

    // Matches the whole action text, "..." and all, and returns nullptr when no item has that
    // text.
    static QAction* MenuItem(QMenu* menu, const QString& text)
    {
        for (QAction* item : menu->actions())
            if (item->text() == text)
                return item;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    void init()
    {
        // Set again before each test because the log-failure test points it at a small disk and at
        // a folder that does not exist.
        qputenv("TWPVK6_LOG_DIR", m_logs.path().toUtf8());
        SetDisplayLanguage(Language::English);
        // Clears whatever program settings the previous test stored, so no choice carries over.
        ProgramSettings().clear();
        // Logs from earlier tests would break the tests that count the files in the folder.
        for (const QString& log : Logs())
            QFile::remove(m_logs.filePath(log));
    }

    // Dropping the simulator after each test ends its device before the next test's Connect starts
    // a new one.
    void cleanup() { m_sim.reset(); }

    void captionsInBothLanguages()
    {
        {
            // The English window lives in its own block so it is destroyed before the language is
            // switched and the Japanese window is made.
            InstrumentLink link;
            TFormTrend w(link);
            QCOMPARE(w.windowTitle(), QString("TWP-VK6"));
            QCOMPARE(MenuTexts(w), QStringList({"&File",
                                                "  &Open log...",
                                                "  &Save graph...",
                                                "  &Export range as CSV...",
                                                "  Open &reference log...",
                                                "  Reference &position",
                                                "  C&lose reference",
                                                "  &Quit",
                                                "&Edit",
                                                "  &Clipboard graph output",
                                                "  Add &note...",
                                                "C&ursors",
                                                "  Place cursor &A",
                                                "  Place cursor &B",
                                                "  Place the re&ference's cursor A",
                                                "  To the &previous sample",
                                                "  To the &next sample",
                                                "  &Left by a tenth of the view",
                                                "  &Right by a tenth of the view",
                                                "  Remove &cursor",
                                                "  Re&move cursors",
                                                "  Cursor pan&el",
                                                "&Realtime",
                                                "  &Start",
                                                "  S&top",
                                                "Re&cord",
                                                "  &Read"}));
            QStringList hints;
            // Separators, actions without a tooltip and widget actions such as the span list are
            // skipped, so only the toolbar buttons' hints remain, in toolbar order.
            for (QAction* a : w.findChild<QToolBar*>("toolBar")->actions())
                if (!a->isSeparator() && !a->toolTip().isEmpty() &&
                    !qobject_cast<QWidgetAction*>(a))
                    hints << a->toolTip();
            QCOMPARE(hints, QStringList({"Start time", "-1/2 scroll", "-1/4 scroll", "+1/4 scroll",
                                         "+1/2 scroll", "Current time", "Zoom out", "Undo zoom",
                                         "Zoom in"}));
            QStringList spans;
            for (int k = 0; k < w.spanList()->count(); ++k)
                spans << w.spanList()->itemText(k);
            // The span list's order and texts, with 1min selected on a fresh window.
            QCOMPARE(spans,
                     QStringList({"1min", "2min", "10min", "1h", "2h", "12h", "24h", "auto"}));
            QCOMPARE(w.spanList()->currentText(), QString("1min"));
            QCOMPARE(w.traceBox(1)->text(), QString("Graph 2"));
            QCOMPARE(w.fixedBox()->text(), QString("Fixed"));
            // A fresh window has the value axis fixed and trace 1 shown.
            QVERIFY(w.fixedBox()->isChecked() && w.traceBox(0)->isChecked());
        }
        SetDisplayLanguage(Language::Japanese);
        InstrumentLink link;
        TFormTrend w(link);
        // In Japanese only a selection of items is checked, each on its own so a failure names the
        // missing text.
        const QStringList ja = MenuTexts(w);
        for (const char* text :
             {"  クリップボードグラフ出力(&C)", "  開始(&S)", "  停止(&T)", "  読み出し(&R)",
              "  終了(&Q)", "カーソル(&U)", "  カーソルをすべて削除(&M)", "  カーソルパネル(&E)",
              "  比較用ログを開く(&R)...", "  比較用ログを閉じる(&L)",
              "  範囲をCSVで書き出す(&X)...", "  メモを追加(&N)..."})
            QVERIFY2(ja.contains(QString::fromUtf8(text)), text);
        // The trace and Fixed boxes are translated too.
        QCOMPARE(w.traceBox(2)->text(), QString("グラフ3"));
        QCOMPARE(w.fixedBox()->text(), QString("固定"));
    }

    // The trend monitor and the transfer dialog share one port: while one of them holds it the
    // other is refused with its reason, and nothing of it reaches the line.
    void theMonitorAndATransferNeverUseThePortAtOnce()
    {
        // One link is shared by the window and the transfer dialog, which is what makes them
        // compete for the port.
        InstrumentLink link;
        Connect(link);
        TCore core;
        TFormTrend w(link);
        TFormCommProgress dialog(core, link);
        // The same reason is expected in both directions: in the refused dialog's status and in
        // the message of a refused start.
        const QString busy("The communication port is in use by another communication");
        using State = TFormCommProgress::State;
        // Runs the dialog for a read: Start when identified, OK at the end. Its last state.
        const auto read = [&] {
            // The last state seen is returned; Connecting is only a starting value and stays if
            // the dialog reports no state.
            State last = State::Connecting;
            const auto watch =
                QObject::connect(&dialog, &TFormCommProgress::stateChanged, &dialog, [&](State s) {
                    last = s;
                    if (s == State::Ready)
                        dialog.start();
                });
            // A timer clicks OK every 20 ms once the dialog is Refused or Done; nothing else here
            // presses OK, and run() is expected to return only after it.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
                if (dialog.state() == State::Refused || dialog.state() == State::Done)
                    dialog.okButton()->click();
            });
            poll.start(20);
            dialog.run(TFormCommProgress::Mode::Read);
            // Disconnected so the next read does not carry this read's watcher; the timer and its
            // connection end with the lambda.
            QObject::disconnect(watch);
            return last;
        };

        w.startRealtime();
        QVERIFY(w.realtimeActive());
        // Waiting for a first point makes sure the monitor really holds the port before the dialog
        // tries it.
        QTRY_VERIFY_WITH_TIMEOUT(w.chart()->pointCount() >= 1, 10000);
        QCOMPARE(read(), State::Refused);
        QCOMPARE(dialog.statusText(), busy);
        // The refused dialog must not disturb a running monitor.
        QVERIFY(w.realtimeActive()); // the monitor runs on, untouched
        w.stopRealtime();
        // The monitor ends asynchronously, so the test waits for it before the dialog tries the
        // port again.
        QTRY_VERIFY_WITH_TIMEOUT(!w.realtimeActive(), 5000);

        // Once the monitor has ended, the port is the dialog's; and while the dialog holds it, a
        // start of the monitor says why it does not start.
        bool refusedStart = false;
        // This connection stays for the rest of the test; refusedStart makes it act at the first
        // Ready only.
        QString startMessage;
        QObject::connect(&dialog, &TFormCommProgress::stateChanged, &dialog, [&](State s) {
            if (s == State::Ready && !refusedStart) {
                refusedStart = true;
                // While the dialog holds the port, a start of the monitor has to show a message
                // and leave the monitor stopped.
                startMessage = MessageOf([&] { w.startRealtime(); });
                QVERIFY(!w.realtimeActive());
            }
        });
        QCOMPARE(read(), State::Done);
        QVERIFY(refusedStart);
        QCOMPARE(startMessage, busy);
        QCOMPARE(dialog.statusText(), QString("Normal termination of communication"));
        // After a normal read the port is free again.
        QVERIFY(!link.busy());
    }

    void realtimeRunsUntilStopAndRefusesToClose()
    {
        InstrumentLink link;
        Connect(link);
        TFormTrend w(link);
        w.show();
        // Before a start all three commands are enabled; while realtime runs only Stop is.
        QCOMPARE(Commands(w), (Enabled{true, true, true}));
        w.startRealtime();
        QCOMPARE(w.windowTitle(), QString("TWP-VK6 Realtime monitor"));
        QCOMPARE(Commands(w), (Enabled{false, false, true}));
        QTRY_VERIFY_WITH_TIMEOUT(w.chart()->pointCount() >= 2, 10000);
        // Trace names come from the instrument and are padded to six characters: "PV1" with three
        // spaces.
        QCOMPARE(w.traceBox(0)->text(), QString("PV1   "));
        QCOMPARE(w.traceBox(2)->text(), QString("MV    "));
        QCOMPARE(w.cycleLabel()->text(), QString("Cycle:1s"));
        QVERIFY(w.valueLabel(0)->text().endsWith("%"));
        QVERIFY(!w.timeLabel()->text().isEmpty());

        // Closing is refused while it runs.
        const QString refusal = MessageOf([&] { w.close(); });
        // The refusal is a message box and the window stays shown.
        QCOMPARE(refusal, QString("Trend is active"));
        QVERIFY(w.isVisible());

        w.stopRealtime();
        QTRY_VERIFY_WITH_TIMEOUT(!w.realtimeActive(), 5000);
        QCOMPARE(Commands(w), (Enabled{true, true, true}));
        // Waiting 1.2 s, longer than the one-second cycle, would let any sample after Stop arrive
        // and change the count.
        const int drawn = w.chart()->pointCount();
        QTest::qWait(1200);
        QCOMPARE(w.chart()->pointCount(), drawn); // nothing after Stop
        w.stopRealtime();                         // nothing runs: nothing happens
        QVERIFY(!w.realtimeActive());

        // The log holds what was drawn, and reopening it gives the same points.
        const QStringList logs = Logs();
        // A single run writes a single log.
        QCOMPARE(logs.size(), 1);
        const TrendLogResult log =
            ReadTrendLog(m_logs.filePath(logs[0]).toStdString(), Language::English);
        QVERIFY(log.contents);
        QCOMPARE(int(log.contents->points.size()), drawn);
        // Values and times are copied first because opening the log replaces the chart's series.
        std::vector<std::array<double, 3>> before;
        std::vector<qint64> times;
        for (int k = 0; k < drawn; ++k) {
            before.push_back({});
            for (int n = 0; n < 3; ++n)
                before.back()[std::size_t(n)] = w.chart()->series(n)[std::size_t(k)].v;
            // Times are compared in whole seconds, truncated to integers.
            times.push_back(qint64(w.chart()->series(0)[std::size_t(k)].t));
        }
        QVERIFY(w.openLog(m_logs.filePath(logs[0])));
        QCOMPARE(w.chart()->pointCount(), drawn);
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
        for (int k = 0; k < drawn; ++k) {
            for (int n = 0; n < 3; ++n)
                QCOMPARE(w.chart()->series(n)[std::size_t(k)].v,
                         before[std::size_t(k)][std::size_t(n)]);
            QCOMPARE(qint64(w.chart()->series(0)[std::size_t(k)].t), times[std::size_t(k)]);
        }
        QCOMPARE(w.traceBox(1)->text(), QString("SP1   "));

        // A log cut in its last row loads the rows before it.
        QFile file(m_logs.filePath(logs[0]));
        // The log is cut in its last row to check how a truncated file is read.
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray text = file.readAll();
        // The search starts at size - 2 to skip the file's final newline, so it finds the newline
        // before the last row; for "h\nr1\nr2\n" (8 bytes) it finds index 4, lastRow is 5 and the
        // file is cut to 6 bytes, halfway through "r2".
        const qsizetype lastRow = text.lastIndexOf('\n', text.size() - 2) + 1;
        QVERIFY(file.resize(lastRow + (text.size() - lastRow) / 2));
        file.close();
        QVERIFY(w.openLog(file.fileName()));
        // The half row is dropped and the rest are loaded, with a status message saying the log
        // was cut short.
        QCOMPARE(w.chart()->pointCount(), drawn - 1);
        QVERIFY(w.statusBar()->currentMessage().startsWith("The log is cut short"));
        // Closing succeeds once nothing runs.
        QVERIFY(w.close());
    }

    void aRunGoesOnAcrossItsLogsAndKeepsEachNoteBesideItsOwnLog()
    {
        InstrumentLink link;
        Connect(link);
        TFormTrend w(link);
        // Two rows a log: the run moves to a new log after every second sample.
        w.setRowsPerLog(2);
        w.show();
        w.startRealtime();
        // At least four points, so the run crosses at least one log boundary.
        QTRY_VERIFY_WITH_TIMEOUT(w.chart()->pointCount() >= 4, 15000);
        w.stopRealtime();
        QTRY_VERIFY_WITH_TIMEOUT(!w.realtimeActive(), 5000);
        // Every sample of the run is on the chart, each log holds its two.
        QStringList logs = Logs();
        // Sorted by name so the logs are in the order they were written; the checks below rely on
        // that order.
        logs.sort();
        const int drawn = w.chart()->pointCount();
        // Rounded up: five points fill two logs and leave one in a third.
        QCOMPARE(logs.size(), (drawn + 1) / 2);
        const TrendSeries& s = w.chart()->series(0);
        // Sample k is row k % 2 of log k / 2, compared in whole seconds.
        for (int k = 0; k < drawn; ++k) {
            const TrendLogResult log =
                ReadTrendLog(m_logs.filePath(logs[k / 2]).toStdString(), Language::English);
            QVERIFY(log.contents);
            QCOMPARE(log.contents->points[std::size_t(k % 2)].msecsSinceEpoch / 1000,
                     qint64(s[std::size_t(k)].t));
        }
        // A new log goes on at the next cycle (one second), not at once.
        for (int k = 1; k < drawn; ++k)
            QVERIFY2(s[std::size_t(k)].t - s[std::size_t(k - 1)].t > 0.5,
                     qPrintable(QString::number(k)));
        // A note goes beside the log its time falls in.
        w.chart()->addNote(s[0].t, "first log");
        // Samples 0 and 3 fall in the first and second log, so each note must go to the notes file
        // of a different log.
        w.chart()->addNote(s[3].t, "second log");
        // Reads the notes file that belongs beside a given log.
        const auto notesOf = [&](int log) {
            return LoadNotes(NotesPathForLog(m_logs.filePath(logs[log]).toStdString())).notes;
        };
        QCOMPARE(notesOf(0).size(), std::size_t(1));
        QCOMPARE(notesOf(0)[0].text, std::string("first log"));
        QCOMPARE(notesOf(1).size(), std::size_t(1));
        QCOMPARE(notesOf(1)[0].text, std::string("second log"));
        // Opening the second log shows only that log's note.
        QVERIFY(w.openLog(m_logs.filePath(logs[1])));
        QCOMPARE(w.chart()->notes().size(), std::size_t(1));
        QCOMPARE(w.chart()->notes()[0].text, std::string("second log"));
    }

    void aVanishedDeviceLeavesAGapAndTheRunGoesOn()
    {
        // The instrument behind a stable link vanishes at the third poll and comes back later.
        QTemporaryDir links;
        sim::SimulatorOptions options;
        // The window reaches the simulator through a link path in a temporary folder; the same
        // path works again after the simulator restarts.
        options.linkPath = links.filePath("by-id-loader").toStdString();
        options.faults = *sim::FaultScript::parse("disconnect 12");
        // Only trace 1 and the cycle are assigned here; the lambda is applied again after the
        // second start.
        const auto assign = [this] {
            m_sim->setWord(sim::kTrendAssignmentRegister + 0, 0x8001);
            m_sim->setWord(sim::kTrendAssignmentRegister + 3, 1);
        };
        m_sim = std::make_unique<sim::SimulatedInstrument>();
        assign();
        std::string error;
        QVERIFY2(m_sim->start(options, &error), error.c_str());
        InstrumentLink link;
        link.setDevicePath(options.linkPath);
        TFormTrend w(link);
        w.show();
        w.startRealtime();
        // First the simulator reports its fault, then the window reports that it is retrying.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->disconnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(w.statusBar()->currentMessage().contains("Trying it again"), 5000);
        // The monitor keeps running through the outage instead of ending with an error.
        QVERIFY(w.realtimeActive()); // still running, waiting for the port
        const int before = w.chart()->pointCount();
        // Two samples arrived before the device vanished.
        QCOMPARE(before, 2);
        m_sim->stop();
        options.faults = {};
        QVERIFY2(m_sim->start(options, &error), error.c_str());
        assign();
        // Back within the retry: the gap is shaded and the samples go on in a new log.
        QTRY_VERIFY_WITH_TIMEOUT(w.chart()->gapCount() == 1, 5000);
        // After the restart there must be one shaded gap, two more samples, and a status message
        // about the new log.
        QTRY_VERIFY_WITH_TIMEOUT(w.chart()->pointCount() >= before + 2, 5000);
        QVERIFY(w.statusBar()->currentMessage().contains("new log"));
        w.stopRealtime();
        QTRY_VERIFY_WITH_TIMEOUT(!w.realtimeActive(), 5000);
        QStringList logs = Logs();
        logs.sort();
        // One log before the gap and one after, each readable on its own.
        QCOMPARE(logs.size(), 2);
        for (const QString& name : logs)
            QVERIFY(ReadTrendLog(m_logs.filePath(name).toStdString(), Language::English).contents);
        // The first log holds only its own two samples and no gap, since the gap lies between
        // logs.
        QVERIFY(w.openLog(m_logs.filePath(logs[0])));
        QCOMPARE(w.chart()->pointCount(), 2);
        QCOMPARE(w.chart()->gapCount(), 0);
    }

    void recordReadOutShowsItsProgressAndDrawsTheHistory()
    {
        InstrumentLink link;
        Connect(link);
        TFormTrend w(link);
        w.show();
        QList<int> progress;
        // Every value the progress bar takes is collected, to check its steps afterwards.
        connect(w.progressBar(), &QProgressBar::valueChanged, this, [&](int v) { progress << v; });
        w.readRecords();
        QCOMPARE(w.windowTitle(), QString("TWP-VK6 Record monitor"));
        // During a read-out all three commands are disabled and closing is refused.
        QCOMPARE(Commands(w), (Enabled{false, false, false}));
        QVERIFY(w.progressBar()->isVisible());
        QCOMPARE(MessageOf([&] { w.close(); }), QString("Trend is active"));
        // The read-out ends asynchronously; after it the commands return and the progress bar
        // hides.
        QTRY_VERIFY_WITH_TIMEOUT(!w.recordBusy(), 10000);
        QCOMPARE(Commands(w), (Enabled{true, true, true}));
        QVERIFY(!w.progressBar()->isVisible());
        // Three per step, well short of the end.
        QVERIFY(!progress.isEmpty());
        // The highest value reached must be a positive multiple of three below 300.
        const int reached = *std::max_element(progress.begin(), progress.end());
        QVERIFY2(reached > 0 && reached < 300 && reached % 3 == 0,
                 qPrintable(QString::number(reached)));
        // Every record the simulator holds is drawn.
        QCOMPARE(w.chart()->pointCount(), sim::kRecordCapacity);
        // One second apart, the newest at the read-out.
        const TrendSeries& data = w.chart()->series(0);
        // With one second between records, the first and last are capacity - 1 seconds apart.
        QCOMPARE(data[data.size() - 1].t - data[0].t, double(sim::kRecordCapacity - 1));
        QCOMPARE(w.cycleLabel()->text(), QString("Cycle:1s"));
        // A read-out writes one log.
        QCOMPARE(Logs().size(), 1);
    }

    void startFailuresSayWhyAndLeaveTheWindowIdle()
    {
        InstrumentLink link;
        // Nothing is assigned, so the start must fail with a message.
        Connect(link, false);
        TFormTrend w(link);
        // The wait is inside the handler because the message appears while the start is still
        // being worked out.
        const QString text = MessageOf([&] {
            w.startRealtime();
            QTRY_VERIFY_WITH_TIMEOUT(!w.realtimeActive(), 10000);
        });
        const QString noTrend =
            "No trend assigned for trend data process.\nTrend data cannot be displayed.";
        QCOMPARE(text, noTrend);
        QCOMPARE(Commands(w), (Enabled{true, true, true}));
        // A failed start leaves no monitor caption, trace names or values behind.
        QCOMPARE(NotIdle(w), QString());
        // A record read-out with nothing assigned fails with the same message.
        QCOMPARE(MessageOf([&] {
                     w.readRecords();
                     QTRY_VERIFY_WITH_TIMEOUT(!w.recordBusy(), 10000);
                 }),
                 noTrend);
        QCOMPARE(NotIdle(w), QString());
        QVERIFY(!w.progressBar()->isVisible());
        // Neither failure creates a log.
        QVERIFY(Logs().isEmpty());
    }

    void logFailuresSayWhatTheLogHoldsAndLeaveTheWindowIdle()
    {
        InstrumentLink link;
        Connect(link, true, 0); // a cycle of 0 s: samples as fast as the instrument answers
        TFormTrend w(link);     // not shown: the message boxes are the only modal windows
        // A small disk that fills quickly, so writing the log fails partway.
        const SmallDisk disk(4096);
        QVERIFY(disk.valid());
        // The window already exists, so the new folder only takes effect at the next start or
        // read-out.
        qputenv("TWPVK6_LOG_DIR", disk.path().toUtf8());
        // An unreadable log gives -1, so a count that does not match cannot pass by accident.
        const auto rowsOf = [](const QString& path) {
            const TrendLogResult log = ReadTrendLog(path.toStdString(), Language::English);
            return log.contents ? int(log.contents->points.size()) : -1;
        };

        // The record read-out: every record is drawn, the log holds those that fitted.
        QString text;
        {
            // The size limit applies only inside this block and is lifted before the realtime
            // part.
            const FileSizeLimit limit(disk);
            text = MessageOf([&] {
                w.readRecords();
                QTRY_VERIFY_WITH_TIMEOUT(!w.recordBusy(), 10000);
            });
        }
        // Group 1 is the reason, group 2 the rows written and group 3 the log's path; the read-out
        // message also gives the total of 200 rows.
        QRegularExpressionMatch said =
            QRegularExpression("^The trend log could not be written \\((.+)\\): it holds (\\d+) of "
                               "200 rows\\.\\n(.+)$")
                .match(text);
        QVERIFY2(said.hasMatch(), qPrintable(text));
        QCOMPARE(said.captured(1), disk.reason());
        QVERIFY(said.captured(2).toInt() > 0);
        // The file holds exactly as many rows as the message says.
        QCOMPARE(rowsOf(said.captured(3)), said.captured(2).toInt());
        // The chart still shows every record even though the log does not hold them all.
        QCOMPARE(w.chart()->pointCount(), sim::kRecordCapacity);
        QCOMPARE(Commands(w), (Enabled{true, true, true}));
        QVERIFY(!w.progressBar()->isVisible());
        // The partial read-out log is removed so that only the realtime log is left on the disk
        // for the final check.
        QVERIFY(QFile::remove(said.captured(3)));

        // The realtime monitor stops at the sample the log cannot hold; the chart ends with the
        // log's last row.
        {
            const FileSizeLimit limit(disk);
            text = MessageOf([&] {
                w.startRealtime();
                QTRY_VERIFY_WITH_TIMEOUT(!w.realtimeActive(), 20000);
            });
        }
        // The realtime message has no total, because the run has no set length.
        said = QRegularExpression("^The trend log could not be written \\((.+)\\): it holds (\\d+) "
                                  "rows\\.\\n(.+)$")
                   .match(text);
        QVERIFY2(said.hasMatch(), qPrintable(text));
        QCOMPARE(said.captured(1), disk.reason());
        QCOMPARE(rowsOf(said.captured(3)), said.captured(2).toInt());
        // The realtime chart stops at the last row the log could hold.
        QCOMPARE(w.chart()->pointCount(), said.captured(2).toInt());
        QCOMPARE(Commands(w), (Enabled{true, true, true}));

        // A log that cannot be created stops the monitor before its first sample and leaves no
        // file.
        qputenv("TWPVK6_LOG_DIR", QFile::encodeName(said.captured(3) + "/logs"));
        // The folder lies under the path of a file, so it cannot exist and the log cannot be
        // created.
        text = MessageOf([&] {
            w.startRealtime();
            QTRY_VERIFY_WITH_TIMEOUT(!w.realtimeActive(), 10000);
        });
        // The message names the log's full path in the missing folder, a file named log…csv.
        const QString folder = said.captured(3) + "/logs/";
        QVERIFY2(text.startsWith("The trend log cannot be created (The folder was not found).\n" +
                                 folder + "log") &&
                     text.endsWith(".csv"),
                 qPrintable(text));
        QCOMPARE(w.chart()->pointCount(), 0);
        QCOMPARE(Commands(w), (Enabled{true, true, true}));
        // Nothing ran: no caption or trace names of a monitor.
        QCOMPARE(NotIdle(w), QString()); // nothing ran: no caption or trace names of a monitor
        // Only the realtime log is left on the disk; the failed start added nothing.
        QCOMPARE(QDir(disk.path()).entryList({"log*"}, QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(said.captured(3)).fileName()});
    }

    void viewCommandsTracesColoursAndFixed()
    {
        // No instrument is needed: the points are added straight to the chart.
        InstrumentLink link;
        TFormTrend w(link);
        w.show();
        // Ten minutes of data, 10:00 to 10:10 today.
        const QDateTime ten(QDate::currentDate(), QTime(10, 0));
        const double t0 = double(ten.toSecsSinceEpoch());
        // 601 flat points at 40, 50 and 60 %.
        for (int s = 0; s <= 600; ++s)
            w.chart()->addPoint(t0 + s, {40, 50, 60});
        // A 10min span shows exactly the 600 s of data.
        w.spanList()->setCurrentText("10min");
        QCPAxis* x = w.chart()->xAxis;
        QCPAxis* y = w.chart()->yAxis;
        QCOMPARE(x->range().lower, t0);
        QCOMPARE(x->range().upper, t0 + 600);

        // Half a span is 300 s, so the view becomes 300 to 900 s.
        w.page(0.5); // "-1/2 scroll": to later times
        QCOMPARE(x->range().lower, t0 + 300);
        QCOMPARE(x->range().upper, t0 + 900);
        w.undoZoom();
        // Zooming in trims 20 % from each end: the value axis 0..100 becomes 20..80 and the time
        // axis starts 120 s into the 600 s view.
        w.zoom(true);
        QCOMPARE(y->range().lower, 20.0);
        QCOMPARE(y->range().upper, 80.0);
        QCOMPARE(x->range().lower, t0 + 120);
        // The zoomed value axis is not the fixed one: the box says so until the zoom is undone.
        QVERIFY(!w.fixedBox()->isChecked());
        w.zoom(false);
        QVERIFY(!w.fixedBox()->isChecked());
        w.undoZoom();
        // Undoing the zoom restores the value axis and the time span, and ticks Fixed again.
        QCOMPARE(y->range().lower, 0.0);
        QCOMPARE(x->range().upper, t0 + 600);
        QVERIFY(w.fixedBox()->isChecked());
        // Ticking it again brings the fixed axis back; the time axis stays zoomed.
        w.zoom(true);
        // Ticking Fixed restores 0..100 on the value axis but leaves the time axis zoomed.
        w.fixedBox()->click();
        QVERIFY(w.fixedBox()->isChecked());
        QCOMPARE(y->range().lower, 0.0);
        QCOMPARE(y->range().upper, 100.0);
        QCOMPARE(x->range().lower, t0 + 120);
        w.undoZoom();

        // The value axis follows the data unless fixed.
        w.fixedBox()->setChecked(false);
        // Unfixed, the value axis spans the shown traces: 40 to 60.
        QCOMPARE(y->range().lower, 40.0);
        QCOMPARE(y->range().upper, 60.0);
        w.traceBox(1)->setChecked(false); // the red trace only
        QVERIFY(!w.chart()->trace(1)->visible());
        QVERIFY(w.chart()->trace(0)->visible() && w.chart()->trace(2)->visible());
        w.traceBox(2)->setChecked(false); // the value axis follows the traces shown
        // Only trace 1 is left, flat at 40; its empty span is widened so the upper end is 41.
        QCOMPARE(y->range().upper, 40.0 + 1);
        // Fixed again, the axis goes back to 0..100 whatever is shown.
        w.fixedBox()->setChecked(true);
        QCOMPARE(y->range().lower, 0.0);
        QCOMPARE(y->range().upper, 100.0);

        // The green swatch recolours the green trace only.
        const QColor red = w.chart()->trace(1)->pen().color();
        // The swatch opens a colour dialog, which the handler answers with orange.
        QVERIFY(WithModal([&] { w.swatch(2)->click(); },
                          [](QWidget* modal) {
                              auto* dialog = qobject_cast<QColorDialog*>(modal);
                              QVERIFY(dialog);
                              dialog->setCurrentColor(QColor(255, 128, 0));
                              dialog->accept();
                          }));
        QCOMPARE(w.chart()->trace(2)->pen().color(), QColor(255, 128, 0));
        // The other traces keep their colours.
        QCOMPARE(w.chart()->trace(1)->pen().color(), red);

        // The cursor read-out: the time and the values at the mouse.
        w.chart()->setCursor(t0 + 30.5);
        // At 30.5 s the read-out shows 10:00:30, the sample before the cursor, and its value of
        // 40.0 %.
        QVERIFY2(w.cursorText().startsWith("10:00:30"), qPrintable(w.cursorText()));
        QVERIFY(w.cursorText().contains("40.0%"));
    }

    void theTimeShownIsInTheDisplayLanguage()
    {
        // The log's rows keep the system's form; the window shows the last one in the display
        // language's.
        QTemporaryDir dir;
        TrendLog log;
        TrendChannels channels;
        // Samples are written 5 and 6 s after the start, so the last row is 9:04:06.
        channels[3].code = 1;
        const QDateTime start(QDate(2026, 12, 13), QTime(9, 4, 0));
        QVERIFY(log.startRealtime(dir.path().toStdString(), start, Language::English, channels));
        QVERIFY(log.writeSample(start.addSecs(5), {1, 2, 3}));
        QVERIFY(log.writeSample(start.addSecs(6), {4, 5, 6}));
        log.close();
        const QString path = QString::fromStdString(log.path());
        const struct {
            Language lang;
            const char* time;
        } cases[] = {{Language::Japanese, "2026/12/13 9:04:06"},
                     {Language::English, "13 Dec 2026 09:04:06"}};
        for (const auto& k : cases) {
            // The language is set before each window is made, so each window formats the time in
            // its own language.
            SetDisplayLanguage(k.lang);
            InstrumentLink link;
            TFormTrend w(link);
            QVERIFY(w.openLog(path));
            QCOMPARE(w.timeLabel()->text(), QString::fromUtf8(k.time));
        }
    }

    void anEmptyTimeAxisEndsWhenTheWindowIsOpened()
    {
        InstrumentLink link;
        Connect(link, false); // nothing assigned: a start ends at once
        TFormTrend w(link);   // made at start-up, opened later
        const QCPAxis* x = w.chart()->xAxis;
        // A time already past now; showing the window must move the empty time axis to end no
        // earlier than it.
        double now = After(Now());
        w.show();
        QVERIFY2(x->range().upper >= now, qPrintable(QString::number(now - x->range().upper)));
        // A fresh window shows a 60 s span, the 1min default.
        QCOMPARE(x->range().size(), 60.0);

        QVERIFY(w.close());
        // Closed and shown again later, the axis moves on again.
        now = After(now);
        w.show();
        QVERIFY(x->range().upper >= now);

        // A start too, though it fails. (Closed again, so that its message is the only modal
        // window.)
        QVERIFY(w.close());
        // A failed start also moves the axis on.
        now = After(now);
        MessageOf([&] {
            w.startRealtime();
            QTRY_VERIFY_WITH_TIMEOUT(!w.realtimeActive(), 10000);
        });
        QVERIFY(x->range().upper >= now);
    }

    // "Trend is active" is short: its box is still wide enough for its whole title beside the
    // frame's icon and three buttons.
    void aShortMessageShowsItsWholeTitle_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("text");
        // One row per language, with the refusal text expected in each.
        QTest::newRow("en") << Language::English << QString("Trend is active");
        QTest::newRow("ja") << Language::Japanese
                            << QString::fromUtf8("トレンド中は終了できません");
    }
    void aShortMessageShowsItsWholeTitle()
    {
        QFETCH(Language, language);
        QFETCH(QString, text);
        SetDisplayLanguage(language);
        InstrumentLink link;
        Connect(link);
        TFormTrend w(link);
        w.show();
        // A read-out makes the close below refused, which shows the short message.
        w.readRecords();
        QString said;
        QString title;
        int width = 0;
        int room = 0;
        QVERIFY(WithModal([&] { w.close(); },
                          [&](QWidget* modal) {
                              if (auto* box = qobject_cast<QMessageBox*>(modal))
                                  said = box->text();
                              title = modal->windowTitle();
                              width = modal->width();
                              QFont bold = modal->font();
                              bold.setBold(true);
                              // Room is the bold title's width plus four title-bar heights, taking
                              // the icon and each of the three buttons as a square as tall as the
                              // title bar.
                              room = QFontMetrics(bold).horizontalAdvance(title) +
                                     4 * modal->style()->pixelMetric(QStyle::PM_TitleBarHeight,
                                                                     nullptr, modal);
                              modal->close();
                          }));
        QCOMPARE(said, text);
        QCOMPARE(title, QString("TWP-VK6"));
        QVERIFY2(width >= room, qPrintable(QString("%1 < %2").arg(width).arg(room)));
        // Waiting for the read-out to end lets the window be destroyed while idle.
        QTRY_VERIFY_WITH_TIMEOUT(!w.recordBusy(), 10000);
    }

    void openLogRefusesWhatIsNotALog()
    {
        InstrumentLink link;
        TFormTrend w(link);
        QTemporaryDir dir;
        QFile foreign(dir.filePath("other.csv"));
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        // A CSV file that is not a trend log.
        foreign.write("a,b,c\n1,2,3\n");
        foreign.close();
        const QString text = MessageOf([&] { QVERIFY(!w.openLog(foreign.fileName())); });
        QVERIFY(!text.isEmpty());
        // The refused file leaves the caption as it was.
        QCOMPARE(w.windowTitle(), QString("TWP-VK6"));
    }

    void theChartIsSavedAsAPictureOrAPdfOrSaysWhyNot()
    {
        InstrumentLink link;
        TFormTrend w(link);
        w.show();
        const double t0 = double(QDateTime::currentSecsSinceEpoch());
        for (int s = 0; s <= 60; ++s)
            w.chart()->addPoint(t0 + s, {40, 50, 60});
        QTemporaryDir dir;
        QVERIFY(w.chart()->writePng(dir.filePath("graph.png")));
        // The picture has the chart widget's size in pixels.
        QCOMPARE(QImage(dir.filePath("graph.png")).size(), w.chart()->size());
        QVERIFY(w.chart()->writePdf(dir.filePath("graph.pdf")));
        QFile pdf(dir.filePath("graph.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file starts with "%PDF-".
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));

        const QString gone = dir.filePath("gone/graph.png");
        // Writing into a missing folder returns a status naming the problem and the path instead
        // of creating the folder.
        const FileStatus refused = w.chart()->writePng(gone);
        QCOMPARE(refused.problem, FileProblem::FolderNotFound);
        QCOMPARE(QString::fromStdString(refused.path), gone);
        // Only the two files written successfully are in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"graph.pdf", "graph.png"}));
    }

    void cursorsByMouseAndKeysShowWhatTrendCursorsWorksOut()
    {
        // A log of ten minutes: a step on trace 1, a ramp on trace 2, trace 3 flat.
        const QDateTime start(QDate::currentDate(), QTime(10, 0));
        TrendLog log;
        TrendChannels channels;
        for (std::size_t n = 0; n < 3; ++n)
            channels[n].name = "T" + std::to_string(n + 1);
        channels[3].code = 1;
        QVERIFY(log.startRealtime(m_logs.path().toStdString(), start, Language::English, channels));
        // Trace 1 steps from 20 % to 80 % at 300 s.
        for (int s = 0; s <= 600; ++s)
            QVERIFY(log.writeSample(start.addSecs(s),
                                    {int16_t(s < 300 ? 200 : 800), int16_t(s), int16_t(500)}));
        log.close();
        const TrendLogResult read = ReadTrendLog(log.path(), Language::English);
        QVERIFY(read.contents);
        // The same log is read into series so the expected figures are computed independently of
        // the window.
        const auto series = TrendSeriesFromLog(*read.contents);

        InstrumentLink link;
        TFormTrend w(link);
        w.resize(1000, 700);
        w.show();
        w.activateWindow();
        // The window must be active for the key presses below to reach the chart.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.openLog(QString::fromStdString(log.path())));
        TrendChart* chart = w.chart();
        // A replot lays the chart out so the pixel conversions below are correct.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        const QCPRange before = chart->xAxis->range();
        const int y = chart->axisRect()->center().y();
        // Time to pixel, rounded. A plain click places A at 100 s, a Shift+click places B at 450
        // s.
        const auto xOf = [&](double t) { return int(std::round(chart->xAxis->coordToPixel(t))); };

        // A click places A, Shift+click B; the time axis stays.
        QTest::mouseClick(chart, Qt::LeftButton, {},
                          QPoint(xOf(start.toSecsSinceEpoch() + 100), y));
        QTest::mouseClick(chart, Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(xOf(start.toSecsSinceEpoch() + 450), y));
        QCOMPARE(chart->xAxis->range(), before);
        QVERIFY(chart->cursorTime(TrendChart::kCursorA) && chart->cursorTime(TrendChart::kCursorB));
        QVERIFY(w.cursorPanel()->isVisible());
        // For each trace row, the eight columns from A to the rate must match CursorStatisticsOf,
        // formatted with one decimal; the loop relies on those columns being contiguous and in
        // that order.
        const auto checkPanel = [&] {
            const double a = *chart->cursorTime(TrendChart::kCursorA);
            const double b = *chart->cursorTime(TrendChart::kCursorB);
            for (int n = 0; n < 3; ++n) {
                const CursorStatistics s = CursorStatisticsOf(series[std::size_t(n)], a, b);
                const auto text = [](std::optional<double> v, QString unit) {
                    return QString::fromStdString(FormatTrendValue(v, 1)) + unit;
                };
                const QString want[] = {text(s.valueA, "%"),     text(s.valueB, "%"),
                                        text(s.deltaY, "%"),     text(s.min, "%"),
                                        text(s.max, "%"),        text(s.mean, "%"),
                                        text(s.peakToPeak, "%"), text(s.ratePerMinute, "%/min")};
                for (int c = TFormTrend::AColumn; c <= TFormTrend::RateColumn; ++c)
                    QCOMPARE(w.cursorTable()->item(n, c)->text(), want[c - TFormTrend::AColumn]);
            }
        };
        checkPanel();
        // The step lies between the cursors: trace 1 from 20 % to 80 %.
        QCOMPARE(w.cursorTable()->item(0, TFormTrend::MinColumn)->text(), QString("20.0%"));
        QCOMPARE(w.cursorTable()->item(0, TFormTrend::MaxColumn)->text(), QString("80.0%"));

        // Keys act on the focused cursor (B, placed last).
        chart->setFocus();
        // B came from a pixel and can fall between samples; an arrow key moves it to a whole
        // second, so 450.3 goes to 451 with Right and then to 449 after two presses of Left.
        const double b0 = *chart->cursorTime(TrendChart::kCursorB);
        QTest::keyClick(chart, Qt::Key_Right);
        QCOMPARE(*chart->cursorTime(TrendChart::kCursorB), std::floor(b0) + 1);
        QTest::keyClick(chart, Qt::Key_Left);
        QTest::keyClick(chart, Qt::Key_Left);
        QCOMPARE(*chart->cursorTime(TrendChart::kCursorB), std::floor(b0) - 1);
        const double b1 = *chart->cursorTime(TrendChart::kCursorB);
        // Shift+Right moves B by a tenth of the visible span.
        QTest::keyClick(chart, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(*chart->cursorTime(TrendChart::kCursorB), b1 + chart->xAxis->range().size() / 10);
        checkPanel();
        // Delete removes the focused cursor, and the panel shows --- for it.
        QTest::keyClick(chart, Qt::Key_Delete);
        QVERIFY(!chart->cursorTime(TrendChart::kCursorB));
        QCOMPARE(w.cursorTable()->item(0, TFormTrend::BColumn)->text(), QString("---"));
        QTest::mouseMove(chart, QPoint(xOf(start.toSecsSinceEpoch() + 500), y));
        // The B key places B at the mouse's time exactly, not snapped to a sample.
        QTest::keyClick(chart, Qt::Key_B);
        QCOMPARE(*chart->cursorTime(TrendChart::kCursorB),
                 chart->xAxis->pixelToCoord(xOf(start.toSecsSinceEpoch() + 500)));
        checkPanel();

        // A press on A drags it; the time axis stays.
        const int ax = xOf(*chart->cursorTime(TrendChart::kCursorA));
        // Pressing 2 px to the right of A still grabs it; dragging it 60 px moves it with the
        // mouse.
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(ax + 2, y));
        QTest::mouseMove(chart, QPoint(ax + 60, y));
        QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(ax + 60, y));
        QCOMPARE(*chart->cursorTime(TrendChart::kCursorA), chart->xAxis->pixelToCoord(ax + 60));
        QCOMPARE(chart->xAxis->range(), before);
        checkPanel();

        // The picture shows the cursor lines.
        QTemporaryDir dir;
        // The cursor line is searched in three pixel columns to allow for rounding.
        QVERIFY(chart->writePng(dir.filePath("graph.png")));
        const QImage image(dir.filePath("graph.png"));
        const int bx = xOf(*chart->cursorTime(TrendChart::kCursorB));
        bool found = false;
        for (int dx = -1; dx <= 1; ++dx)
            found = found || image.pixelColor(bx + dx, y + 40) == TrendChart::cursorColour();
        QVERIFY(found);

        // A drag away from the cursors pans the time axis and places nothing.
        const double a = *chart->cursorTime(TrendChart::kCursorA);
        // A drag that starts at 300 s, away from both cursors, pans instead: moving right shows
        // earlier times.
        const int from = xOf(start.toSecsSinceEpoch() + 300);
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(from, y));
        QTest::mouseMove(chart, QPoint(from + 100, y));
        QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(from + 100, y));
        QVERIFY(chart->xAxis->range().lower < before.lower);
        QCOMPARE(*chart->cursorTime(TrendChart::kCursorA), a);

        // The menu names the keys; Remove cursors takes both away.
        QCOMPARE(w.cursorAction(0)->shortcut(), QKeySequence(Qt::Key_A));
        // Index 8 is Remove cursors in the Cursors menu order: place A, place B, the reference's
        // A, previous, next, left, right, remove cursor, remove cursors.
        w.cursorAction(8)->trigger();
        QVERIFY(!chart->cursorTime(TrendChart::kCursorA) &&
                !chart->cursorTime(TrendChart::kCursorB));
    }

    void afterALogIsOpenedTheCursorKeysActOnTheChart()
    {
        const QDateTime start(QDate::currentDate(), QTime(16, 0));
        const std::string path = StepLog(start, Language::English, 300, 80);
        QVERIFY(!path.empty());
        InstrumentLink link;
        TFormTrend w(link);
        w.resize(1000, 700);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Focus is put on the span list first; opening a log must move it to the chart.
        w.spanList()->setFocus(); // where the user last was
        QVERIFY(w.openLog(QString::fromStdString(path)));
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(focus, static_cast<QWidget*>(w.chart()));
        // The keys go where the focus is: A places cursor A, the arrow moves it a sample on.
        QTest::keyClick(focus, Qt::Key_A);
        const std::optional<double> a = w.chart()->cursorTime(TrendChart::kCursorA);
        QVERIFY(a);
        QTest::keyClick(focus, Qt::Key_Right);
        // A lands between samples, and Right moves it to the next whole second.
        QCOMPARE(*w.chart()->cursorTime(TrendChart::kCursorA), std::floor(*a) + 1);
    }

    void onASmallScreenThePanelShowsEveryTraceAndWholeHeadings()
    {
        // 1366 x 768 at twice the scale leaves 683 x 384 to lay out.
        const QDateTime start(QDate::currentDate(), QTime(18, 0));
        const std::string path = StepLog(start, Language::English, 300, 80);
        QVERIFY(!path.empty());
        const double t0 = start.toSecsSinceEpoch();
        InstrumentLink link;
        TFormTrend w(link);
        w.show();
        // The window is made as small as the small screen's area.
        w.resize(683, 384);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.openLog(QString::fromStdString(path)));
        w.chart()->placeCursor(TrendChart::kCursorA, t0 + 100);
        w.chart()->placeCursor(TrendChart::kCursorB, t0 + 400);
        QTRY_VERIFY(w.cursorPanel()->isVisible());
        // A short wait lets the panel's layout settle before it is measured.
        QTest::qWait(50);
        // The panel must fit in the window rather than make it taller.
        QCOMPARE(w.height(), 384);
        QTableWidget* table = w.cursorTable();
        for (int n = 0; n < 3; ++n) {
            // Each trace row has to end inside the table's viewport.
            const QRect row = table->visualRect(table->model()->index(n, TFormTrend::TraceColumn));
            QVERIFY2(row.bottom() < table->viewport()->height(),
                     qPrintable(QString("trace %1 ends at %2 of %3")
                                    .arg(n + 1)
                                    .arg(row.bottom())
                                    .arg(table->viewport()->height())));
        }
        QHeaderView* header = table->horizontalHeader();
        // Every heading must be at least as wide as it asks, so none is cut.
        for (int c = 0; c < TFormTrend::CursorColumns; ++c)
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                     qPrintable(table->horizontalHeaderItem(c)->text()));
    }

    void aNotesLabelIsAHandleLikeItsLine()
    {
        const QDateTime start(QDate::currentDate(), QTime(17, 0));
        const std::string path = StepLog(start, Language::English, 300, 80);
        QVERIFY(!path.empty());
        const double t0 = start.toSecsSinceEpoch();
        InstrumentLink link;
        TFormTrend w(link);
        w.resize(1000, 700);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.openLog(QString::fromStdString(path)));
        TrendChart* chart = w.chart();
        const QString label("Setpoint raised to 80 %");
        chart->addNote(t0 + 200, label);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        // The middle of the note's label, well away from its line.
        QPoint onLabel;
        // The note's label is found by its text, and the middle of its box is taken.
        for (int k = 0; k < chart->itemCount(); ++k)
            if (auto* text = qobject_cast<QCPItemText*>(chart->item(k));
                text && text->text() == label)
                onLabel =
                    ((text->topLeft->pixelPosition() + text->bottomRight->pixelPosition()) / 2)
                        .toPoint();
        const int lineX = int(std::round(chart->xAxis->coordToPixel(t0 + 200)));
        // The label has to lie more than 20 px right of the note's line, so a hit there cannot be
        // a hit on the line.
        QVERIFY2(onLabel.x() > lineX + 20, qPrintable(QString::number(onLabel.x() - lineX)));
        QCOMPARE(chart->noteAt(onLabel), std::optional<int>(0));

        // A drag on the label moves the note; the time axis stays.
        const QCPRange before = chart->xAxis->range();
        QTest::mousePress(chart, Qt::LeftButton, {}, onLabel);
        QTest::mouseMove(chart, onLabel + QPoint(60, 0));
        QTest::mouseRelease(chart, Qt::LeftButton, {}, onLabel + QPoint(60, 0));
        QCOMPARE(chart->xAxis->range(), before);
        // Dragging the label moves the note's time by the same 60 px as the mouse, stored in
        // milliseconds.
        QCOMPARE(chart->notes()[0].msecsSinceEpoch,
                 std::llround(chart->xAxis->pixelToCoord(lineX + 60) * 1000));
        QVERIFY(!chart->cursorTime(TrendChart::kCursorA));

        // A double-click on the label edits the note and places no cursor.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        // After a replot the label sits at its new place, where the double-click is made.
        const QPoint moved = onLabel + QPoint(60, 0);
        QVERIFY(WithModal([&] { QTest::mouseDClick(chart, Qt::LeftButton, {}, moved); },
                          NoteText("edited")));
        QCOMPARE(chart->notes()[0].text, std::string("edited"));
        QVERIFY(!chart->cursorTime(TrendChart::kCursorA));
        QCOMPARE(chart->xAxis->range(), before);
    }

    void notesAreKeptBesideTheLogAndComeBackWithIt_data()
    {
        QTest::addColumn<Language>("lang");
        QTest::newRow("English log") << Language::English;
        QTest::newRow("Japanese log") << Language::Japanese;
    }

    void notesAreKeptBesideTheLogAndComeBackWithIt()
    {
        QFETCH(Language, lang);
        SetDisplayLanguage(lang);
        const QDateTime start(QDate::currentDate(), QTime(9, 0));
        const std::string path = StepLog(start, lang, 300, 80);
        QVERIFY(!path.empty());
        const double t0 = start.toSecsSinceEpoch();

        InstrumentLink link;
        TFormTrend w(link);
        w.resize(1000, 700);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.openLog(QString::fromStdString(path)));
        TrendChart* chart = w.chart();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        const int y = chart->axisRect()->center().y();
        const auto xOf = [&](double t) { return int(std::round(chart->xAxis->coordToPixel(t))); };
        // Notes go in a file beside the log, which does not exist until a note is added.
        const std::string notesPath = NotesPathForLog(path);
        QCOMPARE(w.runTools()->notesPath(), notesPath);
        QVERIFY(!QFile::exists(QString::fromStdString(notesPath)));

        // The chart's menu adds a note at its time; the N key at the focused cursor.
        const QString addText = lang == Language::Japanese ? QString::fromUtf8("メモを追加...")
                                                           : QString("Add note...");
        // The chart's menu at 300 s, not on a note, offers Add note in the display language.
        QMenu* menu = w.runTools()->chartMenu(t0 + 300, std::nullopt);
        QAction* add = MenuItem(menu, addText);
        QVERIFY(add);
        // Quotes, a comma, an arrow and non-ASCII text check that the notes file keeps a note as
        // written.
        const QString first = QString::fromUtf8("Kp 1.2 → 1.5, \"step\" ステップ");
        QVERIFY(WithModal([&] { add->trigger(); }, NoteText(first)));
        // The menu belongs to the caller and is deleted after use.
        delete menu;
        chart->placeCursor(TrendChart::kCursorA, t0 + 100);
        // The dialog took activation, so the window is activated again before the key press.
        w.activateWindow(); // back from the dialog
        QVERIFY(QTest::qWaitForWindowActive(&w));
        chart->setFocus();
        // N adds a note at the focused cursor, A at 100 s.
        QVERIFY(WithModal([&] { QTest::keyClick(chart, Qt::Key_N); }, NoteText("peak")));
        // Notes are kept in time order: the one at 100 s comes first though it was added second.
        std::vector<TrendNote> want = {{qint64(t0 + 100) * 1000, "peak"},
                                       {qint64(t0 + 300) * 1000, first.toStdString()}};
        QCOMPARE(chart->notes(), want);
        QCOMPARE(LoadNotes(notesPath).notes, want);
        // A dialog cancelled or left empty adds nothing.
        QVERIFY(WithModal([&] { w.runTools()->addNoteAt(t0 + 5); },
                          [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); }));
        // A note of spaces only is treated like a cancel.
        QVERIFY(WithModal([&] { w.runTools()->addNoteAt(t0 + 5); }, NoteText("  ")));
        QCOMPARE(chart->notes().size(), std::size_t(2));

        // A drag moves a note (kept when let go); a double-click edits it; the menu on a note
        // deletes it.
        chart->removeCursors();
        // Cursors are removed so that the press below cannot be taken for a cursor drag.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        const int nx = xOf(t0 + 300);
        // A press 1 px beside the note's line grabs the note.
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(nx + 1, y));
        QTest::mouseMove(chart, QPoint(nx + 80, y));
        QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(nx + 80, y));
        QVERIFY(!chart->cursorTime(TrendChart::kCursorA)); // a press on a note places no cursor
        const qint64 moved = std::llround(chart->xAxis->pixelToCoord(nx + 80) * 1000);
        QCOMPARE(chart->notes()[1].msecsSinceEpoch, moved);
        // The moved time is saved to the notes file when the note is let go.
        QCOMPARE(LoadNotes(notesPath).notes[1].msecsSinceEpoch, moved);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        QVERIFY(
            WithModal([&] { QTest::mouseDClick(chart, Qt::LeftButton, {}, QPoint(nx + 80, y)); },
                      NoteText("edited")));
        QCOMPARE(LoadNotes(notesPath).notes[1].text, std::string("edited"));
        // The note at 100 s is index 0, and the menu given that index offers Delete note.
        const std::optional<int> onPeak = chart->noteAt(QPoint(xOf(t0 + 100), y));
        QCOMPARE(onPeak, std::optional<int>(0));
        menu = w.runTools()->chartMenu(t0 + 100, onPeak);
        MenuItem(menu, lang == Language::Japanese ? QString::fromUtf8("メモを削除")
                                                  : QString("Delete note"))
            ->trigger();
        delete menu;
        want = {{moved, "edited"}};
        QCOMPARE(chart->notes(), want);

        // The log itself is untouched; opened again, its notes come back.
        QVERIFY(ReadTrendLog(path, lang).contents);
        // Reopening the log brings back the notes from the file beside it.
        QVERIFY(w.openLog(QString::fromStdString(path)));
        QCOMPARE(chart->notes(), want);
        // The picture shows the note's line.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        const QImage image = chart->image();
        const int mx = xOf(moved / 1000.0);
        bool found = false;
        // The line is searched in twelve rows below the centre and three columns to allow for
        // rounding.
        for (int dy = 0; dy < 12 && !found; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                found = found || image.pixelColor(mx + dx, y + 60 + dy) == TrendChart::noteColour();
        QVERIFY(found);
    }

    void aReferenceRunIsAlignedAndComparedAtTheCursors()
    {
        // The run, and an hour earlier a reference whose step came at 200 s and went to 70 %.
        const QDateTime start(QDate::currentDate(), QTime(11, 0));
        const QDateTime earlier = start.addSecs(-3600);
        const std::string path = StepLog(start, Language::English, 300, 80);
        // The reference is an English-language run of the same shape that steps at 200 s to 70 %,
        // written in Japanese to check that a log in the other language can be compared.
        const std::string refPath = StepLog(earlier, Language::Japanese, 200, 70);
        QVERIFY(!path.empty() && !refPath.empty());
        // The reference read into series for the expected figures.
        const auto ref = TrendSeriesFromLog(*ReadTrendLog(refPath, Language::English).contents);
        const double t0 = start.toSecsSinceEpoch();

        InstrumentLink link;
        TFormTrend w(link);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.openLog(QString::fromStdString(path)));
        TrendChart* chart = w.chart();
        TrendRunTools* tools = w.runTools();
        // Close reference is disabled until a reference is open.
        QVERIFY(!tools->action(TrendRunTools::CloseReference)->isEnabled());
        QVERIFY(tools->openReference(QString::fromStdString(refPath)));
        QVERIFY(chart->hasReference());
        QVERIFY(tools->action(TrendRunTools::CloseReference)->isEnabled());
        // Aligning the starts shifts the reference by the hour between them: 3600 s.
        QCOMPARE(chart->referenceOffset(), 3600.0); // the starts aligned
        // The menu marks the reference's position, one of three.
        const auto marked = [&] {
            // Lists the checked position commands; exactly one is expected.
            QList<TrendRunTools::Command> on;
            for (auto c : {TrendRunTools::AlignStarts, TrendRunTools::AlignCursors,
                           TrendRunTools::ShiftReference})
                if (tools->action(c)->isChecked())
                    on << c;
            return on;
        };
        QCOMPARE(marked(), QList{TrendRunTools::AlignStarts});
        QCOMPARE(chart->referenceTrace(0)->name(), QString("T1 ref"));
        QVERIFY(chart->legend->visible());
        chart->replot(QCustomPlot::rpImmediateRefresh);
        QVERIFY(chart->referenceTrace(0)->visible() &&
                !chart->referenceTrace(0)->data()->isEmpty());
        // The reference's first point is drawn at this run's start.
        QCOMPARE(chart->referenceTrace(0)->data()->begin()->key, t0);

        // The panel: the reference's rows and this run minus the reference, at the cursors.
        const auto checkPanel = [&] {
            // For trace n, row 3 + n holds the reference and row 6 + n this run minus the
            // reference.
            const double a = *chart->cursorTime(TrendChart::kCursorA);
            const double b = *chart->cursorTime(TrendChart::kCursorB);
            const double offset = chart->referenceOffset();
            for (int n = 0; n < 3; ++n) {
                const CursorStatistics then =
                    ReferenceStatisticsOf(ref[std::size_t(n)], offset, a, b);
                const CursorStatistics diff = ReferenceDifferenceStatisticsOf(
                    chart->series(n), ref[std::size_t(n)], offset, a, b);
                for (const auto& [row, s] : {std::pair{3 + n, then}, std::pair{6 + n, diff}}) {
                    QVERIFY(!w.cursorTable()->isRowHidden(row));
                    QCOMPARE(w.cursorTable()->item(row, TFormTrend::AColumn)->text(),
                             QString::fromStdString(FormatTrendValue(s.valueA, 1)) + "%");
                    QCOMPARE(w.cursorTable()->item(row, TFormTrend::MaxColumn)->text(),
                             QString::fromStdString(FormatTrendValue(s.max, 1)) + "%");
                    QCOMPARE(w.cursorTable()->item(row, TFormTrend::RateColumn)->text(),
                             QString::fromStdString(FormatTrendValue(s.ratePerMinute, 1)) +
                                 "%/min");
                }
            }
        };
        // B is placed between samples.
        chart->placeCursor(TrendChart::kCursorA, t0 + 250);
        chart->placeCursor(TrendChart::kCursorB, t0 + 400.5);
        checkPanel();
        // Starts aligned: at 250 s the reference has stepped (70 %), the run not (20 %).
        QCOMPARE(w.cursorTable()->item(6, TFormTrend::AColumn)->text(), QString("-50.0%"));

        // Aligned at cursor A of each: A at this run's step, the reference's A (Ctrl+click) at
        // its step.
        chart->placeCursor(TrendChart::kCursorA, t0 + 300);
        // A is placed at this run's step.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        const int y = chart->axisRect()->center().y();
        const int refStepX = int(std::round(chart->xAxis->coordToPixel(t0 + 200)));
        // Ctrl+click at the pixel of 200 s on this run's axis places the reference's A, at the
        // reference's step.
        QTest::mouseClick(chart, Qt::LeftButton, Qt::ControlModifier, QPoint(refStepX, y));
        QVERIFY(chart->referenceCursorA());
        const double refA = *chart->referenceCursorA();
        // The reference's A is kept in the reference's own time: the axis time minus the 3600 s
        // offset.
        QCOMPARE(refA, chart->xAxis->pixelToCoord(refStepX) - 3600);
        QCOMPARE(*chart->cursorTime(TrendChart::kCursorA), t0 + 300); // A stays
        tools->action(TrendRunTools::AlignCursors)->trigger();
        // The new offset puts the reference's A under this run's A: t0 + 300 - refA.
        QCOMPARE(chart->referenceOffset(), t0 + 300 - refA);
        QCOMPARE(marked(), QList{TrendRunTools::AlignCursors});
        checkPanel();

        // Shifted by typed seconds: the reference starts 30 s after this run.
        QVERIFY(WithModal([&] { tools->action(TrendRunTools::ShiftReference)->trigger(); },
                          [](QWidget* modal) {
                              auto* dialog = qobject_cast<QInputDialog*>(modal);
                              QVERIFY(dialog);
                              dialog->setDoubleValue(30);
                              dialog->accept();
                          }));
        // Shifting by 30 s gives an offset of 3630 s.
        QCOMPARE(chart->referenceOffset(), 3600.0 + 30);
        QCOMPARE(marked(), QList{TrendRunTools::ShiftReference});
        checkPanel();

        // The picture holds the reference; closed, it is gone from the chart and the panel.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        // The picture with the reference, to compare with the one without it.
        const QImage with = chart->image();
        tools->action(TrendRunTools::CloseReference)->trigger();
        QVERIFY(!chart->hasReference() && !chart->legend->visible());
        // Rows 3 and 8, the first and last of the reference's rows, are hidden.
        QVERIFY(w.cursorTable()->isRowHidden(3) && w.cursorTable()->isRowHidden(8));
        chart->replot(QCustomPlot::rpImmediateRefresh);
        QVERIFY(chart->image() != with);
        // Without cursor A placed on both, aligning at the cursors says what to do.
        QVERIFY(tools->openReference(QString::fromStdString(refPath)));
        // Aligning at the cursors needs the reference's A; without it a message says how to place
        // it.
        const QString said =
            MessageOf([&] { tools->action(TrendRunTools::AlignCursors)->trigger(); });
        QVERIFY2(said.contains("Ctrl+click"), qPrintable(said));
        // The offset and the marked command stay those of the aligned starts.
        QCOMPARE(chart->referenceOffset(), 3600.0);
        QCOMPARE(marked(), QList{TrendRunTools::AlignStarts});
    }

    void theReferencePanelEndsWithTheReferenceAndGivesTheDifferencesOwnFigures()
    {
        // The run of ten minutes steps to 80 % at 300 s; the reference, an hour earlier, lasts
        // 200 s and steps to 70 % at 150 s.
        const QDateTime start(QDate::currentDate(), QTime(15, 0));
        const std::string path = StepLog(start, Language::English, 300, 80);
        // 201 rows, stepping to 70 % at 150 s.
        const std::string refPath = StepLog(start.addSecs(-3600), Language::English, 150, 70, 200);
        QVERIFY(!path.empty() && !refPath.empty());
        const double t0 = start.toSecsSinceEpoch();

        InstrumentLink link;
        TFormTrend w(link);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.openLog(QString::fromStdString(path)));
        QVERIFY(w.runTools()->openReference(QString::fromStdString(refPath)));
        TrendChart* chart = w.chart();
        // Shifted by 3600 s, the reference covers 0 to 200 s of this run.
        QCOMPARE(chart->referenceOffset(), 3600.0);
        // B beyond the reference's end.
        chart->placeCursor(TrendChart::kCursorA, t0 + 100);
        chart->placeCursor(TrendChart::kCursorB, t0 + 400);
        // A cell's text by row and column.
        const auto text = [&](int row, int column) {
            return w.cursorTable()->item(row, column)->text();
        };
        // The reference has no value at B, and its figures cover the 100 s it has samples for:
        // 20 % for 50 s, 70 % for 50 s.
        QCOMPARE(text(3, TFormTrend::AColumn), QString("20.0%"));
        // Between A at 100 s and the end at 200 s the reference is 20 % for 50 s and 70 % for 50
        // s, so its mean is 45.0 %; with no value at B its B, delta and rate show ---.
        QCOMPARE(text(3, TFormTrend::BColumn), QString("---"));
        QCOMPARE(text(3, TFormTrend::DeltaColumn), QString("---"));
        QCOMPARE(text(3, TFormTrend::RateColumn), QString("---"));
        QCOMPARE(text(3, TFormTrend::MaxColumn), QString("70.0%"));
        QCOMPARE(text(3, TFormTrend::MeanColumn), QString("45.0%"));
        // Trace 2's ramp ends at 200 s, which is 20.0 %.
        QCOMPARE(text(4, TFormTrend::MaxColumn), QString("20.0%")); // its ramp's end
        // The run minus the reference: 0 up to the reference's step, then -50 % up to its end.
        QCOMPARE(text(6, TFormTrend::AColumn), QString("0.0%"));
        QCOMPARE(text(6, TFormTrend::BColumn), QString("---"));
        // This run is 20 % all through 100 to 200 s, so the difference is 0 before 150 s and -50
        // after: minimum -50, maximum 0, peak to peak 50, mean -25.
        QCOMPARE(text(6, TFormTrend::MinColumn), QString("-50.0%"));
        QCOMPARE(text(6, TFormTrend::MaxColumn), QString("0.0%"));
        QCOMPARE(text(6, TFormTrend::PeakToPeakColumn), QString("50.0%"));
        QCOMPARE(text(6, TFormTrend::MeanColumn), QString("-25.0%"));
        // Both ramps are the same, so their difference is 0.
        QCOMPARE(text(7, TFormTrend::MaxColumn), QString("0.0%")); // the same ramp in both
        // Wherever the cursors are, a difference row's min is not above its max.
        for (double b : {t0 + 50, t0 + 180.5, t0 + 320, t0 + 700}) {
            // B before A, between samples, past the step and past both runs' ends.
            chart->placeCursor(TrendChart::kCursorB, b);
            for (int row = 6; row < 9; ++row) {
                const QString min = text(row, TFormTrend::MinColumn);
                if (min == "---")
                    continue;
                // Cells without a value show --- and are skipped; the others are read as numbers
                // with their "%" dropped.
                QVERIFY2(min.chopped(1).toDouble() <=
                             text(row, TFormTrend::MaxColumn).chopped(1).toDouble(),
                         qPrintable(QString("row %1, B at %2 s").arg(row).arg(b - t0)));
                QVERIFY(text(row, TFormTrend::PeakToPeakColumn).chopped(1).toDouble() >= 0);
            }
        }
    }

    void anExportedRangeHasThePanelsFiguresAndTheNotesOnIt()
    {
        const QDateTime start(QDate::currentDate(), QTime(14, 0));
        const std::string path = StepLog(start, Language::English, 300, 80);
        QVERIFY(!path.empty());
        const double t0 = start.toSecsSinceEpoch();

        InstrumentLink link;
        TFormTrend w(link);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.openLog(QString::fromStdString(path)));
        TrendChart* chart = w.chart();
        // Milliseconds since the epoch, rounded, as the log and notes store them.
        const auto ms = [&](double seconds) { return qint64(std::llround((t0 + seconds) * 1000)); };
        chart->addNote(t0 + 240, "before");
        chart->addNote(t0 + 300, "step");
        chart->addNote(t0 + 500, "after");
        // The cursors between samples: what the panel shows at each is the sample before it.
        chart->placeCursor(TrendChart::kCursorA, t0 + 420.5);
        // B comes before A here, so the exported range runs from B to A.
        chart->placeCursor(TrendChart::kCursorB, t0 + 250.5);
        QTemporaryDir dir;
        const QString range = dir.filePath("range.csv");
        QVERIFY(w.runTools()->exportRange(range));
        const TrendLogResult back = ReadTrendLog(range.toStdString(), Language::English);
        QVERIFY(back.contents);
        const std::vector<TrendLogPoint>& points = back.contents->points;
        // Both cursors fall between samples, giving 250 to 420 s inclusive: 171 points.
        QCOMPARE(points.size(), std::size_t(171)); // 250 .. 420 s
        QCOMPARE(points.front().msecsSinceEpoch, ms(250));
        // The file's figures are the panel's.
        const auto shown = [&](int n, int column) {
            return w.cursorTable()->item(n, column)->text();
        };
        for (int n = 0; n < 3; ++n) {
            // The minimum and maximum of each trace over the exported points must equal the
            // panel's.
            double min = points.front().values[n];
            double max = min;
            for (const TrendLogPoint& p : points) {
                min = std::min(min, p.values[n]);
                max = std::max(max, p.values[n]);
            }
            const auto text = [](double v) {
                return QString::fromStdString(FormatTrendValue(v, 1)) + "%";
            };
            QCOMPARE(text(min), shown(n, TFormTrend::MinColumn));
            QCOMPARE(text(max), shown(n, TFormTrend::MaxColumn));
            // B is the earlier cursor, so the first exported point is B's and the last is A's.
            QCOMPARE(text(points.front().values[n]), shown(n, TFormTrend::BColumn));
            QCOMPARE(text(points.back().values[n]), shown(n, TFormTrend::AColumn));
        }
        // Trace 2's ramp at 250 s is 25.0 %.
        QCOMPARE(shown(1, TFormTrend::MinColumn), QString("25.0%")); // the ramp at 250 s
        // The note on the stretch goes beside the exported log.
        const std::vector<TrendNote> inside = {{ms(300), "step"}};
        // Only the note at 300 s lies in the range; those at 240 and 500 s are left out.
        QCOMPARE(LoadNotes(NotesPathForLog(range.toStdString())).notes, inside);
        // Exported again where there are no notes: the notes file beside it is emptied.
        chart->placeCursor(TrendChart::kCursorA, t0 + 260);
        // With A at 260 s the range holds no note, and the notes file beside it is emptied.
        QVERIFY(w.runTools()->exportRange(range));
        QVERIFY(LoadNotes(NotesPathForLog(range.toStdString())).notes.empty());
    }

    void anExportedRangeOpensToTheSamePoints()
    {
        const QDateTime start(QDate::currentDate(), QTime(13, 0));
        const std::string path = StepLog(start, Language::Japanese, 300, 80);
        QVERIFY(!path.empty());
        // The original log is read for the points each export must match.
        const TrendLogContents original = *ReadTrendLog(path, Language::English).contents;
        const double t0 = start.toSecsSinceEpoch();

        InstrumentLink link;
        TFormTrend w(link);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.openLog(QString::fromStdString(path)));
        TrendChart* chart = w.chart();
        QTemporaryDir dir;
        // Points whose time lies between the bounds, both ends included.
        const auto pointsBetween = [&](double from, double to) {
            std::vector<TrendLogPoint> points;
            for (const TrendLogPoint& p : original.points)
                if (p.msecsSinceEpoch >= from * 1000 && p.msecsSinceEpoch <= to * 1000)
                    points.push_back(p);
            return points;
        };
        const auto same = [](const std::vector<TrendLogPoint>& a,
                             const std::vector<TrendLogPoint>& b) {
            if (a.size() != b.size())
                return false;
            for (std::size_t k = 0; k < a.size(); ++k)
                if (a[k].msecsSinceEpoch != b[k].msecsSinceEpoch || a[k].values != b[k].values)
                    return false;
            return true;
        };

        // Between the cursors (B before A too), in the log's own kind and language.
        chart->placeCursor(TrendChart::kCursorA, t0 + 420.5);
        // B comes before A, and B falls exactly on a sample.
        chart->placeCursor(TrendChart::kCursorB, t0 + 250);
        const QString range = dir.filePath("range.csv");
        QVERIFY(w.runTools()->exportRange(range));
        const TrendLogResult back = ReadTrendLog(range.toStdString(), Language::English);
        QVERIFY(back.contents);
        // The export keeps the log's realtime kind, its Japanese language and its trace names.
        QVERIFY(back.contents->realtime);
        QCOMPARE(back.contents->language, Language::Japanese);
        QCOMPARE(back.contents->names, original.names);
        QCOMPARE(back.contents->points.size(), std::size_t(171)); // 250 .. 420 s
        // 171 points, the same as the original's from 250 to 420.5 s.
        QVERIFY(same(back.contents->points, pointsBetween(t0 + 250, t0 + 420.5)));
        // The program opens it.
        QVERIFY(w.openLog(range));
        // The program can open the exported file.
        QCOMPARE(chart->pointCount(), 171);

        // Without both cursors: the visible range.
        QVERIFY(w.openLog(QString::fromStdString(path)));
        // Reopening clears the cursors, so the export takes the visible range: 100 to 160 s.
        chart->xAxis->setRange(t0 + 100, t0 + 160);
        const QString visible = dir.filePath("visible.csv");
        QVERIFY(w.runTools()->exportRange(visible));
        QVERIFY(same(ReadTrendLog(visible.toStdString(), Language::English).contents->points,
                     pointsBetween(t0 + 100, t0 + 160)));
        // A file that cannot be written says so.
        QVERIFY(!MessageOf([&] {
                     // A path in a missing folder gives a message.
                     w.runTools()->exportRange(dir.filePath("no/such/dir.csv"));
                 }).isEmpty());
    }

    void mainWindowTrendCommandHidesItWhileTheWindowIsShown()
    {
        TApplication app;
        // The trend command needs the definitions loaded.
        QVERIFY(app.definitionsLoaded());
        app.menu()->show();
        QVERIFY(app.menu()->trendAction()->isEnabled());
        // The trend window opens modal and the menu hides while it is shown.
        app.menu()->trendAction()->trigger();
        QVERIFY(app.trend()->isVisible());
        QVERIFY(!app.menu()->isVisible());
        QVERIFY(app.trend()->isModal());
        // Closing the trend window brings the menu back.
        QVERIFY(app.trend()->close());
        QVERIFY(app.menu()->isVisible());
    }
};

// Creates the QApplication and runs the private slots in declaration order.
QTEST_MAIN(TrendWindowTest)
#include "TrendWindowTest.moc"
