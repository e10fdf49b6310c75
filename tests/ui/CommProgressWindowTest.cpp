/*
 * Drives the communication progress dialog through read, write, verify, compare, cancel and
 * failure against a simulated instrument that can be given faults. Play shows the dialog and acts
 * as the user in response to stateChanged: it clicks Start once identified, and on Refused or Done
 * it records buttons, status and message list and then clicks OK. Connect starts a new simulator
 * for each link. Because that simulator is kept in a member, request counts and write-status
 * history can be read after the dialog closes. init resets settings and language before each test
 * and turns the backup before a write off. Some tests also run the vk6 command line and check that
 * its diff count and history events match the dialog's.
 */
#include "app/Application.h"
#include "comm/CommSetup.h"
#include "comm/InstrumentLink.h"
#include "comm/ui/Unitcommprogress.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "document/InstrumentBackup.h"
#include "document/UCore.h"
#include "document/ui/DocumentCommands.h"
#include "history/ConfigurationHistory.h"
#include "model/DisplayLanguage.h"
#include "model/ProjectFile.h"
#include "sim/SimulatedInstrument.h"
#include "support/CliRun.h"
#include "support/ModalDialogs.h"
#include "support/Parameters.h"
#include "uikit/WindowPlacement.h"
#include "units/ConfigurationCheck.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace vk6;
using State = TFormCommProgress::State;
using Mode = TFormCommProgress::Mode;

namespace {

// What one showing of the dialog went through.
struct Outcome {
    // The value returned by run, or -1 if run never returned.
    int result = -1;
    QString identification; // the status text when the identification was over
    QString status;         // the status text at the end
    QStringList lines;      // the message list at the end
    bool startEnabled = false, cancelEnabled = false, okEnabled = false; // at the end
    // The last state that stateChanged reported. Tests compare it with Refused or Done.
    State last = State::Connecting;
    // The highest value the progress bar reached: 1120 for one pass over the blocks, and 2240 when
    // a write is verified.
    int maxProgress = 0;
};

// Shows `dialog` for `mode` and plays the user: `onReady` decides what to do once identified
// (Start by default), `onStep` sees each progress value while transferring, `onDone` looks at the
// dialog once it is over. Refused and Done are closed with OK. A dialog still open after a minute
// is closed, so a hang fails instead of blocking the run.
Outcome Play(TFormCommProgress& dialog, Mode mode, std::function<void()> onReady = {},
             std::function<void(int)> onStep = {}, std::function<void()> onDone = {})
{
    // The handlers below capture out and the callbacks by reference. They stay valid because run
    // blocks until the dialog is over.
    Outcome out;
    // Posts f to the dialog's event loop, so the click happens after the state change has been
    // handled rather than inside its emission.
    auto later = [&dialog](std::function<void()> f) { QTimer::singleShot(0, &dialog, f); };
    const auto stateLink =
        QObject::connect(&dialog, &TFormCommProgress::stateChanged, &dialog, [&](State s) {
            out.last = s;
            // Refused also ends at the identification, so its status text is the identification's
            // outcome as well.
            if (s == State::Ready || s == State::Refused)
                out.identification = dialog.statusText();
            if (s == State::Ready)
                later(onReady ? onReady : [&] { dialog.startButton()->click(); });
            // Refused and Done both end the exchange: the snapshot is taken first, onDone may look
            // at the dialog, and then OK closes it.
            if (s == State::Refused || s == State::Done)
                later([&] {
                    out.status = dialog.statusText();
                    out.lines = dialog.messageLines();
                    out.startEnabled = dialog.startButton()->isEnabled();
                    out.cancelEnabled = dialog.cancelButton()->isEnabled();
                    out.okEnabled = dialog.okButton()->isEnabled();
                    if (onDone)
                        onDone();
                    dialog.okButton()->click();
                });
        });
    // The bar's valueChanged reports each step, so maxProgress shows how far the transfer got
    // before it ended or was cancelled.
    const auto stepLink =
        QObject::connect(dialog.progressBar(), &QProgressBar::valueChanged, &dialog, [&](int v) {
            out.maxProgress = std::max(out.maxProgress, v);
            if (onStep)
                onStep(v);
        });
    // The timeout rejects the dialog. A hang then ends run with Rejected and the expected states
    // are not reached.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&] {
        qWarning("the dialog did not finish");
        dialog.done(QDialog::Rejected);
    });
    guard.start(60000);
    out.result = dialog.run(mode);
    // Several tests play one dialog more than once. Without these disconnects, the handlers of an
    // earlier Play would still write into its Outcome after that Outcome is gone.
    QObject::disconnect(stateLink);
    QObject::disconnect(stepLink);
    return out;
}

} // namespace

class CommProgressWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    // The simulator for the current test. Connect replaces it and cleanup destroys it.
    std::unique_ptr<sim::SimulatedInstrument> m_sim;

    // A simulated instrument (with `faults`) that `link` talks to.
    void Connect(InstrumentLink& link, const char* faults = "", const ConfigImage* image = nullptr)
    {
        // With an image, the simulator starts holding that configuration, and otherwise it starts
        // with its own.
        m_sim = image ? std::make_unique<sim::SimulatedInstrument>(*image)
                      : std::make_unique<sim::SimulatedInstrument>();
        sim::SimulatorOptions options;
        // Parses the fault script. An empty string gives a simulator that answers every request.
        options.faults = *sim::FaultScript::parse(faults);
        std::string error;
        QVERIFY2(m_sim->start(options, &error), error.c_str());
        // The link is pointed at the simulator's device. A test can change the path afterwards to
        // reach a missing or non-serial device.
        link.setDevicePath(m_sim->devicePath());
    }

private slots:
    void initTestCase()
    {
        // Settings for the whole run go to a temporary folder, so the user's own settings are
        // neither read nor changed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // The variable is cleared so that no value of it from the shell is in effect during the
        // run.
        qunsetenv("TWPVK6_SERIAL_DEVICE");
    }

    void init()
    {
        // Every test starts in English, because most expected texts are the English ones.
        SetDisplayLanguage(Language::English);
        ProgramSettings().clear();
        // The backup before a write has a test of its own; the others time and fault the write.
        ProgramSettings().setValue("COMM/BackupBeforeWrite", false);
    }

    // Destroying the simulator after each test means no device from one test is left for the next.
    void cleanup() { m_sim.reset(); }

    // Checks both languages and both directions: captions, the Ready confirmation, and whether the
    // verify box is shown (only for a write).
    void captionsAndConfirmationsInBothLanguages()
    {
        struct Case {
            Language lang;
            Mode mode;
            const char* title;
            const char* confirmation;
            // The order is Cancel, Start, OK, matching the comparisons below.
            const char* buttons[3];
        };
        const Case cases[] = {
            {Language::English,
             Mode::Read,
             "VK62 Communication",
             "Configuration data is read.\nRead configuration data?",
             {"Cancel", "Start", "OK"}},
            {Language::English,
             Mode::Write,
             "VK62 Communication",
             "Model No. : NORMAL Ctrl No. : NORMAL\nDo you want to enter?",
             {"Cancel", "Start", "OK"}},
            {Language::Japanese,
             Mode::Read,
             "VK62通信",
             "コンフィギュレーションデータを読出します。\n読出しを行いますか？",
             {"キャンセル", "開始", "OK"}},
            {Language::Japanese,
             Mode::Write,
             "VK62通信",
             "設定形番：正常  管理番号：正常 \n書込みを行いますか？",
             {"キャンセル", "開始", "OK"}},
        };
        for (const Case& k : cases) {
            SetDisplayLanguage(k.lang);
            TCore core;
            InstrumentLink link;
            Connect(link);
            TFormCommProgress dialog(core, link);
            QCOMPARE(dialog.startButton()->text(), QString::fromUtf8(k.buttons[1]));
            QCOMPARE(dialog.cancelButton()->text(), QString::fromUtf8(k.buttons[0]));
            QCOMPARE(dialog.okButton()->text(), QString::fromUtf8(k.buttons[2]));
            bool startWasEnabled = false;
            const Outcome out = Play(dialog, k.mode, [&] {
                startWasEnabled = dialog.startButton()->isEnabled();
                QCOMPARE(dialog.windowTitle(), QString::fromUtf8(k.title));
                QCOMPARE(dialog.verifyBox()->isVisible(), k.mode == Mode::Write);
                // Cancel at Ready must leave the write status untouched, which the empty
                // write-status history confirms.
                dialog.cancelButton()->click(); // closes before anything is transferred
            });
            QVERIFY(startWasEnabled);
            QCOMPARE(out.identification, QString::fromUtf8(k.confirmation));
            QCOMPARE(out.result, int(QDialog::Rejected));
            QCOMPARE(m_sim->writeStatusHistory().size(), std::size_t(0));
        }
    }

    void readFillsTheDataSheetAndKeepsTheWindowResponsive()
    {
        ConfigImage instrumentImage = Defaults();
        // The instrument holds 4321 in parameter 1,1,1 and the PC does not, so a changed core
        // image shows the read arrived.
        Put(instrumentImage, 1, 1, 1, 4321);
        TCore core;
        InstrumentLink link;
        Connect(link, "", &instrumentImage);
        TFormDataSheet sheet(core);
        sheet.selectCategory(1);
        sheet.show();
        const ConfigImage before = core.image();
        TFormCommProgress dialog(core, link, &sheet);

        // A timer of the window's thread goes on firing while the blocks are read.
        int ticksWhileTransferring = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (dialog.state() == State::Transferring)
                ++ticksWhileTransferring;
        });
        // With a 5 ms tick, at least two ticks during Transferring show that the window's event
        // loop ran while the blocks were read.
        ticker.start(5);
        const Outcome out = Play(dialog, Mode::Read);
        ticker.stop();

        QCOMPARE(out.status, QString("Normal termination of communication"));
        QCOMPARE(out.maxProgress, 1120);
        QVERIFY2(ticksWhileTransferring >= 2, qPrintable(QString::number(ticksWhileTransferring)));
        // At the end only OK is enabled.
        QVERIFY(out.okEnabled && !out.cancelEnabled && !out.startEnabled);
        QCOMPARE(Raw(core.image(), 1, 1, 1), 4321);
        QVERIFY(!(core.image() == before));
        // The data sheet followed, and the configuration is in no file yet.
        QVERIFY(sheet.windowTitle().startsWith("(Untitled"));
        QVERIFY(sheet.isWindowModified());
    }

    void writeThenReadRoundTripsAndShowsTheCheckFirst()
    {
        TCore core;
        InstrumentLink link;
        Connect(link);
        QVERIFY(core.setFromText(1, 1, 1, "1234"));
        const CheckResult check =
            RunConfigurationCheck(core.image(), core.definitions(), Language::English);
        // The dialog shows the configuration check's lines at Ready. A non-empty check makes that
        // list worth comparing.
        QVERIFY(!check.lines.empty());
        TFormCommProgress dialog(core, link);

        QStringList linesWhenReady;
        const Outcome written = Play(dialog, Mode::Write, [&] {
            linesWhenReady = dialog.messageLines();
            QVERIFY(dialog.verifyAfterWrite()); // on unless turned off
            dialog.verifyBox()->setChecked(false);
            dialog.startButton()->click();
        });
        QStringList expected;
        // The check's lines have their tags removed before they are shown, so the expected list is
        // built the same way.
        for (const std::string& line : check.lines)
            expected << QString::fromStdString(WithoutTags(line));
        QCOMPARE(linesWhenReady, expected);
        QCOMPARE(written.status, QString("Normal termination of communication"));
        QCOMPARE(written.maxProgress, 1120);
        // The simulator's word 2001 is where parameter 1,1,1 was written. A reading of 1234 shows
        // the value reached the instrument.
        QCOMPARE(m_sim->word(2001), uint16_t(1234));
        // Write status was entered (1) and released (0) once.
        QCOMPARE(m_sim->writeStatusHistory(), (std::vector<uint16_t>{1, 0}));

        // A second core and link read the same simulator, so a value written by one dialog is read
        // back by another.
        TCore reader;
        InstrumentLink readerLink;
        readerLink.setDevicePath(m_sim->devicePath());
        TFormCommProgress readDialog(reader, readerLink);
        const Outcome read = Play(readDialog, Mode::Read);
        QCOMPARE(read.status, QString("Normal termination of communication"));
        QCOMPARE(Raw(reader.image(), 1, 1, 1), 1234);
    }

    void verifyAfterWritingReadsEveryBlockBackAndReportsADifference()
    {
        TCore core;
        InstrumentLink link;
        Connect(link);
        TFormCommProgress dialog(core, link);
        // The verify box is on by default, so each block is written and then read back, which
        // makes the progress reach 2 × 1120.
        const Outcome clean = Play(dialog, Mode::Write);
        QCOMPARE(clean.status, QString("Normal termination of communication (verified)"));
        QCOMPARE(clean.maxProgress, 2240);
        QCOMPARE(m_sim->writeStatusHistory(), (std::vector<uint16_t>{1, 0}));

        // Each port session opens with 2 probes; the identification takes 5 requests, entering
        // the write status 2, the blocks 112 and their read-backs 112, the release and its
        // read-back 2.
        const uint64_t first = m_sim->requestsReceived();
        // Two port sessions, each starting with 2 probes: 2 + 5 + 2 + 2 + 112 + 112 + 2 = 237
        // requests for one verified write.
        QCOMPARE(first, uint64_t(2 + 5 + 2 + 2 + 112 + 112 + 2));
        // The read-back of the first block answers a value other than the one written.
        const uint64_t readBack = first + 2 + 5 + 2 + 2 + 112 + 1;
        m_sim->setFaults(*sim::FaultScript::parse("alter " + std::to_string(readBack)));
        // Show differences lists the value read back wrong: what was written, what was read.
        QStringList rows;
        QString heading;
        const Outcome differs = Play(dialog, Mode::Write, {}, {}, [&] {
            QVERIFY(dialog.differencesButton()->isVisible());
            // WithModal clicks the button and then inspects the modal that opens. The table's rows
            // are joined as written | read per cell so they can be compared as text.
            QVERIFY(WithModal([&] { dialog.differencesButton()->click(); },
                              [&](QWidget* modal) {
                                  heading = modal->findChild<QLabel*>()->text();
                                  const auto* table =
                                      modal->findChild<QTableWidget*>("differencesTable");
                                  for (int r = 0; table && r < table->rowCount(); ++r) {
                                      QStringList cells;
                                      for (int c = 0; c < table->columnCount(); ++c)
                                          cells << table->item(r, c)->text();
                                      rows << cells.join(" | ");
                                  }
                                  // The differences dialog is closed with reject so that Play's
                                  // onDone can go on to click OK.
                                  static_cast<QDialog*>(modal)->reject();
                              }));
        });
        // The status line names what happened; the list names the block.
        QCOMPARE(differs.status, QString("Verification after writing found a difference"));
        QVERIFY(!differs.lines.isEmpty());
        QVERIFY2(differs.lines.last().startsWith("Verification after writing found a difference"),
                 qPrintable(differs.lines.last()));
        QCOMPARE(heading, QString("Values read back after writing different from what was "
                                  "written: 1"));
        QCOMPARE(rows, QStringList{"Id-01 | HARDWARE TYPE 1 | 0C04(HEX) | 0CFB(HEX)"});
        // Left in write status, as a failed write leaves it.
        QCOMPARE(m_sim->writeStatusHistory(), (std::vector<uint16_t>{1, 0, 1}));
        QCOMPARE(m_sim->word(sim::kWriteStatusRegister), uint16_t(1));
    }

    void cancelDuringTheBlocksLeavesTheWriteStatus()
    {
        TCore core;
        InstrumentLink link;
        Connect(link);
        TFormCommProgress dialog(core, link);
        // The cancel is clicked as the bar reaches 200 of 1120, so some blocks are already
        // written.
        const Outcome out = Play(dialog, Mode::Write, {}, [&](int value) {
            if (value == 200)
                dialog.cancelButton()->click();
        });
        QCOMPARE(out.status, QString("Comm. are canceled. "));
        QVERIFY(out.maxProgress < 1120);
        // Blocks were written: the instrument stays in its write status and the list says so.
        QCOMPARE(m_sim->writeStatusHistory(), (std::vector<uint16_t>{1}));
        QVERIFY(!out.lines.isEmpty() &&
                out.lines.last().startsWith("The instrument holds a partly written configuration"));
        QVERIFY(out.okEnabled && !out.cancelEnabled);
    }

    void failuresEndWithTheirTextsAndLeaveTheConfiguration()
    {
        struct Case {
            const char* what;
            Mode mode;
            const char* faults;
            const char* device; // instead of the simulator's
            const char* status;
            bool refused;       // stopped at the identification
            // An empty detail skips the message-list check.
            const char* detail; // the message list's last line starts so
        };
        const char* kError =
            "COMMUNICATION ERROR. Check connections.\nRepeat read and write operation.";
        const Case cases[] = {
            {"silent peer", Mode::Read, "drop 1; drop 2; drop 3", nullptr, "TIMEOUT", true, ""},
            {"no device", Mode::Write, "", "/dev/nonexistent-vk62",
             "Can not open communication port", true,
             "The device /dev/nonexistent-vk62 does not exist."},
            {"no serial device", Mode::Read, "", "/dev/null", "Can not open communication port",
             true, "/dev/null is not a serial device."},
            {"write status refused", Mode::Write, "refuse 10", nullptr, kError, false,
             "VK62 cannot be set to write status."},
            {"disconnect during a read", Mode::Read, "disconnect 40", nullptr, kError, false, ""},
            {"disconnect during a write", Mode::Write, "disconnect 40", nullptr, kError, false,
             "The instrument holds a partly written configuration"},
        };
        for (const Case& k : cases) {
            TCore core;
            InstrumentLink link;
            Connect(link, k.faults);
            // A given device replaces the simulator's path, so the port cannot be opened at all.
            if (k.device)
                link.setDevicePath(k.device);
            // The PC holds 777. Whatever failed, the core image must still equal this one.
            QVERIFY(core.setFromText(1, 1, 1, "777"));
            const ConfigImage before = core.image();
            TFormCommProgress dialog(core, link);
            const Outcome out = Play(dialog, k.mode);
            QVERIFY2(out.status == k.status, k.what);
            QCOMPARE(out.last, k.refused ? State::Refused : State::Done);
            QVERIFY2(out.okEnabled && !out.cancelEnabled && !out.startEnabled, k.what);
            if (*k.detail)
                QVERIFY2(!out.lines.isEmpty() && out.lines.last().startsWith(k.detail), k.what);
            QVERIFY2(core.image() == before, k.what);
        }
    }

    void cancelAtTheConfirmationReadsNothing()
    {
        TCore core;
        InstrumentLink link;
        Connect(link);
        const std::string name = core.currentFileName();
        QVERIFY(core.setFromText(1, 1, 1, "55"));
        const ConfigImage before = core.image();
        TFormCommProgress dialog(core, link);
        // Cancel at the confirmation must leave both the configuration and its file name
        // unchanged.
        const Outcome out = Play(dialog, Mode::Read, [&] { dialog.cancelButton()->click(); });
        QCOMPARE(out.result, int(QDialog::Rejected));
        QVERIFY(core.image() == before);
        QCOMPARE(core.currentFileName(), name);
    }

    // With the backup on, a write first saves what the instrument held and says how much it
    // changes, as vk6 diff counts it; a second write of the same configuration is asked about,
    // and No writes nothing.
    void aWriteBacksUpWhatItOverwrites()
    {
        QTemporaryDir data;
        // DefaultBackupFolder is checked to lie inside this temporary folder, so the backups are
        // written there.
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        ConfigImage held;
        MakeStartupImage(held);
        Put(held, 1, 1, 1, 777);
        TCore core;
        InstrumentLink link;
        Connect(link, "", &held);
        // The PC's configuration differs from the instrument's in two values: 888 against 777, and
        // 12.5 in parameter 1,1,7.
        QVERIFY(core.setFromText(1, 1, 1, "888"));
        QVERIFY(core.setFromText(1, 1, 7, "12.5"));
        TFormCommProgress dialog(core, link);
        dialog.backupBox()->setChecked(true);
        QVERIFY(ProgramSettings().value("COMM/BackupBeforeWrite").toBool()); // remembered
        const Outcome written = Play(dialog, Mode::Write);
        QCOMPARE(written.status, QString("Normal termination of communication (verified)"));
        QCOMPARE(m_sim->word(2001), uint16_t(888));

        const QDir backups(QString::fromStdString(DefaultBackupFolder()));
        QVERIFY(backups.path().startsWith(data.path()));
        const QStringList files = backups.entryList({"*.VK6"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // The name ends with the instrument's C01 and the held value 777 that is being
        // overwritten.
        QVERIFY(files[0].endsWith("-C01_777.VK6"));
        ConfigImage saved;
        QVERIFY(LoadProject(saved, backups.filePath(files[0]).toStdString()));
        QCOMPARE(Raw(saved, 1, 1, 1), 777);
        const QString savedLine = "The instrument's configuration before the write is saved in " +
                                  backups.filePath(files[0]);
        QVERIFY2(written.lines.contains(savedLine), qPrintable(written.lines.join('\n')));

        // The count the dialog gave is the number of lines vk6 diff prints for the same pair.
        QTemporaryDir files2;
        const std::string ours = files2.filePath("ours.VK6").toStdString();
        const std::string theirs = files2.filePath("theirs.VK6").toStdString();
        ConfigImage image = core.image();
        QVERIFY(SaveProject(image, ours));
        QVERIFY(SaveProject(saved, theirs));
        const CliRun diff = Vk6({"diff", ours, theirs});
        const auto lines = static_cast<int>(std::count(diff.out.begin(), diff.out.end(), '\n'));
        // Two changed values give two lines from vk6 diff, and the dialog must report the same
        // count.
        QCOMPARE(lines, 2);
        QVERIFY(written.lines.contains(
            QString("Parameters and unit fields the write changes: %1").arg(lines)));

        // Again, unchanged: the instrument already holds it; No writes nothing.
        const std::size_t statusWrites = m_sim->writeStatusHistory().size();
        QString question;
        QTimer answer;
        // Polls every 20 ms for the modal question and answers No.
        QObject::connect(&answer, &QTimer::timeout, &dialog, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                question = box->text();
                box->button(QMessageBox::No)->click();
            }
        });
        answer.start(20);
        const Outcome again = Play(dialog, Mode::Write);
        answer.stop();
        QCOMPARE(question, QString("The instrument already holds this configuration.\n"
                                   "Write it anyway?"));
        QCOMPARE(again.status, QString("Nothing was written"));
        QCOMPARE(m_sim->writeStatusHistory().size(), statusWrites);
        // A second backup file exists even though nothing was written, so the backup is taken
        // before the question is asked.
        QCOMPARE(backups.entryList({"*.VK6"}, QDir::Files).size(), 2);
        // Cleared so that later tests use the default data folder.
        qunsetenv("XDG_DATA_HOME");
    }

    // The demo instrument's backup is named as its versions are ("demo"), not after the terminal
    // it happens to answer on.
    void theDemoInstrumentsBackupIsNamedAsItsVersions()
    {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        TCore core;
        InstrumentLink link;
        // With the demo port chosen, no simulator is started and the link talks to the demo
        // instrument.
        link.setPortNumber(kDemoPort);
        QVERIFY(core.setFromText(1, 1, 1, "321"));
        TFormCommProgress dialog(core, link);
        dialog.backupBox()->setChecked(true);
        const Outcome written = Play(dialog, Mode::Write);
        QCOMPARE(written.status, QString("Normal termination of communication (verified)"));
        const QStringList files =
            QDir(QString::fromStdString(DefaultBackupFolder())).entryList({"*.VK6"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // The name is date and time digits, then demo, then C01 and its value.
        QVERIFY2(
            QRegularExpression("^\\d{8}-\\d{6}-demo-C01_\\d+\\.VK6$").match(files[0]).hasMatch(),
            qPrintable(files[0]));
        qunsetenv("XDG_DATA_HOME");
    }

    // The dialog's read, backup before the write and write are versions of the instrument in the
    // history, and the File commands then list that instrument's versions.
    void transfersAreRecordedInTheHistory()
    {
        QTemporaryDir folder;
        ConfigurationHistory history(folder.filePath("history").toStdString());
        ConfigImage held;
        MakeStartupImage(held);
        Put(held, 1, 1, 1, 5);
        TCore core;
        core.setVersionHistory(&history);
        InstrumentLink link;
        Connect(link, "", &held);
        TFormCommProgress dialog(core, link);
        dialog.backupBox()->setChecked(true);
        QCOMPARE(Play(dialog, Mode::Read).status, QString("Normal termination of communication"));
        // After the read, the core keeps the history path of this instrument, worked out from the
        // device path and the image read.
        const std::string kept = InstrumentHistoryPath(m_sim->devicePath(), core.image());
        QCOMPARE(core.instrumentHistoryPath(), kept);
        QVERIFY(core.setFromText(1, 1, 7, "12.5"));
        QCOMPARE(Play(dialog, Mode::Write).status,
                 QString("Normal termination of communication (verified)"));
        const std::vector<HistoryVersion> versions = history.versions(kept, core.definitions());
        // Versions come newest first: the read, then the backup before the write (no change, since
        // the instrument still held what was read), then the write with its one change.
        QCOMPARE(versions.size(), std::size_t(3));
        QCOMPARE(versions[2].event, HistoryEvent::Read);
        QCOMPARE(versions[1].event, HistoryEvent::BackupBeforeWrite);
        QCOMPARE(versions[1].changes, 0);
        QCOMPARE(versions[0].event, HistoryEvent::Written);
        QCOMPARE(versions[0].changes, 1);
        // Setting the box stored the backup choice in the settings, so it is turned back off here.
        ProgramSettings().setValue("COMM/BackupBeforeWrite", false);
    }

    // One visit to the instrument is recorded alike whether the window or vk6 made it: the same
    // events, the same note, nothing for an identification or a write that ended in write status.
    void theWindowAndVk6RecordTheSameEvents_data()
    {
        QTest::addColumn<QString>("exchange");
        // The events are given as HistoryEventKey words joined by spaces, and an empty string
        // means nothing was recorded.
        QTest::addColumn<QString>("expected"); // the events recorded, oldest first
        // Only a write whose release of write status was refused leaves a note.
        QTest::addColumn<bool>("noted");       // the last version carries a note
        QTest::newRow("identify") << "identify"
                                  << "" << false;
        QTest::newRow("read") << "read"
                              << "read" << false;
        QTest::newRow("compare") << "compare"
                                 << "read" << false;
        QTest::newRow("backup") << "backup"
                                << "backup-before-write written" << false;
        QTest::newRow("write") << "write"
                               << "written" << false;
        QTest::newRow("write unconfirmed") << "unconfirmed"
                                           << "written" << true;
        QTest::newRow("write failed") << "failed"
                                      << "" << false;
    }

    void theWindowAndVk6RecordTheSameEvents()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, expected);
        QFETCH(bool, noted);
        QTemporaryDir dir;
        qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
        // Ours differs from what the instrument holds by one value; both have the same C01.
        ConfigImage ours;
        MakeStartupImage(ours);
        // Parameter 1,1,7 set to 125 is the one value that differs from what the instrument holds.
        Put(ours, 1, 1, 7, 125);
        const QString file = dir.filePath("ours.VK6");
        QVERIFY(SaveProject(ours, file.toStdString()));
        // These four exchanges are writes, and the others are identify, read or compare.
        const bool writes = exchange == "backup" || exchange == "write" ||
                            exchange == "unconfirmed" || exchange == "failed";

        // The faults of a case: the release of the write status refused (its request is the
        // last but one of a write), or a block lost three times over.
        const auto faultsFor = [&](const std::function<void(InstrumentLink&)>& cleanWrite) {
            if (exchange == "failed")
                return std::string("drop 40; drop 41; drop 42");
            if (exchange != "unconfirmed")
                return std::string();
            InstrumentLink link;
            Connect(link);
            cleanWrite(link);
            // A clean write is run first against a fresh simulator to count its requests. The
            // request before the last one, the release of write status, is then refused.
            return "refuse " + std::to_string(m_sim->requestsReceived() - 1);
        };
        // What the history holds of the instrument, oldest first, as words.
        const auto recorded = [&](ConfigurationHistory& history, QString* note) {
            const std::string path = InstrumentHistoryPath(m_sim->devicePath(), ours);
            std::vector<HistoryVersion> versions = history.versions(path, BuiltInDefinitions());
            QStringList events;
            // The history lists newest first, so it is walked backwards to give the oldest event
            // first.
            for (auto v = versions.rbegin(); v != versions.rend(); ++v)
                events << HistoryEventKey(v->event);
            if (note && !versions.empty())
                *note = QString::fromStdString(versions.front().note);
            return events.join(' ');
        };

        // Through the window.
        QString windowNote;
        QString windowEvents;
        {
            ConfigurationHistory history(dir.filePath("window").toStdString());
            TCore core;
            core.setVersionHistory(&history);
            QVERIFY(core.open(file.toStdString()));
            // The dialog's backup before a write is on only for the backup case.
            ProgramSettings().setValue("COMM/BackupBeforeWrite", exchange == "backup");
            // For identify, the dialog is rejected at Ready, so only the identification takes
            // place.
            const auto play = [&](InstrumentLink& link, bool cancelAtReady = false) {
                TFormCommProgress dialog(core, link);
                const Mode mode = writes                  ? Mode::Write
                                  : exchange == "compare" ? Mode::Compare
                                                          : Mode::Read;
                Play(dialog, mode,
                     cancelAtReady ? std::function<void()>([&] { dialog.reject(); })
                                   : std::function<void()>());
            };
            const std::string faults = faultsFor([&](InstrumentLink& link) {
                // The history is detached for the counting write and attached again for the write
                // that is recorded.
                core.setVersionHistory(nullptr); // the write that counts is not part of it
                play(link);
                core.setVersionHistory(&history);
            });
            InstrumentLink link;
            // The counting write's simulator is replaced by a new one that carries the faults.
            Connect(link, faults.c_str());
            play(link, exchange == "identify");
            windowEvents = recorded(history, &windowNote);
        }

        // Through vk6.
        QString vk6Note;
        QString vk6Events;
        {
            const QString folder = dir.filePath("vk6");
            const auto run = [&](InstrumentLink&) {
                const std::string device = m_sim->devicePath();
                const std::string f = file.toStdString();
                if (exchange == "identify")
                    Vk6({"identify", "--device", device});
                else if (exchange == "read")
                    Vk6({"read", dir.filePath("read.VK6").toStdString(), "--device", device});
                else if (exchange == "compare")
                    Vk6({"diff", f, "--instrument", "--device", device});
                else if (exchange == "backup")
                    Vk6({"write", f, "--backup", dir.filePath("backups").toStdString(), "--device",
                         device});
                else
                    Vk6({"write", f, "--device", device});
            };
            // The history is turned off for vk6 while the requests are counted. It is then pointed
            // at this folder for the run that counts, and turned off again before the folder is
            // read.
            qputenv("TWPVK6_HISTORY", "off"); // the write that counts is not part of it
            const std::string faults = faultsFor(run);
            qputenv("TWPVK6_HISTORY", folder.toLocal8Bit());
            InstrumentLink link;
            Connect(link, faults.c_str());
            run(link);
            qputenv("TWPVK6_HISTORY", "off");
            ConfigurationHistory history(folder.toStdString());
            vk6Events = recorded(history, &vk6Note);
        }
        QCOMPARE(windowEvents, expected);
        QCOMPARE(vk6Events, expected);
        // Window and vk6 must agree on the note as well as on the events.
        QCOMPARE(vk6Note, windowNote);
        QCOMPARE(!windowNote.isEmpty(), noted);
    }

    void dataSheetReadAndWriteWithTheDemoInstrument()
    {
        // The whole way a user takes: the demo instrument chosen, a value written from the data
        // sheet, the configuration changed on the PC, then read back from the instrument.
        ProgramSettings().setValue("COMM/PORT", "demo");
        // The demo port choice in the settings is set before the application is built, so its link
        // starts out with the demo instrument.
        TApplication app;
        QVERIFY(app.definitionsLoaded());
        QVERIFY(app.link().demoInstrumentChosen());
        app.setup();
        TFormDataSheet* sheet = app.dataSheet();
        QVERIFY(sheet->windowTitle().endsWith(" (demo)"));
        auto* read = sheet->findChild<QAction*>("readAction");
        auto* write = sheet->findChild<QAction*>("writeAction");
        QVERIFY(read && write && read->isEnabled() && write->isEnabled());

        QVERIFY(app.core().setFromText(1, 1, 1, "2468"));
        Outcome out = Play(*app.commProgress(), Mode::Write, [&] {
            QVERIFY(app.commProgress()->windowTitle().endsWith(" (demo)"));
            // The verify box is unticked, so the status has no "(verified)" and the read later is
            // the only read-back.
            app.commProgress()->verifyBox()->setChecked(false);
            app.commProgress()->startButton()->click();
        });
        QCOMPARE(out.status, QString("Normal termination of communication"));

        QVERIFY(app.core().setFromText(1, 1, 1, "1"));
        // Without this, the read would first ask whether to save the changed configuration, and no
        // handler here answers that.
        app.core().setModified(false); // no question about saving before the read
        // From the data sheet's Read command on, the dialog is played by its state changes.
        TFormCommProgress* dialog = app.commProgress();
        // The data sheet's Read action opens the dialog itself, so Play is not used here. This
        // handler starts the dialog at Ready and accepts it once it is over.
        QObject::connect(dialog, &TFormCommProgress::stateChanged, sheet, [&, dialog](State s) {
            if (s == State::Ready)
                dialog->start();
            if (s == State::Done || s == State::Refused)
                QTimer::singleShot(0, dialog, [&, dialog] {
                    out.status = dialog->statusText();
                    dialog->accept();
                });
        });
        bool shown = false;
        QVERIFY(
            WithModal([&] { read->trigger(); }, [&](QWidget* modal) { shown = modal == dialog; }));
        QVERIFY(shown);
        QCOMPARE(out.status, QString("Normal termination of communication"));
        // The demo instrument kept the 2468 that was written, so the read replaced the PC's 1 with
        // it.
        QCOMPARE(Raw(app.core().image(), 1, 1, 1), 2468);
    }
};

// The class is declared in this file with Q_OBJECT, so its moc output is included here.
QTEST_MAIN(CommProgressWindowTest)
#include "CommProgressWindowTest.moc"
