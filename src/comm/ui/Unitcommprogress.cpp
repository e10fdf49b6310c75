/*
 * Runs one read, write or compare with the instrument in a modal dialog. run() sets the mode and
 * calls Private::activate, which takes the port lease, opens an InstrumentSession and identifies
 * the instrument in a worker thread; identified() then either enables Start or refuses. start()
 * runs the transfer in a worker, and for a write it can first run a backup read that backedUp()
 * saves and weighs. ProgressObserver queues each step back to the window's thread and polls the
 * shared cancel flag. The state (Connecting, Ready, Transferring, Refused, Done) steers reject()
 * and reportStep(), and the session is dropped once exec() returns.
 */
#include "comm/ui/Unitcommprogress.h"

#include "comm/ui/DifferencesDialog.h"

#include "comm/CommMessages.h"
#include "comm/CommSetup.h"
#include "comm/InstrumentLink.h"
#include "comm/PortAccess.h"
#include "comm/Transfer.h"
#include "document/InstrumentBackup.h"
#include "document/InstrumentSession.h"
#include "document/UCore.h"
#include "model/FileStatus.h"
#include "model/ProgramSettings.h"
#include "uikit/MonospacedFont.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"
#include "units/ConfigurationCheck.h"
#include "units/UnitDiff.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

namespace vk6 {
namespace {

constexpr BiText kCaption{"VK62通信", "VK62 Communication"};
constexpr BiText kReadCaption{"読み出し", "Read"};
constexpr BiText kWriteCaption{"書き込み", "Write"};
constexpr BiText kStart{"開始", "Start"};
constexpr BiText kCancel{"キャンセル", "Cancel"};
constexpr BiText kOk{"OK", "OK"};
constexpr BiText kVerifyOption{"書込み後に照合", "Verify after writing"};
constexpr BiText kCompareCaption{"比較", "Compare"};
constexpr BiText kShowDifferences{"相違を表示", "Show differences"};
constexpr BiText kDifferencesHeader{
    "書込みで変わるもの（この実行で機器と読み書きした構成との相違）：%1件",
    "What the write changes (against the instrument's configuration "
    "as last read or written in this run): %1"};
constexpr BiText kReadBackHeader{"書込み後の照合で、書き込んだ値と違って読み出された値：%1件",
                                 "Values read back after writing different from what was "
                                 "written: %1"};
constexpr BiText kWrittenColumn{"書込み", "Written"};
constexpr BiText kReadBackColumn{"読出し", "Read back"};
// A read whose data failed the check is not taken: the configuration on the PC stays.
constexpr BiText kReadDataKept{
    "読出したデータ中に不正なデータがあるため、\nデータシートは変更していません。",
    "Illegal data was found in read data.\nThe data sheet was not changed."};

constexpr BiText kBackupOption{"書込み前に計器の設定をバックアップ",
                               "Back up the instrument's configuration before writing"};
constexpr BiText kBackupProgress{"バックアップ中：", "Backing up :"};
constexpr BiText kWriteChanges{"書込みで変わるパラメータとユニット項目：%1",
                               "Parameters and unit fields the write changes: %1"};
constexpr BiText kAlreadyHeld{"計器はすでにこの設定を保持しています。\nそれでも書込みますか？",
                              "The instrument already holds this configuration.\n"
                              "Write it anyway?"};
constexpr BiText kNotWritten{"書込みを行いませんでした", "Nothing was written"};
constexpr int kStepWidth = 10; // progress-bar units per block

// Every carriage return is removed, not only one that follows a newline.
QString Text(const std::string& text)
{
    // A line break written as "\n\r" shows as one break.
    return QString::fromStdString(text).remove(QChar('\r'));
}

// Takes the text of the display language and passes it through the std::string overload, so
// carriage returns are stripped there as well.
QString Text(const BiText& text)
{
    return Text(std::string(text.in(DisplayLanguage())));
}

// A red line of the message list, like the check's error lines.
std::string AlertLine(const std::string& text)
{
    // The text is HTML-escaped before it is wrapped, so '<' or '&' in a message shows literally
    // when MiniHtmlDelegate renders the line as HTML.
    return "<font color=\"#FF0000\">" + Text(text).toHtmlEscaped().toStdString() + "</font>";
}

// The message list's lines are mini-HTML (coloured fonts, blanks that align).
class MiniHtmlDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw the item's background with the text cleared, then lays the HTML out at
    // the item's width and paints it from the item's top-left corner, clipped to the item.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString html = item.text;
        // Without clearing the text, the style would also draw the raw tags under the rendered
        // HTML.
        item.text.clear();
        item.widget->style()->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        QTextDocument doc;
        document(doc, html, item.font, item.rect.width());
        painter->save();
        painter->translate(item.rect.topLeft());
        painter->setClipRect(item.rect.translated(-item.rect.topLeft()));
        doc.documentLayout()->draw(painter, {});
        painter->restore();
    }

