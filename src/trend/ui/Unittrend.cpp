/*
 * Builds and runs the trend window: a main window with menus, a paging and zoom toolbar, a chart
 * over a three-trace panel, a cursor dock and a status bar, all reached through the Private
 * struct. The constructor builds the parts in a fixed order, since later parts use earlier ones:
 * the run tools go into the menus and need the chart, and the cursor dock and status bar connect
 * to the chart. Each step of a monitor run arrives as a TrendMonitorRun signal and is handled by a
 * Private method that updates the chart, the run tools and the labels. refreshView is the common
 * end of most changes: it redraws, syncs the Fixed box, refills the cursor panel and updates the
 * run tools' actions.
 */
#include "trend/ui/Unittrend.h"

#include "comm/CommMessages.h"
#include "model/DateText.h"
#include "model/ProgramSettings.h"
#include "trend/TrendLog.h"
#include "trend/TrendLogReader.h"
#include "trend/TrendMonitorRun.h"
#include "trend/ui/TrendChart.h"
#include "trend/ui/TrendCursorPanel.h"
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
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace vk6 {
namespace {

// Used as is; it has no translation.
constexpr char kIdleCaption[] = "TWP-VK6";
constexpr BiText kRealtimeCaption{"TWP-VK6 リアルタイムモニタ", "TWP-VK6 Realtime monitor"};
constexpr BiText kRecordCaption{"TWP-VK6 レコードモニタ", "TWP-VK6 Record monitor"};
constexpr BiText kTrendActive{"トレンド中は終了できません", "Trend is active"};
constexpr BiText kGraph{"グラフ%1", "Graph %1"};
constexpr BiText kFixed{"固定", "Fixed"};
constexpr BiText kCycle{"周期:", "Cycle:"};
constexpr BiText kLogCutShort{"ログは途中で切れています。最後の完全な行まで読み込みました。",
                              "The log is cut short: it was loaded up to its last whole row."};

struct ToolDef {
    BiText hint;
    const char* glyph; // drawn on the button
};
// Indexed like the commands in buildToolBar and like the index tests in ToolIcon: entries 6 to 8
// are the zoom buttons.
constexpr ToolDef kTools[9] = {
    {{"開始時間", "Start time"}, "|◀"},        {{"-1/2スクロール", "-1/2 scroll"}, "-½"},
    {{"-1/4スクロール", "-1/4 scroll"}, "-¼"}, {{"+1/4スクロール", "+1/4 scroll"}, "+¼"},
    {{"+1/2スクロール", "+1/2 scroll"}, "+½"}, {{"最新時間", "Current time"}, "▶|"},
    {{"ズームアウト", "Zoom out"}, "-"},       {{"アンドゥズーム", "Undo zoom"}, "↶"},
    {{"ズームイン", "Zoom in"}, "+"},
};

// The starting colours of the three swatches, graph 1 to 3.
const QColor kSwatchColours[3] = {Qt::blue, Qt::red, QColor(0, 160, 0)};

double Seconds(const QDateTime& t)
{
    // Milliseconds since the epoch as fractional seconds, the time unit the chart is given.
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
        // For index 6 and up, a lens circle 13 pixels wide at (3, 3) with a handle to the corner;
        // the glyph then sits smaller inside the lens, while paging glyphs fill the whole 24-pixel
        // square.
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
    // A 12-pixel rounded square in the colour, outlined a shade darker.
    return DrawnIcon(12, [colour](QPainter& p) {
        p.setPen(QPen(colour.darker(150), 1));
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(0.5, 0.5, 11, 11), 3, 3);
    });
}

} // namespace

struct TFormTrend::Private {
    TFormTrend* window;
    // The monitors' runs: the threads, the port and the logs.
    TrendMonitorRun run;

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
    TrendCursorPanel* cursorPanel = nullptr;
    QList<QAction*> cursorActions;
    QAction* quit = nullptr;
    QAction* openLog = nullptr;
    QAction* copy = nullptr;
    QAction* saveGraph = nullptr;
    QAction* start = nullptr;
    QAction* stop = nullptr;
    QAction* read = nullptr;

    QDateTime startTime;          // of the current log, the record period or the opened log
    std::optional<double> lostAt; // while the instrument's port is gone: since when

