#include "trend/ui/Unittrend.h"

#include "comm/CommMessages.h"
#include "comm/InstrumentLink.h"
#include "model/DateText.h"
#include "model/ProgramSettings.h"
#include "trend/TrendCursors.h"
#include "trend/TrendData.h"
#include "trend/TrendLog.h"
#include "trend/TrendLogReader.h"
#include "trend/TrendMonitor.h"
#include "trend/TrendReference.h"
#include "trend/ui/TrendChart.h"
#include "trend/ui/TrendRunTools.h"
#include "uikit/DrawnIcon.h"
#include "uikit/FileDialogs.h"
#include "uikit/FileMessages.h"
#include "uikit/MenuKeys.h"
#include "uikit/PlainMessage.h"
#include "uikit/StandardKeys.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainterPath>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace vk6 {
namespace {

constexpr char kIdleCaption[] = "TWP-VK6";
constexpr BiText kRealtimeCaption{"TWP-VK6 リアルタイムモニタ", "TWP-VK6 Realtime monitor"};
constexpr BiText kRecordCaption{"TWP-VK6 レコードモニタ", "TWP-VK6 Record monitor"};
constexpr BiText kTrendActive{"トレンド中は終了できません", "Trend is active"};
constexpr BiText kGraph{"グラフ%1", "Graph %1"};
constexpr BiText kFixed{"固定", "Fixed"};
constexpr BiText kCycle{"周期:", "Cycle:"};
constexpr BiText kLogCutShort{"ログは途中で切れています。最後の完全な行まで読み込みました。",
                              "The log is cut short: it was loaded up to its last whole row."};

// The cursor panel's title says how to read its figures, where that takes no room from the table.
constexpr BiText kCursorPanelTitle{
    "カーソル(サンプル間の値は直前のサンプルの値)",
    "Cursors (values between samples are those of the sample before)"};
constexpr BiText kCursorHeads[TFormTrend::CursorColumns] = {
    {"トレース", "Trace"}, {"A", "A"},      {"B", "B"},       {"ΔY", "ΔY"},
    {"最小", "Min"},       {"最大", "Max"}, {"平均", "Mean"}, {"ピーク間", "Peak to peak"},
    {"変化率", "Rate"},
};
constexpr BiText kPerMinute{"%/分", "%/min"};
constexpr BiText kDifferenceRow{"%1 差", "%1 − ref"};
// The cursor table: a row per trace, then per trace the reference's and the difference's.
constexpr int kCursorRows = 9;
constexpr int kTraceDecimals = 1; // as the value labels show them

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

struct ToolDef {
    BiText hint;
    const char* glyph; // drawn on the button
};
constexpr ToolDef kTools[9] = {
    {{"開始時間", "Start time"}, "|◀"},        {{"-1/2スクロール", "-1/2 scroll"}, "-½"},
    {{"-1/4スクロール", "-1/4 scroll"}, "-¼"}, {{"+1/4スクロール", "+1/4 scroll"}, "+¼"},
    {{"+1/2スクロール", "+1/2 scroll"}, "+½"}, {{"最新時間", "Current time"}, "▶|"},
    {{"ズームアウト", "Zoom out"}, "-"},       {{"アンドゥズーム", "Undo zoom"}, "↶"},
    {{"ズームイン", "Zoom in"}, "+"},
};

const QColor kSwatchColours[3] = {Qt::blue, Qt::red, QColor(0, 160, 0)};

double Seconds(const QDateTime& t)
{
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0;
}

double NowSeconds()
{
    return Seconds(QDateTime::currentDateTime());
}

// A toolbar glyph: the paging buttons show their fraction, the zoom buttons a magnifier.
QIcon ToolIcon(int index)
{
    return DrawnIcon(24, [index](QPainter& p) {
        const QColor ink(40, 60, 110);
        if (index >= 6) {
            p.setPen(QPen(ink, 2));
            p.setBrush(QColor(230, 238, 250));
            p.drawEllipse(QRectF(3, 3, 13, 13));
            p.drawLine(QPointF(14, 14), QPointF(21, 21));
        }
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(index >= 6 ? 12 : 13);
        p.setFont(font);
        p.setPen(ink);
        const QRectF box = index >= 6 ? QRectF(3, 2, 13, 14) : QRectF(0, 0, 24, 24);
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8(kTools[index].glyph));
    });
}

QIcon SwatchIcon(const QColor& colour)
{
    return DrawnIcon(12, [colour](QPainter& p) {
        p.setPen(QPen(colour.darker(150), 1));
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(0.5, 0.5, 11, 11), 3, 3);
    });
}

// The cursor table asks for the height of its header and at most five rows: with a reference
// run's nine it scrolls rather than take the chart's room (the dock's edge gives it more). Its
// columns are as wide as their widest text, heading included, and share what room is left, so
// that nothing is cut while there is room for all (on a narrow window it scrolls sideways).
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

} // namespace

struct TFormTrend::Private {
    // The monitors' steps, handed over from their worker thread to the window's and waited for.
    struct Sink : TrendSink {
        Private& d;
        explicit Sink(Private& owner) : d(owner) {}

