/*
 * Drives the design-sheet window TFormDesignSheet through Qt Test, checking hit-testing, popup and
 * menu items, bypass items, file open and save, picture export, panning, unit selection frames,
 * the usage list, language switching and minimizing. Each slot builds its own TCore and window.
 * Helpers put small unit configurations into a core (PutSmallProgram, PutChain), find widgets and
 * actions by object name, and compare the window's picture export with a picture rendered straight
 * from the core. Modal dialogs and message boxes are answered through WithModal, WithModals and
 * MessageOf callbacks while the triggering call runs. init puts the display language back to
 * English before each slot.
 */
#include "designsheet/DesignSheetRenderer.h"
#include "designsheet/PictureFile.h"
#include "designsheet/Routing.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "document/UCore.h"
#include "document/ui/Unitdelete.h"
#include "document/ui/UsageDialog.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "support/ModalDialogs.h"
#include "units/UnitRecord.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

#include <functional>

using namespace vk6;

namespace {

QAction* ActionNamed(QWidget* window, const QString& name)
{
    // Returns null when no child has that object name. Callers dereference the result directly, so
    // every name passed here must match an action the window creates.
    return window->findChild<QAction*>(name);
}

QString BypassName(int count)
{
    // Builds the object name of a bypass menu item; for example, count 3 gives "bypass3".
    return QStringLiteral("bypass%1").arg(count);
}

// The counts of the bypass items that carry a check mark.
QList<int> CheckedBypassItems(QWidget* window)
{
    // Walks the counts from 5 down to 0, so the result lists checked items highest first. If only
    // bypass2 is checked, the result is {2}; with none checked it is empty.
    QList<int> checked;
    for (int count = 5; count >= 0; --count)
        if (ActionNamed(window, BypassName(count))->isChecked())
            checked << count;
    return checked;
}

// Unit 1 (ADD, display position 1) takes AI1 at H1 and fixed values elsewhere; the bypass count is
// stored after the wiring.
void PutSmallProgram(TCore& core, int16_t bypassCount = kStartupBypassCount)
{
    // Works on a copy of the image and hands it back through replaceImage at the end, so the core
    // takes the whole program in one replacement.
    ConfigImage image = core.image();
    UnitRecordRef unit(image, 1);
    unit.setFormula(1);
    unit.setPosition(1);
    // Source 9111 feeds terminal H1; the other three terminals are set to kFixedData.
    unit.setSource(H1, 9111);
    for (int t : {H2, P1, P2})
        unit.setSource(t, kFixedData);
    // Wires the copy before the bypass count is written, so the stored layout comes from the count
    // the image already held.
    DeriveAndWire(image, core.definitions(), true);
    image.setBypassCount(bypassCount);
    core.replaceImage(image);
}

bool LayoutIsEmpty(const ConfigImage& image)
{
    // True only when every byte of the layout is zero; the bypass tests read this as "no route is
    // stored".
    for (uint8_t b : image.layout.bytes)
        if (b != 0)
            return false;
    return true;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so a comparison with an expected picture fails
    // instead of stopping the slot.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the window shows: the picture export writes the picture on screen.
QByteArray ShownPicture(TFormDesignSheet& window, const QString& folder)
{
    // Always writes the same file name in the folder, so each call overwrites the previous export;
    // callers keep the bytes they need before calling again.
    const QString path = folder + "/shown.bmp";
    // false asks for a BMP (true writes a PNG, as pictureExportWritesBmpOrPng shows). A failed
    // save returns an empty array, which never equals a rendered picture.
    if (!window.savePicture(path, false))
        return {};
    return FileBytes(path);
}

QByteArray Rendered(const TCore& core)
{
    // Renders from the core's image and definitions without the window, so equality with
    // ShownPicture shows that the window draws the current image.
    const std::string bytes = MonoBmpBytes(RenderDesignSheet(core.image(), core.definitions()));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QWidget* Picture(QWidget* window)
{
    // Finds the widget the window draws the sheet on by object name; hit tests and grabs use its
    // local coordinates.
    return window->findChild<QWidget*>("designSheetPicture");
}

QScrollArea* Scroll(QWidget* window)
{
    // The scroll area that holds the picture; its bars and viewport are checked for panning and
    // for the reduced display.
    return window->findChild<QScrollArea*>("designSheetScroll");
}

// Unit 1 (position 1) reads AI1 and PPA03 and is read by units 2 and 3 and by AO1; unit 2
// (position 7) reads unit 1 and AI2 and is read by unit 3; unit 3 (position 12) reads units 2 and
// 1 and nothing reads it.
void PutChain(TCore& core)
{
    // Like PutSmallProgram, edits a copy and replaces the image once at the end.
    ConfigImage image = core.image();
    // Fills the four terminals in index order. Index 0 is H1 and index 1 is H2, as the usage
    // entries "UNIT 2 H1" and "UNIT 3 H2" for readers of unit 1 show.
    const auto put = [&](int u, int position, std::array<int16_t, 4> sources) {
        UnitRecordRef unit(image, u);
        unit.setFormula(1);
        unit.setPosition(position);
        for (int t = 0; t < 4; ++t)
            unit.setSource(t, sources[static_cast<std::size_t>(t)]);
    };
    put(1, 1, {9111, 7003, kFixedData, kFixedData});
    put(2, 7, {1, 9112, kFixedData, kFixedData});
    put(3, 12, {2, 1, kFixedData, kFixedData});
    // Makes output terminal 1 read unit 1. This is the AO1 entry that
    // usedByListsAndGoesToUnitsAndCells lists and later removes with setFromText(18, 1, 1, "0").
    image.parameters.setI16(ConfigImage::outputTerminal(1), 1);
    DeriveAndWire(image, core.definitions(), true);
    core.replaceImage(image);
}

QPoint BoxCentre(int position)
{
    // Integer division rounds the midpoint down; a box at x 100 with width 75 gives x 137.
    const PixelBox box = BoxPixels(position);
    return {box.x + box.width / 2, box.y + box.height / 2};
}

// How many pixels of `colour` the picture shows within `margin` pixels around the box at a
// display position.
int PixelsAround(const QImage& shown, int position, int margin, const QColor& colour)
{
    const PixelBox box = BoxPixels(position);
    // Grows the box by the margin on every side, then clips it to the image so pixelColor never
    // reads outside it. A margin of 8 around a 75-pixel-wide box scans 91 columns.
    const QRect area =
        QRect(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin)
            .intersected(shown.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += shown.pixelColor(x, y) == colour;
    return count;
}

// The entry of a usage list whose first column reads `place`.
QTreeWidgetItem* EntryNamed(QTreeWidget* list, const QString& place)
{
    const QList<QTreeWidgetItem*> found =
        list->findItems(place, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

void ClickEntry(QTreeWidget* list, QTreeWidgetItem* entry, bool twice = false)
{
    // Scrolls first so the entry's rectangle is inside the viewport. visualItemRect is in viewport
    // coordinates, which is why the click goes to the viewport.
    list->scrollToItem(entry);
    const QPoint at = list->visualItemRect(entry).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // With twice set, a double click follows the single click at the same point, as a user's
    // double click does.
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QString PanelText(QWidget* window, const char* name)
{
    // Reads the label text as set, including any rich-text markup; remainingTimePanel checks for
    // "white-space:pre" in it.
    return window->findChild<QLabel*>(name)->text();
}

} // namespace

// Each private slot is one test case; Qt Test runs initTestCase once, then init before each slot.
class DesignSheetWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetDisplayLanguage(Language::English); }
    // Some slots switch to Japanese; a failed check returns from a slot before its own reset, so
    // the language is reset here too.
    void init() { SetDisplayLanguage(Language::English); }

    void rightClickShowsThePositionAndOpensThePopup()
    {
        TCore core;
        TFormDesignSheet window(core);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* picture = Picture(&window);
        // The picture is checked at full size first, so the click points below are picture pixels
        // with no scaling.
        QCOMPARE(picture->size(), QSize(kPictureWidth, kPictureHeight));

        struct Case {
            QPoint at;
            int position;
        };
        // (550, 650) lands in the box at display position 18; (200, 250) falls on paper between
        // boxes, giving 0; (100, 250) lands in box 1.
        const Case cases[] = {{{550, 650}, 18}, {{200, 250}, 0}, {{100, 250}, 1}};
        for (const Case& c : cases) {
            QTest::mousePress(picture, Qt::RightButton, {}, c.at);
            QCOMPARE(window.lastHitPosition(), c.position);
            QCOMPARE(PanelText(&window, "positionPanel"),
                     "DISPLAY = " + QString::number(c.position));
            // The popup opens on a gap too.
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(popup);
            QCOMPARE(popup->objectName(), QString("designSheetPopup"));
            // The popup is closed before the release so the release reaches the picture and the
            // next press starts clean.
            popup->close();
            QTest::mouseRelease(picture, Qt::RightButton, {}, c.at);
        }
    }

    void popupItems()
    {
        TCore core;
        ConfigImage image = core.image();
        // Registers unit 12 at display position 7 with formula 3, so the editor opened for
        // position 7 must show that formula, " 3:MUL".
        UnitRecordRef unit12(image, 12);
        unit12.setFormula(3);
        unit12.setPosition(7);
        core.replaceImage(image);
        TFormDesignSheet window(core);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy outputs(&window, &TFormDesignSheet::outputCategoryRequested);
        QSignalSpy editor(&window, &TFormDesignSheet::unitEditorRequested);
        auto* popup = window.findChild<QMenu*>("designSheetPopup");
        QCOMPARE(popup->actions().size(), 4); // and after a separator, Used by...
        QAction* unitEdit = popup->actions().at(0);
        QAction* output = popup->actions().at(1);
        QCOMPARE(popup->actions().at(3)->text(), QString("&Used by..."));
        QCOMPARE(unitEdit->text(), QString("Unit &register/edit..."));
        QVERIFY(unitEdit->isEnabled());

        // A right click on the box at display position 7, then the item: the unit editor opens
        // on the unit shown there.
        QTest::mousePress(Picture(&window), Qt::RightButton, {}, QPoint(255, 430));
        QCOMPARE(window.lastHitPosition(), 7);
        popup->close();
        QString title;
        QString formula;
        // The first callback triggers the item; the second runs while the editor is modal, reads
        // it, and rejects it so nothing changes.
        QVERIFY(WithModal([&] { unitEdit->trigger(); },
                          [&](QWidget* modal) {
                              title = modal->windowTitle();
                              auto* grid = modal->findChild<QAbstractItemView*>("unitsGrid");
                              formula = grid->currentIndex().data().toString();
                              QMetaObject::invokeMethod(modal, "reject");
                          }));
        QCOMPARE(editor.count(), 1);
        // The signal carries the display position (7), not the unit number (12).
        QCOMPARE(editor.at(0).at(0).toInt(), 7);
        QCOMPARE(title, QString("Unit register/edit[*]"));
        QCOMPARE(formula, QString(" 3:MUL"));

        QCOMPARE(output->text(), QString("&Analog output/Digital output"));
        // The output item only emits outputCategoryRequested; the spy sees exactly one emission.
        output->trigger();
        QCOMPARE(outputs.count(), 1);
    }

    void reducedDisplayScalesTheHitTest()
    {
        TCore core;
        TFormDesignSheet window(core);
        // The window is made smaller than the picture, so the reduced picture has to shrink to fit
        // the viewport.
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* picture = Picture(&window);
        QScrollArea* scroll = Scroll(&window);
        QAction* reduct = ActionNamed(&window, "reductAction");

        reduct->trigger();
        // Reduced, the picture fills the viewport exactly, and neither scroll bar is needed.
        QCOMPARE(picture->size(), scroll->viewport()->size());
        QVERIFY(picture->width() < kPictureWidth);
        QCOMPARE(scroll->horizontalScrollBar()->isVisible(), false);
        QCOMPARE(scroll->verticalScrollBar()->isVisible(), false);

        // The middle of box 23 (column 4, row 2), scaled to the shrunken picture.
        const double sx = picture->width() / double(kPictureWidth);
        const double sy = picture->height() / double(kPictureHeight);
        // Before scaling, the point is (75 + 600 + 37, 200 + 400 + 35) = (712, 635). At half scale
        // it is clicked at (356, 318).
        const QPoint middle(qRound((75 + 4 * 150 + 37) * sx), qRound((200 + 2 * 200 + 35) * sy));
        QTest::mousePress(picture, Qt::RightButton, {}, middle);
        QCOMPARE(window.lastHitPosition(), 23);
        QApplication::activePopupWidget()->close();
        QTest::mouseRelease(picture, Qt::RightButton, {}, middle);

        // The picture follows the window while reduced.
        window.resize(700, 500);
        // Lets the layout react to the resize before the picture size is compared with the
        // viewport again.
        QApplication::processEvents();
        QCOMPARE(picture->size(), scroll->viewport()->size());
        QVERIFY(picture->width() < 700);

        // A second trigger returns the picture to full size. At 700 by 500 it no longer fits, so
        // both bars come back.
        reduct->trigger();
        QCOMPARE(picture->size(), QSize(kPictureWidth, kPictureHeight));
        QApplication::processEvents();
        QVERIFY(scroll->horizontalScrollBar()->isVisible());
        QVERIFY(scroll->verticalScrollBar()->isVisible());
    }

    void bypassItemFollowsTheCount()
    {
        TCore core;
        TFormDesignSheet window(core);
        // The window is never shown; the check marks are read straight from the actions.
        QCOMPARE(CheckedBypassItems(&window), QList<int>{5}); // at start-up
        struct Case {
            int count;
            QList<int> checked;
        };
        // Counts 7 and -1 have no item, so every mark is cleared. For example, after 5 is checked,
        // 7 leaves an empty list.
        const Case cases[] = {{3, {3}}, {0, {0}}, {5, {5}}, {7, {}}, {1, {1}}, {-1, {}}, {2, {2}}};
        for (const Case& c : cases) {
            window.checkBypassItem(c.count);
            QCOMPARE(CheckedBypassItems(&window), c.checked);
        }
    }

    void bypassItemsRewireAndRedraw()
    {
        QTemporaryDir dir;
        TCore core;
        PutSmallProgram(core);
        TFormDesignSheet window(core);
        // The small program is wired: H1 of unit 1 has a route.
        QVERIFY(UnitView(core.image(), 1).wiringWord(H1) != 0);
        QVERIFY(!LayoutIsEmpty(core.image()));
        const QByteArray wired = ShownPicture(window, dir.path());
        QCOMPARE(wired, Rendered(core));

        // Choosing 0 stores the count in the image, clears the unit's wiring and the whole layout,
        // checks only item 0, and redraws from the changed image.
        ActionNamed(&window, BypassName(0))->trigger();
        QCOMPARE(core.image().bypassCount(), int16_t(0));
        QCOMPARE(UnitView(core.image(), 1).wiringWord(H1), int16_t(0));
        QVERIFY(LayoutIsEmpty(core.image()));
        QCOMPARE(CheckedBypassItems(&window), QList<int>{0});
        const QByteArray unwired = ShownPicture(window, dir.path());
        QCOMPARE(unwired, Rendered(core));
        QVERIFY(unwired != wired);

        // Clicking the checked item keeps its mark.
        ActionNamed(&window, BypassName(0))->trigger();
        QCOMPARE(CheckedBypassItems(&window), QList<int>{0});

        // Going back to 3 routes H1 again, and the window shows the newly rendered picture.
        ActionNamed(&window, BypassName(3))->trigger();
        QCOMPARE(core.image().bypassCount(), int16_t(3));
        QVERIFY(UnitView(core.image(), 1).wiringWord(H1) != 0);
        QCOMPARE(CheckedBypassItems(&window), QList<int>{3});
        QCOMPARE(ShownPicture(window, dir.path()), Rendered(core));
    }

    void openOfAFileOfTheWrongSizeLeavesTheImage()
    {
        QTemporaryDir dir;
        TCore core;
        PutSmallProgram(core);
        TFormDesignSheet window(core);
        // Counts every image replacement during the failed opens; none may happen.
        QSignalSpy replaced(&core, &TCore::imageChanged);
        // The modified flag is set first so the slot can show that failed opens leave it as it
        // was.
        core.setModified(true);
        const ConfigImage before = core.image();
        const std::string oldName = core.currentFileName();
        // 13397 and 13399 lie one byte on either side of the size the message expects, and 0 is an
        // empty file.
        for (int size : {13397, 13399, 0}) {
            const QString name = QStringLiteral("size%1.VK6").arg(size);
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, '\x11'));
            file.close();
            bool opened = true;
            // MessageOf returns the text of the message box the call raises, while the lambda
            // records openFile's result.
            const QString message = MessageOf([&] { opened = window.openFile(file.fileName()); });
            QCOMPARE(message,
                     QString("FILE ERROR.\nNot a project file: 13398 bytes expected, %1 found\n%2")
                         .arg(size)
                         .arg(file.fileName()));
            QVERIFY(!opened);
            // The image in memory stays exactly as it was, and it is still marked modified.
            QVERIFY(core.image() == before);
            QVERIFY(core.modified());
            // The name stays with the image it names.
            QCOMPARE(core.currentFileName(), oldName);
        }
        // A missing file gets its own reason line, with the same first line and trailing path.
        const QString message = MessageOf([&] { window.openFile(dir.filePath("missing.VK6")); });
        QCOMPARE(message, "FILE ERROR.\nThe file was not found\n" + dir.filePath("missing.VK6"));
        QVERIFY(core.image() == before);
        // None of the four failed opens replaced the image, and the bypass item checked before
        // still is.
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(CheckedBypassItems(&window), QList<int>{5});
    }

    void openChecksTheFilesBypassItemAndRedraws()
    {
        QTemporaryDir dir;
        struct Case {
            int16_t stored;
            QList<int> checked;
        };
        // Stored counts 2 and 0 check their items; 7 has no item, so nothing is checked after
        // loading.
        const Case cases[] = {{2, {2}}, {7, {}}, {0, {0}}};
        for (const Case& c : cases) {
            TCore other;
            // A second core writes the file, so the core that opens it starts from its own default
            // image.
            PutSmallProgram(other, c.stored);
            const QString path = dir.filePath(QStringLiteral("b%1.VK6").arg(c.stored));
            QVERIFY(other.save(path.toStdString()));

            TCore core;
            TFormDesignSheet window(core);
            QSignalSpy replaced(&core, &TCore::imageChanged);
            core.setModified(true);
            // A good open replaces the image once, clears the modified flag and takes the file's
            // bypass count.
            QVERIFY(window.openFile(path));
            QCOMPARE(replaced.count(), 1);
            QVERIFY(!core.modified());
            QCOMPARE(core.image().bypassCount(), c.stored);
            QCOMPARE(CheckedBypassItems(&window), c.checked);
            // The core keeps only the part of the path after the last '/', e.g. "b2.VK6".
            QCOMPARE(QString::fromStdString(core.currentFileName()), path.section('/', -1));
            // The stored wiring is shown as loaded.
            QVERIFY(core.image().layout == other.image().layout);
            QCOMPARE(ShownPicture(window, dir.path()), Rendered(core));
        }
    }

    void saveNamesTheFileOrReportsTheFailure()
    {
        QTemporaryDir dir;
        TCore core;
        TFormDesignSheet window(core);
        QSignalSpy saved(&core, &TCore::fileNameChanged);
        core.setModified(true);
        QVERIFY(window.saveFile(dir.filePath("out.VK6")));
        QCOMPARE(saved.count(), 1);
        // A saved project has exactly the 13398 bytes that openFile requires.
        QCOMPARE(FileBytes(dir.filePath("out.VK6")).size(), 13398);
        QCOMPARE(QString::fromStdString(core.currentFileName()), QString("out.VK6"));
        QVERIFY(!core.modified());

        core.setModified(true);
        bool ok = true;
        const QString message =
            MessageOf([&] { ok = window.saveFile(dir.filePath("no/such/folder/x.VK6")); });
        QVERIFY(!ok);
        // The program's own first line, the reason under it, then the file.
        QCOMPARE(message,
                 "FILE ERROR.\nThe folder was not found\n" + dir.filePath("no/such/folder/x.VK6"));
        // The failed save emits no fileNameChanged, keeps the earlier name, and leaves the changes
        // marked unsaved.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(QString::fromStdString(core.currentFileName()), QString("out.VK6"));
        QVERIFY(core.modified());
    }

    void pictureExportWritesBmpOrPng()
    {
        QTemporaryDir dir;
        TCore core;
        PutSmallProgram(core);
        TFormDesignSheet window(core);
        QVERIFY(window.savePicture(dir.filePath("sheet.bmp"), false));
        // The BMP export is byte-for-byte the picture rendered from the core.
        QCOMPARE(FileBytes(dir.filePath("sheet.bmp")), Rendered(core));
        QVERIFY(window.savePicture(dir.filePath("sheet.png"), true));
        // A PNG file begins with the bytes "\x89PNG".
        QCOMPARE(FileBytes(dir.filePath("sheet.png")).left(4), QByteArray("\x89PNG"));
        const QImage png(dir.filePath("sheet.png"));
        QCOMPARE(png.size(), QSize(kPictureWidth, kPictureHeight));
        const MonoPicture expected = RenderDesignSheet(core.image(), core.definitions());
        int differences = 0;
        // Samples every seventh row at every column. A pixel counts as ink when its grey level is
        // under 128, and that must agree with the rendered picture's ink at the same point.
        for (int y = 0; y < kPictureHeight; y += 7)
            for (int x = 0; x < kPictureWidth; ++x)
                differences += (qGray(png.pixel(x, y)) < 128) != expected.ink(x, y);
        QCOMPARE(differences, 0);

        bool ok = true;
        const QString message =
            MessageOf([&] { ok = window.savePicture(dir.filePath("no/such/x.bmp"), false); });
        QVERIFY(!ok);
        QCOMPARE(message,
                 "FILE ERROR.\nThe folder was not found\n" + dir.filePath("no/such/x.bmp"));
    }

    void pictureFiltersFollowTheLanguage()
    {
        SetDisplayLanguage(Language::English);
        // Index 0 is the bitmap filter and index 1 the PNG filter; only the bitmap label is
        // translated.
        QCOMPARE(TFormDesignSheet::PictureFilters(), (QStringList{"Bitmap (*.bmp)", "PNG(*.png)"}));
        SetDisplayLanguage(Language::Japanese);
        QCOMPARE(TFormDesignSheet::PictureFilters(),
                 (QStringList{QString::fromUtf8("ビットマップ (*.bmp)"), "PNG(*.png)"}));
        SetDisplayLanguage(Language::English);
    }

    void pictureFormatFollowsTheTypedExtensionOrTheFilter()
    {
        QTemporaryDir dir;
        TCore core;
        TFormDesignSheet window(core);
        struct Case {
            int filter;
            const char* typed;
            const char* written;
            QByteArray magic;
        } const cases[] = {
            {0, "a.png", "a.png", "\x89PNG"}, {1, "b.bmp", "b.bmp", "BM"},
            {1, "c", "c.png", "\x89PNG"},     {0, "d", "d.bmp", "BM"},
            {0, "e.BMP", "e.BMP", "BM"},
        };
        for (const Case& c : cases) {
            // The save-picture action opens a file dialog modally; the handler picks the folder,
            // filter and name, then accepts.
            QVERIFY(WithModal([&] { window.findChild<QAction*>("saveBitmapAction")->trigger(); },
                              [&](QWidget* modal) {
                                  auto* dialog = qobject_cast<QFileDialog*>(modal);
                                  dialog->setDirectory(dir.path());
                                  dialog->selectNameFilter(
                                      TFormDesignSheet::PictureFilters()[c.filter]);
                                  dialog->selectFile(dir.filePath(c.typed));
                                  static_cast<QDialog*>(dialog)->accept();
                              }));
            QFile file(dir.filePath(c.written));
            QVERIFY2(file.open(QIODevice::ReadOnly), c.written);
            // Reads only as many bytes as the expected signature: "BM" for a bitmap, "\x89PNG" for
            // PNG.
            QCOMPARE(file.read(c.magic.size()), c.magic);
        }
    }

    void newRunsTheChosenResetAndNamesTheFileUntitled()
    {
        QTemporaryDir dir;
        TCore core;
        PutSmallProgram(core);
        const ParameterDef& c01 = *Find(1, 1, 1);
        // Sets one parameter to 99 and saves it as a.VK6, so the slot can see whether a
        // design-sheet-only reset keeps parameters and drops the file name.
        QVERIFY(core.setFromText(1, 1, 1, "99"));
        QCOMPARE(RawValue(core.image(), c01), 99);
        QVERIFY(core.save(dir.filePath("a.VK6").toStdString()));
        core.setModified(true);
        TFormDesignSheet window(core);
        QSignalSpy replaced(&core, &TCore::imageChanged);

        // Cancel ends the command.
        QVERIFY(WithModal(
            [&] { window.newAction()->trigger(); },
            [](QWidget* modal) { modal->findChild<QPushButton*>("cancelButton")->click(); }));
        // After Cancel in the first dialog, the unit is still registered, the name is kept and the
        // image was not replaced.
        QVERIFY(UnitView(core.image(), 1).registered());
        QCOMPARE(core.currentFileName(), std::string("a.VK6"));
        QCOMPARE(replaced.count(), 0);

        // The design sheet only; the unsaved changes are asked for first, and Cancel there
        // changes nothing.
        int firstChoice = 0;
        // Records the choice the dialog opens with, then picks choice2 and confirms.
        const auto designSheetOnly = [&](QWidget* modal) {
            auto* dialog = qobject_cast<TFormUnitDelete*>(modal);
            QVERIFY(dialog);
            firstChoice = dialog->choice();
            dialog->findChild<QRadioButton*>("choice2")->click();
            dialog->findChild<QPushButton*>("okButton")->click();
        };
        // Builds a handler for the save-changes question that checks its wording and presses the
        // given button.
        const auto answer = [](QMessageBox::StandardButton button) {
            return [button](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                QCOMPARE(box->text(), QString("Do you wish to save your changes before "
                                              "initializing the configuration?"));
                box->button(button)->click();
            };
        };
        // Cancel on the save question after the choice still leaves the image untouched and marked
        // modified.
        QVERIFY(WithModals([&] { window.newAction()->trigger(); },
                           {designSheetOnly, answer(QMessageBox::Cancel)}));
        QVERIFY(UnitView(core.image(), 1).registered());
        QVERIFY(core.modified());
        QCOMPARE(replaced.count(), 0);
        // No skips saving, and the reset runs. Unit 1 is gone, the parameter keeps 99, the name
        // becomes "Untitled", the image stays marked modified, and it is replaced exactly once.
        QVERIFY(WithModals([&] { window.newAction()->trigger(); },
                           {designSheetOnly, answer(QMessageBox::No)}));
        QCOMPARE(firstChoice, 1);
        QVERIFY(!UnitView(core.image(), 1).registered());
        QCOMPARE(RawValue(core.image(), c01), 99);
        QCOMPARE(core.currentFileName(), std::string("Untitled"));
        QVERIFY(core.modified());
        QCOMPARE(replaced.count(), 1);
        // The remaining-time panel is up to date after the reset.
        QVERIFY(PanelText(&window, "remainingTimePanel")
                    .contains("COM. REMAIN TIME =" +
                              QString::number(core.remainingTime()).rightJustified(5)));
    }

    void remainingTimePanel()
    {
        TCore core;
        TFormDesignSheet window(core);
        const QString text = PanelText(&window, "remainingTimePanel");
        // rightJustified(5) pads the number to five characters, e.g. 42 becomes "   42".
        QVERIFY2(text.contains("COM. REMAIN TIME =" +
                               QString::number(core.remainingTime()).rightJustified(5)),
                 qPrintable(text));
        // The label's text carries a white-space:pre style, so rich-text rendering keeps the
        // padding spaces.
        QVERIFY(text.contains("white-space:pre"));
        PutSmallProgram(core);
        // Called after the program changes; the panel then shows the new remainingTime.
        window.showRemainingTime();
        QVERIFY(PanelText(&window, "remainingTimePanel")
                    .contains(QString::number(core.remainingTime()).rightJustified(5)));
    }

    void panningAndScrolling()
    {
        TCore core;
        TFormDesignSheet window(core);
        // Smaller than the picture, so both scroll bars have room to move.
        window.resize(844, 680);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollArea* scroll = Scroll(&window);
        QScrollBar* h = scroll->horizontalScrollBar();
        QScrollBar* v = scroll->verticalScrollBar();
        QWidget* picture = Picture(&window);
        const int line = v->singleStep();
        QVERIFY(line > 0);

        // Arrow keys act when released, ten lines at a time.
        QTest::keyPress(scroll, Qt::Key_Down);
        QCOMPARE(v->value(), 0);
        QTest::keyRelease(scroll, Qt::Key_Down);
        QCOMPARE(v->value(), 10 * line);
        QTest::keyRelease(scroll, Qt::Key_Right);
        QCOMPARE(h->value(), 10 * h->singleStep());
        QTest::keyRelease(scroll, Qt::Key_Up);
        QCOMPARE(v->value(), 0);
        QTest::keyRelease(scroll, Qt::Key_Left);
        QCOMPARE(h->value(), 0);

        // The wheel scrolls one line; with Shift sideways.
        struct Wheel {
            int delta;
            Qt::KeyboardModifiers modifiers;
            int h, v;
        };
        // -120 is one notch toward the user and scrolls down one line; 120 scrolls back. With
        // Shift, the notch moves the horizontal bar instead, and the vertical value stays where it
        // was.
        const Wheel wheels[] = {{-120, Qt::NoModifier, 0, line},
                                {-120, Qt::NoModifier, 0, 2 * line},
                                {120, Qt::NoModifier, 0, line},
                                {-120, Qt::ShiftModifier, h->singleStep(), line},
                                {120, Qt::ShiftModifier, 0, line}};
        for (const Wheel& w : wheels) {
            // The wheel event carries its angle delta as (0, delta) and the case's modifiers, and
            // is sent straight to the viewport.
            QWheelEvent event(QPointF(50, 50), scroll->viewport()->mapToGlobal(QPointF(50, 50)),
                              QPoint(), QPoint(0, w.delta), Qt::NoButton, w.modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(scroll->viewport(), &event);
            QCOMPARE(h->value(), w.h);
            QCOMPARE(v->value(), w.v);
        }

        // Dragging with the left button moves the picture with the cursor.
        h->setValue(200);
        v->setValue(100);
        // Pressing at (600, 400) and moving to (570, 380) moves the cursor 30 left and 20 up. The
        // bars grow by those amounts, 200 to 230 and 100 to 120, so the sheet moves with the
        // cursor.
        QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(600, 400));
        QCOMPARE(picture->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(picture, QPoint(570, 380));
        QCOMPARE(h->value(), 230);
        QCOMPARE(v->value(), 120);
        QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(600, 400));
        // After release the picture no longer has its own cursor set.
        QVERIFY(!picture->testAttribute(Qt::WA_SetCursor));
        // No panning after the button is up.
        QTest::mouseMove(picture, QPoint(500, 300));
        QCOMPARE(h->value(), 230);
        QCOMPARE(v->value(), 120);
    }

    // A click on a unit's box selects it: its own frame, its sources' and its readers' frames are
    // drawn on the paper of the window's picture only; the ink and the exports stay as they were.
    void selectingAUnitFramesWhatFeedsItAndWhatReadsIt()
    {
        QTemporaryDir dir;
        TCore core;
        PutChain(core);
        TFormDesignSheet window(core);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* picture = Picture(&window);
        // The three frame colours: the selected unit, units that feed it, and units that read it.
        const QColor selectedFrame(0, 90, 210), sourceFrame(0, 150, 70), readerFrame(230, 110, 0);
        const auto grab = [&] {
            // RGB32 grabs allow exact pixel-colour comparisons.
            return picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage plain = grab();
        const auto framed = [&](const QImage& shown) {
            int count = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor c = shown.pixelColor(x, y);
                    count += c == selectedFrame || c == sourceFrame || c == readerFrame;
                }
            return count;
        };
        QCOMPARE(framed(plain), 0);
        // Kept to show that selecting changes only the window's picture, not the export.
        const QByteArray plainExport = ShownPicture(window, dir.path());

        QTest::mouseClick(picture, Qt::LeftButton, {}, BoxCentre(7)); // unit 2
        QCOMPARE(window.selectedUnit(), 2);
        QImage shown = grab();
        // Each role is searched within its own margin, and the zero counts show that unit 3 gets
        // no source frame and unit 1 no reader frame within those margins.
        QVERIFY(PixelsAround(shown, 7, 8, selectedFrame) > 200);
        QVERIFY(PixelsAround(shown, 1, 12, sourceFrame) > 200);  // unit 1 feeds it
        QVERIFY(PixelsAround(shown, 12, 17, readerFrame) > 100); // unit 3 reads it
        QCOMPARE(PixelsAround(shown, 12, 12, sourceFrame), 0);
        QCOMPARE(PixelsAround(shown, 1, 17, readerFrame), 0);
        // AI2 feeds it too: ringed in the input strip.
        const PlanePoint ai2 = InputAnchor(9112);
        // Converts the input anchor from plane coordinates to picture pixels, e.g. x *
        // kPictureWidth / kPlaneWidth with integer division.
        const QPoint ring(ai2.x * kPictureWidth / kPlaneWidth,
                          ai2.y * kPictureHeight / kPlaneHeight);
        int ringed = 0;
        // Scans a 41-by-41 square centred on the anchor for the source colour.
        for (int y = ring.y() - 20; y <= ring.y() + 20; ++y)
            for (int x = ring.x() - 20; x <= ring.x() + 20; ++x)
                ringed += shown.pixelColor(x, y) == sourceFrame;
        QVERIFY(ringed > 20);
        // Every dot of ink is still there.
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (plain.pixelColor(x, y) == Qt::black && shown.pixelColor(x, y) != Qt::black)
                    QFAIL(qPrintable(QString("ink covered at %1,%2").arg(x).arg(y)));
        QCOMPARE(ShownPicture(window, dir.path()), plainExport);
        auto* key = window.findChild<QLabel*>("selectionKey");
        QVERIFY(key->isVisible());
        QVERIFY2(key->text().contains("UNIT 2") && key->text().contains("reads 2") &&
                     key->text().contains("read by 1"),
                 qPrintable(key->text()));

        // Unit 1: AO1 reads it (ringed in the output strip), and units 2 and 3.
        QTest::mouseClick(picture, Qt::LeftButton, {}, BoxCentre(1));
        QCOMPARE(window.selectedUnit(), 1);
        shown = grab();
        QVERIFY(PixelsAround(shown, 7, 17, readerFrame) > 100);
        QVERIFY(PixelsAround(shown, 12, 17, readerFrame) > 100);
        QVERIFY(key->text().contains("read by 3"));

        // A drag pans and keeps the selection; a click on the paper clears it.
        QTest::mousePress(picture, Qt::LeftButton, {}, BoxCentre(12));
        QTest::mouseMove(picture, BoxCentre(12) + QPoint(40, 30));
        QTest::mouseRelease(picture, Qt::LeftButton, {}, BoxCentre(12) + QPoint(40, 30));
        QCOMPARE(window.selectedUnit(), 1);
        // Puts the view back at its top-left corner after the drag moved it.
        Scroll(&window)->horizontalScrollBar()->setValue(0);
        Scroll(&window)->verticalScrollBar()->setValue(0);
        // A click at (20, 20) falls on paper and clears the selection, and the grab matches the
        // unselected picture again.
        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(window.selectedUnit(), 0);
        QVERIFY(!key->isVisible());
        QCOMPARE(grab(), plain);

        // Selected again, then its unit deleted: the selection goes with it.
        window.selectUnit(3);
        QCOMPARE(window.selectedUnit(), 3);
        ConfigImage image = core.image();
        // Formula 0 and position 0 take unit 3 off the sheet; the replaced image then drops the
        // selection.
        UnitRecordRef(image, 3).setFormula(0);
        UnitRecordRef(image, 3).setPosition(0);
        DeriveAndWire(image, core.definitions(), true);
        core.replaceImage(image);
        QCOMPARE(window.selectedUnit(), 0);
        QCOMPARE(framed(grab()), 0);
        // Asking to select an unregistered unit leaves nothing selected.
        window.selectUnit(3); // not registered: nothing
        QCOMPARE(window.selectedUnit(), 0);

        // Shrunk to the window, the frames keep their colour.
        window.selectUnit(2);
        ActionNamed(&window, "reductAction")->trigger();
        QApplication::processEvents();
        const QImage reduced = grab();
        const double sx = reduced.width() / double(kPictureWidth);
        const double sy = reduced.height() / double(kPictureHeight);
        const PixelBox box = BoxPixels(7);
        int blue = 0;
        for (int y = int((box.y - 8) * sy); y <= int((box.y + box.height + 8) * sy); ++y)
            for (int x = int((box.x - 8) * sx); x <= int((box.x + box.width + 8) * sx); ++x) {
                const QColor c = reduced.pixelColor(x, y);
                // Scaling blends colours, so exact matches are not expected; a pixel counts when
                // its blue exceeds its red by more than 60. The selected colour (0, 90, 210)
                // passes, while the reader colour (230, 110, 0) does not.
                blue += c.blue() > c.red() + 60;
            }
        QVERIFY(blue > 10);
    }

    // The frames leave every text and symbol of the sheet whole: a terminal's name above or
    // beside a box is not struck through.
    void framesKeepClearOfTheTexts()
    {
        TCore core;
        PutChain(core);
        TFormDesignSheet window(core);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<QColor> frames{QColor(0, 90, 210), QColor(0, 150, 70), QColor(230, 110, 0)};
        // The text layer is built from the core without the window, giving the characters at every
        // line and column of the sheet.
        const TextLayer text = BuildDesignSheetLayers(core.image(), core.definitions()).text;
        for (const int unit : {1, 2, 3}) {
            window.selectUnit(unit);
            const QImage shown =
                Picture(&window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY(PixelsAround(shown, UnitView(core.image(), unit).position(), 8, frames[0]) >
                    200);
            for (int line = 0; line < kTextLines; ++line)
                for (int column = 0; column < kTextColumns; ++column) {
                    // TextCellDots gives the pixel rectangle of one text cell; any frame colour
                    // inside it fails the slot.
                    const CellDots dots = TextCellDots(column, line, text.at(column, line));
                    for (int y = dots.y; y < dots.y + dots.height; ++y)
                        for (int x = dots.x; x < dots.x + dots.width; ++x)
                            if (frames.contains(shown.pixelColor(x, y)))
                                QFAIL(qPrintable(QString("unit %1: a frame over the text at "
                                                         "%2,%3 (line %4, column %5)")
                                                     .arg(unit)
                                                     .arg(x)
                                                     .arg(y)
                                                     .arg(line)
                                                     .arg(column)));
                }
        }
    }

    // The context-menu key and Shift+F10 open the popup for the selected unit (or, with none, for
    // the paper); its items have their letters in both languages, and R opens the unit editor on
    // the unit.
    void theKeyboardOpensThePopupAndTheUnitEditor()
    {
        for (const Language language : {Language::English, Language::Japanese}) {
            SetDisplayLanguage(language);
            TCore core;
            PutChain(core);
            TFormDesignSheet window(core);
            window.show();
            // The window has to be active for the key clicks below to reach it.
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
            // The keys go where the window sends them: to its focus widget, or to itself.
            QWidget* keys = window.focusWidget() ? window.focusWidget() : &window;
            // Returns the popup only when it is the design sheet's own, so other popups do not
            // pass.
            const auto popupOpened = [] {
                auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return popup && popup->objectName() == "designSheetPopup" ? popup : nullptr;
            };

            // With nothing selected, Shift+F10 opens the popup for the paper at position 0, and
            // Used by... is disabled.
            QTest::keyClick(keys, Qt::Key_F10, Qt::ShiftModifier);
            QMenu* popup = popupOpened();
            QVERIFY(popup);
            QCOMPARE(window.lastHitPosition(), 0);
            QVERIFY(!ActionNamed(&window, "popupUsedByAction")->isEnabled());
            // A, the outputs of the data sheet.
            QSignalSpy outputs(&window, &TFormDesignSheet::outputCategoryRequested);
            // A selects the output item in both languages and closes the popup.
            QTest::keyClick(popup, Qt::Key_A);
            QCOMPARE(outputs.count(), 1);
            QVERIFY(!popupOpened());

            // Unit 2 sits at display position 7, so the menu key opens the popup there with Used
            // by... enabled.
            window.selectUnit(2);
            QApplication::setActiveWindow(&window);
            QTest::keyClick(keys, Qt::Key_Menu);
            popup = popupOpened();
            QVERIFY(popup);
            QCOMPARE(window.lastHitPosition(), 7);
            QVERIFY(ActionNamed(&window, "popupUsedByAction")->isEnabled());
            // The popup opens over the unit's box.
            const QPoint box = Picture(&window)->mapToGlobal(BoxCentre(7));
            // A 2-pixel tolerance is allowed around the popup's geometry.
            QVERIFY(popup->geometry().adjusted(-2, -2, 2, 2).contains(box));
            // The context-menu event a window system sends after the key opens no second one.
            popup->close();
            // A keyboard context-menu event such as the window system sends after the menu key; it
            // must not open the popup again.
            QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                      keys->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(keys, &fromKey);
            QVERIFY(!popupOpened());

            QTest::keyClick(keys, Qt::Key_Menu);
            popup = popupOpened();
            QVERIFY(popup);
            int unit = 0;
            QVERIFY(WithModal([&] { QTest::keyClick(popup, Qt::Key_R); },
                              [&](QWidget* modal) {
                                  auto* grid = modal->findChild<QAbstractItemView*>("unitsGrid");
                                  // Grid rows start at 0, so row + 1 is the unit number.
                                  unit = grid->currentIndex().row() + 1;
                                  QMetaObject::invokeMethod(modal, "reject");
                              }));
            QCOMPARE(unit, 2);
        }
        SetDisplayLanguage(Language::English);
    }

    // Used by... from the popup or the References menu lists the unit's sources and readers; a
    // click goes to a unit or asks for a cell; the list follows the configuration.
    void usedByListsAndGoesToUnitsAndCells()
    {
        TCore core;
        PutChain(core);
        TFormDesignSheet window(core);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* picture = Picture(&window);
        auto* popup = window.findChild<QMenu*>("designSheetPopup");
        QAction* popupUsedBy = ActionNamed(&window, "popupUsedByAction");

        // A right click on paper offers nothing to list; on unit 1 it selects it.
        QTest::mouseClick(picture, Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(!popupUsedBy->isEnabled());
        popup->hide();
        QTest::mouseClick(picture, Qt::RightButton, {}, BoxCentre(1));
        QCOMPARE(window.selectedUnit(), 1);
        QVERIFY(popupUsedBy->isEnabled());
        popup->hide();
        popupUsedBy->trigger();
        UsageDialog* usage = window.usageList();
        QVERIFY(usage->isVisible());
        QCOMPARE(usage->windowTitle(), QString("Used by"));
        QTreeWidget* list = usage->list();
        // Two groups: what the unit reads, and where it is used.
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), QString("What 1:UNIT1 ( 1:ADD) reads"));
        QCOMPARE(list->topLevelItem(1)->text(0), QString("Where 1:UNIT1 ( 1:ADD) is used"));
        QStringList readers;
        for (int k = 0; k < list->topLevelItem(1)->childCount(); ++k)
            readers << list->topLevelItem(1)->child(k)->text(0);
        // Unit readers come in unit order, then the output.
        QCOMPARE(readers, QStringList({"UNIT 2 H1", "UNIT 3 H2", "AO1"}));

        // A unit's entry selects it; an output's asks the data sheet for its cell; a terminal on
        // an input leads nowhere.
        ClickEntry(list, EntryNamed(list, "UNIT 3 H2"));
        QCOMPARE(window.selectedUnit(), 3);
        QSignalSpy cells(&window, &TFormDesignSheet::cellRequested);
        ClickEntry(list, EntryNamed(list, "AO1"));
        QCOMPARE(cells.size(), 1);
        // AO1's entry asks for cell (18, 1, 1), the same triple that setFromText uses below to
        // change it.
        QCOMPARE(cells.first(), QVariantList({18, 1, 1}));
        ClickEntry(list, EntryNamed(list, "H2")); // PPA03
        QCOMPARE(cells.size(), 2);
        // Unit 3's H2 reads PPA03, and its entry asks for cell (8, 1, 3).
        QCOMPARE(cells.last(), QVariantList({8, 1, 3}));
        // An entry on an input sends no cell request, keeps the selection, and leaves Edit unit...
        // disabled.
        ClickEntry(list, EntryNamed(list, "H1")); // AI1
        QCOMPARE(cells.size(), 2);
        QCOMPARE(window.selectedUnit(), 3);
        QVERIFY(!usage->editButton()->isEnabled());

        // The list follows the configuration: AO1 taken off unit 1.
        QVERIFY(core.setFromText(18, 1, 1, "0"));
        QVERIFY(!EntryNamed(list, "AO1"));
        QVERIFY(EntryNamed(list, "UNIT 3 H2"));

        // References > Used by... lists the selected unit; Unused... the units nothing reads.
        window.selectUnit(3);
        window.usedByAction()->trigger();
        QCOMPARE(list->topLevelItem(0)->text(0), QString("What 3:UNIT3 ( 1:ADD) reads"));
        // A unit that nothing reads gets a single "Nothing reads" child in the second group.
        QCOMPARE(list->topLevelItem(1)->child(0)->text(0),
                 QString("Nothing reads 3:UNIT3 ( 1:ADD)."));
        window.unusedAction()->trigger();
        QCOMPARE(usage->windowTitle(), QString("Unused"));
        // Only unit 3 is unused, since units 1 and 2 are both read.
        QCOMPARE(list->topLevelItem(0)->childCount(), 1);
        QCOMPARE(list->topLevelItem(0)->child(0)->text(0), QString("UNIT 3"));
        QVERIFY(usage->hint()->text().contains("configuration check"));
        // Enter on the current entry goes to it and leaves the list open.
        window.selectUnit(0);
        list->setCurrentItem(EntryNamed(list, "UNIT 3"));
        // Return on the current entry selects unit 3, as a click would, and the list stays open.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(window.selectedUnit(), 3);
        QVERIFY(usage->isVisible());

        // Edit unit... opens the unit editor at the unit's position.
        QSignalSpy editor(&window, &TFormDesignSheet::unitEditorRequested);
        QVERIFY(usage->editButton()->isEnabled());
        // The zero-delay timer fires inside the event loop of the modal that the edit button
        // opens, and closes it so click() returns.
        QTimer::singleShot(0, &window, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        usage->editButton()->click();
        QCOMPARE(editor.size(), 1);
        // The signal carries unit 3's display position, 12.
        QCOMPARE(editor.first().first().toInt(), 12);
    }

    void menusActionsAndLegendFollowTheLanguage()
    {
        struct Case {
            Language lang;
            const char* caption;
            QStringList menus;
            QStringList bypass;
            const char* reduct;
            const char* open;
            const char* save;
            const char* fresh;
            const char* legend;
            const char* position;
        };
        // One case per language: the caption, menu titles, bypass item texts, four action texts,
        // the last legend text and the position panel prefix.
        const Case cases[] = {
            {Language::English,
             "TWP-VK6 Design sheet",
             {"&File", "&Edit", "&Display", "&References", "Data &sheet"},
             {"&5 lines", "&4 lines", "&3 lines", "&2 lines", "&1 line", "&0 lines"},
             "&Reduct",
             "&Open...",
             "Save &as...",
             "&New...",
             ":INDEX TYPE DATA",
             "DISPLAY = "},
            {Language::Japanese,
             "TWP-VK6 デザインシート",
             {"ファイル(&F)", "編集(&E)", "表示(&D)", "参照(&R)", "データシート切り替え(&S)"},
             {"&5本", "&4本", "&3本", "&2本", "&1本", "&0本"},
             "縮小・ズーム表示(&R)",
             "開く(&O)...",
             "名前を付けて保存(&A)...",
             "初期化(&N)...",
             "端子:ｲﾝﾃﾞｯｸｽ形ﾃﾞｰﾀ",
             "表示位置 = "},
        };
        for (const Case& c : cases) {
            SetDisplayLanguage(c.lang);
            TCore core;
            TFormDesignSheet window(core);
            // "[*]" marks unsaved changes; there are none.
            QCOMPARE(window.windowTitle(), QString::fromUtf8(c.caption) + "[*]");
            QVERIFY(!window.isWindowModified());
            QStringList menus;
            for (QAction* a : window.menuBar()->actions())
                menus << a->text();
            QCOMPARE(menus, c.menus);
            QStringList bypass;
            for (int count = 5; count >= 0; --count)
                bypass << ActionNamed(&window, BypassName(count))->text();
            QCOMPARE(bypass, c.bypass);
            QCOMPARE(ActionNamed(&window, "reductAction")->text(), QString::fromUtf8(c.reduct));
            QCOMPARE(window.openAction()->text(), QString::fromUtf8(c.open));
            QCOMPARE(window.saveAction()->text(), QString::fromUtf8(c.save));
            QCOMPARE(window.newAction()->text(), QString::fromUtf8(c.fresh));

            // The legend: four symbols and their texts.
            QWidget* legend = window.findChild<QWidget*>("legendPanel");
            QStringList texts;
            for (QLabel* label : legend->findChildren<QLabel*>("legendText"))
                texts << label->text();
            QCOMPARE(texts.size(), 4);
            QCOMPARE(texts.last(), QString::fromUtf8(c.legend));
            int symbols = 0;
            // Only labels with a pixmap count as symbols. Each is 16 by 16, black at (0, 7) and
            // white at its top-right corner.
            for (QLabel* label : legend->findChildren<QLabel*>()) {
                if (label->pixmap().isNull())
                    continue;
                ++symbols;
                const QImage image = label->pixmap().toImage();
                QCOMPARE(image.size(), QSize(16, 16));
                QCOMPARE(image.pixelColor(0, 7), QColor(Qt::black)); // the lead from the left
                QCOMPARE(image.pixelColor(15, 0), QColor(Qt::white));
            }
            QCOMPARE(symbols, 4);

            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // At the window's first size, and half the width of a small screen, the whole legend
            // shows, each text at its full width.
            for (int width : {window.width(), 620}) {
                window.resize(width, window.height());
                QCoreApplication::processEvents();
                for (QLabel* label : legend->findChildren<QLabel*>("legendText")) {
                    const QString what = label->text() + QString(" at %1").arg(width);
                    QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(what));
                    QVERIFY2(legend->rect().contains(label->geometry()), qPrintable(what));
                    QVERIFY2(window.statusBar()->rect().contains(QRect(
                                 legend->mapTo(window.statusBar(), label->geometry().topLeft()),
                                 label->size())),
                             qPrintable(what));
                }
            }
            // (100, 250) hits display position 1, and the panel prefix follows the language.
            QTest::mousePress(Picture(&window), Qt::RightButton, {}, QPoint(100, 250));
            QCOMPARE(PanelText(&window, "positionPanel"), QString::fromUtf8(c.position) + "1");
            QApplication::activePopupWidget()->close();
            QTest::mouseRelease(Picture(&window), Qt::RightButton, {}, QPoint(100, 250));
        }
        SetDisplayLanguage(Language::English);
    }

    void minimizingMinimizesTheOtherWindows()
    {
        TCore core;
        TFormDesignSheet window(core);
        QWidget other;
        window.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // Minimizing another window on its own leaves the design sheet as it was.
        other.showMinimized(); // another window alone
        QVERIFY(!window.isMinimized());
        other.showNormal();
        // Minimizing the design sheet minimizes the other open window too.
        window.showMinimized();
        QVERIFY(other.isMinimized());
        // Restoring it brings the other back; restoring any window that went down does.
        window.showNormal();
        QVERIFY(!other.isMinimized());
        // A second design sheet on the same core goes down with the first; restoring it brings
        // back every window that went down with it.
        TFormDesignSheet second(core);
        second.show();
        window.showMinimized();
        QVERIFY(other.isMinimized() && second.isMinimized());
        second.showNormal();
        QVERIFY(!window.isMinimized() && !other.isMinimized());
        // One minimized alone before stays down.
        QWidget alone;
        alone.show();
        alone.showMinimized();
        window.showMinimized();
        window.showNormal();
        QVERIFY(!other.isMinimized());
        QVERIFY(alone.isMinimized());
    }

    void dataSheetSwitch()
    {
        TCore core;
        TFormDesignSheet window(core);
        QSignalSpy requested(&window, &TFormDesignSheet::showDataSheetRequested);
        // The data-sheet action only emits showDataSheetRequested, once per trigger.
        ActionNamed(&window, "dataSheetAction")->trigger();
        QCOMPARE(requested.count(), 1);
    }
};

// QTEST_MAIN creates the application and runs the slots; the .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(DesignSheetWindowTest)
#include "DesignSheetWindowTest.moc"