    // The run is built from the instrument link; window is the back pointer every builder uses.
    Private(InstrumentLink& link, TFormTrend* w) : window(w), run(link) {}

    // The parts of the window, made in this order (the order of the focus chain).
    struct Menus {
        QMenu* file;
        // The separator the run tools are inserted before.
        QAction* fileTools; // where the run tools go in the File menu
        QMenu* edit;
        QMenu* cursors;
    };
    Menus buildMenus();
    QToolBar* buildToolBar();
    // The chart with the run tools in the menus, the trace panel below it.
    void buildCentral(const Menus& menus);
    QWidget* buildTracePanel(QWidget* central);
    void buildCursorPanel(QMenu* cursors);
    void buildStatusBar();
    void connectCommands();
    // The monitors' steps shown as they come.
    void connectRun();

    // Read on each call, so texts follow the current display language.
    Language lang() const { return DisplayLanguage(); }
    void resetDisplay();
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
        // Blocked so that setting the box from the view does not fire its toggled handler, which
        // would call setFixed and refreshView again.
        const QSignalBlocker quiet(fixed);
        fixed->setChecked(chart->view().fixed());
        cursorPanel->fill(*chart);
        tools->updateActions();
    }
    void message(const QString& text) const { ShowPlainMessage(window, text); }
    // Starts a run with `begin`; says so when another user of the program holds the port.
    void startRun(TrendMonitorRun::Start (TrendMonitorRun::*begin)())
    {
        // begin is a TrendMonitorRun member such as startRealtime or readRecords; only PortBusy is
        // reported here.
        if ((run.*begin)() == TrendMonitorRun::Start::PortBusy)
            message(Tr(commtext::kPortBusy));
    }

    // The monitors' steps.
    void runStarting(bool records);
    void startFailed(int code);
    void logStarted(const TrendLogContents& info, const QDateTime& begun, const std::string& path);
    void logNotStarted(const QString& text);
    void sampled(const QDateTime& t, const std::array<double, 3>& percent);
    void stopped();
    void deviceLost();
    void deviceBack();
    void recordsRead(const TrendLogContents& records, const QDateTime& readAt,
                     const std::string& path);
    void recordsFailed(int code);
};