        void startFailed(int code) override
        {
            run([&] { d.startFailed(code); });
        }
        bool logStarted(const TrendChannels& channels) override
        {
            bool ok = false;
            run([&] { ok = d.logStarted(channels); });
            return ok;
        }
        bool sampled(const TrendBuffer& buffer) override
        {
            bool ok = false;
            run([&] { ok = d.sampled(buffer); });
            return ok;
        }
        void stopped() override
        {
            run([&] { d.stopped(); });
        }
        void linkFailed() override
        {
            run([&] { d.linkFailed(); });
        }
        void deviceLost() override
        {
            run([&] { d.deviceLost(); });
        }
        void deviceBack() override
        {
            run([&] { d.deviceBack(); });
        }
        void progress() override
        {
            run([&] { d.stepProgress(); });
        }
        void recordsRead(const TrendChannels& channels, const TrendBuffer& buffer,
                         int count) override
        {
            run([&] { d.recordsRead(channels, buffer, count); });
        }
        void recordsFailed(int code) override
        {
            run([&] { d.recordsFailed(code); });
        }

        // On the window's thread, directly; from a worker, handed over and waited for.
        void run(const std::function<void()>& step)
        {
            if (QThread::currentThread() == d.window->thread())
                step();
            else
                QMetaObject::invokeMethod(d.window, step, Qt::BlockingQueuedConnection);
        }
    };

    InstrumentLink& link;
    TFormTrend* window;
    Sink sink{*this};

    TrendChart* chart = nullptr;
    TrendRunTools* tools = nullptr;
    QComboBox* span = nullptr;
    std::array<QGroupBox*, 3> groups{};
    std::array<QCheckBox*, 3> boxes{};
    std::array<QToolButton*, 3> swatches{};
    std::array<QLabel*, 3> values{};
    QCheckBox* fixed = nullptr;
    QLabel* time = nullptr;
    QLabel* cycle = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* cursor = nullptr;
    QDockWidget* cursorPanel = nullptr;
    QLabel* cursorTimes = nullptr;
    QTableWidget* cursorTable = nullptr;
    QList<QAction*> cursorActions;
    bool anyCursor = false; // a cursor was placed when the panel was last filled
    QAction* quit = nullptr;
    QAction* openLog = nullptr;
    QAction* copy = nullptr;
    QAction* saveGraph = nullptr;
    QAction* start = nullptr;
    QAction* stop = nullptr;
    QAction* read = nullptr;

    bool realtimeActive = false;
    bool recordBusy = false;
    int rowsPerLog = 60000;
    QDateTime startTime; // of the current log, the record period or the opened log
    TTrendRealtimeThread* realtime = nullptr;
    TTrendThread* records = nullptr;
    // The port, held while a monitor or the record read-out runs.
    std::optional<InstrumentLink::Lease> lease;
    TrendLog log;

    Private(InstrumentLink& l, TFormTrend* w) : link(l), window(w) {}

    Language lang() const { return DisplayLanguage(); }
    void resetDisplay();
    // The port for a monitor of this window; false (and the reason shown) while another user of
    // the program holds it.
    bool takePort();
    void backToIdle();
    void setTraceNames(const std::array<QString, 3>& names);
    void setCycle(int seconds);
    void setRunning(bool running, bool stopToo);
    void showStatusProgress(bool on);
    // The chart drawn as the view says, and the Fixed box telling whether the value axis is the
    // fixed one (a zoom moves it off).
    void refreshView(double now = NowSeconds())
    {
        chart->updateView(now);
        const QSignalBlocker quiet(fixed);
        fixed->setChecked(chart->view().fixed());
        fillCursorPanel();
        tools->updateActions();
    }
    // The run now shown, for its notes and its export.
    void setRun(bool realtimeRun, const std::array<QString, 3>& names, int cycleSeconds,
                const std::string& logPath)
    {
        TrendLogContents info;
        info.realtime = realtimeRun;
        info.language = lang();
        info.cycleSeconds = cycleSeconds;
        for (std::size_t n = 0; n < 3; ++n)
            info.names[n] = names[n].toStdString();
        tools->setRun(info, logPath);
    }
    // The cursor panel from the cursors and the samples; shown when the first cursor is placed.
    void fillCursorPanel();
    void message(const QString& text) const { ShowPlainMessage(window, text); }

    // The monitors' steps on the window's thread.
    void startFailed(int code);
    bool logStarted(const TrendChannels& channels);
    bool sampled(const TrendBuffer& buffer);
    void stopped();
    void linkFailed();
    void deviceLost();
    void deviceBack();
    std::optional<double> lostAt; // while the instrument's port is gone: since when
    void recordsRead(const TrendChannels& channels, const TrendBuffer& buffer, int count);
    void recordsFailed(int code);
    void stepProgress()
    {
        progress->setValue(std::min(progress->value() + 3, progress->maximum()));
    }
};

