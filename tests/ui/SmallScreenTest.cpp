/*
 * Checks that the program's windows fit a small, high-scaled screen. main() writes an
 * offscreen-platform screen description of 1366 x 768 and sets a scale factor of 2 before the
 * QApplication exists, so Qt reports a 683 x 384 primary screen to every test. initTestCase
 * confirms that screen and points QSettings at a folder of its own. One test calls
 * FitOpeningGeometry directly with hand-made rectangles; the others build a full TApplication,
 * open a dialog or the design sheet and measure where its parts land. Those tests then mark the
 * document unmodified, close the data sheet and restore English, so the next test starts from the
 * same state.
 */
#include "app/Application.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "support/ModalDialogs.h"
#include "uikit/WindowPlacement.h"
#include "units/UnitRecord.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

// The windows on a 1366 x 768 screen at twice the scale, where the program has 683 x 384 pixels
// of its own: the offscreen platform is given such a screen before the application starts.

using namespace vk6;

namespace {

// Where `widget` lies on the screen.
QRect OnScreen(const QWidget* widget)
{
    // mapToGlobal turns the widget's top-left corner into screen coordinates, and the size is the
    // widget's own, without any window frame, so the result can be compared directly with the
    // screen's available geometry.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

// m_settings lives as long as the test object, so the settings path given to QSettings in
// initTestCase stays valid for every test that follows.
class SmallScreenTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        // Settings of this test only: no placement stored by another test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // The size is in device-independent pixels: the 1366 x 768 screen divided by the
        // QT_SCALE_FACTOR of 2 set in main gives 683 x 384, and the ratio reports that factor. If
        // either environment variable had not taken effect, every later measurement would be made
        // against the wrong screen, so the run stops here.
        const QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->geometry().size(), QSize(683, 384));
        QCOMPARE(screen->devicePixelRatio(), 2.0);
    }

    void placesAWindowThatOpensWithinTheScreen()
    {
        // A frame of 2 px at the left, right and bottom and a 30 px title bar; the window
        // rectangles are client areas, so a fitted window keeps its title bar on screen by
        // starting at least 30 px from the top and 2 px from the left.
        const QRect screen(0, 0, 683, 384);
        const QMargins frame(2, 30, 2, 2);
        struct Case {
            const char* what;
            QRect window;
            QRect fitted;
        };
        // Worked from the frame: past the right edge, x becomes 683 - 2 - 300 = 381; too tall, the
        // height becomes 384 - 30 - 2 = 352 at y 30; too wide, the width becomes 683 - 2 - 2 = 679
        // at x 2. A window that fits comes back unchanged.
        const Case cases[] = {
            {"fits", {100, 100, 300, 200}, {100, 100, 300, 200}},
            {"too tall: shortened about its centre", {0, -60, 339, 621}, {2, 30, 339, 352}},
            {"too wide and too tall", {-300, -100, 1356, 1242}, {2, 30, 679, 352}},
            {"past the right edge", {500, 100, 300, 200}, {381, 100, 300, 200}},
            {"above the top: its title bar comes down", {50, 10, 300, 200}, {50, 30, 300, 200}},
        };
        // Each case is named in the failure message, so a failing row says which placement rule
        // broke. The last check uses no frame and a screen that starts at x 683, so a window
        // larger than that screen is fitted to exactly its rectangle, offset included.
        for (const Case& c : cases)
            QVERIFY2(FitOpeningGeometry(c.window, frame, screen) == c.fitted, c.what);
        // On a screen beside the primary one, within that screen.
        QCOMPARE(FitOpeningGeometry({1000, 0, 900, 500}, {}, {683, 0, 800, 450}),
                 QRect(683, 0, 800, 450));
    }

    void theUnitEditorOpensWithinTheScreen_data()
    {
        // One row per display language, because translated texts change the widths the dialog
        // needs.
        QTest::addColumn<bool>("japanese");
        QTest::newRow("English") << false;
        QTest::newRow("Japanese") << true;
    }

    // From the design sheet's popup, as a user opens it: the whole dialog, its terminal grid and
    // its buttons are on the screen.
    void theUnitEditorOpensWithinTheScreen()
    {
        QFETCH(bool, japanese);
        // The language is set before the application is made and set back to English at the end,
        // so later tests start in English.
        SetDisplayLanguage(japanese ? Language::Japanese : Language::English);
        TApplication program;
        program.setup();
        TFormDesignSheet* design = program.designSheet();
        // Waiting for the design sheet to be exposed gives it real on-screen geometry before the
        // dialog is opened over it.
        QVERIFY(QTest::qWaitForWindowExposed(design));
        QRect dialog, grid, ok, apply;
        // WithModal is given the action that opens the dialog and a handler that receives the
        // dialog while it is open; every rectangle is taken inside the handler, because once the
        // dialog is rejected there is nothing left to measure.
        QVERIFY(WithModal([&] { design->findChild<QAction*>("unitEditAction")->trigger(); },
                          [&](QWidget* modal) {
                              dialog = modal->frameGeometry();
                              // A child that is not found leaves its rectangle as a default QRect,
                              // which is empty, so the check after the dialog closes catches a
                              // renamed or missing widget.
                              grid = OnScreen(modal->findChild<QWidget*>("terminalGrid"));
                              // Only buttons whose window is the dialog itself count, so a button
                              // of the same object name in some nested window cannot overwrite the
                              // measurement.
                              for (QPushButton* b : modal->findChildren<QPushButton*>())
                                  if (b->window() == modal && b->objectName() == "okButton")
                                      ok = OnScreen(b);
                                  else if (b->window() == modal && b->objectName() == "applyButton")
                                      apply = OnScreen(b);
                              // Rejecting through the slot name closes the dialog as a cancel, so
                              // nothing edited in the unit editor is applied to the document.
                              QMetaObject::invokeMethod(modal, "reject");
                          }));
        // availableGeometry leaves out areas reserved by the platform, so a part that lies under
        // such an area fails the check.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Each rectangle must be non-empty and lie wholly inside the screen; the failure message
        // gives its name and position, for example "OK at 600,350 80x30".
        for (const auto& [what, rect] : {std::pair{"dialog", dialog}, std::pair{"grid", grid},
                                         std::pair{"OK", ok}, std::pair{"Apply", apply}})
            QVERIFY2(!rect.isEmpty() && screen.contains(rect),
                     qPrintable(QString("%1 at %2,%3 %4x%5")
                                    .arg(what)
                                    .arg(rect.x())
                                    .arg(rect.y())
                                    .arg(rect.width())
                                    .arg(rect.height())));
        // The document is marked unmodified before the data sheet is closed, so closing it does
        // not meet edits left over from this session.
        program.core().setModified(false);
        program.dataSheet()->close();
        SetDisplayLanguage(Language::English);
    }

    // A dialog that fits is left where Qt puts it, centred over its window.
    void aDialogThatFitsStaysCentredOverItsWindow()
    {
        // English only: this test is about where the dialog is placed, not how wide its texts are.
        SetDisplayLanguage(Language::English);
        TApplication program;
        program.setup();
        TFormDesignSheet* design = program.designSheet();
        QVERIFY(QTest::qWaitForWindowExposed(design));
        QRect box;
        QVERIFY(WithModal([&] { design->findChild<QAction*>("selectUnitAction")->trigger(); },
                          [&](QWidget* modal) {
                              box = modal->frameGeometry();
                              // Unlike the unit editor, this dialog is closed rather than rejected
                              // by name; its size is all that is measured.
                              modal->close();
                          }));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(box));
        // Centring is checked loosely: the dialog's centre has to fall inside the design sheet's
        // frame, not on its exact centre.
        QVERIFY(design->frameGeometry().contains(box.center()));
        program.core().setModified(false);
        program.dataSheet()->close();
    }

    // Reuses the same English and Japanese rows as the unit editor test.
    void theDesignSheetLegendShowsWhole_data() { theUnitEditorOpensWithinTheScreen_data(); }

    // At the design sheet's first size on this screen, each text of the legend is shown whole.
    void theDesignSheetLegendShowsWhole()
    {
        QFETCH(bool, japanese);
        SetDisplayLanguage(japanese ? Language::Japanese : Language::English);
        TApplication program;
        program.setup();
        TFormDesignSheet* design = program.designSheet();
        QVERIFY(QTest::qWaitForWindowExposed(design));
        // Processing pending events lets deferred layout run, so the label widths measured below
        // are final.
        QCoreApplication::processEvents();
        const QWidget* legend = design->findChild<QWidget*>("legendPanel");
        const QList<QLabel*> texts = legend->findChildren<QLabel*>("legendText");
        // Exactly four legend texts are expected; without this count a renamed object would leave
        // the loop with nothing to check and the test would pass.
        QCOMPARE(texts.size(), 4);
        for (const QLabel* label : texts) {
            const QString what = label->text();
            QVERIFY2(label->isVisible(), qPrintable(what));
            // A label narrower than its size hint would have its text cut off, which is what this
            // test guards against.
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(what));
            // Each label also has to lie inside the design sheet as it is placed on the screen,
            // not only be wide enough.
            QVERIFY2(OnScreen(design).contains(OnScreen(label)), qPrintable(what));
        }
        program.core().setModified(false);
        program.dataSheet()->close();
        SetDisplayLanguage(Language::English);
    }
};

int main(int argc, char** argv)
{
    // The folder outlives QApplication, which reads the screen description while it starts.
    QTemporaryDir folder;
    const QString config = folder.filePath("screen.json");
    QFile file(config);
    // The description names one screen with a device pixel ratio of 1; the doubling comes only
    // from QT_SCALE_FACTOR. If the file cannot be written, main returns 2 without running any
    // test.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1366,
                       "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 2;
    file.close();
    // The platform and its scale are read from the environment when QApplication is constructed,
    // so both variables are set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    SmallScreenTest test;
    // qExec runs the private slots in declaration order, with initTestCase first.
    return QTest::qExec(&test, argc, argv);
}

#include "SmallScreenTest.moc"