    // The height comes from a document built the same way as in paint, at the viewport's width, so
    // the measured lines match the painted ones. Without a view the width is -1, and document()
    // leaves the text unwrapped.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // Long lines wrap at the list's width (a path without blanks anywhere).
        const auto* view = qobject_cast<const QAbstractItemView*>(item.widget);
        QTextDocument doc;
        document(doc, item.text, item.font, view ? view->viewport()->width() : -1);
        return doc.size().toSize();
    }

private:
    // Shared by paint and sizeHint so that the measured and drawn layouts agree. The pre-wrap span
    // keeps runs of blanks that align columns while still allowing wrapping. Newlines are turned
    // into <br> because setHtml would otherwise fold them into spaces.
    static void document(QTextDocument& doc, const QString& html, const QFont& font, int width)
    {
        doc.setDefaultFont(font);
        doc.setDocumentMargin(1);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(wrap);
        if (width > 0)
            doc.setTextWidth(width);
        doc.setHtml("<span style=\"white-space:pre-wrap\">" + QString(html).replace('\n', "<br>") +
                    "</span>");
    }
};

// The transfer's steps and cancel queries, handed from the worker thread to the window.
class ProgressObserver : public TransferObserver {
public:
    // The cancel flag is held by reference; it lives in Private, and the dialog's destructor waits
    // for the worker before Private goes.
    ProgressObserver(TFormCommProgress* dialog, std::function<void(int, QString)> report,
                     const std::atomic<bool>& cancel)
        : m_dialog(dialog), m_report(std::move(report)), m_cancel(cancel)
    {
    }
    void step(int stepNumber, const std::string& caption) override
    {
        // step runs on the worker thread. The queued call on m_dialog moves report onto the
        // dialog's thread, where widgets may be touched. The caption is copied into the lambda as
        // a QString because the reference is only valid during the call.
        QMetaObject::invokeMethod(
            m_dialog,
            [report = m_report, stepNumber, text = QString::fromStdString(caption)] {
                report(stepNumber, text);
            },
            Qt::QueuedConnection);
    }
    // Polled from the worker thread; the flag is atomic, so no lock is needed.
    bool cancelled() override { return m_cancel.load(); }

private:
    TFormCommProgress* m_dialog;
    std::function<void(int, QString)> m_report;
    const std::atomic<bool>& m_cancel;
};

} // namespace

// Holds the widgets and the transfer's state. The worker writes identification, readResult,
// writeResult or backupResult, and the window thread reads them only in the done callback that
// runs after the thread has finished.
struct TFormCommProgress::Private {
    TCore& core;
    InstrumentLink& link;
    TFormCommProgress* dialog;
    Mode mode = Mode::Read;
    State state = State::Connecting;

    QGroupBox* group = nullptr;
    QLabel* status = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* start = nullptr;
    QPushButton* ok = nullptr;
    QCheckBox* verify = nullptr;
    QCheckBox* backup = nullptr;
    QPushButton* differences = nullptr;
    QListWidget* list = nullptr;

    // Set by Cancel; read by the worker after each block.
    std::atomic<bool> cancelRequested{false};
    // Cancel pressed while the identification runs: close when it is over.
    bool closeWhenIdentified = false;
    // The visit to the instrument, holding the port from the identification until the dialog
    // closes; it hands what comes back to the document and records it.
    std::optional<InstrumentSession> session;
    // Non-null only while a job runs: runInWorker sets it and the finished handler clears it.
    QThread* worker = nullptr;
    // What the worker found, read on the window's thread once it has finished.
    int identification = 0;
    ReadResult readResult = ReadResult::Failed;
    WriteResult writeResult = WriteResult::Failed;
    bool verifying = false;
    bool verifyAsked = false; // the write under way reads its blocks back
    bool backingUp = false;   // the backup read before a write is under way
    ReadResult backupResult = ReadResult::Failed;

