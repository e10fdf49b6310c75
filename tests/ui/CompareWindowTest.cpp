/*
 * Drives the data sheet's comparison features through their widgets and checks them against the
 * comparison the core holds. Each comparison is started from an action, with defaults, a saved
 * file or a simulated instrument. The core's list of differences is then read back through every
 * view: the panel list, bold outline entries, grid difference flags and background, and the cursor
 * moves of the next and previous actions. A design sheet check grabs the painted picture and
 * counts tinted pixels around one unit box, and the finder is driven by typing. Each test builds
 * its own core and windows, and init resets the settings before each one.
 */
#include "app/Application.h"
#include "comm/ui/DifferencesDialog.h"
#include "comm/ui/Unitcommprogress.h"
#include "datasheet/ui/DataSheetComparison.h"
#include "datasheet/ui/DataSheetModel.h"
#include "datasheet/ui/ParameterFinder.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "designsheet/Routing.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "sim/SimulatedInstrument.h"
#include "support/ModalDialogs.h"
#include "uikit/DifferenceTint.h"
#include "uikit/WindowPlacement.h"
#include "units/UnitRecord.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace vk6;

namespace {

// The data sheet's cursor position as category, instance and item; the defaulted equality lets
// QCOMPARE check a whole position in one step.
struct Cell {
    int category, instance, item;
    bool operator==(const Cell&) const = default;
};

// Reads the cursor through currentCell's out parameters into a value-initialised Cell, so any
// field the call leaves unwritten compares as 0.
Cell Current(const TFormDataSheet& sheet)
{
    Cell c{};
    sheet.currentCell(c.category, c.instance, c.item);
    return c;
}

} // namespace