void TFormTrend::Private::fillCursorPanel()
{
    const std::optional<double> a = chart->cursorTime(TrendChart::kCursorA);
    const std::optional<double> b = chart->cursorTime(TrendChart::kCursorB);
    const bool any = a || b;
    if (any && !anyCursor)
        cursorPanel->show();
    anyCursor = any;
    const auto timeText = [&](const std::optional<double>& t) {
        return t ? DateText(
                       QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::round(*t * 1000))),
                       lang(), TimeDetail::Seconds)
                 : QString("---");
    };
    cursorTimes->setText(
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
            QTableWidgetItem* item = cursorTable->item(row, c);
            item->setText(texts[c]);
            if (c == TraceColumn)
                item->setForeground(colour);
        }
        cursorTable->setRowHidden(row, !shown);
    };
    // One cursor alone: its value, from the statistics of the stretch of no length there.
    const double from = a ? *a : b.value_or(0);
    const double to = b ? *b : a.value_or(0);
    const double offset = chart->referenceOffset();
    for (int n = 0; n < 3; ++n) {
        const QColor colour = chart->trace(n)->pen().color();
        const bool shown = chart->trace(n)->visible();
        const CursorStatistics now = CursorStatisticsOf(chart->series(n), from, to);
        fillRow(n, chart->trace(n)->name(), colour, now, shown);
        // The reference at the same places of the axis, and this run minus the reference.
        const bool reference = chart->hasReference() && shown;
        const TrendSeries& past = chart->reference()[static_cast<std::size_t>(n)];
        fillRow(3 + n, chart->referenceTrace(n)->name(), colour,
                reference ? ReferenceStatisticsOf(past, offset, from, to) : CursorStatistics{},
                reference);
        fillRow(6 + n, Tr(kDifferenceRow).arg(chart->trace(n)->name()), colour,
                reference
                    ? ReferenceDifferenceStatisticsOf(chart->series(n), past, offset, from, to)
                    : CursorStatistics{},
                reference);
    }
    static_cast<CursorTable*>(cursorTable)->fitColumns();
    cursorTable->updateGeometry();
}

void TFormTrend::Private::resetDisplay()
{
    chart->clearTraces();
    setTraceNames({});
    tools->setRun({}, {});
    for (QLabel* label : values)
        label->clear();
    cycle->clear();
    time->clear();
    refreshView();
}

// Nothing runs and nothing was drawn: the window looks as before any monitor started.
void TFormTrend::Private::backToIdle()
{
    window->setWindowTitle(kIdleCaption);
    resetDisplay();
}

void TFormTrend::Private::setTraceNames(const std::array<QString, 3>& names)
{
    for (int n = 0; n < 3; ++n) {
        const QString name = names[static_cast<std::size_t>(n)].isEmpty()
                                 ? Tr(kGraph).arg(n + 1)
                                 : names[static_cast<std::size_t>(n)];
        boxes[static_cast<std::size_t>(n)]->setText(name);
        chart->trace(n)->setName(name.trimmed());
    }
    fillCursorPanel();
}

void TFormTrend::Private::setCycle(int seconds)
{
    cycle->setText(Tr(kCycle) + QString::number(static_cast<unsigned>(seconds)) + "s");
}

void TFormTrend::Private::setRunning(bool running, bool stopToo)
{
    read->setEnabled(!running);
    start->setEnabled(!running);
    openLog->setEnabled(!running);
    stop->setEnabled(!running || !stopToo);
}

void TFormTrend::Private::showStatusProgress(bool on)
{
    status->setVisible(!on);
    progress->setVisible(on);
    progress->setValue(0);
}

void TFormTrend::Private::startFailed(int code)
{
    showStatusProgress(false);
    backToIdle();
    message(QString::fromStdString(TrendStartMessage(code, lang())));
    realtimeActive = false;
    setRunning(false, false);
}

bool TFormTrend::Private::logStarted(const TrendChannels& channels)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (!log.startRealtime(TrendLogFolder(), now, lang(), channels)) {
        // The monitor stops. Without a sample drawn nothing has run; after a full log the chart
        // keeps that log's samples, as after Stop.
        if (chart->pointCount() == 0)
            backToIdle();
        message(QString::fromStdString(TrendLogCreateFailureText(log, lang())));
        return false;
    }
    std::array<QString, 3> names;
    for (std::size_t n = 0; n < 3; ++n)
        names[n] = QString::fromStdString(channels[n].name);
    setTraceNames(names);
    if (chart->pointCount() > 0) {
        // A full log gave way to the next: the chart goes on with the run, however long, and
        // the run still starts where it started.
        tools->addRunLog(log.path(), Seconds(now));
        return true;
    }
    startTime = now;
    setRun(true, names, channels[3].code, log.path());
    setCycle(channels[3].code);
    refreshView();
    return true;
}

bool TFormTrend::Private::sampled(const TrendBuffer& buffer)
{
    const QDateTime t = QDateTime::currentDateTime();
    const std::array<int16_t, 3> raw = {buffer[0][200], buffer[1][200], buffer[2][200]};
    // A sample the log cannot hold ends the run; the chart ends with the log's last row.
    if (!log.writeSample(t, raw)) {
        message(QString::fromStdString(TrendLogWriteFailureText(log, 0, lang())));
        return false; // the monitor stops
    }
    std::array<double, 3> percent{};
    for (std::size_t n = 0; n < 3; ++n) {
        percent[n] = raw[n] * 0.1;
        values[n]->setText(QString::number(percent[n], 'f', 1) + "%");
    }
    chart->addPoint(Seconds(t), percent);
    if (chart->pointCount() == 1)
        tools->realign(); // the run has a start now
    refreshView();
    time->setText(DateText(t, lang(), TimeDetail::Seconds));
    return true;
}

