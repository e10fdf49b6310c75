/*
 * Qt Test suite for a document's version history: the Versions dialog, "Save with note", and
 * restoring, opening and comparing recorded versions, plus the history-folder options. Most tests
 * build a SavedThrice fixture, a document saved three times into a temporary history. They then
 * open the dialog through DocumentCommands, select rows or press keys, and check the core's image,
 * undo stack and comparison against the dialog's table. User settings are pointed at a temporary
 * folder for the whole run. Before each test, the display language, the HISTORY settings group and
 * the TWPVK6_HISTORY variable are reset, so no test sees another's choices. Modal dialogs are
 * answered by handlers given to WithModal/WithModals, which receive the modal widget while the
 * call that raised it is still running.
 */
#include "datasheet/ui/DataSheetComparison.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "document/InstrumentSession.h"
#include "document/UCore.h"
#include "document/ui/DocumentCommands.h"
#include "document/ui/DocumentWindows.h"
#include "document/ui/HistoryFolderDialog.h"
#include "document/ui/VersionsDialog.h"
#include "history/ConfigurationHistory.h"
#include "model/DisplayLanguage.h"
#include "model/ProjectFile.h"
#include "support/ModalDialogs.h"
#include "support/Parameters.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <set>

using namespace vk6;

namespace {

// Converts a Qt path into the local 8-bit filename encoding, the std::string form that
// ConfigurationHistory, TCore::save and TCore::open take in these tests.
std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// A file saved three times with a history: cell 1-1-1 = 11 (note "first"); 1-1-1 = 12 and
// 1-1-7 = 50.0 (note "second"); 1-1-1 = 13, saved through "Save with note..." (note "third").
struct SavedThrice {
    // Declared first so it exists before history is built from its path. It is also destroyed
    // last, after everything that writes into it.
    QTemporaryDir dir;
    // The history lives inside the temporary folder, so each fixture starts with an empty one.
    ConfigurationHistory history{Native(dir.filePath("history"))};
    TCore core;
    QWidget window;
    // Built in the constructor body, after the core has its history. As the last member holding
    // the core and window, it is destroyed before both.
    std::unique_ptr<DocumentCommands> commands;
    // The canonical path of the temporary folder is used, so paths the core reports or quotes in
    // messages match this string exactly.
    QString file;
    // Images taken right after each save. Tests use them with SameImage to tell which version the
    // core now holds.
    ConfigImage first, second, third;

    // QVERIFY failing here only returns from the constructor, so callers check
    // QTest::currentTestFailed() before relying on the fixture.
    SavedThrice()
    {
        core.setVersionHistory(&history);
        commands = std::make_unique<DocumentCommands>(core, &window);
        file = QDir(QFileInfo(dir.path()).canonicalFilePath()).filePath("plant.VK6");
        window.setGeometry(100, 80, 900, 560);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // First save: only 1-1-1 set, recorded with the note "first".
        QVERIFY(core.setFromText(1, 1, 1, "11"));
        core.setNoteForNextSave("first");
        QVERIFY(core.save(Native(file)));
        first = core.image();
        // Second save: two cells changed from the first, so the list later shows 2 changes for it.
        QVERIFY(core.setFromText(1, 1, 1, "12"));
        QVERIFY(core.setFromText(1, 1, 7, "50.0"));
        core.setNoteForNextSave("second");
        QVERIFY(core.save(Native(file)));
        second = core.image();
        // Third change goes through the command, not core.save, so the note dialog path is
        // exercised as well.
        QVERIFY(core.setFromText(1, 1, 1, "13"));
        // Enabled only because the core has a history attached, as
        // theCommandsAreInBothWindowsMenus checks.
        QVERIFY(commands->saveWithNoteAction()->isEnabled());
        // The trigger blocks in the note dialog. The handler checks its title, types "third" and
        // accepts, which lets the save finish.
        QVERIFY(WithModal([&] { commands->saveWithNoteAction()->trigger(); },
                          [](QWidget* modal) {
                              auto* ask = qobject_cast<QInputDialog*>(modal);
                              QVERIFY(ask);
                              QCOMPARE(ask->windowTitle(), QString("Save with note"));
                              ask->setTextValue("third");
                              ask->accept();
                          }));
        // Not modified means the save through the command really happened.
        QVERIFY(!core.modified());
        third = core.image();
    }

    // Opens the list through the command. Returns nullptr if no dialog exists or it never becomes
    // exposed, so callers QVERIFY the result.
    VersionsDialog* show()
    {
        commands->versionsAction()->trigger();
        VersionsDialog* dialog = commands->versionsDialog();
        if (dialog && QTest::qWaitForWindowExposed(dialog))
            return dialog;
        return nullptr;
    }