// m_settings is a temporary directory that lives for the whole run; initTestCase makes it the home
// of native user-scope QSettings files, so the run never writes into the real user profile.
class CompareWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    // Runs once before all tests. Redirecting the QSettings path has to come before any settings
    // object is used, and English texts are set because the string comparisons below expect
    // English captions and messages.
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        SetDisplayLanguage(Language::English);
    }

    // Runs before each test: clearing ProgramSettings keeps a value left by an earlier test from
    // changing the behaviour of the next one.
    void init()
    {
        ProgramSettings().clear();
        // The writes here are about the comparison: no backup read before them.
        ProgramSettings().setValue("COMM/BackupBeforeWrite", false);
    }

    // Changes three values, compares them with the defaults, and follows the result through every
    // view: counts in the core and the panel, bold outline entries, grid flags and background, F8
    // and previous navigation with wrap-around, a jump by list click, taking the other value, and
    // ending the comparison.
    void comparedCellsAreHighlightedListedAndVisited()
    {
        TCore core;
        TFormDataSheet sheet(core);
        sheet.show();
        // Three values changed from the start-up configuration, in two categories.
        QVERIFY(core.setFromText(1, 1, 1, "12"));
        QVERIFY(core.setFromText(1, 1, 7, "50.0"));
        QVERIFY(core.setFromText(2, 1, 1, "1"));
        DataSheetComparison* compare = sheet.comparison();
        // Triggering the action is what creates the comparison; the core only holds one
        // afterwards, and the panel is shown by the same action.
        compare->compareDefaultsAction()->trigger();
        QVERIFY(core.comparison());
        // Three differences, one for each setFromText call: items 1 and 7 of category 1 and item 1
        // of category 2.
        const std::size_t count = core.comparison()->diff.parameters.size();
        QCOMPARE(count, std::size_t(3));
        QVERIFY(compare->panel()->isVisible());
        QCOMPARE(compare->list()->count(), 3);
        QVERIFY(compare->panel()->windowTitle().contains("defaults"));

        // The outline marks the two categories; the grid the cells.
        auto* outline = sheet.findChild<QTreeWidget*>("outline");
        // The root's children are the categories in order, so child 0 is category 1 and child 1 is
        // category 2, both bold; child 2, category 3, has no difference and stays regular.
        QTreeWidgetItem* root = outline->topLevelItem(0);
        QVERIFY(root->child(0)->font(0).bold() && root->child(1)->font(0).bold());
        QVERIFY(!root->child(2)->font(0).bold());
        sheet.selectCategory(1);
        auto* grid = sheet.findChild<QTableView*>("grid");
        // The grid's model is cast to DataSheetModel to reach differenceAt. Row r holds item r+1
        // and column 2 is the value column, so index(0, 2) is C01 (changed) and index(1, 2) is C02
        // (unchanged).
        auto* model = static_cast<DataSheetModel*>(grid->model());
        QVERIFY(model->differenceAt(model->index(0, 2)));  // C01
        QVERIFY(!model->differenceAt(model->index(1, 2))); // C02
        // A differing cell also carries a background role, the visible highlight.
        QVERIFY(model->data(model->index(0, 2), Qt::BackgroundRole).isValid());

        // F8 goes through the differences in the sheet's order and comes round again.
        sheet.goToCell(1, 1, 1);
        // From C01 the next difference in sheet order is C07, then category 2's first item, then
        // it wraps to C01; previous from C01 wraps back the other way, to category 2.
        compare->nextAction()->trigger();
        QCOMPARE(Current(sheet), (Cell{1, 1, 7}));
        compare->nextAction()->trigger();
        QCOMPARE(Current(sheet), (Cell{2, 1, 1}));
        compare->nextAction()->trigger();
        QCOMPARE(Current(sheet), (Cell{1, 1, 1}));
        compare->previousAction()->trigger();
        QCOMPARE(Current(sheet), (Cell{2, 1, 1}));
        QCOMPARE(compare->nextAction()->shortcut(), QKeySequence(Qt::Key_F8));

        // A click in the panel goes to the cell; the other value is taken from the cell's menu.
        emit compare->list()->itemClicked(compare->list()->item(1));
        // List entry 1 is the second difference in sheet order, C07, so the click moves the cursor
        // there.
        QCOMPARE(Current(sheet), (Cell{1, 1, 7}));
        // Taking the other value at C07 makes it equal to the defaults, so it leaves the core's
        // differences and the list, 3 becoming 2; grid row 6 (C07) loses its flag.
        compare->takeOtherAction()->trigger();
        QCOMPARE(core.comparison()->diff.parameters.size(), std::size_t(2));
        QCOMPARE(compare->list()->count(), 2);
        QVERIFY(!model->differenceAt(model->index(6, 2)));

        // The end of the comparison clears it all; New ends it too.
        compare->endAction()->trigger();
        // After the end, the core holds no comparison, the panel is hidden, and the outline's bold
        // and the grid's flags are cleared.
        QVERIFY(!core.comparison());
        QVERIFY(!compare->panel()->isVisible());
        QVERIFY(!root->child(0)->font(0).bold());
        QVERIFY(!model->differenceAt(model->index(0, 2)));
        // A fresh comparison is started here only to show that newConfiguration with
        // NewChoice::Both ends it as well.
        compare->compareDefaultsAction()->trigger();
        core.newConfiguration(TCore::NewChoice::Both);
        QVERIFY(!core.comparison());
    }

    void theListNamesColumnsAsTheSheetHeadsThem()
    {
        // The first PID group is headed "0": the panel and the search name it so; a category with
        // one value column needs no column in its rows.
        TCore core;
        TFormDataSheet sheet(core);
        sheet.show();
        QVERIFY(core.setFromText(4, 1, 1, "50.0"));
        QVERIFY(core.setFromText(1, 1, 1, "12"));
        DataSheetComparison* compare = sheet.comparison();
        compare->compareDefaultsAction()->trigger();
        // The PID value was set first, but the list follows sheet order: category 1's C01 is entry
        // 0 and the category 4 value is entry 1.
        QCOMPARE(compare->list()->count(), 2);
        const QString setup = compare->list()->item(0)->text();
        const QString pid = compare->list()->item(1)->text();
        QVERIFY2(setup.startsWith("C01  ADMINISTRATION NO.:  "), qPrintable(setup));
        QVERIFY2(pid.contains("PROPORTIONAL BAND  [0]:  "), qPrintable(pid));
        // Clicking the PID entry moves the grid cursor; that column's horizontal header reads 0,
        // the same heading the list showed in brackets.
        emit compare->list()->itemClicked(compare->list()->item(1));
        auto* grid = sheet.findChild<QTableView*>("grid");
        QCOMPARE(
            grid->model()->headerData(grid->currentIndex().column(), Qt::Horizontal).toString(),
            QString("0"));
        ParameterFinder* finder = sheet.finder();
        // Clears the finder and types into it as a user does, then hides any completer popup the
        // typing opened so it takes no later keys.
        auto find = [&](const QString& text) {
            finder->clear();
            QTest::keyClicks(finder, text);
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->hide();
        };
        // 'P 0' must match group 0's proportional band, listed as code, bracketed group, then
        // name; all matches are joined with '|' into the failure message.
        find("P 0");
        const QStringList matches = finder->matchTexts();
        QVERIFY2(std::any_of(matches.begin(), matches.end(),
                             [](const QString& text) {
                                 return text.trimmed().startsWith("P [0]  PROPORTIONAL BAND");
                             }),
                 qPrintable(matches.join('|')));
        // A code typed on its own puts that parameter first.
        find("C01");
        QVERIFY2(finder->matchTexts().first().startsWith("C01  ADMINISTRATION NO."),
                 qPrintable(finder->matchTexts().first()));
    }

    // Saves a file with C01 = 5, sets C01 to 6 and compares with the file. Then a five-byte file
    // is refused with a FILE ERROR message, and the earlier comparison is left as it was.
    void compareWithAFileAndARefusedFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("plant.VK6");
        TCore core;
        QVERIFY(core.setFromText(1, 1, 1, "5"));
        QVERIFY(core.save(file.toStdString()));
        TFormDataSheet sheet(core);
        QVERIFY(core.setFromText(1, 1, 1, "6"));
        QVERIFY(sheet.comparison()->compareWithFile(file));
        // The label is the compared file's name without its folder.
        QCOMPARE(core.comparison()->label, std::string("plant.VK6"));
        QCOMPARE(core.comparison()->diff.parameters.size(), std::size_t(1));
        // theirs holds the file's value as text, 5, while the core keeps 6.
        QCOMPARE(core.comparison()->diff.parameters[0].theirs, std::string("5"));

        QFile bad(dir.filePath("bad.VK6"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("short");
        bad.close();
        // MessageOf runs the call and returns the text of the message box it raised; the text
        // gives the expected and found sizes and then the path.
        QCOMPARE(MessageOf([&] { QVERIFY(!sheet.comparison()->compareWithFile(bad.fileName())); }),
                 "FILE ERROR.\nNot a project file: 13398 bytes expected, 5 found\n" +
                     bad.fileName());
        QCOMPARE(core.comparison()->label, std::string("plant.VK6")); // unchanged
    }

    // Compares the core with a copy in which unit 1 has formula 1 at position 7. The area is the
    // box drawn for position 7 with a 4-pixel border. Before the comparison nothing in it is
    // tinted, during it more than half is tinted, and after it none is, while the black pixels
    // stay where they were.
    void differingUnitsAreTintedOnTheDesignSheet()
    {
        TCore core;
        TFormDesignSheet design(core);
        design.show();
        // A copy of the image, so the UnitRecordRef edits below change only other, and the core
        // differs from it in unit 1.
        ConfigImage other = core.image();
        UnitRecordRef(other, 1).setFormula(1);
        UnitRecordRef(other, 1).setPosition(7);
        auto* picture = design.findChild<QWidget*>("designSheetPicture");
        QVERIFY(picture);
        const PixelBox box = BoxPixels(7);
        // The box grown by 4 pixels on each side: with BoxPixels(7) at x, y and width w, the area
        // runs from x - 4 to x + w + 3, since its right edge is left + (w + 8) - 1.
        const QRect area(box.x - 4, box.y - 4, box.width + 8, box.height + 8);
        // The box's paper is tinted and its ink (the terminal labels too) stays as drawn.
        const auto tinted = [&] {
            // Grabs from the widget's origin to the area's bottom-right, so image and widget
            // coordinates coincide, and converts to RGB32 so colours compare exactly with
            // DifferenceTint.
            const QImage shown = picture->grab(QRect(0, 0, area.right() + 1, area.bottom() + 1))
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += shown.pixelColor(x, y) == DifferenceTint();
            return count;
        };
        const auto inkPixels = [&] {
            const QImage shown = picture->grab(QRect(0, 0, area.right() + 1, area.bottom() + 1))
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            QList<QPoint> ink;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (shown.pixelColor(x, y) == Qt::black)
                        ink << QPoint(x, y);
            return ink;
        };
        QCOMPARE(tinted(), 0);
        const QList<QPoint> ink = inkPixels();
        QVERIFY(!ink.isEmpty());
        core.compareWith(other, "other");
        QVERIFY(!core.comparison()->diff.units.empty());
        // Tint must cover more than half of the area, and the ink positions must come back
        // unchanged, so the tint lies under the lines and labels.
        QVERIFY(tinted() > area.width() * area.height() / 2);
        QCOMPARE(inkPixels(), ink);
        core.endComparison();
        QCOMPARE(tinted(), 0);
    }

    // Finds the window's QShortcut bound to the standard Find key, fires it and expects focus on
    // the finder. Lower-case 'in14' then matches IN14 of input 1 first, and Return moves the
    // cursor to it.
    void finderGoesToAParameterByCodeOrName()
    {
        TCore core;
        TFormDataSheet sheet(core);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        ParameterFinder* finder = sheet.finder();
        QShortcut* find = nullptr;
        // The loop keeps the last shortcut whose key equals the platform's Find sequence; none
        // leaves find null and fails the check below.
        for (QShortcut* s : sheet.findChildren<QShortcut*>())
            if (s->key() == QKeySequence(QKeySequence::Find))
                find = s;
        QVERIFY(find);
        emit find->activated();
        QVERIFY(finder->hasFocus());
        QTest::keyClicks(finder, "in14");
        QVERIFY(!finder->matchTexts().isEmpty());
        QVERIFY2(finder->matchTexts().first().startsWith("IN14 [1]"),
                 qPrintable(finder->matchTexts().first()));
        // The drop-down is open; closed, Enter goes to the first match.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
        QTest::keyClick(finder, Qt::Key_Return);
        Cell at = Current(sheet);
        QVERIFY(at.category > 0);
        // The cursor's row is item - 1, so the code column in that row must read IN14 once
        // trimmed.
        QCOMPARE(sheet.findChild<QTableView*>("grid")
                     ->model()
                     ->index(at.item - 1, 0)
                     .data()
                     .toString()
                     .trimmed(),
                 QString("IN14"));
        // Arriving at a cell also fills the hint text.
        QVERIFY(!sheet.hintText().isEmpty());
    }

    // Runs the whole application against a simulated instrument. The compare action must read
    // without replacing the PC image or writing anything. A later write shows the three
    // differences in a table, and afterwards a comparison with the instrument's configuration
    // finds none.
    void compareWithTheInstrumentAndShowWhatAWriteChanges()
    {
        sim::SimulatedInstrument instrument;
        std::string error;
        // Started with default options; on failure error receives the reason, which QVERIFY2
        // prints.
        QVERIFY2(instrument.start({}, &error), error.c_str());
        TApplication app;
        QVERIFY(app.definitionsLoaded());
        app.link().setDevicePath(instrument.devicePath());
        app.setup();
        TFormCommProgress* dialog = app.commProgress();
        QString end;
        QString heading;
        QStringList titles;
        QStringList listed;
        QObject::connect(
            dialog, &TFormCommProgress::stateChanged, dialog, [&](TFormCommProgress::State s) {
                if (s == TFormCommProgress::State::Ready) {
                    if (dialog->differencesButton()->isVisible()) {
                        // The table opens over the dialog; what it shows, then closed.
                        QTimer::singleShot(0, dialog, [&] {
                            auto* shown = dialog->findChild<DifferencesDialog*>();
                            if (!shown)
                                return;
                            heading = shown->findChild<QLabel*>()->text();
                            QTableWidget* table = shown->table();
                            for (int c = 0; c < table->columnCount(); ++c)
                                titles << table->horizontalHeaderItem(c)->text();
                            for (int r = 0; r < table->rowCount(); ++r) {
                                QStringList cells;
                                for (int c = 0; c < table->columnCount(); ++c)
                                    cells << table->item(r, c)->text();
                                listed << cells.join('|');
                            }
                            shown->reject();
                        });
                        dialog->differencesButton()->click();
                    }
                    dialog->verifyBox()->setChecked(false);
                    dialog->start();
                }
                if (s == TFormCommProgress::State::Done || s == TFormCommProgress::State::Refused)
                    QTimer::singleShot(0, dialog, [&] {
                        end = dialog->statusText();
                        dialog->accept();
                    });
            });
        // The instrument holds the start-up configuration; three values changed on the PC.
        QVERIFY(app.core().setFromText(1, 1, 1, "12"));
        QVERIFY(app.core().setFromText(1, 1, 7, "50.0"));
        QVERIFY(app.core().setFromText(2, 1, 1, "1"));
        // A copy of the PC's image, compared after the read to show that comparing replaced
        // nothing.
        const ConfigImage before = app.core().image();
        app.dataSheet()->comparison()->compareInstrumentAction()->trigger();
        // end is already set when trigger returns, so the whole read ran and the dialog was
        // accepted inside the call.
        QCOMPARE(end, QString("Normal termination of communication"));
        QVERIFY(app.core().image() == before);            // never replaced
        QVERIFY(instrument.writeStatusHistory().empty()); // nor anything written
        QVERIFY(app.core().comparison());
        QCOMPARE(app.core().comparison()->label, std::string("instrument"));
        QCOMPARE(app.core().comparison()->diff.parameters.size(), std::size_t(3));
        QVERIFY(app.core().instrumentConfiguration());

        // A write now offers what it will change.
        QVERIFY(WithModal([&] { app.dataSheet()->findChild<QAction*>("writeAction")->trigger(); },
                          [](QWidget*) {}));
        QCOMPARE(end, QString("Normal termination of communication"));
        // The heading ends with the count of changes, 3, one for each value changed on the PC.
        QVERIFY2(heading.startsWith("What the write changes") && heading.endsWith(": 3"),
                 qPrintable(heading));
        QCOMPARE(titles, QStringList({"Label", "Item", "PC", "Instrument"}));
        QCOMPARE(listed.size(), 3);
        // Each row joins Label, Item, PC and Instrument with '|': C01 is 12 on the PC and still
        // its start-up 0 on the instrument.
        QVERIFY2(listed.contains("C01|ADMINISTRATION NO.|12|0"), qPrintable(listed.join('\n')));
        // Afterwards the instrument holds the PC's configuration.
        app.core().compareWith(*app.core().instrumentConfiguration(), "instrument");
        // An empty difference against the configuration the core holds for the instrument after
        // the write.
        QVERIFY(app.core().comparison()->diff.empty());
    }
};

// QTEST_MAIN provides main, creates the QApplication the widgets need, and runs every private slot
// in declaration order.
QTEST_MAIN(CompareWindowTest)
#include "CompareWindowTest.moc"