void TFormTrend::Private::stopped()
{
    log.close();
    if (lostAt) {
        // Stopped while waiting for the port: the gap runs to the stop.
        chart->markGap(*lostAt, NowSeconds());
        lostAt.reset();
        window->statusBar()->clearMessage();
    }
    realtimeActive = false;
    setRunning(false, false);
}

void TFormTrend::Private::linkFailed()
{
    message(QString::fromStdString(TrendLinkFailureText(lang())));
    stopped();
}

void TFormTrend::Private::deviceLost()
{
    // The log ends with its last whole row; the run waits for the port.
    log.close();
    lostAt = NowSeconds();
    status->setText(QString());
    window->statusBar()->showMessage(QString::fromStdString(TrendDeviceLostText(lang())));
}

void TFormTrend::Private::deviceBack()
{
    if (lostAt)
        chart->markGap(*lostAt, NowSeconds());
    lostAt.reset();
    window->statusBar()->showMessage(QString::fromStdString(TrendDeviceBackText(lang())), 15000);
}

void TFormTrend::Private::recordsRead(const TrendChannels& channels, const TrendBuffer& buffer,
                                      int count)
{
    const QDateTime now = QDateTime::currentDateTime();
    const int cycleSeconds = channels[3].code;
    startTime = RecordTime(now, count, cycleSeconds, -1);
    showStatusProgress(false);
    // The chart shows every record read; the log holds them up to a row it cannot write.
    const bool created = log.startRecords(TrendLogFolder(), now, lang(), channels, count);
    bool logged = created;
    chart->clearTraces();
    for (int k = 0; k < count; ++k) {
        const QDateTime t = RecordTime(now, count, cycleSeconds, k);
        const auto at = static_cast<std::size_t>(kTrendBufferSize - count + k);
        const std::array<int16_t, 3> raw = {buffer[0][at], buffer[1][at], buffer[2][at]};
        if (logged)
            logged = log.writeRecord(k, t, raw);
        chart->addPoint(Seconds(t), {raw[0] * 0.1, raw[1] * 0.1, raw[2] * 0.1});
    }
    std::array<QString, 3> names;
    for (std::size_t n = 0; n < 3; ++n)
        names[n] = QString::fromStdString(channels[n].name);
    setTraceNames(names);
    setRun(false, names, cycleSeconds, created ? log.path() : std::string());
    tools->realign();
    for (QLabel* label : values)
        label->clear();
    time->setText(DateText(now, lang(), TimeDetail::Seconds));
    setCycle(cycleSeconds);
    log.close();
    refreshView();
    recordBusy = false;
    setRunning(false, false);
    if (!created)
        message(QString::fromStdString(TrendLogCreateFailureText(log, lang())));
    else if (!logged)
        message(QString::fromStdString(TrendLogWriteFailureText(log, count, lang())));
}

void TFormTrend::Private::recordsFailed(int code)
{
    showStatusProgress(false);
    backToIdle();
    message(QString::fromStdString(TrendStartMessage(code, lang())));
    recordBusy = false;
    setRunning(false, false);
}

bool TFormTrend::Private::takePort()
{
    // A monitor that has reported its end may not have left its thread yet: it still holds the
    // port until it has.
    for (QThread* thread : {static_cast<QThread*>(realtime), static_cast<QThread*>(records)})
        if (thread)
            while (!thread->wait(10))
                QCoreApplication::processEvents();
    realtime = nullptr;
    records = nullptr;
    lease.reset();
    lease = link.take();
    if (!lease)
        message(Tr(commtext::kPortBusy));
    return lease.has_value();
}

