/*
 * Tests the dialog that lists a patch file's lines before they are applied, against a TCore
 * holding a small configuration. Each row is checked against what ParsePatch and ApplyPatch report
 * for the same text, so the dialog's ticks, reasons and preview must agree with the command-line
 * path. Unticking a line makes the remaining lines be judged again. Apply takes the ticked lines
 * as one undo step. Other slots cover files that cannot be read, the menu entry in both main
 * windows, and saving a comparison's differences and applying them back. Settings go to a
 * temporary folder for the whole run, and the display language is reset to English before each
 * slot.
 */
#include "datasheet/ui/DataSheetComparison.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "document/ConfigurationPatch.h"
#include "document/UCore.h"
#include "document/ui/DocumentCommands.h"
#include "document/ui/PatchDialog.h"
#include "model/DisplayLanguage.h"
#include "model/ProjectFile.h"
#include "support/ModalDialogs.h"
#include "uikit/WindowPlacement.h"
#include "units/ComputationDefinition.h"
#include "units/UnitDiff.h"
#include "units/UnitEditor.h"
#include "units/UnitRecord.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <string>
#include <vector>

using namespace vk6;

namespace {

// A patch with lines that hold, lines that only hold together (IN04-2 is scaled by IN02-2, and
// both apply only once IN01-2 uses input 2), and lines refused or unreadable.
const char* const kPatch = "# a template\n"                  // 1: a comment
                           "IN04-2\t75.00\n"                 // 2
                           "IN02-2\t2\n"                     // 3
                           "IN01-2\t1: used\n"               // 4
                           "C01\t77\n"                       // 5
                           "1\t1\t7\tC07\tname\t0.0\t50.0\n" // 6: a line of differences
                           "ZZZ\t1\n"                        // 7: no such code
                           "C01\t99999\n"                    // 8: out of range
                           "IN14-3\t5\n"                     // 9: input 3 is not used
                           "\n"                              // 10: blank
                           "UNIT 60\tformula\t1\n"           // 11: no such unit
                           "garbage\n";                      // 12
const std::vector<int> kAccepted{2, 3, 4, 5, 6};
const std::vector<int> kRejected{7, 8, 9, 11, 12};

// Two configurations count as equal when they serialize to the same project bytes, so no
// member-by-member comparison is needed.
bool SameImage(const ConfigImage& a, const ConfigImage& b)
{
    return ToProjectBytes(a) == ToProjectBytes(b);
}

// Presses a key as the window system delivers it, so that shortcuts and mnemonics see it.
bool PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A key sent before the window is active can be lost. Returning false lets the caller's
    // QVERIFY fail instead of reading a list that never changed.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QTest::keyClick(window->windowHandle(), key, modifiers);
    QTest::qWait(0); // a mnemonic clicks its button a moment later
    // Delivers whatever the click posted, so the caller sees the ticks already updated.
    QCoreApplication::processEvents();
    return true;
}

// What the list shows of one row.
struct Row {
    // The patch line number read from the line column; Rows uses it as the map key.
    int number = 0;
    bool ticked = false;
    bool tickable = false;
    QString status;
};

// Keyed by patch line number rather than view row, so the checks hold whatever order the view
// shows. A second row with the same number would replace the first.
std::map<int, Row> Rows(const PatchDialog& dialog)
{
    const QAbstractItemModel* model = dialog.table()->model();
    std::map<int, Row> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex line = model->index(r, PatchDialog::LineColumn);
        Row row;
        row.number = line.data().toInt();
        // Only Qt::Checked counts as ticked; a partial state reads as unticked.
        row.ticked = line.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        // A row counts as tickable only when it is both enabled and user-checkable. A rejected row
        // fails on either flag.
        row.tickable = (model->flags(line) & Qt::ItemIsEnabled) &&
                       (model->flags(line) & Qt::ItemIsUserCheckable);
        row.status = model->index(r, PatchDialog::StatusColumn).data().toString();
        rows[row.number] = row;
    }
    return rows;
}

// Maps a patch line number to its model row, or -1 when no row shows that line.
int RowOf(const PatchDialog& dialog, int number)
{
    const QAbstractItemModel* model = dialog.table()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, PatchDialog::LineColumn).data().toInt() == number)
            return r;
    return -1;
}