    Private(TCore& c, InstrumentLink& l, TFormCommProgress* d) : core(c), link(l), dialog(d) {}

    Language lang() const { return DisplayLanguage(); }
    // stateChanged is emitted on every call, including when the state does not change.
    void setState(State s)
    {
        state = s;
        emit dialog->stateChanged(s);
    }
    void setStatus(const QString& text) { status->setText(text); }
    // Lines are stored as given, and MiniHtmlDelegate renders them as HTML; AlertLine escapes its
    // text before adding the colour.
    void addLine(const std::string& line) { list->addItem(QString::fromStdString(line)); }

    // Runs `job` in a worker thread and `done` on the window's thread once it has finished.
    void runInWorker(std::function<void()> job, std::function<void()> done)
    {
        // The finished connection uses the dialog as its context, so done runs on the window's
        // thread. The QThread is deleted later because it is the sender of the signal being
        // handled.
        worker = QThread::create(std::move(job));
        QObject::connect(worker, &QThread::finished, dialog, [this, done = std::move(done)] {
            worker->deleteLater();
            // worker is cleared before done() runs, so done may start the next job, as backedUp
            // does through startWrite.
            worker = nullptr;
            done();
        });
        worker->start();
    }
    void waitForWorker()
    {
        // Blocks the window's thread until the job returns; the destructor calls it after raising
        // the cancel flag.
        if (worker)
            worker->wait();
    }

    void activate();
    // The dialog's end before anything was sent: `text` says why, only OK closes.
    void refuse(const QString& text);
    void identified();
    void reportStep(int step, const QString& caption);
    void finished();
    // The transfer is over: only OK is left.
    void end();
    void finishRead();
    void finishWrite();
    // The port that went away during the transfer, as a line of the list (when it did).
    void sayLostPort()
    {
        // LostPortText returns an empty string when nothing was lost, and then no line is added.
        const TProtocol& port = session->transfer().protocol();
        if (const std::string why =
                LostPortText(port.lastDevice(), port.portLost(), port.lastNetworkFailure(), lang());
            !why.empty())
            addLine(AlertLine(why));
    }
    // After the backup read: saves it, says what the write changes, then writes (or stops).
    void backedUp();
    void startWrite();
};

// Resets every control and the message list, so the same dialog can be run again. If no lease is
// free, the dialog refuses and no worker starts. Otherwise the session takes the lease and the
// identification runs in a worker, with identified() following on the window's thread.
void TFormCommProgress::Private::activate()
{
    cancel->setEnabled(true);
    list->clear();
    setStatus(Text(commtext::kConnecting));
    cancelRequested = false;
    closeWhenIdentified = false;
    ok->setEnabled(false);
    start->setEnabled(false);
    verify->setEnabled(true);
    backup->setEnabled(true);
    // The button is offered only for a write, and only when the core holds an instrument
    // configuration to compare against.
    differences->setVisible(mode == Mode::Write && core.instrumentConfiguration().has_value());
    differences->setEnabled(true);
    bar->setValue(0);
    // Hidden, but the constructor keeps its space, so the layout does not move when it is shown.
    bar->hide();
    setState(State::Connecting);
    // The check's findings before a write; they never stop it.
    if (mode == Mode::Write)
        for (const std::string& line :
             RunConfigurationCheck(core.image(), core.definitions(), lang()).lines)
            addLine(line);

    std::optional<InstrumentLink::Lease> lease = link.take();
    if (!lease) {
        refuse(Text(commtext::kPortBusy));
        return;
    }
    // The session owns the lease until run() resets it after exec().
    session.emplace(link, std::move(*lease), core.image(), lang());
    runInWorker([this] { identification = session->identify(); }, [this] { identified(); });
}

// Start stays disabled, and in the Refused state reject() acts as accept(), so OK is the only way
// out.
void TFormCommProgress::Private::refuse(const QString& text)
{
    setStatus(text);
    cancel->setEnabled(false);
    ok->setEnabled(true);
    ok->setFocus();
    setState(State::Refused);
}