TFormTrend::TFormTrend(InstrumentLink& link, QWidget* parent)
    : QMainWindow(parent), d(std::make_unique<Private>(link, this))
{
    setWindowTitle(kIdleCaption);
    setWindowModality(Qt::ApplicationModal);
    setObjectName("FormTrend");

    // Menus.
    auto action = [this](const BiText& text) { return new QAction(Tr(text), this); };
    QMenu* file = menuBar()->addMenu(Tr({"ファイル(&F)", "&File"}));
    d->openLog = action({"ログを開く(&O)...", "&Open log..."});
    d->openLog->setShortcuts(StandardKeys(QKeySequence::Open, Qt::CTRL | Qt::Key_O));
    d->openLog->setObjectName("openLogAction");
    d->saveGraph = action({"グラフを保存(&S)...", "&Save graph..."});
    d->saveGraph->setShortcuts(StandardKeys(QKeySequence::Save, Qt::CTRL | Qt::Key_S));
    d->quit = action({"終了(&Q)", "&Quit"});
    d->quit->setShortcuts(StandardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
    file->addAction(d->openLog);
    file->addAction(d->saveGraph);
    QAction* fileTools = file->addSeparator(); // the run tools go here once the chart is made
    file->addAction(d->quit);
    QMenu* edit = menuBar()->addMenu(Tr({"編集(&E)", "&Edit"}));
    d->copy = action({"クリップボードグラフ出力(&C)", "&Clipboard graph output"});
    d->copy->setShortcuts(StandardKeys(QKeySequence::Copy, Qt::CTRL | Qt::Key_C));
    edit->addAction(d->copy);
    QMenu* cursors = menuBar()->addMenu(Tr({"カーソル(&U)", "C&ursors"}));
    struct CursorCommand {
        BiText text;
        QKeySequence key;
        std::function<void()> run;
    };
    const CursorCommand cursorCommands[] = {
        {{"カーソルAを置く(&A)", "Place cursor &A"},
         QKeySequence(Qt::Key_A),
         [this] { d->chart->placeCursorAtPointer(TrendChart::kCursorA); }},
        {{"カーソルBを置く(&B)", "Place cursor &B"},
         QKeySequence(Qt::Key_B),
         [this] { d->chart->placeCursorAtPointer(TrendChart::kCursorB); }},
        {{"比較用カーソルAを置く(&F)", "Place the re&ference's cursor A"},
         QKeySequence(Qt::SHIFT | Qt::Key_A),
         [this] { d->chart->placeReferenceCursorAtPointer(); }},
        {{"前のサンプルへ(&P)", "To the &previous sample"},
         QKeySequence(Qt::Key_Left),
         [this] { d->chart->stepCursor(-1, false); }},
        {{"次のサンプルへ(&N)", "To the &next sample"},
         QKeySequence(Qt::Key_Right),
         [this] { d->chart->stepCursor(1, false); }},
        {{"表示幅の1/10左へ(&L)", "&Left by a tenth of the view"},
         QKeySequence(Qt::SHIFT | Qt::Key_Left),
         [this] { d->chart->stepCursor(-1, true); }},
        {{"表示幅の1/10右へ(&R)", "&Right by a tenth of the view"},
         QKeySequence(Qt::SHIFT | Qt::Key_Right),
         [this] { d->chart->stepCursor(1, true); }},
        {{"カーソルを削除(&C)", "Remove &cursor"},
         QKeySequence(Qt::Key_Delete),
         [this] { d->chart->removeCursor(); }},
        {{"カーソルをすべて削除(&M)", "Re&move cursors"},
         QKeySequence(Qt::SHIFT | Qt::Key_Delete),
         [this] { d->chart->removeCursors(); }},
    };
    for (const CursorCommand& command : cursorCommands) {
        QAction* item = action(command.text);
        item->setShortcut(command.key);
        // The keys act while the chart has the focus; the menu acts on the chart from anywhere.
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(item, &QAction::triggered, this, command.run);
        d->cursorActions << item;
        cursors->addAction(item);
        if (&command == &cursorCommands[2] || &command == &cursorCommands[6])
            cursors->addSeparator();
    }
    cursors->addSeparator();
    QMenu* realtime = menuBar()->addMenu(Tr({"リアルタイム(&R)", "&Realtime"}));
    d->start = action({"開始(&S)", "&Start"});
    d->start->setObjectName("startAction");
    d->stop = action({"停止(&T)", "S&top"});
    d->stop->setObjectName("stopAction");
    realtime->addAction(d->start);
    realtime->addAction(d->stop);
    QMenu* record = menuBar()->addMenu(Tr({"レコード(&C)", "Re&cord"}));
    d->read = action({"読み出し(&R)", "&Read"});
    d->read->setObjectName("readAction");
    record->addAction(d->read);

    // Toolbar: paging, zooming, the time span.
    QToolBar* tools = addToolBar("tools");
    tools->setObjectName("toolBar");
    tools->setMovable(false);
    tools->setIconSize(QSize(24, 24));
    const std::function<void()> commands[9] = {
        [this] { goToStart(); }, [this] { page(0.5); },  [this] { page(0.25); },
        [this] { page(-0.25); }, [this] { page(-0.5); }, [this] { goToLatest(); },
        [this] { zoom(false); }, [this] { undoZoom(); }, [this] { zoom(true); },
    };
    for (int k = 0; k < 9; ++k) {
        if (k == 6)
            tools->addSeparator();
        QAction* tool = tools->addAction(ToolIcon(k), Tr(kTools[k].hint));
        tool->setToolTip(Tr(kTools[k].hint));
        tool->setStatusTip(Tr(kTools[k].hint));
        connect(tool, &QAction::triggered, this, commands[k]);
    }
    tools->addSeparator();
    d->span = new QComboBox(tools);
    d->span->setObjectName("spanList");
    for (std::string_view text : kTrendSpanTexts)
        d->span->addItem(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    d->span->setFixedWidth(145);
    tools->addWidget(d->span);

    // The chart and the bottom panel.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    d->chart = new TrendChart(central);
    layout->addWidget(d->chart, 1);
    // The chart keeps a readable height; the cursor panel scrolls instead.
    d->chart->setMinimumHeight(110);
    d->tools = new TrendRunTools(*d->chart, *this);
    file->insertAction(fileTools, d->tools->action(TrendRunTools::ExportRange));
    file->insertSeparator(fileTools);
    file->insertAction(fileTools, d->tools->action(TrendRunTools::OpenReference));
    QMenu* align = new QMenu(Tr({"比較用ログの位置(&P)", "Reference &position"}), file);
    for (auto c :
         {TrendRunTools::AlignStarts, TrendRunTools::AlignCursors, TrendRunTools::ShiftReference})
        align->addAction(d->tools->action(c));
    file->insertMenu(fileTools, align);
    file->insertAction(fileTools, d->tools->action(TrendRunTools::CloseReference));
    edit->addAction(d->tools->action(TrendRunTools::AddNote));
    auto* panel = new QWidget(central);
    panel->setFixedHeight(73);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 2, 6, 4);
    for (int n = 0; n < 3; ++n) {
        const auto k = static_cast<std::size_t>(n);
        d->groups[k] = new QGroupBox(Tr(kGraph).arg(n + 1), panel);
        auto* inside = new QHBoxLayout(d->groups[k]);
        inside->setContentsMargins(6, 2, 6, 2);
        d->swatches[k] = new QToolButton(d->groups[k]);
        d->swatches[k]->setAutoRaise(true);
        d->swatches[k]->setIcon(SwatchIcon(kSwatchColours[n]));
        d->swatches[k]->setIconSize(QSize(12, 12));
        d->swatches[k]->setProperty("colour", kSwatchColours[n]);
        d->boxes[k] = new QCheckBox(d->groups[k]);
        d->boxes[k]->setChecked(true);
        d->values[k] = new QLabel(d->groups[k]);
        d->values[k]->setMinimumWidth(56);
        d->values[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        inside->addWidget(d->swatches[k]);
        inside->addWidget(d->boxes[k], 1);
        inside->addWidget(d->values[k]);
        row->addWidget(d->groups[k], 1);
        connect(d->boxes[k], &QCheckBox::toggled, this, [this, n](bool on) {
            d->chart->trace(n)->setVisible(on);
            d->refreshView();
        });
        connect(d->swatches[k], &QToolButton::clicked, this, [this, n] {
            const auto i = static_cast<std::size_t>(n);
            const QColor chosen =
                QColorDialog::getColor(d->swatches[i]->property("colour").value<QColor>(), this);
            if (!chosen.isValid())
                return;
            d->swatches[i]->setProperty("colour", chosen);
            d->swatches[i]->setIcon(SwatchIcon(chosen));
            d->chart->trace(n)->setPen(QPen(chosen, 1));
            d->chart->replot(QCustomPlot::rpQueuedReplot);
        });
    }
    auto* labels = new QVBoxLayout;
    d->fixed = new QCheckBox(Tr(kFixed), panel);
    d->fixed->setChecked(true);
    d->time = new QLabel(panel);
    d->time->setObjectName("timeLabel");
    d->cycle = new QLabel(panel);
    d->cycle->setObjectName("cycleLabel");
    labels->addWidget(d->fixed);
    labels->addWidget(d->time);
    labels->addWidget(d->cycle);
    row->addLayout(labels);
    layout->addWidget(panel);
    setCentralWidget(central);
    d->chart->addActions(d->cursorActions);

    // The cursor panel: a dock under the chart, shown when a cursor is first placed.
    d->cursorPanel = new QDockWidget(Tr(kCursorPanelTitle), this);
    d->cursorPanel->setObjectName("cursorPanel");
    d->cursorPanel->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                                QDockWidget::DockWidgetFloatable);
    d->cursorPanel->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    auto* readout = new QWidget(d->cursorPanel);
    auto* readoutLayout = new QVBoxLayout(readout);
    readoutLayout->setContentsMargins(6, 0, 6, 2);
    readoutLayout->setSpacing(2);
    d->cursorTimes = new QLabel(readout);
    d->cursorTimes->setObjectName("cursorTimes");
    d->cursorTimes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    d->cursorTable = new CursorTable(kCursorRows, CursorColumns, readout);
    d->cursorTable->setObjectName("cursorTable");
    d->cursorTable->verticalHeader()->hide();
    d->cursorTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->cursorTable->setSelectionMode(QAbstractItemView::NoSelection);
    d->cursorTable->setFocusPolicy(Qt::NoFocus);
    d->cursorTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d->cursorTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // As tall as its shown rows, and scrolling when the window has no room for them.
    d->cursorTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    d->cursorTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < CursorColumns; ++c) {
        d->cursorTable->setHorizontalHeaderItem(c, new QTableWidgetItem(Tr(kCursorHeads[c])));
        for (int n = 0; n < kCursorRows; ++n) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(c == TraceColumn ? Qt::AlignLeft | Qt::AlignVCenter
                                                    : Qt::AlignRight | Qt::AlignVCenter);
            d->cursorTable->setItem(n, c, item);
        }
    }
    d->cursorTable->horizontalHeaderItem(RateColumn)
        ->setText(Tr(kCursorHeads[RateColumn]) + " (" + Tr(kPerMinute) + ")");
    d->cursorTable->resizeRowsToContents();
    d->cursorTable->setMinimumHeight(d->cursorTable->horizontalHeader()->sizeHint().height() +
                                     d->cursorTable->rowHeight(0) +
                                     2 * d->cursorTable->frameWidth());
    for (int r = 3; r < kCursorRows; ++r)
        d->cursorTable->setRowHidden(r, true);
    readoutLayout->addWidget(d->cursorTimes);
    readoutLayout->addWidget(d->cursorTable);
    d->cursorPanel->setWidget(readout);
    addDockWidget(Qt::BottomDockWidgetArea, d->cursorPanel);
    d->cursorPanel->hide();
    QAction* showPanel = d->cursorPanel->toggleViewAction();
    showPanel->setText(Tr({"カーソルパネル(&E)", "Cursor pan&el"}));
    cursors->addAction(showPanel);
    connect(d->chart, &TrendChart::cursorsChanged, this, [this] { d->fillCursorPanel(); });

    // Status bar: text or the record read-out's progress, then the cursor read-out.
    d->status = new QLabel(this);
    d->status->setFixedWidth(100);
    d->progress = new QProgressBar(this);
    d->progress->setRange(0, 300);
    d->progress->setFixedWidth(100);
    d->progress->setFormat("%p%");
    d->progress->hide();
    d->cursor = new QLabel(this);
    d->cursor->setObjectName("cursorLabel");
    statusBar()->addWidget(d->status);
    statusBar()->addWidget(d->progress);
    statusBar()->addWidget(d->cursor, 1);
    connect(d->chart, &TrendChart::cursorMoved, d->cursor, &QLabel::setText);

    connect(d->quit, &QAction::triggered, this, &QWidget::close);
    connect(d->openLog, &QAction::triggered, this, [this] {
        const QString path = AskOpenFileName(this, Tr({"ログを開く", "Open log"}),
                                             QString::fromStdString(TrendLogFolder()),
                                             Tr({"トレンドログ (*.csv)", "Trend log (*.csv)"}));
        if (!path.isEmpty())
            openLog(path);
    });
    connect(d->saveGraph, &QAction::triggered, this, [this] {
        QString filter;
        QString path = AskSaveFileName(this, Tr({"グラフを保存", "Save graph"}),
                                       QString::fromStdString(TrendLogFolder()),
                                       "PNG (*.png);;PDF (*.pdf)", &filter);
        if (path.isEmpty())
            return;
        const bool pdf = path.endsWith(".pdf", Qt::CaseInsensitive) ||
                         (!path.endsWith(".png", Qt::CaseInsensitive) && filter.startsWith("PDF"));
        if (!path.endsWith(".png", Qt::CaseInsensitive) &&
            !path.endsWith(".pdf", Qt::CaseInsensitive))
            path += pdf ? ".pdf" : ".png";
        const FileStatus saved = pdf ? d->chart->writePdf(path) : d->chart->writePng(path);
        if (!saved)
            ShowFileError(this, saved);
    });
    connect(d->copy, &QAction::triggered, this, &TFormTrend::copyChart);
    connect(d->start, &QAction::triggered, this, &TFormTrend::startRealtime);
    connect(d->stop, &QAction::triggered, this, &TFormTrend::stopRealtime);
    connect(d->read, &QAction::triggered, this, &TFormTrend::readRecords);
    connect(d->span, &QComboBox::currentIndexChanged, this, [this](int index) {
        d->chart->view().setSpan(static_cast<TrendSpan>(index));
        d->refreshView();
    });
    connect(d->fixed, &QCheckBox::toggled, this, [this](bool on) {
        d->chart->view().setFixed(on);
        d->refreshView();
    });

    // The chart's single keys stay out of the menus' way.
    for (QMenu* menu : findChildren<QMenu*>())
        KeepPlainKeysInMenu(menu);

    d->setTraceNames({});
    resize(706, 492 + menuBar()->sizeHint().height() + tools->sizeHint().height() +
                    statusBar()->sizeHint().height());
    RestorePlacement(this, setting::kTrendPlacement);
    d->refreshView();
}