// The parsed lines of kPatch with the given numbers, as ApplyPatch takes them.
std::vector<PatchLine> LinesNumbered(const std::vector<int>& numbers)
{
    // Parses kPatch again and keeps the parsed lines whose numbers are asked for, in parse order.
    // This is what the dialog is expected to pass on to ApplyPatch.
    std::vector<PatchLine> lines;
    for (const PatchLine& line : ParsePatch(kPatch, DisplayLanguage()).lines)
        if (std::find(numbers.begin(), numbers.end(), line.number) != numbers.end())
            lines.push_back(line);
    return lines;
}

// Returns an empty path when the file cannot be opened or is written short, so callers test
// isEmpty().
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// An unreadable file gives an empty array, so a comparison fails instead of the test stopping.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Matches the menu title with its '&' mnemonic marker removed, then the action by object name. It
// returns nullptr when either is missing.
QAction* EditMenuAction(QMainWindow& window, const char* name)
{
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu() && menu->text().remove('&') == "Edit")
            for (QAction* action : menu->menu()->actions())
                if (action->objectName() == name)
                    return action;
    return nullptr;
}

} // namespace

class PatchWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        // m_settings lives as long as the test object, so every slot reads and writes settings in
        // this temporary folder and never in the user's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    // The first slot ends with Japanese selected, so each slot starts again from English.
    void init() { SetDisplayLanguage(Language::English); }

    void linesAreListedWithTheirTicksAndReasons()
    {
        struct Case {
            Language lang;
            const char* summary;
            const char* accepted;
        };
        // Both summaries count 5 and 5, the sizes of kAccepted and kRejected.
        const Case cases[] = {
            {Language::English, "5 lines accepted, 5 rejected", "Accepted"},
            {Language::Japanese, "受け付け 5 行、拒否 5 行", "適用します"},
        };
        for (const Case& c : cases) {
            SetDisplayLanguage(c.lang);
            TCore core;
            QVERIFY(core.setFromText(1, 1, 1, "12"));
            const ConfigImage start = core.image();
            // The dialog is never shown here; its model is read directly.
            PatchDialog dialog(core, kPatch, "p.txt", nullptr);

            // A row a line, blank lines and comments left out; the reasons are ParsePatch's and
            // ApplyPatch's, as `vk6 apply` prints them.
            const ParsedPatch parsed = ParsePatch(kPatch, c.lang);
            // Reasons from both stages are gathered by line number. A line reported by both would
            // keep ApplyPatch's reason.
            std::map<int, std::string> reasons;
            for (const PatchProblem& p : parsed.unreadable)
                reasons[p.number] = p.reason;
            for (const PatchProblem& p :
                 ApplyPatch(start, parsed.lines, core.definitions(), c.lang).rejected)
                reasons[p.number] = p.reason;
            const std::map<int, Row> rows = Rows(dialog);
            // 5 accepted plus 5 rejected gives 10 rows.
            QCOMPARE(rows.size(), kAccepted.size() + kRejected.size());
            for (int n : kAccepted) {
                QVERIFY2(rows.count(n), qPrintable(QString::number(n)));
                const Row& row = rows.at(n);
                QVERIFY(row.ticked && row.tickable);
                QCOMPARE(row.status, QString::fromUtf8(c.accepted));
            }
            for (int n : kRejected) {
                QVERIFY2(rows.count(n), qPrintable(QString::number(n)));
                const Row& row = rows.at(n);
                QVERIFY2(!row.ticked && !row.tickable, qPrintable(QString::number(n)));
                QVERIFY(!reasons[n].empty());
                QCOMPARE(row.status, QString::fromStdString(reasons[n]));
            }
            if (c.lang == Language::English)
                QVERIFY(rows.at(8).status.startsWith("refused: "));
            QCOMPARE(dialog.summary()->text(), QString::fromUtf8(c.summary));

            // A rejected line cannot be ticked, by a click or otherwise.
            QAbstractItemModel* model = dialog.table()->model();
            QVERIFY(!model->setData(model->index(RowOf(dialog, 7), PatchDialog::LineColumn),
                                    Qt::Checked, Qt::CheckStateRole));
            QVERIFY(!Rows(dialog).at(7).ticked);
            // The text column shows the line's fields; its tip the line as it stands.
            const QModelIndex text = model->index(RowOf(dialog, 6), PatchDialog::TextColumn);
            QVERIFY(text.data().toString().contains("C07"));
            // The tip keeps the raw line with its tabs, while the column shows the fields.
            QCOMPARE(text.data(Qt::ToolTipRole).toString(), "1\t1\t7\tC07\tname\t0.0\t50.0");
            // Building the dialog and reading its rows must leave the core as it was.
            QVERIFY(SameImage(core.image(), start)); // nothing applied yet
        }
    }

    void untickedLinesAreWorkedOutAgainAndApplyTakesTheRestAsOneStep()
    {
        TCore core;
        QWidget window;
        window.setGeometry(100, 80, 900, 600);
        QVERIFY(core.setFromText(1, 1, 1, "12"));
        const ConfigImage start = core.image();
        // The stack's count is kept so the end of the slot can prove that Apply adds exactly one
        // step.
        const int steps = core.undoStack().count();
        PatchDialog dialog(core, kPatch, "p.txt", &window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QAbstractItemModel* model = dialog.table()->model();

        // Without IN01-2 the lines that depend on it no longer hold: still ticked, they say why.
        QVERIFY(model->setData(model->index(RowOf(dialog, 4), PatchDialog::LineColumn),
                               Qt::Unchecked, Qt::CheckStateRole));
        std::map<int, Row> rows = Rows(dialog);
        QVERIFY(!rows.at(4).ticked && rows.at(4).tickable);
        QCOMPARE(rows.at(4).status, "Left out (not ticked)");
        for (int n : {2, 3}) {
            QVERIFY(rows.at(n).ticked);
            QVERIFY2(rows.at(n).status.startsWith("not applicable in this configuration"),
                     qPrintable(rows.at(n).status));
        }
        QCOMPARE(dialog.summary()->text(), "2 lines accepted, 7 rejected, 1 left out");
        // Under the list, the current line's reason whole (the list may cut it).
        dialog.table()->setCurrentIndex(model->index(RowOf(dialog, 3), PatchDialog::TextColumn));
        QCOMPARE(dialog.detail()->text(), "Line 3: " + rows.at(3).status);
        // The preview is what the two lines still holding, C01 and the differences line, make of
        // the start.
        QVERIFY(SameImage(
            dialog.preview(),
            ApplyPatch(start, LinesNumbered({5, 6}), core.definitions(), Language::English).image));

        // Space ticks it again from any column; then unticks C01.
        dialog.table()->setCurrentIndex(model->index(RowOf(dialog, 4), PatchDialog::StatusColumn));
        QVERIFY(PressKey(&dialog, Qt::Key_Space));
        rows = Rows(dialog);
        for (int n : kAccepted)
            QCOMPARE(rows.at(n).status, "Accepted");
        dialog.table()->setCurrentIndex(model->index(RowOf(dialog, 5), PatchDialog::TextColumn));
        QVERIFY(PressKey(&dialog, Qt::Key_Space));
        QVERIFY(!Rows(dialog).at(5).ticked);

        // Nothing ticked: nothing to apply.
        dialog.table()->selectAll();
        QVERIFY(PressKey(&dialog, Qt::Key_Space)); // the current row (C01) is unticked: all ticked
        QVERIFY(Rows(dialog).at(5).ticked);
        // Now that the current row is ticked, the same press unticks every selected row; the loop
        // checks each.
        QVERIFY(PressKey(&dialog, Qt::Key_Space));
        for (const auto& [n, row] : Rows(dialog))
            QVERIFY2(!row.ticked, qPrintable(QString::number(n)));
        QVERIFY(!dialog.applyButton()->isEnabled());
        // apply() is called directly even though the button is disabled. The dialog must stay open
        // and add no undo step.
        dialog.apply();
        QVERIFY(dialog.isVisible());
        QCOMPARE(core.undoStack().count(), steps);
        dialog.table()->clearSelection();
        for (int n : {2, 3, 4, 6})
            QVERIFY(model->setData(model->index(RowOf(dialog, n), PatchDialog::LineColumn),
                                   Qt::Checked, Qt::CheckStateRole));

        // Alt+A: the ticked lines as ApplyPatch gives them, as one step that one Undo takes back.
        QVERIFY(dialog.applyButton()->isEnabled());
        QVERIFY(PressKey(&dialog, Qt::Key_A, Qt::AltModifier));
        // The mnemonic clicks its button a little later, so the slot waits for the dialog to hide.
        QVERIFY(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The expected image comes from the same start and the same four lines, so the dialog must
        // apply exactly what ApplyPatch gives.
        const ConfigImage expected =
            ApplyPatch(start, LinesNumbered({2, 3, 4, 6}), core.definitions(), Language::English)
                .image;
        QVERIFY(SameImage(core.image(), expected));
        QVERIFY(!SameImage(core.image(), start));
        QCOMPARE(core.undoStack().count(), steps + 1);
        // The undo text names the file the dialog was given.
        QCOMPARE(core.undoStack().undoText(), "Apply changes from file p.txt");
        core.undoStack().undo();
        QVERIFY(SameImage(core.image(), start));
    }

    void aFileThatCannotBeReadChangesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A folder with a file's name, so the path exists but cannot be read as a file.
        QVERIFY(QDir(dir.path()).mkdir("folder.txt"));
        // One byte over the limit, all line ends. The content would only be blank lines, so a
        // refusal can come only from the size.
        const QString large = Write(dir, "large.txt", QByteArray(kMaxPatchFileBytes + 1, '\n'));
        QVERIFY(!large.isEmpty());
        struct Case {
            QString path;
            const char* reason;
        };
        const Case cases[] = {
            {dir.filePath("missing.txt"), "The file was not found"},
            {dir.filePath("folder.txt"), "Not a file: a folder or a device is in its place"},
            {large, "Too large for a patch file (at most 1 MB)"},
        };
        TCore core;
        TFormDataSheet sheet(core);
        auto* commands = sheet.findChild<DocumentCommands*>();
        QVERIFY(commands);
        const ConfigImage start = core.image();
        for (const Case& c : cases) {
            bool applied = true;
            // applied starts true, so the later !applied proves that applyPatchFile returned
            // false. MessageOf collects the message shown during the call.
            const QString message = MessageOf([&] { applied = commands->applyPatchFile(c.path); });
            // The expected message is "FILE ERROR.", a newline, the reason, and the path at the
            // end.
            QVERIFY2(message.startsWith("FILE ERROR.\n"), qPrintable(c.path + ": " + message));
            QVERIFY(message.contains(c.reason));
            QVERIFY(message.endsWith(c.path));
            QVERIFY(!applied);
        }
        // After all three failures the core is unchanged, with no undo step and no modified flag.
        QVERIFY(SameImage(core.image(), start));
        QCOMPARE(core.undoStack().count(), 0);
        QVERIFY(!core.modified());
    }

    void theCommandIsInBothEditMenusAndCancelChangesNothing()
    {
        QTemporaryDir dir;
        // Saved with .diff, one of the extensions the open dialog's first filter lists.
        const QString patch = Write(dir, "p.diff", kPatch);
        QVERIFY(!patch.isEmpty());
        TCore core;
        TFormDataSheet sheet(core);
        TFormDesignSheet design(core);
        // Both windows share one core, so the checks after the second window cover both cancels.
        for (QMainWindow* window : std::initializer_list<QMainWindow*>{&sheet, &design}) {
            QAction* action = EditMenuAction(*window, "applyPatchAction");
            QVERIFY2(action, qPrintable(window->objectName()));
            QCOMPARE(action->text(), "Apply changes &from file...");
            QStringList filters;
            bool listed = false;
            // The handlers run in order for the modals that appear. The file dialog picks the
            // patch, then the PatchDialog is counted and cancelled.
            QVERIFY(WithModals([&] { action->trigger(); },
                               {[&](QWidget* modal) {
                                    auto* files = qobject_cast<QFileDialog*>(modal);
                                    QVERIFY(files);
                                    filters = files->nameFilters();
                                    files->selectFile(patch);
                                    static_cast<QDialog*>(files)->accept();
                                },
                                [&](QWidget* modal) {
                                    auto* dialog = qobject_cast<PatchDialog*>(modal);
                                    QVERIFY(dialog);
                                    // 10 is the number of accepted and rejected lines in kPatch.
                                    listed = dialog->table()->model()->rowCount() == 10;
                                    dialog->findChild<QPushButton*>("cancelButton")->click();
                                }}));
            QCOMPARE(filters, QStringList({"Text files (*.txt *.tsv *.diff)", "All files (*)"}));
            QVERIFY(listed);
            QCOMPARE(core.undoStack().count(), 0);
            QVERIFY(!core.modified());
        }
    }

    void savedDifferencesTakeTheConfigurationToTheComparedOne()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The configuration: a file with two changes of its own.
        const QString ours = dir.filePath("A.VK6"), theirs = dir.filePath("B.VK6");
        {
            TCore a;
            QVERIFY(a.setFromText(1, 1, 1, "12"));
            QVERIFY(a.setFromText(1, 1, 7, "50.0"));
            QVERIFY(a.save(QFile::encodeName(ours).toStdString()));
        }
        // The one compared with: values in another order of dependence, and a unit that an
        // output reads.
        {
            TCore b;
            QVERIFY(b.setFromText(1, 1, 1, "42"));
            QVERIFY(b.setValueAsUser(2, 2, 1, "1"));
            QVERIFY(b.setValueAsUser(2, 2, 2, "2"));
            QVERIFY(b.setValueAsUser(2, 2, 4, "75.00"));
            // The editor's prompts are silenced and every confirmation is answered yes, so its
            // questions cannot block the test.
            struct Quiet : EditorPrompts {
                void warn(const std::string&) override {}
                bool confirm(const std::string&) override { return true; }
            } quiet;
            UnitEditorModel editor(Language::English, b.definitions());
            editor.showForPosition(b.image(), 0);
            editor.clickUnitCell(4, 1);
            QVERIFY(editor.applyFormula(4, FormulaLabel(b.definitions(), 1), quiet));
            editor.clickTerminalCell(H1, 2);
            QVERIFY(editor.chooseSignal(9111));
            QVERIFY(b.applyUnitEditor(editor, quiet));
            QVERIFY(b.setValueAsUser(18, 1, 1, "4"));
            QVERIFY(b.save(QFile::encodeName(theirs).toStdString()));
        }
        // The compared configuration is loaded from B's file on disk, as the comparison will see
        // it.
        ConfigImage other;
        QVERIFY(LoadProject(other, QFile::encodeName(theirs).toStdString()));

        TCore core;
        TFormDataSheet sheet(core);
        auto* commands = sheet.findChild<DocumentCommands*>();
        QVERIFY(commands && commands->openFile(ours));
        DataSheetComparison* compare = sheet.comparison();
        QAction* save = compare->saveDifferencesAction();
        // Saving is only possible once there is something compared; the action is enabled after
        // compareWithFile succeeds.
        QVERIFY(!save->isEnabled());
        QVERIFY(compare->list()->actions().contains(save)); // the panel's context menu
        QVERIFY(compare->compareWithFile(theirs));
        QVERIFY(save->isEnabled());
        const std::vector<std::string> lines = DiffLines(core.comparison()->diff);
        // More than six lines ensure the round trip below carries a real set of differences.
        QVERIFY(lines.size() > 6);

        // The dialog offers "<file>-differences.txt" beside the file, as a text file, and says
        // which way the lines go, as the file's first line does.
        const QString patch = dir.filePath("saved");
        const QString direction = "Changes from A.VK6 to B.VK6: applied to A.VK6, these lines give "
                                  "it the values of B.VK6";
        QVERIFY(WithModal([&] { save->trigger(); },
                          [&](QWidget* modal) {
                              auto* files = qobject_cast<QFileDialog*>(modal);
                              QVERIFY(files);
                              QCOMPARE(files->acceptMode(), QFileDialog::AcceptSave);
                              QCOMPARE(files->selectedFiles(),
                                       QStringList{dir.filePath("A-differences.txt")});
                              QCOMPARE(files->nameFilters(), QStringList{"Text files (*.txt)"});
                              auto* said = files->findChild<QLabel*>("differencesDirection");
                              QVERIFY(said && said->isVisible());
                              QCOMPARE(said->text(), direction);
                              files->selectFile(patch);
                              static_cast<QDialog*>(files)->accept();
                          }));
        // The file is the direction as a "#" comment line, then each diff line ended by a newline.
        std::string expected = "# " + direction.toStdString() + "\n";
        for (const std::string& line : lines)
            expected += line + "\n";
        QCOMPARE(Read(patch + ".txt"), QByteArray::fromStdString(expected));

        // Applied through the dialog, every line holds and the configuration becomes the other.
        QString summary;
        bool applied = false;
        QVERIFY(WithModal([&] { applied = commands->applyPatchFile(patch + ".txt"); },
                          [&](QWidget* modal) {
                              auto* dialog = qobject_cast<PatchDialog*>(modal);
                              QVERIFY(dialog);
                              summary = dialog->summary()->text();
                              dialog->applyButton()->click();
                          }));
        QVERIFY(applied);
        // The count is lines.size() alone, because the header line is a comment and is not listed.
        QCOMPARE(summary, QString("%1 lines accepted, 0 rejected").arg(lines.size()));
        QVERIFY(SameImage(core.image(), other));
        // After the apply the comparison is worked out again and finds no differences.
        QVERIFY(core.comparison()->diff.empty());

        // A folder that is gone: the file error, and no file.
        const QString lost = dir.filePath("gone/d.txt");
        // Saving into a folder that does not exist reports a file error and creates nothing.
        QVERIFY(MessageOf([&] { compare->saveDifferences(lost); }).startsWith("FILE ERROR."));
        QVERIFY(!QFile::exists(lost));
    }
};

// QTEST_MAIN provides main() and runs the slots. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(PatchWindowTest)
#include "PatchWindowTest.moc"
