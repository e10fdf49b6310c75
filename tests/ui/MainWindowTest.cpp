/*
 * Checks the application's windows as a whole through TApplication, which gives access to the
 * core, the link, the main window TFormMenu and the data sheet, design sheet and trend windows.
 * The slots cover menu mnemonics and shortcuts, captions in both display languages and the version
 * box. They also cover which windows setup shows and hides, when windows are created and opening a
 * file from the command line. Further slots check minimizing and keyboard focus, first placements,
 * fitting geometries to screens, Qt's own translated texts and the prompt on quit. The display
 * language is global, so the slots that switch to Japanese set English again before they end.
 */
#include "app/Application.h"
#include "app/QtTranslations.h"
#include "app/Unitmenu.h"
#include "comm/CommSetup.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "designsheet/ui/Unitdesignsheet.h"
#include "document/UCore.h"
#include "document/Version.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterValues.h"
#include "support/ModalDialogs.h"
#include "trend/ui/Unittrend.h"
#include "uikit/FileDialogs.h"
#include "uikit/WindowPlacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <functional>

using namespace vk6;

class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    // Runs once before all slots; m_settings is a member, so its directory exists until the test
    // object is destroyed after the last slot.
    void initTestCase()
    {
        // Settings of this test only: the stored placements are its own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    void everyMenuCommandHasItsOwnLetter()
    {
        // Alt and a letter reach every menu and every command in it, in both languages: each
        // caption has a mnemonic, and no two in one menu share a letter.
        const auto letter = [](const QString& text) -> QChar {
            // The loop takes the letter after the first single '&' in upper case and skips "&&",
            // which stands for a literal ampersand. "Save &as" gives 'A', "A && &B" gives 'B', and
            // a caption without a mnemonic gives a null QChar. Bounding k + 1 by the size keeps a
            // trailing '&' from being read past, so it gives no letter.
            for (qsizetype k = 0; k + 1 < text.size(); ++k) {
                if (text[k] != u'&')
                    continue;
                if (text[k + 1] != u'&')
                    return text[k + 1].toUpper();
                ++k;
            }
            return {};
        };
        // A std::function rather than a plain lambda, so the check can call itself for submenus;
        // each call has its own set, so letters must differ only among the entries of one menu.
        std::function<void(const QString&, const QList<QAction*>&)> check =
            [&](const QString& where, const QList<QAction*>& actions) {
                QSet<QChar> letters;
                for (QAction* action : actions) {
                    // Separators, untitled and hidden actions cannot be reached by a letter and
                    // are left out.
                    if (action->isSeparator() || action->text().isEmpty() || !action->isVisible())
                        continue;
                    const QString name = where + " > " + action->text();
                    const QChar c = letter(action->text());
                    // A failing QVERIFY returns only from this lambda call; the slot is already
                    // failed, and the remaining actions are still walked.
                    QVERIFY2(!c.isNull(), qPrintable("no letter: " + name));
                    QVERIFY2(!letters.contains(c), qPrintable("letter used twice: " + name));
                    letters.insert(c);
                    if (action->menu())
                        check(name, action->menu()->actions());
                }
            };
        for (Language lang : {Language::English, Language::Japanese}) {
            SetDisplayLanguage(lang);
            // A new TApplication for each language, built after the language is set, so its menus
            // carry that language's captions.
            TApplication app;
            // The label joins object name and title so that a failure message names the window.
            for (QMainWindow* window : std::initializer_list<QMainWindow*>{
                     app.dataSheet(), app.designSheet(), app.trend()})
                check(window->objectName() + window->windowTitle(), window->menuBar()->actions());
            // The usual keys, also where the platform has none of its own (Save as on a plain X11
            // desktop).
            for (QWidget* window :
                 std::initializer_list<QWidget*>{app.dataSheet(), app.designSheet()}) {
                // Looked up by object name; a missing action fails here, before its shortcuts are
                // read.
                auto* saveAs = window->findChild<QAction*>("saveAsAction");
                QVERIFY(saveAs);
                QVERIFY(saveAs->shortcuts().contains(QKeySequence("Ctrl+Shift+S")));
            }
        }
        SetDisplayLanguage(Language::English);
    }

    void captionsFollowTheLanguage()
    {
        struct Case {
            Language lang;
            const char* file;
            const char* setup;
            const char* quit;
        };
        const Case cases[] = {
            {Language::English, "&File", "&Setup", "&Quit"},
            {Language::Japanese, "ファイル(&F)", "設定(&S)", "終了(&Q)"},
        };
        for (const Case& k : cases) {
            SetDisplayLanguage(k.lang);
            TFormMenu menu;
            // The first menu bar entry is the File menu.
            QCOMPARE(menu.menuBar()->actions().first()->text(), QString::fromUtf8(k.file));
            QCOMPARE(menu.setupAction()->text(), QString::fromUtf8(k.setup));
            QCOMPARE(menu.quitAction()->text(), QString::fromUtf8(k.quit));
            QCOMPARE(menu.quitAction()->shortcut(), QKeySequence("Ctrl+Q"));
            QCOMPARE(menu.versionAction()->shortcut(), QKeySequence("F1"));
            // The toolbar keeps the plain caption.
            QVERIFY(!menu.setupAction()->iconText().contains('&'));
            // The title carries the program version from ProgramVersion in parentheses.
            QCOMPARE(menu.windowTitle(),
                     "TWP-VK6 (" + QString::fromStdString(ProgramVersion()) + ")");
            QVERIFY(menu.bannerText().startsWith("<B><FONT size=\"22\"> TWP-VK6 ("));
            // The trend and option commands are available from the start.
            QVERIFY(menu.trendAction()->isEnabled());
            QVERIFY(menu.optionAction()->isEnabled());
        }
        SetDisplayLanguage(Language::English);
    }

    void versionBox()
    {
        TFormAbout about;
        // The zero-delay timer fires only once exec has started its event loop; it accepts the
        // dialog so that exec returns instead of blocking the test.
        QTimer::singleShot(0, &about, &QDialog::accept);
        about.exec();
        QCOMPARE(about.windowTitle(), QString("About TWP-VK6"));
        QVERIFY(about.text().startsWith("<FONT size=\"14\">Version " +
                                        QString::fromStdString(ProgramVersion()) + "</FONT>"));
    }

    // Setup hides the main window and shows both sheets; closing the data sheet hides the design
    // sheet too and brings the main window back.
    void setupHidesTheMainWindowUntilTheDataSheetCloses()
    {
        SetDisplayLanguage(Language::English);
        TApplication program;
        QVERIFY(program.definitionsLoaded());
        program.menu()->show();
        program.setup();
        QVERIFY(!program.menu()->isVisible());
        QVERIFY(program.dataSheet()->isVisible());
        QVERIFY(program.designSheet()->isVisible()); // shown beside the data sheet
        program.dataSheet()->close();                // nothing modified: no question
        QVERIFY(!program.dataSheet()->isVisible());
        QVERIFY(!program.designSheet()->isVisible());
        QVERIFY(program.menu()->isVisible());
    }

    void theOtherWindowsAreMadeWhenFirstNeeded()
    {
        // At start only the main window is made; the port stored by the communication setup is
        // the link's all the same, and a window made after the configuration changed shows it.
        SetDisplayLanguage(Language::English);
        // The port is stored before TApplication is made so that the link starts with it; the COMM
        // group is removed afterwards so that later slots start without it.
        StorePort(kDemoPort);
        // A snapshot of the top-level widgets that already exist, so only those TApplication makes
        // are counted; QMenu popups are top-level widgets too and are left out.
        const QWidgetList before = QApplication::topLevelWidgets();
        TApplication program;
        QWidgetList made;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (!before.contains(window) && !qobject_cast<QMenu*>(window)) // menus pop up
                made.append(window);
        QCOMPARE(made, QWidgetList{program.menu()});
        QCOMPARE(program.link().portNumber(), kDemoPort);
        ProgramSettings().remove("COMM");

        // The cell (category 1, instance 1, item 1) is changed before the data sheet exists, which
        // shows that the sheet is filled from the current configuration when it is first made.
        const std::string startValue =
            CellTexts(program.core().image(), 1, 1, 1, Language::English)->value;
        QVERIFY(program.core().setFromText(1, 1, 1, "321"));
        const std::string value =
            CellTexts(program.core().image(), 1, 1, 1, Language::English)->value;
        QVERIFY(value != startValue);
        program.menu()->show();
        program.setup();
        const auto* grid = program.dataSheet()->findChild<QTableView*>("grid");
        QVERIFY(grid);
        // Row 0, column 2 of the grid holds the changed cell's value text.
        QCOMPARE(grid->model()->index(0, 2).data().toString(), QString::fromStdString(value));
        // The demo port shows in the data sheet's title.
        QVERIFY(program.dataSheet()->windowTitle().endsWith(" (demo)"));
        // Cleared so that closing raises no save question, which would block the test.
        program.core().setModified(false);
        program.dataSheet()->close();
    }

    void aFileGivenOnTheCommandLineOpensWithTheDataSheet()
    {
        SetDisplayLanguage(Language::English);
        // A separate core in its own block writes the file, so that core is gone before the
        // program starts.
        QTemporaryDir dir;
        const QString file = dir.filePath("plant.VK6");
        {
            TCore core;
            QVERIFY(core.setFromText(1, 1, 1, "321"));
            QVERIFY(core.save(file.toStdString()));
        }
        {
            TApplication program;
            program.menu()->show();
            // Opening from the command line shows the data sheet in place of the main window, and
            // currentFileName gives the name without its directory.
            QVERIFY(program.openFromCommandLine(file));
            QCOMPARE(program.core().currentFileName(), std::string("plant.VK6"));
            QVERIFY(program.dataSheet()->isVisible());
            QVERIFY(!program.menu()->isVisible());
            QVERIFY(program.dataSheet()->windowTitle().startsWith("(plant.VK6"));
        }
        TApplication program;
        program.menu()->show();
        const QString missing = dir.filePath("missing.VK6");
        // For a missing file, openFromCommandLine fails and the error message ends with the full
        // path. The data sheet stays hidden and the main window stays shown.
        QCOMPARE(MessageOf([&] { QVERIFY(!program.openFromCommandLine(missing)); }),
                 "FILE ERROR.\nThe file was not found\n" + missing);
        QVERIFY(!program.dataSheet()->isVisible());
        QVERIFY(program.menu()->isVisible());
    }

    void aCommandBringsAMinimizedWindowBack()
    {
        SetDisplayLanguage(Language::English);
        TApplication program;
        program.menu()->show();
        program.setup();
        // The design-sheet command on the data sheet must bring a minimized design sheet back, not
        // merely keep it shown.
        program.designSheet()->showMinimized();
        QVERIFY(program.designSheet()->isMinimized());
        program.dataSheet()->findChild<QAction*>("designSheetAction")->trigger();
        QVERIFY(!program.designSheet()->isMinimized());
        QVERIFY(program.designSheet()->isVisible());
        program.core().setModified(false);
        program.dataSheet()->close();
    }

    // Restoring the minimized data sheet brings the design sheet back with it, and the keyboard
    // stays with the data sheet, although the window system hands it to the window it maps last.
    void theRestoredWindowKeepsTheKeyboard()
    {
        SetDisplayLanguage(Language::English);
        TApplication program;
        program.setup();
        TFormDataSheet* data = program.dataSheet();
        TFormDesignSheet* design = program.designSheet();
        // Both sheets must be exposed and the data sheet active before the steps start; QTRY waits
        // until the platform reports the change.
        QVERIFY(QTest::qWaitForWindowExposed(design));
        QApplication::setActiveWindow(data);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(data));
        // Each step's own state changes come back from the offscreen platform before the next.
        data->showMinimized();
        QCoreApplication::processEvents();
        // Minimizing the data sheet minimizes the design sheet along with it.
        QVERIFY(design->isMinimized());
        // Clearing only the minimized bit restores the data sheet and, with it, the design sheet.
        data->setWindowState(data->windowState() & ~Qt::WindowMinimized);
        QVERIFY(!design->isMinimized());
        design->activateWindow(); // as a window system does with the window it maps last
        QCoreApplication::processEvents();
        // After the design sheet has taken activation, the data sheet must become the active
        // window again.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(data));
        program.core().setModified(false);
        data->close();
    }

    // Checks three screens, one of them starting at x 1920. Each first placement lies wholly
    // inside the screen, and the data and design sheets do not overlap; the main window is not
    // checked against them.
    void firstPlacementsDoNotCoverEachOther()
    {
        for (const QRect screen :
             {QRect(0, 0, 1366, 768), QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}) {
            const QRect menu = FirstPlacement("FormMenu", QSize(560, 260), screen);
            const QRect data = FirstPlacement("FormDataSheet", QSize(960, 640), screen);
            const QRect design = FirstPlacement("FormDesignSheet", QSize(844, 680), screen);
            for (const QRect& r : {menu, data, design})
                QVERIFY(screen.contains(r));
            QVERIFY(!data.intersects(design));
        }
    }

    void aGeometryIsFittedToTheScreens()
    {
        // The primary screen with a panel at its top, and a smaller one to its right.
        const QRect a(0, 28, 1920, 1052);
        const QRect b(1920, 0, 1280, 984);
        const QRect c(0, 0, 1920, 1040); // a without the panel
        struct Case {
            const char* what;
            QRect window;
            QList<QRect> screens;
            qsizetype primary;
            QRect fitted;
        };
        // FitToScreens shrinks and moves the window onto the screens. "too tall" is cut to a's
        // height of 1052 and moved to its top at 28. "below, nearer the primary" ends at a's
        // bottom, 28 + 1052 = 1080, so y = 1080 - 600 = 480. "at the far end of int" goes to a's
        // bottom-right corner: 1920 - 600 = 1320 and 1080 - 400 = 680. "too wide" is cut to a's
        // width from x 0, and with no screens the window comes back unchanged.
        const Case cases[] = {
            {"on the primary screen", {100, 100, 800, 600}, {a, b}, 0, {100, 100, 800, 600}},
            {"on the other screen", {2000, 50, 800, 600}, {a, b}, 0, {2000, 50, 800, 600}},
            {"over both screens", {1500, 100, 800, 600}, {a, b}, 0, {1500, 100, 800, 600}},
            {"partly off the right", {3000, 100, 800, 600}, {a, b}, 0, {3000, 100, 800, 600}},
            {"huge, far right", {27648, 0, 32767, 32767}, {a, b}, 0, {1920, 0, 1280, 984}},
            {"huge, over everything", {-20000, -20000, 32767, 32767}, {a, b}, 0, a},
            {"too tall", {100, 50, 800, 5000}, {a, b}, 0, {100, 28, 800, 1052}},
            {"too wide, meets the primary",
             {-3000, 100, 5000, 600},
             {a, b},
             0,
             {0, 100, 1920, 600}},
            {"far left", {-5000, 200, 800, 600}, {a, b}, 0, {0, 200, 800, 600}},
            {"below, nearer the primary", {1000, 5000, 800, 600}, {a, b}, 0, {1000, 480, 800, 600}},
            {"above, nearer the other", {2500, -3000, 300, 200}, {a, b}, 0, {2500, 0, 300, 200}},
            {"equally near: the primary", {1820, -2000, 200, 20}, {b, c}, 1, {1720, 0, 200, 20}},
            {"equally near, other primary", {1820, -2000, 200, 20}, {c, b}, 1, {1920, 0, 200, 20}},
            {"at the far end of int",
             {2147483000, 2147483000, 600, 400},
             {a},
             0,
             {1320, 680, 600, 400}},
            {"no screens", {27648, 0, 32767, 32767}, {}, 0, {27648, 0, 32767, 32767}},
        };
        // The ties: the window from x 1820 to 2020 above the screens is equally near both, so the
        // screen at index primary wins. With c primary it moves left to end at c's right edge,
        // 1920; with b primary it starts at b's left edge, 1920.
        for (const Case& k : cases)
            QVERIFY2(FitToScreens(k.window, k.screens, k.primary) == k.fitted, k.what);
    }

    // A geometry saved from a plain widget under the data sheet's settings key is read back when
    // TFormDataSheet is constructed, before it is shown. The oversized one must come out as
    // exactly the primary screen's available area, while the fitting one comes out unchanged.
    void anAbsurdStoredGeometryComesBackOnScreen()
    {
        SetDisplayLanguage(Language::English);
        QWidget model;
        model.setGeometry(27648, 0, 32767, 32767);
        ProgramSettings().setValue("FormDataSheet", model.saveGeometry());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        {
            TCore core;
            TFormDataSheet sheet(core);
            // Shrunk to the screen and moved onto it; shown, it stays there (the window system
            // adds its frame).
            QCOMPARE(sheet.geometry(), screen);
            sheet.show();
            QVERIFY(screen.contains(sheet.geometry().topLeft()));
            QVERIFY(sheet.width() <= screen.width() && sheet.height() <= screen.height());
            sheet.hide();
        }
        // A geometry that fits is taken as it was stored.
        model.setGeometry(screen.left() + 10, screen.top() + 20, 640, 480);
        ProgramSettings().setValue("FormDataSheet", model.saveGeometry());
        {
            TCore core;
            TFormDataSheet sheet(core);
            QCOMPARE(sheet.geometry(), model.geometry());
        }
        // Removed so that later slots find no stored geometry for the data sheet.
        ProgramSettings().remove("FormDataSheet");
    }

    // Hiding and showing must not move a window: the geometry after the move survives hide and
    // show.
    void aWindowShownAgainComesBackWhereItWas()
    {
        SetDisplayLanguage(Language::English);
        TCore core;
        TFormDesignSheet window(core);
        window.show();
        window.move(123, 77);
        const QRect before = window.geometry();
        window.hide();
        window.show();
        QCOMPARE(window.geometry(), before);
    }

    // The box's geometry is read inside its own event loop, once it is shown, and its centre must
    // lie within a Manhattan distance of 4 pixels of the main window's centre.
    void versionBoxIsCentredOnTheMainWindow()
    {
        TFormMenu menu;
        menu.setGeometry(100, 100, 560, 260);
        menu.show();
        TFormAbout about(&menu);
        QPoint centre;
        QTimer::singleShot(0, &about, [&] {
            centre = about.geometry().center();
            about.accept();
        });
        about.exec();
        QVERIFY2((centre - menu.geometry().center()).manhattanLength() <= 4,
                 qPrintable(QString("%1,%2 vs %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(menu.geometry().center().x())
                                .arg(menu.geometry().center().y())));
    }

    // QtTranslations gives no translator for English and one for Japanese. It is installed on the
    // application for this slot and removed at the end, together with resetting the language, so
    // that later slots see Qt's English texts.
    void qtTextsFollowTheLanguage()
    {
        // Qt's own button and dialog texts: built in for English, Qt's translations for Japanese.
        QVERIFY(!QtTranslations(Language::English));
        const std::unique_ptr<QTranslator> japanese = QtTranslations(Language::Japanese);
        QVERIFY2(japanese, "qtbase_ja not found (scripts/deps installs qt6-translations-l10n)");
        QApplication::installTranslator(japanese.get());
        SetDisplayLanguage(Language::Japanese);
        {
            // The data sheet's close prompt has Japanese buttons.
            TCore core;
            TFormDataSheet sheet(core);
            sheet.show();
            core.setModified(true);
            QStringList captions;
            // WithModal runs the first callable and hands the modal window it raises to the
            // second, which records the three button captions and answers the save question with
            // Cancel.
            QVERIFY(WithModal([&] { sheet.close(); },
                              [&](QWidget* modal) {
                                  auto* box = qobject_cast<QMessageBox*>(modal);
                                  QVERIFY(box);
                                  for (const auto button :
                                       {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                                      captions << box->button(button)->text();
                                  box->button(QMessageBox::Cancel)->click();
                              }));
            QCOMPARE(captions,
                     QStringList({QString::fromUtf8("はい(&Y)"), QString::fromUtf8("いいえ(&N)"),
                                  QString::fromUtf8("キャンセル")}));
        }
        // So has a file dialog.
        QFileDialog dialog;
        // Qt's own dialog rather than the platform's, so its labels come from Qt's translations.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(dialog.findChild<QLabel*>("fileNameLabel")->text(),
                 QString::fromUtf8("ファイル名(&N):"));
        QApplication::removeTranslator(japanese.get());
        SetDisplayLanguage(Language::English);
    }
    // The display language must reach Qt as a whole. FollowDisplayLanguage must load Qt's
    // translations and set the default locale read through QLocale(). A file dialog prepared by
    // PrepareFileDialog must then show size, type and date in that language and format.
    void qtFollowsTheDisplayLanguage()
    {
        // A folder and a file of no known type, modified at a known time.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QFile file(dir.filePath("blob"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(100, '\0')), 100);
        QVERIFY(file.flush()); // written before the time is set, not after
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(15, 4, 30)),
                                 QFileDevice::FileModificationTime));
        file.close();

        struct Case {
            Language lang;
            QLocale::Language locale;
            const char* nameLabel; // Qt's own text
            const char* size;
            const char* unknownType; // from the MIME database, in Qt's default locale
            const char* folderType;
            const char* date;
        };
        // Japanese first: English afterwards shows that nothing of it is left behind.
        const Case cases[] = {
            {Language::Japanese, QLocale::Japanese, "ファイル名(&N):", "100 バイト", "不明",
             "フォルダ", "2026/12/13 15:04"},
            {Language::English, QLocale::English, "File &name:", "100 bytes", "unknown", "Folder",
             "13 Dec 2026 15:04"},
        };
        for (const Case& k : cases) {
            SetDisplayLanguage(k.lang);
            QVERIFY2(FollowDisplayLanguage(k.lang),
                     "qtbase_ja not found (scripts/deps installs qt6-translations-l10n)");
            QCOMPARE(QLocale().language(), k.locale);

            // The dialog opens on the temporary directory, which holds just the folder and the
            // file.
            QFileDialog dialog(nullptr, QString(), dir.path());
            PrepareFileDialog(dialog);
            dialog.setViewMode(QFileDialog::Detail);
            QCOMPARE(dialog.findChild<QLabel*>("fileNameLabel")->text(),
                     QString::fromUtf8(k.nameLabel));
            const auto* view = dialog.findChild<QTreeView*>("treeView");
            QVERIFY(view);
            // The folder is read in the background.
            QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()), 2, 30000);
            QMap<QString, QStringList> rows;
            for (int row = 0; row < 2; ++row) {
                QStringList columns;
                for (int column = 0; column < 4; ++column)
                    columns
                        << view->model()->index(row, column, view->rootIndex()).data().toString();
                // The first column, the name, becomes the key and leaves size, type and date in
                // that order; for the folder only the type, at index 1, is compared.
                rows.insert(columns.takeFirst(), columns);
            }
            QCOMPARE(rows.value("blob"),
                     QStringList({QString::fromUtf8(k.size), QString::fromUtf8(k.unknownType),
                                  QString::fromUtf8(k.date)}));
            QCOMPARE(rows.value("folder").value(1), QString::fromUtf8(k.folderType));
            // Wide enough for the date, which Qt's own width cuts short.
            QVERIFY(view->header()->sectionSize(3) >
                    view->fontMetrics().horizontalAdvance(QString::fromUtf8(k.date)));
        }
        SetDisplayLanguage(Language::English);
    }
    // Last: ending the program ends the event loops of the tests after it.
    void quitAsksForUnsavedChangesLikeTheCloseButton()
    {
        // Quitting from the main window with unsaved changes asks the same question as closing.
        // Cancel leaves the main window shown and the core still modified. No quits without
        // saving, hides the main window and stores its placement, which is why the FormMenu key is
        // removed first.
        SetDisplayLanguage(Language::English);
        TApplication program;
        QVERIFY(program.definitionsLoaded());
        program.menu()->show();
        // A changed cell marks the core as modified, so quitting must ask.
        QVERIFY(program.core().setFromText(1, 1, 1, "5"));
        // Cancel keeps the program running with its data.
        QVERIFY(WithModal([&] { program.menu()->quitAction()->trigger(); },
                          [](QWidget* modal) {
                              auto* box = qobject_cast<QMessageBox*>(modal);
                              QVERIFY(box);
                              QCOMPARE(box->text(),
                                       QString("Do you wish to save data before closing?"));
                              box->button(QMessageBox::Cancel)->click();
                          }));
        QVERIFY(program.menu()->isVisible());
        QVERIFY(program.core().modified());
        // The placement is stored on the way out.
        ProgramSettings().remove("FormMenu");
        QVERIFY(WithModal([&] { program.menu()->quitAction()->trigger(); },
                          [](QWidget* modal) {
                              qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
                          }));
        QVERIFY(!program.menu()->isVisible());
        QVERIFY(ProgramSettings().contains("FormMenu"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