TFormTrend::~TFormTrend()
{
    // A monitor still running hands its steps to this thread: keep serving them while it ends.
    if (d->realtime)
        d->realtime->stop();
    for (QThread* thread : {static_cast<QThread*>(d->realtime), static_cast<QThread*>(d->records)})
        if (thread)
            while (!thread->wait(10))
                QCoreApplication::processEvents();
}

bool TFormTrend::realtimeActive() const
{
    return d->realtimeActive;
}
bool TFormTrend::recordBusy() const
{
    return d->recordBusy;
}
TrendChart* TFormTrend::chart() const
{
    return d->chart;
}
QComboBox* TFormTrend::spanList() const
{
    return d->span;
}
QCheckBox* TFormTrend::traceBox(int n) const
{
    return d->boxes.at(static_cast<std::size_t>(n));
}
QToolButton* TFormTrend::swatch(int n) const
{
    return d->swatches.at(static_cast<std::size_t>(n));
}
QLabel* TFormTrend::valueLabel(int n) const
{
    return d->values.at(static_cast<std::size_t>(n));
}
QCheckBox* TFormTrend::fixedBox() const
{
    return d->fixed;
}
QLabel* TFormTrend::timeLabel() const
{
    return d->time;
}
QLabel* TFormTrend::cycleLabel() const
{
    return d->cycle;
}
QProgressBar* TFormTrend::progressBar() const
{
    return d->progress;
}
QString TFormTrend::cursorText() const
{
    return d->cursor->text();
}
QDockWidget* TFormTrend::cursorPanel() const
{
    return d->cursorPanel;
}
QLabel* TFormTrend::cursorTimes() const
{
    return d->cursorTimes;
}
QTableWidget* TFormTrend::cursorTable() const
{
    return d->cursorTable;
}
QAction* TFormTrend::cursorAction(int k) const
{
    return d->cursorActions.value(k);
}
TrendRunTools* TFormTrend::runTools() const
{
    return d->tools;
}
void TFormTrend::setRowsPerLog(int rows)
{
    d->rowsPerLog = std::max(1, rows);
}
QAction* TFormTrend::startAction() const
{
    return d->start;
}
QAction* TFormTrend::stopAction() const
{
    return d->stop;
}
QAction* TFormTrend::readAction() const
{
    return d->read;
}
QAction* TFormTrend::openLogAction() const
{
    return d->openLog;
}