void TFormCommProgress::Private::identified()
{
    // Cancel was pressed during the identification, so the dialog closes as rejected and the
    // result is not shown.
    if (closeWhenIdentified) {
        dialog->done(QDialog::Rejected);
        return;
    }
    const commtext::Identification id =
        commtext::IdentificationText(identification,
                                     mode == Mode::Write     ? commtext::Purpose::Write
                                     : mode == Mode::Compare ? commtext::Purpose::Compare
                                                             : commtext::Purpose::Read,
                                     lang());
    // A port that could not be opened: what is wrong with its device and how to mend it.
    if (identification != identification::kNoReply &&
        (identification & identification::kPortNotOpened))
        if (const std::string why =
                OpenFailureText(session->transfer().protocol().lastDevice(), lang(),
                                session->transfer().protocol().lastNetworkFailure());
            !why.empty())
            addLine(AlertLine(why));
    // Whether Start may be offered comes from IdentificationText for the purpose taken from the
    // mode.
    if (!id.mayStart) {
        refuse(Text(id.text));
        return;
    }
    setStatus(Text(id.text));
    start->setEnabled(true);
    start->setFocus();
    setState(State::Ready);
}

// Step reports arrive queued and can land after the transfer has ended; anything outside
// Transferring is dropped. Example: step 3 sets the bar to (3 + 1) × 10 = 40, capped at the bar's
// maximum. During a backup read the backup prefix wins; otherwise steps from kTransferStepCount
// upward belong to the verify read-back.
void TFormCommProgress::Private::reportStep(int step, const QString& caption)
{
    if (state != State::Transferring)
        return;
    bar->setValue(std::min((step + 1) * kStepWidth, bar->maximum()));
    const BiText& prefix = backingUp                    ? kBackupProgress
                           : step >= kTransferStepCount ? commtext::kVerifyProgress
                                                        : commtext::kProgress;
    setStatus(Text(prefix) + caption);
}

// Runs on the window's thread after the read or write worker returns. It picks the finisher for
// the mode and then calls end() in every case.
void TFormCommProgress::Private::finished()
{
    if (mode == Mode::Write)
        finishWrite();
    else
        finishRead();
    end();
}

void TFormCommProgress::Private::end()
{
    ok->setEnabled(true);
    cancel->setEnabled(false);
    ok->setFocus();
    bar->hide();
    setState(State::Done);
}

void TFormCommProgress::Private::finishRead()
{
    // Any result other than Done is reported as cancelled if the cancel flag is set, and as a
    // communication error otherwise.
    if (readResult != ReadResult::Done) {
        // The configuration on the PC stays as it was.
        setStatus(Text(cancelRequested ? commtext::kCancelled : commtext::kCommunicationError));
        sayLostPort();
        return;
    }
    // Even a read that returned Done is not handed to the core when the transfer status is
    // ReadDataInvalid.
    if (session->transfer().transferStatus() == TransferStatus::ReadDataInvalid) {
        setStatus(Text(kReadDataKept));
        addLine(AlertLine(kReadDataKept.in(lang())));
        return;
    }
    // The read data goes to the core, recorded as a compare or a read according to the mode.
    session->concludeRead(core, mode == Mode::Compare ? Exchange::Compare : Exchange::Read);
    setStatus(Text(commtext::kNormalEnd));
}

void TFormCommProgress::Private::finishWrite()
{
    // The status text is taken before concludeWrite, and concludeWrite runs for every result,
    // cancelled and failed included.
    const ConfigurationTransfer& transfer = session->transfer();
    const std::string detail = transfer.statusText(lang());
    session->concludeWrite(core);
    switch (writeResult) {
    case WriteResult::Done:
        // Written, but the release of the write status was not confirmed: not a normal end.
        setStatus(detail.empty()
                      ? Text(verifyAsked ? commtext::kNormalEndVerified : commtext::kNormalEnd)
                      : Text(detail));
        break;
    case WriteResult::Cancelled: setStatus(Text(commtext::kCancelled)); break;
    case WriteResult::Failed:
        // A difference found by the read-back is no communication error.
        if (transfer.transferStatus() == TransferStatus::VerifyMismatch) {
            setStatus(Text(commtext::kVerifyMismatch));
            // The values read back wrong can be listed.
            differences->setVisible(transfer.readBack().has_value());
        } else {
            setStatus(Text(cancelRequested ? commtext::kCancelled : commtext::kCommunicationError));
            sayLostPort();
        }
        break;
    }
    // Whatever the result, a non-empty detail is also added to the list as a red line.
    if (!detail.empty())
        addLine(AlertLine(detail));
}