TFormTrend::Private::Menus TFormTrend::Private::buildMenus()
{
    QMenuBar* bar = window->menuBar();
    // Each action is parented to the window, with only its text set here.
    auto action = [this](const BiText& text) { return new QAction(Tr(text), window); };
    QMenu* file = bar->addMenu(Tr({"ファイル(&F)", "&File"}));
    openLog = action({"ログを開く(&O)...", "&Open log..."});
    openLog->setShortcuts(StandardKeys(QKeySequence::Open, Qt::CTRL | Qt::Key_O));
    openLog->setObjectName("openLogAction");
    saveGraph = action({"グラフを保存(&S)...", "&Save graph..."});
    saveGraph->setShortcuts(StandardKeys(QKeySequence::Save, Qt::CTRL | Qt::Key_S));
    quit = action({"終了(&Q)", "&Quit"});
    quit->setShortcuts(StandardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
    file->addAction(openLog);
    file->addAction(saveGraph);
    // Kept as an anchor: buildCentral inserts the run tools before it, so they land between Save
    // graph and Quit.
    QAction* fileTools = file->addSeparator(); // the run tools go here once the chart is made
    file->addAction(quit);
    QMenu* edit = bar->addMenu(Tr({"編集(&E)", "&Edit"}));
    copy = action({"クリップボードグラフ出力(&C)", "&Clipboard graph output"});
    copy->setShortcuts(StandardKeys(QKeySequence::Copy, Qt::CTRL | Qt::Key_C));
    edit->addAction(copy);
    QMenu* cursors = bar->addMenu(Tr({"カーソル(&U)", "C&ursors"}));
    struct CursorCommand {
        BiText text;
        QKeySequence key;
        std::function<void()> run;
    };
    // The order fixes where the separators go and which index cursorAction(k) returns.
    const CursorCommand cursorCommands[] = {
        {{"カーソルAを置く(&A)", "Place cursor &A"},
         QKeySequence(Qt::Key_A),
         [this] { chart->placeCursorAtPointer(TrendChart::kCursorA); }},
        {{"カーソルBを置く(&B)", "Place cursor &B"},
         QKeySequence(Qt::Key_B),
         [this] { chart->placeCursorAtPointer(TrendChart::kCursorB); }},
        {{"比較用カーソルAを置く(&F)", "Place the re&ference's cursor A"},
         QKeySequence(Qt::SHIFT | Qt::Key_A),
         [this] { chart->placeReferenceCursorAtPointer(); }},
        {{"前のサンプルへ(&P)", "To the &previous sample"},
         QKeySequence(Qt::Key_Left),
         [this] { chart->stepCursor(-1, false); }},
        {{"次のサンプルへ(&N)", "To the &next sample"},
         QKeySequence(Qt::Key_Right),
         [this] { chart->stepCursor(1, false); }},
        {{"表示幅の1/10左へ(&L)", "&Left by a tenth of the view"},
         QKeySequence(Qt::SHIFT | Qt::Key_Left),
         [this] { chart->stepCursor(-1, true); }},
        {{"表示幅の1/10右へ(&R)", "&Right by a tenth of the view"},
         QKeySequence(Qt::SHIFT | Qt::Key_Right),
         [this] { chart->stepCursor(1, true); }},
        {{"カーソルを削除(&C)", "Remove &cursor"},
         QKeySequence(Qt::Key_Delete),
         [this] { chart->removeCursor(); }},
        {{"カーソルをすべて削除(&M)", "Re&move cursors"},
         QKeySequence(Qt::SHIFT | Qt::Key_Delete),
         [this] { chart->removeCursors(); }},
    };
    for (const CursorCommand& command : cursorCommands) {
        QAction* item = action(command.text);
        item->setShortcut(command.key);
        // The keys act while the chart has the focus; the menu acts on the chart from anywhere.
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Connected with the window as context, so the connection ends with the window.
        QObject::connect(item, &QAction::triggered, window, command.run);
        cursorActions << item;
        cursors->addAction(item);
        // Separators after entry 2, the reference's cursor, and after entry 6, the last stepping
        // command, split the commands into placing, stepping and removing.
        if (&command == &cursorCommands[2] || &command == &cursorCommands[6])
            cursors->addSeparator();
    }
    // Ends the cursor commands; buildCursorPanel appends the dock's show/hide action after it.
    cursors->addSeparator();
    QMenu* realtime = bar->addMenu(Tr({"リアルタイム(&R)", "&Realtime"}));
    start = action({"開始(&S)", "&Start"});
    start->setObjectName("startAction");
    stop = action({"停止(&T)", "S&top"});
    stop->setObjectName("stopAction");
    realtime->addAction(start);
    realtime->addAction(stop);
    QMenu* record = bar->addMenu(Tr({"レコード(&C)", "Re&cord"}));
    read = action({"読み出し(&R)", "&Read"});
    read->setObjectName("readAction");
    record->addAction(read);
    return {file, fileTools, edit, cursors};
}

// Paging, zooming, the time span.
QToolBar* TFormTrend::Private::buildToolBar()
{
    QToolBar* bar = window->addToolBar("tools");
    bar->setObjectName("toolBar");
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    TFormTrend* w = window;
    // Indexed like kTools. The -½ and -¼ buttons pass positive fractions to page and the + buttons
    // negative ones, so the sign follows page's own convention.
    const std::function<void()> commands[9] = {
        [w] { w->goToStart(); }, [w] { w->page(0.5); },  [w] { w->page(0.25); },
        [w] { w->page(-0.25); }, [w] { w->page(-0.5); }, [w] { w->goToLatest(); },
        [w] { w->zoom(false); }, [w] { w->undoZoom(); }, [w] { w->zoom(true); },
    };
    for (int k = 0; k < 9; ++k) {
        // A separator before the zoom buttons, entries 6 to 8.
        if (k == 6)
            bar->addSeparator();
        QAction* tool = bar->addAction(ToolIcon(k), Tr(kTools[k].hint));
        tool->setToolTip(Tr(kTools[k].hint));
        tool->setStatusTip(Tr(kTools[k].hint));
        QObject::connect(tool, &QAction::triggered, window, commands[k]);
    }
    bar->addSeparator();
    span = new QComboBox(bar);
    span->setObjectName("spanList");
    // One entry per kTrendSpanTexts, in order, so an item's index is the TrendSpan value that
    // connectCommands casts it to.
    for (std::string_view text : kTrendSpanTexts)
        span->addItem(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    span->setFixedWidth(145);
    bar->addWidget(span);
    return bar;
}

void TFormTrend::Private::buildCentral(const Menus& menus)
{
    auto* central = new QWidget(window);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    chart = new TrendChart(central);
    layout->addWidget(chart, 1);
    // The chart keeps a readable height; the cursor panel scrolls instead.
    chart->setMinimumHeight(110);
    // Made after the chart, which it keeps a reference to, and parented to the window.
    tools = new TrendRunTools(*chart, *window);
    // Each insertAction goes before the anchor, so the items land in the order inserted: Export, a
    // separator, Open reference, the position submenu, Close reference.
    menus.file->insertAction(menus.fileTools, tools->action(TrendRunTools::ExportRange));
    menus.file->insertSeparator(menus.fileTools);
    menus.file->insertAction(menus.fileTools, tools->action(TrendRunTools::OpenReference));
    QMenu* align = new QMenu(Tr({"比較用ログの位置(&P)", "Reference &position"}), menus.file);
    for (auto c :
         {TrendRunTools::AlignStarts, TrendRunTools::AlignCursors, TrendRunTools::ShiftReference})
        align->addAction(tools->action(c));
    menus.file->insertMenu(menus.fileTools, align);
    menus.file->insertAction(menus.fileTools, tools->action(TrendRunTools::CloseReference));
    menus.edit->addAction(tools->action(TrendRunTools::AddNote));
    layout->addWidget(buildTracePanel(central));
    window->setCentralWidget(central);
    // The cursor actions are added to the chart so that their WidgetWithChildrenShortcut keys fire
    // while it has the focus.
    chart->addActions(cursorActions);
}

// Per trace a colour swatch, a check box that shows it and its value; the Fixed box, the time and
// the cycle.
QWidget* TFormTrend::Private::buildTracePanel(QWidget* central)
{
    auto* panel = new QWidget(central);
    panel->setFixedHeight(73);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 2, 6, 4);
    for (int n = 0; n < 3; ++n) {
        const auto k = static_cast<std::size_t>(n);
        groups[k] = new QGroupBox(Tr(kGraph).arg(n + 1), panel);
        auto* inside = new QHBoxLayout(groups[k]);
        inside->setContentsMargins(6, 2, 6, 2);
        swatches[k] = new QToolButton(groups[k]);
        swatches[k]->setAutoRaise(true);
        swatches[k]->setIcon(SwatchIcon(kSwatchColours[n]));
        swatches[k]->setIconSize(QSize(12, 12));
        // The current colour is kept as a property, and the colour dialog starts from it.
        swatches[k]->setProperty("colour", kSwatchColours[n]);
        boxes[k] = new QCheckBox(groups[k]);
        // Every trace starts shown.
        boxes[k]->setChecked(true);
        values[k] = new QLabel(groups[k]);
        values[k]->setMinimumWidth(56);
        values[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        inside->addWidget(swatches[k]);
        inside->addWidget(boxes[k], 1);
        inside->addWidget(values[k]);
        row->addWidget(groups[k], 1);
        // Shows or hides the trace and refreshes, so the view and the cursor panel's rows follow
        // the shown traces.
        QObject::connect(boxes[k], &QCheckBox::toggled, window, [this, n](bool on) {
            chart->trace(n)->setVisible(on);
            refreshView();
        });
        QObject::connect(swatches[k], &QToolButton::clicked, window, [this, n] {
            const auto i = static_cast<std::size_t>(n);
            const QColor chosen =
                QColorDialog::getColor(swatches[i]->property("colour").value<QColor>(), window);
            // QColorDialog gives an invalid colour on cancel; nothing changes then.
            if (!chosen.isValid())
                return;
            swatches[i]->setProperty("colour", chosen);
            swatches[i]->setIcon(SwatchIcon(chosen));
            chart->trace(n)->setPen(QPen(chosen, 1));
            // A queued replot: the redraw happens once in the event loop rather than at once.
            chart->replot(QCustomPlot::rpQueuedReplot);
        });
    }
    auto* labels = new QVBoxLayout;
    fixed = new QCheckBox(Tr(kFixed), panel);
    // Starts checked: the value axis starts as the fixed one.
    fixed->setChecked(true);
    time = new QLabel(panel);
    time->setObjectName("timeLabel");
    cycle = new QLabel(panel);
    cycle->setObjectName("cycleLabel");
    labels->addWidget(fixed);
    labels->addWidget(time);
    labels->addWidget(cycle);
    row->addLayout(labels);
    return panel;
}

// A dock under the chart, shown when a cursor is first placed.
void TFormTrend::Private::buildCursorPanel(QMenu* cursors)
{
    cursorPanel = new TrendCursorPanel(window);
    window->addDockWidget(Qt::BottomDockWidgetArea, cursorPanel);
    // Hidden at first; the cursor panel's fill shows it when a cursor is first placed.
    cursorPanel->hide();
    // The dock's own show/hide action goes at the end of the Cursors menu.
    cursors->addAction(cursorPanel->toggleViewAction());
    QObject::connect(chart, &TrendChart::cursorsChanged, window,
                     [this] { cursorPanel->fill(*chart); });
}

// Text or the record read-out's progress, then the cursor read-out.
void TFormTrend::Private::buildStatusBar()
{
    status = new QLabel(window);
    status->setFixedWidth(100);
    progress = new QProgressBar(window);
    // 300 steps with each progress signal adding 3, so the bar is full after 100 signals; shown as
    // a percentage.
    progress->setRange(0, 300);
    progress->setFixedWidth(100);
    progress->setFormat("%p%");
    progress->hide();
    cursor = new QLabel(window);
    cursor->setObjectName("cursorLabel");
    QStatusBar* bar = window->statusBar();
    bar->addWidget(status);
    bar->addWidget(progress);
    // The cursor read-out takes the rest of the bar's width.
    bar->addWidget(cursor, 1);
    QObject::connect(chart, &TrendChart::cursorMoved, cursor, &QLabel::setText);
}

void TFormTrend::Private::connectCommands()
{
    TFormTrend* w = window;
    // Quit goes through close, so closeEvent's checks apply to it too.
    QObject::connect(quit, &QAction::triggered, w, &QWidget::close);
    QObject::connect(openLog, &QAction::triggered, w, [w] {
        const QString path = AskOpenFileName(w, Tr({"ログを開く", "Open log"}),
                                             QString::fromStdString(TrendLogFolder()),
                                             Tr({"トレンドログ (*.csv)", "Trend log (*.csv)"}));
        if (!path.isEmpty())
            w->openLog(path);
    });
    QObject::connect(saveGraph, &QAction::triggered, w, [this] {
        QString filter;
        QString path = AskSaveFileName(window, Tr({"グラフを保存", "Save graph"}),
                                       QString::fromStdString(TrendLogFolder()),
                                       "PNG (*.png);;PDF (*.pdf)", &filter);
        if (path.isEmpty())
            return;
        // PDF when the name ends in .pdf, or when it has neither extension and the PDF filter was
        // chosen; e.g. trend with the PDF filter becomes trend.pdf, while trend.png stays PNG
        // whatever the filter.
        const bool pdf = path.endsWith(".pdf", Qt::CaseInsensitive) ||
                         (!path.endsWith(".png", Qt::CaseInsensitive) && filter.startsWith("PDF"));
        if (!path.endsWith(".png", Qt::CaseInsensitive) &&
            !path.endsWith(".pdf", Qt::CaseInsensitive))
            path += pdf ? ".pdf" : ".png";
        const FileStatus saved = pdf ? chart->writePdf(path) : chart->writePng(path);
        if (!saved)
            ShowFileError(window, saved);
    });
    QObject::connect(copy, &QAction::triggered, w, &TFormTrend::copyChart);
    QObject::connect(start, &QAction::triggered, w, &TFormTrend::startRealtime);
    QObject::connect(stop, &QAction::triggered, w, &TFormTrend::stopRealtime);
    QObject::connect(read, &QAction::triggered, w, &TFormTrend::readRecords);
    QObject::connect(span, &QComboBox::currentIndexChanged, w, [this](int index) {
        // The combo box index is cast straight to TrendSpan.
        chart->view().setSpan(static_cast<TrendSpan>(index));
        refreshView();
    });
    QObject::connect(fixed, &QCheckBox::toggled, w, [this](bool on) {
        chart->view().setFixed(on);
        refreshView();
    });
}

void TFormTrend::Private::connectRun()
{
    TFormTrend* w = window;
    // Every run signal is handled with the window as context, so the handlers run on the window's
    // thread.
    QObject::connect(&run, &TrendMonitorRun::starting, w,
                     [this](bool records) { runStarting(records); });
    QObject::connect(&run, &TrendMonitorRun::startFailed, w,
                     [this](int code) { startFailed(code); });
    QObject::connect(&run, &TrendMonitorRun::logStarted, w,
                     [this](const TrendLogContents& info, const QDateTime& at,
                            const std::string& path) { logStarted(info, at, path); });
    QObject::connect(&run, &TrendMonitorRun::logNotStarted, w,
                     [this](const QString& text) { logNotStarted(text); });
    QObject::connect(
        &run, &TrendMonitorRun::sampled, w,
        [this](const QDateTime& t, const std::array<double, 3>& percent) { sampled(t, percent); });
    QObject::connect(&run, &TrendMonitorRun::stopped, w, [this] { stopped(); });
    QObject::connect(&run, &TrendMonitorRun::linkFailed, w,
                     [this] { message(QString::fromStdString(TrendLinkFailureText(lang()))); });
    QObject::connect(&run, &TrendMonitorRun::deviceLost, w, [this] { deviceLost(); });
    QObject::connect(&run, &TrendMonitorRun::deviceBack, w, [this] { deviceBack(); });
    QObject::connect(&run, &TrendMonitorRun::progress, w, [this] {
        // Each step adds 3 of the 300, clamped at the maximum.
        progress->setValue(std::min(progress->value() + 3, progress->maximum()));
    });
    QObject::connect(&run, &TrendMonitorRun::recordsRead, w,
                     [this](const TrendLogContents& records, const QDateTime& readAt,
                            const std::string& path) { recordsRead(records, readAt, path); });
    QObject::connect(&run, &TrendMonitorRun::recordsFailed, w,
                     [this](int code) { recordsFailed(code); });
    QObject::connect(&run, &TrendMonitorRun::logFailed, w,
                     [this](const QString& text) { message(text); });
}

void TFormTrend::Private::resetDisplay()
{
    // The window title is left to the caller; backToIdle and runStarting each set their own.
    chart->clearTraces();
    setTraceNames({});
    // An empty run with no log: notes made then are kept only in the chart.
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
        // Empty names fall back to Graph n; the check box gets the name as given, the chart trace
        // the name trimmed.
        const QString name = names[static_cast<std::size_t>(n)].isEmpty()
                                 ? Tr(kGraph).arg(n + 1)
                                 : names[static_cast<std::size_t>(n)];
        boxes[static_cast<std::size_t>(n)]->setText(name);
        // Refills the cursor panel so its rows carry the new names.
        chart->trace(n)->setName(name.trimmed());
    }
    cursorPanel->fill(*chart);
}

void TFormTrend::Private::setCycle(int seconds)
{
    // Shown as, e.g., Cycle:10s.
    cycle->setText(Tr(kCycle) + QString::number(static_cast<unsigned>(seconds)) + "s");
}

void TFormTrend::Private::setRunning(bool running, bool stopToo)
{
    // While running, Read, Start and Open log are off. Stop stays on unless stopToo: a record read
    // passes true and gets no Stop, while realtime passes false and keeps it. When not running,
    // Stop is enabled as well.
    read->setEnabled(!running);
    start->setEnabled(!running);
    openLog->setEnabled(!running);
    stop->setEnabled(!running || !stopToo);
}

void TFormTrend::Private::showStatusProgress(bool on)
{
    // The progress bar takes the status label's place while on, and restarts at 0 either way.
    status->setVisible(!on);
    progress->setVisible(on);
    progress->setValue(0);
}

void TFormTrend::Private::runStarting(bool records)
{
    // The caption tells a record read from a realtime run.
    window->setWindowTitle(Tr(records ? kRecordCaption : kRealtimeCaption));
    resetDisplay();
    setRunning(true, records);
    if (records)
        showStatusProgress(true);
}

void TFormTrend::Private::startFailed(int code)
{
    // The order is: progress hidden, the display back to idle, the message, then the commands
    // enabled again.
    showStatusProgress(false);
    backToIdle();
    message(QString::fromStdString(TrendStartMessage(code, lang())));
    setRunning(false, false);
}

namespace {

std::array<QString, 3> TraceNames(const TrendLogContents& run)
{
    std::array<QString, 3> names;
    for (std::size_t n = 0; n < 3; ++n)
        names[n] = QString::fromStdString(run.names[n]);
    return names;
}

} // namespace

void TFormTrend::Private::logStarted(const TrendLogContents& info, const QDateTime& begun,
                                     const std::string& path)
{
    // Names are set in both cases, since each new log carries its own.
    setTraceNames(TraceNames(info));
    if (chart->pointCount() > 0) {
        // A full log gave way to the next: the chart goes on with the run, however long, and
        // the run still starts where it started.
        tools->addRunLog(path, Seconds(begun));
        return;
    }
    // The first log of the run gives the start time, the run tools' run and the cycle.
    startTime = begun;
    tools->setRun(info, path);
    setCycle(info.cycleSeconds);
    refreshView();
}

void TFormTrend::Private::logNotStarted(const QString& text)
{
    // The monitor stops. Without a sample drawn nothing has run; after a full log the chart
    // keeps that log's samples, as after Stop.
    if (chart->pointCount() == 0)
        backToIdle();
    message(text);
}

void TFormTrend::Private::sampled(const QDateTime& t, const std::array<double, 3>& percent)
{
    // Each value is shown with one decimal, e.g. 42.37 gives 42.4%.
    for (std::size_t n = 0; n < 3; ++n)
        values[n]->setText(QString::number(percent[n], 'f', 1) + "%");
    chart->addPoint(Seconds(t), percent);
    if (chart->pointCount() == 1)
        tools->realign(); // the run has a start now
    refreshView();
    // The time of the newest sample, to the second.
    time->setText(DateText(t, lang(), TimeDetail::Seconds));
}

void TFormTrend::Private::stopped()
{
    if (lostAt) {
        // Stopped while waiting for the port: the gap runs to the stop.
        chart->markGap(*lostAt, NowSeconds());
        lostAt.reset();
        window->statusBar()->clearMessage();
    }
    // The commands are enabled again whether or not the port was lost.
    setRunning(false, false);
}

void TFormTrend::Private::deviceLost()
{
    // The log has ended with its last whole row; the run waits for the port.
    lostAt = NowSeconds();
    // The status label is emptied; the text goes into the status bar's temporary message, which
    // stays until deviceBack or a stop replaces or clears it.
    status->setText(QString());
    window->statusBar()->showMessage(QString::fromStdString(TrendDeviceLostText(lang())));
}

void TFormTrend::Private::deviceBack()
{
    // The gap is drawn from the loss to now; the message goes after 15 seconds.
    if (lostAt)
        chart->markGap(*lostAt, NowSeconds());
    lostAt.reset();
    window->statusBar()->showMessage(QString::fromStdString(TrendDeviceBackText(lang())), 15000);
}

void TFormTrend::Private::recordsRead(const TrendLogContents& records, const QDateTime& readAt,
                                      const std::string& path)
{
    const auto count = static_cast<int>(records.points.size());
    // The start time is derived from the read time, the number of records and their cycle.
    startTime = RecordTime(readAt, count, records.cycleSeconds, -1);
    showStatusProgress(false);
    // The chart shows every record read, whatever the log could hold of them.
    chart->clearTraces();
    for (const TrendLogPoint& point : records.points)
        chart->addPoint(static_cast<double>(point.msecsSinceEpoch) / 1000.0, point.values);
    setTraceNames(TraceNames(records));
    tools->setRun(records, path);
    // The reference is aligned again to the records' start.
    tools->realign();
    for (QLabel* label : values)
        label->clear();
    time->setText(DateText(readAt, lang(), TimeDetail::Seconds));
    setCycle(records.cycleSeconds);
    refreshView();
    setRunning(false, false);
}

void TFormTrend::Private::recordsFailed(int code)
{
    showStatusProgress(false);
    backToIdle();
    message(QString::fromStdString(TrendStartMessage(code, lang())));
    setRunning(false, false);
}

TFormTrend::TFormTrend(InstrumentLink& link, QWidget* parent)
    : QMainWindow(parent), d(std::make_unique<Private>(link, this))
{
    setWindowTitle(kIdleCaption);
    // Application modal: the program's other windows take no input while it is shown.
    setWindowModality(Qt::ApplicationModal);
    setObjectName("FormTrend");

    const Private::Menus menus = d->buildMenus();
    const QToolBar* toolBar = d->buildToolBar();
    d->buildCentral(menus);
    d->buildCursorPanel(menus.cursors);
    d->buildStatusBar();
    d->connectCommands();
    d->connectRun();

    // The chart's single keys stay out of the menus' way.
    for (QMenu* menu : findChildren<QMenu*>())
        KeepPlainKeysInMenu(menu);

    // Default names Graph 1 to 3 before any run.
    d->setTraceNames({});
    // A chart area of 706 by 492 plus the heights of the menu bar, toolbar and status bar; a saved
    // placement is then restored over it.
    resize(706, 492 + menuBar()->sizeHint().height() + toolBar->sizeHint().height() +
                    statusBar()->sizeHint().height());
    RestorePlacement(this, setting::kTrendPlacement);
    d->refreshView();
}

TFormTrend::~TFormTrend()
{
    // A monitor still running hands its steps to this thread: keep serving them while it ends.
    d->run.finish();
}

bool TFormTrend::realtimeActive() const
{
    return d->run.realtimeActive();
}
bool TFormTrend::recordBusy() const
{
    return d->run.recordBusy();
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
    // std::array::at throws for n outside 0 to 2.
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
    return d->cursorPanel->times();
}
QTableWidget* TFormTrend::cursorTable() const
{
    return d->cursorPanel->table();
}
QAction* TFormTrend::cursorAction(int k) const
{
    // QList::value gives null for k outside the cursor actions.
    return d->cursorActions.value(k);
}
TrendRunTools* TFormTrend::runTools() const
{
    return d->tools;
}
void TFormTrend::setRowsPerLog(int rows)
{
    d->run.setRowsPerLog(rows);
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
    d->startRun(&TrendMonitorRun::startRealtime);
}

void TFormTrend::stopRealtime()
{
    d->run.stopRealtime();
}

void TFormTrend::readRecords()
{
    d->startRun(&TrendMonitorRun::readRecords);
}

void TFormTrend::goToStart()
{
    TrendChart* c = d->chart;
    const double now = NowSeconds();
    const TrendExtent shown = c->extent(now);
    // The start is the run's startTime when it is set, else the shown extent's first time; with
    // nothing shown and no start time, it is now.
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
    // now is taken once and passed on, so the extent and the redraw agree on the time.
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
    // Refused while a monitor runs, without a message.
    if (realtimeActive() || recordBusy())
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
    // setRun comes first: loadNotes reads the notes beside the log it sets, and realign uses the
    // chart just filled.
    d->tools->setRun(log, path.toStdString());
    d->tools->loadNotes();
    d->tools->realign();
    for (QLabel* label : d->values)
        label->clear();
    d->setCycle(log.cycleSeconds);
    // Left invalid for an empty log, so goToStart falls back to the extent or now.
    d->startTime = log.points.empty()
                       ? QDateTime()
                       : QDateTime::fromMSecsSinceEpoch(log.points.front().msecsSinceEpoch);
    d->time->setText(log.points.empty() ? QString()
                                        : DateText(QDateTime::fromMSecsSinceEpoch(
                                                       log.points.back().msecsSinceEpoch),
                                                   d->lang(), TimeDetail::Seconds));
    // A log is reviewed as a whole.
    d->span->setCurrentIndex(static_cast<int>(TrendSpan::Auto));
    // Drops any zoom left over from before, so the whole log is shown.
    d->chart->view().undoZoom();
    d->refreshView();
    // A cut-short log is reported for 15 seconds; otherwise an old message is cleared.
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
    // Refused while a monitor runs. Otherwise the placement is saved and closed is emitted after
    // the base handling.
    if (realtimeActive() || recordBusy()) {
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