    // Selects whole rows through the selection model rather than clicks. The dialog's buttons
    // follow this selection, and an empty list leaves nothing selected.
    static void select(VersionsDialog* dialog, std::initializer_list<int> rows)
    {
        // Rows count from the newest version, so in the fixture 0 is "third" and 2 is "first".
        QTableWidget* table = dialog->table();
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
    }
};

QStringList Column(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString("<none>"));
    return texts;
}

// Two images count as equal when they serialize to the same project bytes.
bool SameImage(const ConfigImage& a, const ConfigImage& b)
{
    return ToProjectBytes(a) == ToProjectBytes(b);
}

// Presses a key as the window system delivers it, so that shortcuts and mnemonics see it.
bool PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // keyClick on the window handle goes through the window system, which only reaches shortcuts
    // when the window is active. Hence it waits, and returns false if activation never happens.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QTest::keyClick(window->windowHandle(), key, modifiers);
    // A mnemonic clicks its button a moment later, as a pressed button shows.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    return true;
}

} // namespace

// Each private slot is one test, run by QTEST_MAIN with init before each.
class VersionsWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        // Points user-scope native settings at a temporary folder for the whole run, so the tests
        // that store the history folder do not touch the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }
    // Undoes what theHistoryFolderIsChosenInTheOptions and the language tests change, so tests do
    // not depend on their order.
    void init()
    {
        SetDisplayLanguage(Language::English);
        QSettings("Norvo", "Twpvk6").remove("HISTORY");
        qunsetenv("TWPVK6_HISTORY");
    }

    // Checks where the commands sit in the data sheet's and design sheet's menus, and that they
    // are on only while a history is kept.
    void theCommandsAreInBothWindowsMenus()
    {
        TCore core;
        TFormDataSheet data(core);
        TFormDesignSheet design(core);
        // True when the action right after the anchor has the given name. The anchor matches by
        // its own name or by the name of the submenu it opens, and stopping one short of the end
        // means a last action can never be an anchor.
        const auto after = [](QMenu* menu, const char* anchor, const char* name) {
            const QList<QAction*> actions = menu->actions();
            for (qsizetype k = 0; k + 1 < actions.size(); ++k)
                if (actions[k]->objectName() == anchor ||
                    (actions[k]->menu() && actions[k]->menu()->objectName() == anchor))
                    return actions[k + 1]->objectName() == name;
            return false;
        };
        // The first top-level menu of each window is its File menu.
        QMenu* dataFile = data.menuBar()->actions().at(0)->menu();
        QVERIFY(after(dataFile, "saveAsAction", "saveWithNoteAction"));
        QVERIFY(after(dataFile, "restoreBackupAction", "versionsAction"));
        QMenu* option = nullptr;
        // The Option menu is found by its English text, which init makes sure of.
        for (QAction* top : data.menuBar()->actions())
            if (top->text() == "&Option")
                option = top->menu();
        QVERIFY(option);
        QCOMPARE(option->actions().last()->objectName(), QString("historyFolderAction"));
        QMenu* designFile = design.menuBar()->actions().at(0)->menu();
        QVERIFY(after(designFile, "newAction", "saveWithNoteAction"));
        QVERIFY(after(designFile, "saveWithNoteAction", "versionsAction"));

        auto* saveWithNote = data.findChild<QAction*>("saveWithNoteAction");
        QVERIFY(saveWithNote->shortcuts().contains(QKeySequence("Ctrl+Alt+S")));
        // Without a history the commands on it are off, and on once the document has one.
        auto* versions = data.findChild<QAction*>("versionsAction");
        QVERIFY(!versions->isEnabled() && !saveWithNote->isEnabled());
        QTemporaryDir dir;
        ConfigurationHistory history(Native(dir.filePath("history")));
        core.setVersionHistory(&history);
        // The enabled state is refreshed when the menu is about to open, so the test emits that
        // signal rather than waiting for a click.
        emit dataFile->aboutToShow();
        QVERIFY(versions->isEnabled() && saveWithNote->isEnabled());
        // history is destroyed before core here, since it was declared after it; detaching keeps
        // the core from holding a dangling pointer.
        core.setVersionHistory(nullptr);
    }

    void theVersionsAreListedNewestFirst()
    {
        SavedThrice s;
        // The fixture's QVERIFYs only leave its constructor, so a failure there is caught here.
        QVERIFY(!QTest::currentTestFailed());
        VersionsDialog* dialog = s.show();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Versions - plant.VK6"));
        QTableWidget* table = dialog->table();
        // The message label is for when there is no list, so it stays hidden while versions are
        // shown.
        QCOMPARE(dialog->message()->isVisible(), false);
        // The table has three rows, one for each save in the fixture.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(Column(table, 2), QStringList({"third", "second", "first"}));
        QCOMPARE(Column(table, 1), QStringList({"Saved", "Saved", "Saved"}));
        // Changes from the version before: one cell, two cells, nothing before the first.
        QCOMPARE(Column(table, 4), QStringList({"1", "2", ""}));
        // The change count is right-aligned, as numbers are.
        QVERIFY(table->item(0, 4)->textAlignment() & Qt::AlignRight);
        // The date column reads as day, short month name, four-digit year and time to the second.
        // The failing text is printed if it does not match.
        for (const QString& when : Column(table, 0))
            QVERIFY2(QRegularExpression(R"(^\d{1,2} \w{3} \d{4} \d\d:\d\d:\d\d$)")
                         .match(when)
                         .hasMatch(),
                     qPrintable(when));
        for (const QString& who : Column(table, 3))
            QVERIFY(!who.isEmpty() && !who.contains('<'));
        // The newest is selected: each command on one version is at hand.
        QVERIFY(dialog->compareButton()->isEnabled() && dialog->openButton()->isEnabled() &&
                dialog->restoreButton()->isEnabled());

        // Japanese: the same list in the other language's words.
        SetDisplayLanguage(Language::Japanese);
        // A second dialog built directly on the core after the switch, so its texts are made in
        // Japanese from the start.
        VersionsDialog japanese(s.core, {}, &s.window);
        japanese.show();
        QCOMPARE(japanese.windowTitle(), QString("版の履歴 - plant.VK6"));
        QCOMPARE(Column(japanese.table(), 1), QStringList({"保存", "保存", "保存"}));
        QCOMPARE(japanese.restoreButton()->text(), QString("この版に戻す(&R)"));
        // In Japanese the date uses slashes instead of a month name.
        QVERIFY(Column(japanese.table(), 0).first().contains('/'));
    }

    // Restoring is checked as one undoable step: the dialog stays open, and undo brings back both
    // the image and the unmodified state.
    void restoringAVersionIsOneStepThatUndoTakesBack()
    {
        SavedThrice s;
        VersionsDialog* dialog = s.show();
        QVERIFY(dialog);
        // Row 2 is the oldest version, saved with the note "first".
        const std::string oldest = dialog->versions().at(2).shortId();
        SavedThrice::select(dialog, {2});
        dialog->restoreButton()->click();
        QVERIFY(SameImage(s.core.image(), s.first));
        // Modified, because the restored image differs from what the file on disk now holds.
        QVERIFY(s.core.modified());
        QCOMPARE(s.core.currentFileName(), std::string("plant.VK6"));
        QCOMPARE(s.core.undoStack().undoText(),
                 QString::fromStdString("Restore version " + oldest));
        QVERIFY(dialog->isVisible());
        s.core.undoStack().undo();
        QVERIFY(SameImage(s.core.image(), s.third));
        // Undo also brings back the saved state, so the document counts as unmodified again.
        QVERIFY(!s.core.modified());
    }

    // Each case compares one version against the current configuration, which equals the newest
    // version.
    void aVersionIsComparedWithTheConfiguration()
    {
        struct Case {
            int row;
            std::size_t differences; // against the newest, the configuration now
        };
        // Row 2 ("first": 11, 1-1-7 unset) differs from now (13, 50.0) in 2 cells. Row 1
        // ("second": 12, 50.0) differs only in 1-1-1. Row 0 is the configuration itself, so 0.
        // Each case builds a fresh fixture.
        for (const Case c : {Case{2, 2}, Case{1, 1}, Case{0, 0}}) {
            SavedThrice s;
            VersionsDialog* dialog = s.show();
            QVERIFY(dialog);
            SavedThrice::select(dialog, {c.row});
            dialog->compareButton()->click();
            const TCore::Comparison* comparison = s.core.comparison();
            QVERIFY(comparison);
            QCOMPARE(comparison->diff.parameters.size(), c.differences);
            QVERIFY(comparison->diff.units.empty());
            const std::string id = dialog->versions().at(std::size_t(c.row)).shortId();
            // The comparison's label starts with the version's short id followed by a space.
            QVERIFY(QString::fromStdString(comparison->label)
                        .startsWith(QString::fromStdString(id + " ")));
            // The list makes way for the sheet that shows the differences, and comes back as it
            // was.
            QVERIFY(!dialog->isVisible());
            // Showing again reuses the same dialog, which kept its selected row.
            s.commands->versionsAction()->trigger();
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->table()->selectionModel()->selectedRows().size(), 1);
            QCOMPARE(dialog->table()->selectionModel()->selectedRows().at(0).row(), c.row);
        }
    }

    // Compared from the data sheet's list, the data sheet is in front with its differences, and
    // F8 there goes to the next one.
    void theDataSheetShowsTheComparisonInFront()
    {
        // The dialog is looked up as a child of the data sheet, showing that the sheet's own
        // command gives it that window as parent.
        SavedThrice s;
        TFormDataSheet data(s.core);
        data.show();
        QVERIFY(QTest::qWaitForWindowExposed(&data));
        data.findChild<QAction*>("versionsAction")->trigger();
        auto* dialog = data.findChild<VersionsDialog*>();
        QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
        // The dialog is made active first, so the later check shows the comparison itself brought
        // the data sheet to the front.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        SavedThrice::select(dialog, {2}); // the first: 1-1-1 and 1-1-7 differ from now
        dialog->compareButton()->click();
        QVERIFY(s.core.comparison());
        QVERIFY(!dialog->isVisible());
        // Activation happens through the event loop, so this waits until it does.
        QTRY_COMPARE(QApplication::activeWindow(), &data);
        // Starting at the first differing cell, F8 must land on 1-1-7, the only other one.
        data.goToCell(1, 1, 1);
        QTest::keyClick(data.windowHandle(), Qt::Key_F8);
        int category = 0, instance = 0, item = 0;
        data.currentCell(category, instance, item);
        QCOMPARE(QList<int>({category, instance, item}), QList<int>({1, 1, 7}));
    }

    // Selecting two rows turns Compare into a comparison of the two versions with each other. Open
    // and Restore need exactly one row, so they turn off.
    void twoVersionsAreComparedWithEachOther()
    {
        SavedThrice s;
        VersionsDialog* dialog = s.show();
        QVERIFY(dialog);
        SavedThrice::select(dialog, {0, 2});
        QVERIFY(dialog->compareButton()->isEnabled());
        QCOMPARE(dialog->compareButton()->text(), QString("&Compare the two versions"));
        QVERIFY(!dialog->openButton()->isEnabled() && !dialog->restoreButton()->isEnabled());
        dialog->compareButton()->click();
        // Comparing two versions goes to a separate differences dialog and leaves the core's
        // comparison empty.
        QVERIFY(!s.core.comparison()); // the configuration is not compared
        QDialog* list = dialog->differencesDialog();
        QVERIFY(list && list->isVisible());
        auto* table = list->findChild<QTableWidget*>("versionDifferencesTable");
        QVERIFY(table);
        // 1-1-1 went from 11 to 13 and 1-1-7 from its default to 50.0; the older on the left.
        QCOMPARE(table->rowCount(), 2);
        const QString older = QString::fromStdString(dialog->versions().at(2).shortId());
        const QString newer = QString::fromStdString(dialog->versions().at(0).shortId());
        // Column headers 2 and 3 start with the older and newer short ids. With rows 2 and 0 that
        // is "first" on the left and "third" on the right.
        QVERIFY(table->horizontalHeaderItem(2)->text().startsWith(older));
        QVERIFY(table->horizontalHeaderItem(3)->text().startsWith(newer));
        QVERIFY(Column(table, 2).contains("11") && Column(table, 3).contains("13"));
        QVERIFY(Column(table, 3).contains("50.0") && !Column(table, 2).contains("50.0"));
        // The heading is one line, whole, in either language.
        for (const Language lang : {Language::English, Language::Japanese}) {
            SetDisplayLanguage(lang);
            dialog->compareButton()->click();
            QDialog* shown = dialog->differencesDialog();
            QVERIFY(shown && QTest::qWaitForWindowExposed(shown));
            auto* heading = shown->findChild<QLabel*>("differencesHeading");
            QVERIFY(heading->text().endsWith(lang == Language::English ? ": 2" : "2 件"));
            // Less than two line spacings high means a single line. A width at least the text's
            // advance means the text is not cut off.
            QVERIFY2(heading->height() < 2 * heading->fontMetrics().lineSpacing(),
                     qPrintable(heading->text()));
            QVERIFY(heading->width() >= heading->fontMetrics().horizontalAdvance(heading->text()));
        }
        SetDisplayLanguage(Language::English);
        list = dialog->differencesDialog();

        // Two versions holding the same configuration: the list says so.
        QVERIFY(s.commands->save()); // nothing changed: no signal of the core says it saved
        QCOMPARE(dialog->table()->rowCount(), 4);
        SavedThrice::select(dialog, {0, 1});
        dialog->compareButton()->click();
        // When an earlier differences dialog existed, a new one takes its place.
        QVERIFY(dialog->differencesDialog() != list || !list);
        QCOMPARE(dialog->differencesDialog()
                     ->findChild<QTableWidget*>("versionDifferencesTable")
                     ->rowCount(),
                 0);
        QVERIFY(dialog->differencesDialog()
                    ->findChild<QLabel*>("differencesHeading")
                    ->text()
                    .endsWith("hold the same configuration."));
        // Three rows are no command's.
        SavedThrice::select(dialog, {0, 1, 2});
        // With three rows selected, Compare, Open and Restore are all disabled.
        QVERIFY(!dialog->compareButton()->isEnabled() && !dialog->openButton()->isEnabled() &&
                !dialog->restoreButton()->isEnabled());
    }

    // Each case answers the unsaved-changes question with a different button and checks whether
    // the version was opened.
    void openingAVersionAsksAboutUnsavedChangesFirst()
    {
        struct Case {
            QMessageBox::StandardButton answer;
            bool opened;
        };
        // Cancel leaves the edit and the file as they were. No discards the edit and opens the
        // version.
        for (const Case c : {Case{QMessageBox::Cancel, false}, Case{QMessageBox::No, true}}) {
            SavedThrice s;
            VersionsDialog* dialog = s.show();
            QVERIFY(dialog);
            // An unsaved edit, so opening has something to ask about.
            QVERIFY(s.core.setFromText(1, 1, 1, "99"));
            SavedThrice::select(dialog, {1});
            const std::string id = dialog->versions().at(1).shortId();
            QVERIFY(WithModal([&] { dialog->openButton()->click(); },
                              [&](QWidget* modal) {
                                  auto* box = qobject_cast<QMessageBox*>(modal);
                                  QVERIFY(box);
                                  QCOMPARE(box->text(), QString("Do you wish to save your "
                                                                "changes before opening another "
                                                                "file?"));
                                  box->button(c.answer)->click();
                              }));
            if (!c.opened) {
                QCOMPARE(Raw(s.core.image(), 1, 1, 1), 99);
                QCOMPARE(s.core.currentFileName(), std::string("plant.VK6"));
                continue;
            }
            // Row 1 is "second". Opening it gives an untitled document with no file path, undoable
            // as "Open version" plus its id.
            QVERIFY(SameImage(s.core.image(), s.second));
            QCOMPARE(s.core.currentFileName(), std::string("Untitled"));
            QVERIFY(s.core.currentFilePath().empty());
            QCOMPARE(s.core.undoStack().undoText(), QString::fromStdString("Open version " + id));
            // The configuration is in no file now: the list says there is nothing to list. Undo
            // takes the configuration back but not its file (the next Save asks where to go),
            // so the list still has nothing to show.
            QCoreApplication::processEvents();
            QVERIFY(dialog->message()->isVisible());
            QVERIFY(dialog->message()->text().contains("in no file"));
            s.core.undoStack().undo();
            QCoreApplication::processEvents();
            // Undo brings back the edited image with 99 but not the file path, so the list still
            // shows the message.
            QCOMPARE(Raw(s.core.image(), 1, 1, 1), 99);
            QVERIFY(s.core.currentFilePath().empty());
            QVERIFY(dialog->message()->isVisible());
        }
    }

    // A note must be kept only for the save it was typed for: cancelling or failing to save drops
    // it.
    void theNoteGoesWithTheSaveOrNowhere()
    {
        SavedThrice s;
        // The history lists the newest version first, so front() is the latest save.
        const auto newest = [&] {
            return s.history.versions(s.core.historyPathOfFile(), s.core.definitions()).front();
        };
        QCOMPARE(newest().note, std::string("third"));
        // Cancel at the note: nothing is saved.
        QVERIFY(s.core.setFromText(1, 1, 1, "14"));
        // Rejecting the note dialog stops the whole save. The document stays modified, and the
        // history keeps its three versions.
        QVERIFY(WithModal([&] { QVERIFY(!s.commands->saveWithNote()); },
                          [](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); }));
        QVERIFY(s.core.modified());
        QCOMPARE(s.history.versions(s.core.historyPathOfFile(), s.core.definitions()).size(),
                 std::size_t(3));

        // A save that does not happen (the name is not given) leaves no note for a later save.
        s.core.newConfiguration(TCore::NewChoice::Both);
        // The handlers run in the order the modals appear: the note is accepted, and then the file
        // dialog is rejected, so nothing is saved.
        QVERIFY(WithModals([&] { QVERIFY(!s.commands->saveWithNote()); },
                           {[](QWidget* modal) {
                                qobject_cast<QInputDialog*>(modal)->setTextValue("lost");
                                qobject_cast<QDialog*>(modal)->accept();
                            },
                            [](QWidget* modal) {
                                QVERIFY(qobject_cast<QFileDialog*>(modal));
                                qobject_cast<QDialog*>(modal)->reject();
                            }}));
        const QString other = QFileInfo(s.file).dir().filePath("other.VK6");
        // A plain save afterwards must record an empty note, not the "lost" one.
        QVERIFY(s.core.save(Native(other)));
        QCOMPARE(newest().note, std::string());
    }

    // Checks that the list refreshes on saves from this process on its own, and on saves from
    // outside only when F5 is pressed.
    void theListFollowsSavesAndF5()
    {
        SavedThrice s;
        VersionsDialog* dialog = s.show();
        QVERIFY(dialog);
        // Row 1 is "second". After one more save it moves down to row 2 and stays selected.
        SavedThrice::select(dialog, {1});
        // A save through the commands, and one the core makes alone (another window's).
        QVERIFY(s.core.setFromText(1, 1, 1, "14"));
        QVERIFY(s.commands->save());
        QCOMPARE(dialog->table()->rowCount(), 4);
        // The version selected stays selected where it went.
        QCOMPARE(dialog->table()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(dialog->table()->selectionModel()->selectedRows().first().row(), 2);
        QVERIFY(s.core.setFromText(1, 1, 1, "15"));
        // A save by the core directly, without the commands, still reaches the list once events
        // are processed.
        QVERIFY(s.core.save(Native(s.file)));
        QCoreApplication::processEvents();
        QCOMPARE(dialog->table()->rowCount(), 5);
        // Another program recording the same file: F5 reads the list again.
        {
            ConfigurationHistory elsewhere(s.history.folder());
            TCore other;
            other.setVersionHistory(&elsewhere);
            QVERIFY(other.open(Native(s.file)));
            QVERIFY(other.setFromText(1, 1, 1, "16"));
            other.setNoteForNextSave("from elsewhere");
            QVERIFY(other.save(Native(s.file)));
        }
        // Saves from outside send no signal here, so the list keeps 5 rows until it is read again.
        QCOMPARE(dialog->table()->rowCount(), 5);
        QVERIFY(PressKey(dialog, Qt::Key_F5));
        QCOMPARE(dialog->table()->rowCount(), 6);
        // The outside save is now the newest, on top.
        QCOMPARE(dialog->table()->item(0, 2)->text(), QString("from elsewhere"));
    }

    // Checks keyboard access: Tab through the controls, then the Alt shortcuts, Return and Escape.
    void everyButtonHasItsKey()
    {
        SavedThrice s;
        VersionsDialog* dialog = s.show();
        QVERIFY(dialog);
        // Tab goes from the list through every button.
        std::set<QString> reached;
        dialog->table()->setFocus();
        // Eight presses are more than enough to cycle past the five controls. The names of all
        // widgets that get focus are collected on the way.
        for (int k = 0; k < 8; ++k) {
            if (QWidget* focus = dialog->focusWidget())
                reached.insert(focus->objectName());
            QVERIFY(PressKey(dialog, Qt::Key_Tab));
        }
        for (const char* name :
             {"versionsTable", "compareButton", "openButton", "restoreButton", "closeButton"})
            QVERIFY2(reached.count(name), name);

        SavedThrice::select(dialog, {2});
        dialog->table()->setFocus();
        // Alt+C presses Compare. The mnemonic acts after the key event, so the result is awaited.
        QVERIFY(PressKey(dialog, Qt::Key_C, Qt::AltModifier));
        QVERIFY(QTest::qWaitFor([&] { return s.core.comparison() != nullptr; }));
        // Comparing hid the dialog, and showing it again must give back the same one.
        QVERIFY(s.show() == dialog); // it made way for the comparison
        // Alt+R restores the still-selected oldest version ("first").
        QVERIFY(PressKey(dialog, Qt::Key_R, Qt::AltModifier));
        QVERIFY(QTest::qWaitFor([&] { return SameImage(s.core.image(), s.first); }));
        // Enter in the list compares, as a double click does.
        s.core.endComparison();
        SavedThrice::select(dialog, {1});
        dialog->table()->setFocus();
        QVERIFY(PressKey(dialog, Qt::Key_Return));
        QVERIFY(QTest::qWaitFor([&] { return s.core.comparison() != nullptr; }));
        // Now the configuration is "first" (11, 1-1-7 unset). Row 1, "second" (12, 50.0), differs
        // from it in 2 cells.
        QCOMPARE(s.core.comparison()->diff.parameters.size(), std::size_t(2));
        QVERIFY(s.show() == dialog);
        QVERIFY(PressKey(dialog, Qt::Key_Escape));
        QVERIFY(!dialog->isVisible());
    }

    // One dialog is reused through every state. After it is shown, it must follow the core's
    // changes by itself, with the buttons off whenever only a message is shown.
    void withoutAListTheWindowSaysWhy()
    {
        QTemporaryDir dir;
        TCore core;
        QWidget window;
        DocumentCommands commands(core, &window);
        window.show();
        // Shows the list and lets events settle. Returns the dialog only if it is visible.
        const auto shown = [&]() -> VersionsDialog* {
            commands.showVersions();
            VersionsDialog* dialog = commands.versionsDialog();
            QCoreApplication::processEvents();
            return dialog && dialog->isVisible() ? dialog : nullptr;
        };
        // True when the dialog shows only a message containing the given part, with the table
        // hidden and every version command disabled.
        const auto saysOnly = [](VersionsDialog* dialog, const QString& part) {
            return dialog->message()->isVisible() && !dialog->table()->isVisible() &&
                   dialog->message()->text().contains(part) &&
                   !dialog->compareButton()->isEnabled() && !dialog->openButton()->isEnabled() &&
                   !dialog->restoreButton()->isEnabled();
        };

        // No history kept at all.
        VersionsDialog* dialog = shown();
        QVERIFY(dialog);
        QVERIFY(saysOnly(dialog, "No history"));

        // A history that cannot be read: its folder is a file.
        QFile notAFolder(dir.filePath("history"));
        QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        notAFolder.write("not a repository");
        notAFolder.close();
        ConfigurationHistory broken(Native(notAFolder.fileName()));
        core.setVersionHistory(&broken);
        const QString file = QDir(QFileInfo(dir.path()).canonicalFilePath()).filePath("a.VK6");
        // The file save itself still succeeds with a broken history.
        QVERIFY(core.save(Native(file)));
        HistoryStatus status;
        // The reason the history gives is the one the dialog must show.
        broken.versions(core.historyPathOfFile(), core.definitions(), &status);
        QVERIFY(!status.ok);
        dialog = shown();
        QVERIFY(saysOnly(dialog, QString::fromStdString(status.reason)));

        // A file no version of which has been recorded (saved before the history was kept),
        // in a history that holds another's.
        ConfigurationHistory history(Native(dir.filePath("kept")));
        core.setVersionHistory(&history);
        core.newConfiguration(TCore::NewChoice::Both);
        QVERIFY(core.save(Native(dir.filePath("b.VK6"))));
        QVERIFY(core.open(Native(file)));
        dialog = shown();
        QVERIFY(saysOnly(dialog, "No version of " + file));

        // Untitled, read from no instrument.
        core.newConfiguration(TCore::NewChoice::Both);
        QCoreApplication::processEvents();
        QVERIFY(saysOnly(dialog, "in no file"));

        // Read from an instrument: its versions, in every window on the document.
        core.takeReadConfiguration(core.image());
        QVERIFY(
            InstrumentSession::Record(core, Exchange::Read, ExchangeEnd::Done, core.image(), "demo")
                .ok);
        QCOMPARE(core.instrumentHistoryPath(), InstrumentHistoryPath("demo", core.image()));
        QCoreApplication::processEvents();
        QCOMPARE(dialog->table()->rowCount(), 1);
        QCOMPARE(dialog->table()->item(0, 1)->text(), QString("Read from the instrument"));
        QVERIFY(dialog->windowTitle().startsWith("Versions - C01_"));
        // Saved to a file, it has the file's versions, and the instrument's are forgotten.
        QVERIFY(core.save(Native(dir.filePath("c.VK6"))));
        QCoreApplication::processEvents();
        QVERIFY(core.instrumentHistoryPath().empty());
        QCOMPARE(dialog->windowTitle(), QString("Versions - c.VK6"));
        QCOMPARE(dialog->table()->rowCount(), 1);
        QCOMPARE(dialog->table()->item(0, 1)->text(), QString("Saved"));
        core.newConfiguration(TCore::NewChoice::Both);
        QCoreApplication::processEvents();
        QVERIFY(saysOnly(dialog, "in no file"));
        // history and broken are destroyed before core, so the core is detached from them first.
        core.setVersionHistory(nullptr);
    }

    // Checks the history-folder options dialog: cancel changes nothing, accept stores the choice,
    // and the environment variable overrides both.
    void theHistoryFolderIsChosenInTheOptions()
    {
        TCore core;
        QWidget window;
        DocumentCommands commands(core, &window);
        // Counts how often the windows are told the folder setting changed.
        int applied = 0;
        QObject::connect(&DocumentWindows::Of(core), &DocumentWindows::historyFolderEdited,
                         [&] { ++applied; });
        QSettings settings("Norvo", "Twpvk6");

        // The defaults: kept, in the default folder shown greyed in the empty line.
        QVERIFY(WithModal([&] { commands.historyFolderAction()->trigger(); },
                          [&](QWidget* modal) {
                              auto* dialog = qobject_cast<HistoryFolderDialog*>(modal);
                              QVERIFY(dialog);
                              QCOMPARE(dialog->windowTitle(), QString("History folder"));
                              QVERIFY(dialog->keepBox()->isChecked());
                              QVERIFY(dialog->folderEdit()->text().isEmpty());
                              QCOMPARE(
                                  dialog->folderEdit()->placeholderText(),
                                  QString::fromStdString(ConfigurationHistory::DefaultFolder()));
                              // Not keeping a history greys out where it would be kept.
                              dialog->keepBox()->click();
                              QVERIFY(!dialog->folderEdit()->isEnabled());
                              dialog->keepBox()->click();
                              dialog->folderEdit()->setText("  ~/plant history ");
                              // Rejecting after edits must store nothing and send no signal.
                              dialog->reject();
                          }));
        QCOMPARE(applied, 0);
        QVERIFY(!settings.contains("HISTORY/FOLDER"));

        QVERIFY(WithModal([&] { commands.historyFolderAction()->trigger(); },
                          [&](QWidget* modal) {
                              auto* dialog = qobject_cast<HistoryFolderDialog*>(modal);
                              // Leading and trailing spaces and a leading ~ must be cleaned up
                              // when stored: "  ~/plant history " is kept as the home folder plus
                              // "/plant history".
                              dialog->folderEdit()->setText("  ~/plant history ");
                              dialog->keepBox()->setChecked(false);
                              dialog->accept();
                          }));
        QCOMPARE(applied, 1);
        // The dialog wrote through its own settings object, so this one syncs before reading.
        settings.sync();
        QCOMPARE(settings.value("HISTORY/KEEP").toBool(), false);
        QCOMPARE(settings.value("HISTORY/FOLDER").toString(), QDir::homePath() + "/plant history");
        // With keeping turned off, no folder is chosen even though one is stored.
        QCOMPARE(ConfigurationHistory::ChosenFolder(), std::string());
        settings.setValue("HISTORY/KEEP", true);
        QCOMPARE(QString::fromStdString(ConfigurationHistory::ChosenFolder()),
                 QDir::homePath() + "/plant history");

        // The environment decides: the settings are shown greyed and left as they are.
        qputenv("TWPVK6_HISTORY", "/tmp/elsewhere");
        QVERIFY(WithModal([&] { commands.historyFolderAction()->trigger(); },
                          [&](QWidget* modal) {
                              auto* dialog = qobject_cast<HistoryFolderDialog*>(modal);
                              QVERIFY(!dialog->keepBox()->isEnabled());
                              QVERIFY(!dialog->folderEdit()->isEnabled());
                              QVERIFY(!dialog->browseButton()->isEnabled());
                              QVERIFY(dialog->note()->text().contains("/tmp/elsewhere"));
                              dialog->folderEdit()->setText("/tmp/ignored");
                              dialog->accept();
                          }));
        // Unset at once so no later step or test runs under the variable, although init unsets it
        // again.
        qunsetenv("TWPVK6_HISTORY");
        settings.sync();
        QCOMPARE(settings.value("HISTORY/FOLDER").toString(), QDir::homePath() + "/plant history");
    }
};

// Provides main, which builds the application and runs every test slot.
QTEST_MAIN(VersionsWindowTest)
#include "VersionsWindowTest.moc"