// The window flags ask for a title bar only, without the system-menu hint. The check boxes start
// from the stored settings, and each toggle stores the new value at once.
TFormCommProgress::TFormCommProgress(TCore& core, InstrumentLink& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      d(std::make_unique<Private>(core, link, this))
{
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    d->group = new QGroupBox(this);
    auto* groupLayout = new QVBoxLayout(d->group);
    groupLayout->setContentsMargins(16, 6, 16, 10);
    d->status = new QLabel(d->group);
    d->status->setObjectName("status");
    d->status->setTextFormat(Qt::PlainText);
    d->status->setWordWrap(true);
    // Room for two lines of text plus 4 pixels, so a status that wraps to two lines does not
    // resize the group.
    d->status->setMinimumHeight(2 * fontMetrics().lineSpacing() + 4);
    d->status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    d->bar = new QProgressBar(d->group);
    d->bar->setTextVisible(false);
    d->bar->setFixedHeight(17);
    groupLayout->addWidget(d->status);
    groupLayout->addWidget(d->bar);
    // The bar's place is kept while it is hidden, so nothing jumps.
    QSizePolicy keep = d->bar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    d->bar->setSizePolicy(keep);
    layout->addWidget(d->group);

    d->cancel = new QPushButton(Tr(kCancel), this);
    d->start = new QPushButton(Tr(kStart), this);
    d->ok = new QPushButton(Tr(kOk), this);
    d->verify = new QCheckBox(Tr(kVerifyOption), this);
    d->differences = new QPushButton(Tr(kShowDifferences), this);
    d->differences->setObjectName("showDifferences");
    // When nothing is stored yet, verify starts checked.
    d->verify->setChecked(ProgramSettings().value(setting::kVerifyAfterWrite, true).toBool());
    d->backup = new QCheckBox(Tr(kBackupOption), this);
    d->backup->setObjectName("backupBeforeWrite");
    d->backup->setChecked(ProgramSettings().value(setting::kBackupBeforeWrite, true).toBool());
    for (QPushButton* button : {d->cancel, d->start, d->ok, d->differences}) {
        // Enter presses Start or OK when it has the focus (they take it in turn), never Cancel.
        button->setAutoDefault(button == d->start || button == d->ok);
        // Never narrower than its text, also when it is shown after the dialog took its size.
        button->setMinimumWidth(std::max(75, button->sizeHint().width()));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(d->cancel);
    buttons->addSpacing(21);
    buttons->addWidget(d->start);
    buttons->addSpacing(21);
    buttons->addWidget(d->ok);
    buttons->addStretch(1);
    buttons->addWidget(d->differences);
    auto* options = new QVBoxLayout;
    options->addWidget(d->verify);
    options->addWidget(d->backup);
    buttons->addLayout(options);
    layout->addLayout(buttons);

    d->list = new QListWidget(this);
    d->list->setObjectName("messages");
    d->list->setFont(MonospacedFont());
    d->list->setItemDelegate(new MiniHtmlDelegate(d->list));
    d->list->setSelectionMode(QAbstractItemView::NoSelection);
    d->list->setFocusPolicy(Qt::NoFocus);
    d->list->setResizeMode(QListView::Adjust); // lines wrap again at a new width
    d->list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(d->list, 1);

    // Cancel goes through the overridden reject(), so what it does depends on the state.
    connect(d->cancel, &QPushButton::clicked, this, &TFormCommProgress::reject);
    connect(d->start, &QPushButton::clicked, this, &TFormCommProgress::start);
    connect(d->ok, &QPushButton::clicked, this, &TFormCommProgress::accept);
    connect(d->differences, &QPushButton::clicked, this, &TFormCommProgress::showDifferences);
    connect(d->verify, &QCheckBox::toggled, this,
            [](bool on) { ProgramSettings().setValue(setting::kVerifyAfterWrite, on); });
    connect(d->backup, &QCheckBox::toggled, this,
            [](bool on) { ProgramSettings().setValue(setting::kBackupBeforeWrite, on); });

    resize(586, 341);
}

// Raising the flag makes a running transfer stop at its next cancelled() poll. Waiting keeps the
// worker from touching Private after it is destroyed; an identification cannot be interrupted, so
// the wait lasts until it ends.
TFormCommProgress::~TFormCommProgress()
{
    d->cancelRequested = true;
    d->waitForWorker();
}

// The mode is set before activate() because activate reads it. The dialog is centred on over, or
// else on its parent, and exec() blocks until the dialog closes. The returned code is the dialog's
// result.
int TFormCommProgress::run(Mode mode, QWidget* over)
{
    d->mode = mode;
    d->group->setTitle(Tr(mode == Mode::Read    ? kReadCaption
                          : mode == Mode::Write ? kWriteCaption
                                                : kCompareCaption));
    d->verify->setVisible(mode == Mode::Write);
    d->backup->setVisible(mode == Mode::Write);
    QString title = Tr(kCaption);
    if (d->link.demoInstrumentChosen())
        title += " " + Tr(kDemoMark);
    setWindowTitle(title);
    if (!over)
        over = parentWidget();
    if (over)
        move(over->geometry().center() - rect().center());
    d->activate();
    const int result = exec();
    // Closed only while no worker runs: the port is free for the next user.
    d->session.reset();
    return result;
}

TFormCommProgress::Mode TFormCommProgress::mode() const
{
    return d->mode;
}

TFormCommProgress::State TFormCommProgress::state() const
{
    return d->state;
}

QString TFormCommProgress::statusText() const
{
    return d->status->text();
}

// Returns the list's lines with their markup removed by WithoutTags, in the order they were added.
QStringList TFormCommProgress::messageLines() const
{
    QStringList lines;
    for (int k = 0; k < d->list->count(); ++k)
        lines << QString::fromStdString(WithoutTags(d->list->item(k)->text().toStdString()));
    return lines;
}

bool TFormCommProgress::verifyAfterWrite() const
{
    return d->verify->isChecked();
}

QLabel* TFormCommProgress::statusLabel() const
{
    return d->status;
}
QProgressBar* TFormCommProgress::progressBar() const
{
    return d->bar;
}
QPushButton* TFormCommProgress::startButton() const
{
    return d->start;
}
QPushButton* TFormCommProgress::cancelButton() const
{
    return d->cancel;
}
QPushButton* TFormCommProgress::okButton() const
{
    return d->ok;
}
QListWidget* TFormCommProgress::messageList() const
{
    return d->list;
}
QCheckBox* TFormCommProgress::backupBox() const
{
    return d->backup;
}

QCheckBox* TFormCommProgress::verifyBox() const
{
    return d->verify;
}
QPushButton* TFormCommProgress::differencesButton() const
{
    return d->differences;
}

// Has two sources. After a write whose read-back exists, it lists what was written against what
// was read back. Otherwise it compares the PC's image with the instrument configuration, and shows
// nothing when there is none.
void TFormCommProgress::showDifferences()
{
    // After a verify that found a difference: what was written against what was read back.
    if (d->session && d->session->transfer().readBack()) {
        const std::vector<DifferenceRow> rows =
            d->session->transfer().readBackDifferences(d->core.definitions());
        // The count in the heading is the number of rows.
        DifferencesDialog table(Tr(kReadBackHeader).arg(rows.size()), rows, Tr(kWrittenColumn),
                                Tr(kReadBackColumn), this);
        table.exec();
        return;
    }
    const auto& instrument = d->core.instrumentConfiguration();
    if (!instrument)
        return;
    const ConfigurationDiff diff =
        CompareConfigurations(d->core.image(), *instrument, d->core.definitions(), d->lang());
    // The count in the heading is the number of parameter differences plus the number of unit
    // differences.
    DifferencesDialog table(Tr(kDifferencesHeader).arg(diff.parameters.size() + diff.units.size()),
                            DifferenceRows(diff, d->lang()), this);
    table.exec();
}

// Ignored outside Ready, so a second click or Enter does nothing. There are three paths: a backup
// read followed by a write, a write alone, or a read for a read or a compare.
void TFormCommProgress::start()
{
    if (d->state != State::Ready)
        return;
    d->start->setEnabled(false);
    d->verify->setEnabled(false);
    d->backup->setEnabled(false);
    d->bar->setValue(0);
    d->bar->show();
    d->setState(State::Transferring);
    // The observer is a shared_ptr captured by value in the worker's lambda, so it lives as long
    // as the job.
    auto observer = std::make_shared<ProgressObserver>(
        this, [this](int step, const QString& caption) { d->reportStep(step, caption); },
        d->cancelRequested);
    if (d->mode == Mode::Write && d->backup->isChecked()) {
        // What the instrument holds, read first; nothing is written until it is saved.
        d->backingUp = true;
        // The backup read has no verify steps, so its range is kTransferStepCount × kStepWidth.
        d->bar->setRange(0, kTransferStepCount * kStepWidth);
        d->runInWorker(
            [this, observer] { d->backupResult = d->session->readBeforeWrite(*observer); },
            [this] { d->backedUp(); });
        return;
    }
    if (d->mode == Mode::Write) {
        d->startWrite();
        return;
    }
    // A read or compare has no verify steps, so the total is taken without them.
    d->bar->setRange(0, TransferStepTotal(false) * kStepWidth);
    {
        // A read and a compare read the configuration.
        d->runInWorker([this, observer] { d->readResult = d->session->read(*observer); },
                       [this] { d->finished(); });
    }
}

// Runs on the window's thread after the backup read. backingUp is cleared first, so the write's
// steps get the write prefixes. stop shows its text as the status and as a red line, then ends the
// dialog without writing.
void TFormCommProgress::Private::backedUp()
{
    backingUp = false;
    const auto stop = [this](const QString& text) {
        setStatus(text);
        addLine(AlertLine(text.toStdString()));
        end();
    };
    if (backupResult != ReadResult::Done) {
        stop(Text(cancelRequested ? commtext::kCancelled : commtext::kBackupFailed));
        return;
    }
    const KeptBackup kept = session->concludeBackupBeforeWrite(core, DefaultBackupFolder());
    // Nothing is written unless the backup was saved.
    if (!kept.saved) {
        addLine(AlertLine(FileErrorText(kept.saved, lang())));
        stop(Text(commtext::kBackupNotSaved));
        return;
    }
    addLine(Text(commtext::kBackupSaved).toStdString() + kept.path);
    const ConfigurationDiff diff = CompareConfigurations(
        core.image(), *core.instrumentConfiguration(), core.definitions(), lang());
    // Counts the differences between the PC's image and the instrument configuration. When there
    // are none, the user is asked, with No as the default, and only Yes goes on to the write.
    const std::size_t changes = diff.parameters.size() + diff.units.size();
    addLine(Tr(kWriteChanges).arg(changes).toStdString());
    if (changes == 0 && QMessageBox::question(dialog, Tr(kCaption), Tr(kAlreadyHeld),
                                              QMessageBox::Yes | QMessageBox::No,
                                              QMessageBox::No) != QMessageBox::Yes) {
        stop(Tr(kNotWritten));
        return;
    }
    startWrite();
}

// Verify is read at this moment, and verifyAsked later picks the "verified" normal-end text. The
// range includes the verify steps when verify is on. The bar goes back to 0 because a backup read
// may already have filled it.
void TFormCommProgress::Private::startWrite()
{
    const bool verifyOn = verify->isChecked();
    verifyAsked = verifyOn;
    bar->setRange(0, TransferStepTotal(verifyOn) * kStepWidth);
    bar->setValue(0);
    auto observer = std::make_shared<ProgressObserver>(
        dialog, [this](int step, const QString& caption) { reportStep(step, caption); },
        cancelRequested);
    runInWorker([this, observer, verifyOn] { writeResult = session->write(*observer, verifyOn); },
                [this] { finished(); });
}

// Reached from Cancel, Escape and the close request.
void TFormCommProgress::reject()
{
    switch (d->state) {
    case State::Connecting:
        // The identification cannot be interrupted; the dialog closes as soon as it is over.
        d->closeWhenIdentified = true;
        d->cancel->setEnabled(false);
        break;
    case State::Ready: QDialog::reject(); break;
    // Only the flag is set; the worker stops at its next poll, and the finisher then reports the
    // run as cancelled.
    case State::Transferring: d->cancelRequested = true; break;
    case State::Refused:
    case State::Done:
        // Only OK closes; Escape and the close box do what it does.
        accept();
        break;
    }
}

// True once Cancel was pressed during a transfer, or once the destructor has started.
bool TFormCommProgress::isCancelRequested() const
{
    return d->cancelRequested;
}

} // namespace vk6