void TFormTrend::startRealtime()
{
    if (d->realtimeActive || d->recordBusy || !d->takePort())
        return;
    setWindowTitle(Tr(kRealtimeCaption));
    d->resetDisplay();
    d->setRunning(true, false);
    d->realtimeActive = true;
    auto* thread = new TTrendRealtimeThread(d->lease->protocol(), d->sink, d->rowsPerLog);
    d->realtime = thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        if (d->realtime == thread) {
            d->realtime = nullptr;
            d->lease.reset();
        }
        thread->deleteLater();
    });
    thread->start();
}

void TFormTrend::stopRealtime()
{
    // Nothing runs: nothing to do. Otherwise the monitor ends after the poll in progress.
    if (d->realtime)
        d->realtime->stop();
}

void TFormTrend::readRecords()
{
    if (d->realtimeActive || d->recordBusy || !d->takePort())
        return;
    setWindowTitle(Tr(kRecordCaption));
    d->resetDisplay();
    d->recordBusy = true;
    d->setRunning(true, true);
    d->showStatusProgress(true);
    auto* thread = new TTrendThread(d->lease->protocol(), d->sink);
    d->records = thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        if (d->records == thread) {
            d->records = nullptr;
            d->lease.reset();
        }
        thread->deleteLater();
    });
    thread->start();
}

