#include "comm/ui/Unitcommprogress.h"
#include "datasheet/ui/DataSheetComparison.h"
#include "datasheet/ui/DataSheetModel.h"
#include "datasheet/ui/ParameterFinder.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "designsheet/Routing.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "model/DisplayLanguage.h"
#include "model/ui/WindowPlacement.h"
#include "shell/UCore.h"
#include "shell/ui/Application.h"
#include "sim/SimulatedInstrument.h"
#include "support/ModalDialogs.h"
#include "units/UnitRecord.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QDockWidget>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace vk6;

namespace {

struct Cell {
    int category, instance, item;
    bool operator==(const Cell&) const = default;
};

Cell Current(const TFormDataSheet& sheet)
{
    Cell c{};
    sheet.currentCell(c.category, c.instance, c.item);
    return c;
}

} // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        SetDisplayLanguage(Language::English);
    }

    void init() { ProgramSettings().clear(); }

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
        compare->compareDefaultsAction()->trigger();
        QVERIFY(core.comparison());
        const std::size_t count = core.comparison()->diff.parameters.size();
        QCOMPARE(count, std::size_t(3));
        QVERIFY(compare->panel()->isVisible());
        QCOMPARE(compare->list()->count(), 3);
        QVERIFY(compare->panel()->windowTitle().contains("defaults"));

        // The outline marks the two categories; the grid the cells.
        auto* outline = sheet.findChild<QTreeWidget*>("outline");
        QTreeWidgetItem* root = outline->topLevelItem(0);
        QVERIFY(root->child(0)->font(0).bold() && root->child(1)->font(0).bold());
        QVERIFY(!root->child(2)->font(0).bold());
        sheet.selectCategory(1);
        auto* grid = sheet.findChild<QTableView*>("grid");
        auto* model = static_cast<DataSheetModel*>(grid->model());
        QVERIFY(model->differenceAt(model->index(0, 2)));  // C01
        QVERIFY(!model->differenceAt(model->index(1, 2))); // C02
        QVERIFY(model->data(model->index(0, 2), Qt::BackgroundRole).isValid());

        // F8 goes through the differences in the sheet's order and comes round again.
        sheet.goToCell(1, 1, 1);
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
        QCOMPARE(Current(sheet), (Cell{1, 1, 7}));
        compare->takeOtherAction()->trigger();
        QCOMPARE(core.comparison()->diff.parameters.size(), std::size_t(2));
        QCOMPARE(compare->list()->count(), 2);
        QVERIFY(!model->differenceAt(model->index(6, 2)));

        // The end of the comparison clears it all; New ends it too.
        compare->endAction()->trigger();
        QVERIFY(!core.comparison());
        QVERIFY(!compare->panel()->isVisible());
        QVERIFY(!root->child(0)->font(0).bold());
        QVERIFY(!model->differenceAt(model->index(0, 2)));
        compare->compareDefaultsAction()->trigger();
        core.newConfiguration(TCore::NewChoice::Both);
        QVERIFY(!core.comparison());
    }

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
        QCOMPARE(core.comparison()->label, std::string("plant.VK6"));
        QCOMPARE(core.comparison()->diff.parameters.size(), std::size_t(1));
        QCOMPARE(core.comparison()->diff.parameters[0].theirs, std::string("5"));

        QFile bad(dir.filePath("bad.VK6"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("short");
        bad.close();
        QCOMPARE(MessageOf([&] { QVERIFY(!sheet.comparison()->compareWithFile(bad.fileName())); }),
                 "FILE ERROR.\nNot a project file: 13398 bytes expected, 5 found\n" +
                     bad.fileName());
        QCOMPARE(core.comparison()->label, std::string("plant.VK6")); // unchanged
    }

    void differingUnitsAreFramedOnTheDesignSheet()
    {
        TCore core;
        TFormDesignSheet design(core);
        design.show();
        ConfigImage other = core.image();
        UnitRecordRef(other, 1).setFormula(1);
        UnitRecordRef(other, 1).setPosition(7);
        auto* picture = design.findChild<QWidget*>("designSheetPicture");
        QVERIFY(picture);
        const PixelBox box = BoxPixels(7);
        const auto frameColour = [&] {
            return picture->grab(QRect(0, 0, box.x + box.width + 10, box.y + box.height + 10))
                .toImage()
                .pixelColor(box.x - 3, box.y + box.height / 2);
        };
        QVERIFY(frameColour() != QColor(230, 110, 0));
        core.compareWith(other, "other");
        QVERIFY(!core.comparison()->diff.units.empty());
        QCOMPARE(frameColour(), QColor(230, 110, 0));
        core.endComparison();
        QVERIFY(frameColour() != QColor(230, 110, 0));
    }

    void finderGoesToAParameterByCodeOrName()
    {
        TCore core;
        TFormDataSheet sheet(core);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        ParameterFinder* finder = sheet.finder();
        QShortcut* find = nullptr;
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
        QCOMPARE(sheet.findChild<QTableView*>("grid")
                     ->model()
                     ->index(at.item - 1, 0)
                     .data()
                     .toString()
                     .trimmed(),
                 QString("IN14"));
        QVERIFY(!sheet.hintText().isEmpty());
    }

    void compareWithTheInstrumentAndShowWhatAWriteChanges()
    {
        sim::SimulatedInstrument instrument;
        std::string error;
        QVERIFY2(instrument.start({}, &error), error.c_str());
        TApplication app;
        QVERIFY(app.definitionsLoaded());
        app.core().protocol().setDevicePath(instrument.devicePath());
        app.setup();
        TFormCommProgress* dialog = app.commProgress();
        QString end;
        QStringList listed;
        QObject::connect(
            dialog, &TFormCommProgress::stateChanged, dialog, [&](TFormCommProgress::State s) {
                if (s == TFormCommProgress::State::Ready) {
                    if (dialog->differencesButton()->isVisible()) {
                        dialog->differencesButton()->click();
                        listed = dialog->messageLines();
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
        const ConfigImage before = app.core().image();
        app.dataSheet()->comparison()->compareInstrumentAction()->trigger();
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
        QVERIFY(listed.size() >= 4);
        QVERIFY(std::any_of(listed.begin(), listed.end(), [](const QString& line) {
            return line.startsWith("What the write changes") && line.endsWith(": 3");
        }));
        // Afterwards the instrument holds the PC's configuration.
        app.core().compareWith(*app.core().instrumentConfiguration(), "instrument");
        QVERIFY(app.core().comparison()->diff.empty());
    }
};

QTEST_MAIN(CompareWindowTest)
#include "CompareWindowTest.moc"