void TFormTrend::goToStart()
{
    TrendChart* c = d->chart;
    const double now = NowSeconds();
    const TrendExtent shown = c->extent(now);
    const double start = d->startTime.isValid() ? Seconds(d->startTime) : shown.first;
    c->view().goToStart(shown.empty && !d->startTime.isValid() ? now : start, shown);
    d->refreshView(now);
}

void TFormTrend::goToLatest()
{
    TrendChart* c = d->chart;
    const double now = NowSeconds();
    c->view().goToLatest(now, c->extent(now));
    d->refreshView(now);
}

void TFormTrend::page(double fraction)
{
    const double now = NowSeconds();
    d->chart->view().page(fraction, d->chart->extent(now));
    d->refreshView(now);
}

void TFormTrend::zoom(bool in)
{
    const double now = NowSeconds();
    d->chart->view().zoom(in, d->chart->extent(now));
    d->refreshView(now);
}

void TFormTrend::undoZoom()
{
    d->chart->view().undoZoom();
    d->refreshView();
}

void TFormTrend::copyChart()
{
    QApplication::clipboard()->setImage(d->chart->image());
    d->chart->replot();
}

bool TFormTrend::openLog(const QString& path)
{
    if (d->realtimeActive || d->recordBusy)
        return false;
    const TrendLogResult result = ReadTrendLogWhileWaiting(*this, path);
    if (!result.contents) {
        d->message(QString::fromStdString(result.error));
        return false;
    }
    const TrendLogContents& log = *result.contents;
    setWindowTitle((log.realtime ? Tr(kRealtimeCaption) : Tr(kRecordCaption)) + " - " +
                   QFileInfo(path).fileName());
    d->chart->clearTraces();
    for (const TrendLogPoint& point : log.points)
        d->chart->addPoint(static_cast<double>(point.msecsSinceEpoch) / 1000.0, point.values);
    std::array<QString, 3> names;
    for (std::size_t n = 0; n < 3; ++n)
        names[n] = QString::fromStdString(log.names[n]);
    d->setTraceNames(names);
    d->tools->setRun(log, path.toStdString());
    d->tools->loadNotes();
    d->tools->realign();
    for (QLabel* label : d->values)
        label->clear();
    d->setCycle(log.cycleSeconds);
    d->startTime = log.points.empty()
                       ? QDateTime()
                       : QDateTime::fromMSecsSinceEpoch(log.points.front().msecsSinceEpoch);
    d->time->setText(log.points.empty() ? QString()
                                        : DateText(QDateTime::fromMSecsSinceEpoch(
                                                       log.points.back().msecsSinceEpoch),
                                                   d->lang(), TimeDetail::Seconds));
    // A log is reviewed as a whole.
    d->span->setCurrentIndex(static_cast<int>(TrendSpan::Auto));
    d->chart->view().undoZoom();
    d->refreshView();
    if (log.cutShort)
        statusBar()->showMessage(Tr(kLogCutShort), 15000);
    else
        statusBar()->clearMessage();
    // The log is looked at on the chart: the Cursors menu's keys act on it at once.
    d->chart->setFocus(Qt::OtherFocusReason);
    return true;
}

void TFormTrend::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Made once and opened again later: an empty time axis ends now, not when it was last shown.
    d->refreshView();
}

void TFormTrend::closeEvent(QCloseEvent* event)
{
    if (d->realtimeActive || d->recordBusy) {
        event->ignore();
        d->message(Tr(kTrendActive));
        return;
    }
    SavePlacement(this, setting::kTrendPlacement);
    QMainWindow::closeEvent(event);
    emit closed();
}

void TFormTrend::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimizing the window minimizes the whole program; restoring it brings the program back.
    FollowMinimizing(this, event);
}

} // namespace vk6
