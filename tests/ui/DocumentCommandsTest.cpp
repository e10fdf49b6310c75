/*
 * Tests DocumentCommands, the file commands behind a data sheet window, by answering its message
 * boxes and file dialogs. ChangedBehind builds the central conflict: a window's core opens a file
 * and sets cell 1-1-1 to 11 while a second TCore saves 22 into the same file, so a later Save
 * meets a file changed on disk. Each test answers the dialogs through WithModal or WithModals,
 * then compares the cell in memory and on disk, the modified flag and the current path. Other
 * tests cover the unsaved-changes question, save failures, lock files, Undo after Save as,
 * unrecognized files and the restore-backup dialog, mostly in both languages.
 */
#include "document/ui/DocumentCommands.h"
#include "datasheet/ui/Unitdatasheet.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/ProjectFile.h"
#include "model/ProjectLock.h"
#include "support/ModalDialogs.h"
#include "support/Parameters.h"
#include "support/SmallDisk.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <functional>

using namespace vk6;

namespace {

// A data sheet on a file it opened and changed (cell 1-1-1 = 11), while another program saved
// the same file with its own change (22).
struct ChangedBehind {
    // Members are initialized in declaration order, so the folder and core exist before the window
    // takes the core, and the window exists before its save action is looked up.
    QTemporaryDir dir;
    QString file;
    TCore core;
    TFormDataSheet window{core};
    QAction* save = window.findChild<QAction*>("saveAction");

    ChangedBehind()
    {
        // The temporary folder is resolved to its canonical form because tests compare this path
        // with currentFilePath and look for it in the message text.
        file = QDir(QFileInfo(dir.path()).canonicalFilePath()).filePath("plant.VK6");
        // A default configuration is written first so that there is a file to open.
        QVERIFY(TCore().save(native(file)));
        auto* commands = window.findChild<DocumentCommands*>();
        QVERIFY(commands && save);
        QVERIFY(commands->openFile(file));
        // The window is shown and placed so that the prompt's position can be compared with the
        // window's centre.
        window.show();
        window.setGeometry(120, 80, 640, 420);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The change comes after opening, so memory holds 11 ahead of the file as it was opened.
        QVERIFY(core.setFromText(1, 1, 1, "11"));

        // A second core with no window acts as the other program. Its save overwrites the file
        // after this window opened it, leaving 22 on disk.
        TCore other;
        QVERIFY(other.open(native(file)));
        QVERIFY(other.setFromText(1, 1, 1, "22"));
        QVERIFY(other.save(native(file)));
    }

    // encodeName turns the path into the local 8-bit file name encoding that the std::string file
    // functions take.
    static std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }
    // Cell 1-1-1 of a file, -1 when it cannot be read.
    static int onDisk(const QString& path)
    {
        ConfigImage image;
        // -1 marks a file that failed to load, kept apart from any cell value the tests expect.
        return LoadProject(image, native(path)) ? Raw(image, 1, 1, 1) : -1;
    }
    int here() const { return Raw(core.image(), 1, 1, 1); }
};

QPushButton* Button(QWidget* box, const char* name)
{
    return box->findChild<QPushButton*>(name);
}

} // namespace

class DocumentCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { SetDisplayLanguage(Language::English); }

    // Each Before reason must produce its own title and text. Cancel must make keepOrSaveChanges
    // return false, so the command does not go on.
    void theQuestionSaysWhatIsAboutToHappen()
    {
        using Before = DocumentCommands::Before;
        struct Case {
            Before what;
            Language lang;
            const char* title;
            const char* text;
        };
        const Case cases[] = {
            {Before::Closing, Language::English, "Confirmation of closing",
             "Do you wish to save data before closing?"},
            {Before::New, Language::English, "Unsaved changes",
             "Do you wish to save your changes before initializing the configuration?"},
            {Before::Open, Language::English, "Unsaved changes",
             "Do you wish to save your changes before opening another file?"},
            {Before::Read, Language::English, "Unsaved changes",
             "Reading from the instrument replaces the current configuration.\n"
             "Do you wish to save your changes before reading?"},
            {Before::Closing, Language::Japanese, "確認", "終了する前に保存しますか?"},
            {Before::Open, Language::Japanese, "未保存の変更",
             "別のファイルを開く前に、変更を保存しますか?"},
        };
        for (const Case& c : cases) {
            SetDisplayLanguage(c.lang);
            TCore core;
            QWidget window;
            DocumentCommands commands(core, &window);
            // Marked modified so that there are unsaved changes to ask about.
            core.setModified(true);
            bool goOn = true;
            QVERIFY(WithModal([&] { goOn = commands.keepOrSaveChanges(c.what); },
                              [&](QWidget* modal) {
                                  auto* box = qobject_cast<QMessageBox*>(modal);
                                  QVERIFY(box);
                                  QCOMPARE(box->windowTitle(), QString::fromUtf8(c.title));
                                  QCOMPARE(box->text(), QString::fromUtf8(c.text));
                                  box->button(QMessageBox::Cancel)->click();
                              }));
            QVERIFY(!goOn);
        }
    }

    void aNoGivenWhenAWindowClosedStandsUntilTheNextChange()
    {
        // No on the data sheet's close, then the main window's quit: one question, not two.
        TCore core;
        QWidget sheet;
        QWidget menu;
        // Two command objects for one core stand for the data sheet window and the main window.
        DocumentCommands sheetCommands(core, &sheet);
        DocumentCommands menuCommands(core, &menu);
        QVERIFY(core.setFromText(1, 1, 1, "12"));
        const auto no = [](QWidget* modal) {
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
        };
        bool goOn = false;
        QVERIFY(WithModal([&] { goOn = sheetCommands.keepOrSaveChanges(); }, no));
        QVERIFY(goOn);
        // No dialog may appear: WithModal returning false shows the No given through the other
        // object still holds for this core.
        QVERIFY(!WithModal([&] { goOn = menuCommands.keepOrSaveChanges(); },
                           [](QWidget* modal) { modal->close(); }));
        QVERIFY(goOn);
        // Another change: the question comes again; Open asks whatever was answered for closing.
        QVERIFY(core.setFromText(1, 1, 1, "13"));
        // The edit to 13 made the earlier No stale, so closing asks again. Open then asks as well,
        // even though a No was just given for closing.
        QVERIFY(WithModal([&] { goOn = menuCommands.keepOrSaveChanges(); }, no));
        QVERIFY(WithModal(
            [&] { goOn = sheetCommands.keepOrSaveChanges(DocumentCommands::Before::Open); }, no));
        // A No before Open answers that command only, not a closing.
        QVERIFY(core.setFromText(1, 1, 1, "14"));
        QVERIFY(WithModal(
            [&] { goOn = sheetCommands.keepOrSaveChanges(DocumentCommands::Before::Open); }, no));
        // A No given before Open does not count for closing, so this question still appears.
        QVERIFY(WithModal([&] { goOn = menuCommands.keepOrSaveChanges(); }, no));
    }

    void theQuestionOffersReloadSaveAsAndOverwrite()
    {
        ChangedBehind s;
        QMessageBox* box = nullptr;
        QPoint centre;
        QVERIFY(WithModal([&] { s.save->trigger(); },
                          [&](QWidget* modal) {
                              box = qobject_cast<QMessageBox*>(modal);
                              QVERIFY(box);
                              centre = box->geometry().center();
                              QCOMPARE(box->objectName(), QString("changedOnDiskPrompt"));
                              QCOMPARE(box->parentWidget(), &s.window);
                              QCOMPARE(box->icon(), QMessageBox::Warning);
                              QCOMPARE(box->windowTitle(), QString("File changed on disk"));
                              QVERIFY(box->text().contains(QDir::toNativeSeparators(s.file)));
                              QVERIFY(box->text().contains("changed by another program"));
                              QVERIFY(box->informativeText().contains(
                                  "Reload: the changes made here are discarded"));
                              QCOMPARE(Button(box, "reloadButton")->text(), QString("&Reload"));
                              QCOMPARE(Button(box, "saveAsButton")->text(), QString("Save &as..."));
                              QCOMPARE(Button(box, "overwriteButton")->text(),
                                       QString("&Overwrite"));
                              // Enter keeps both versions, Escape changes nothing.
                              QCOMPARE(box->defaultButton(), Button(box, "saveAsButton"));
                              // Escape maps to Cancel, which leaves the file and memory as they
                              // were.
                              QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
                              box->button(QMessageBox::Cancel)->click();
                          }));
        // The prompt must sit centred over the window to within 4 pixels of Manhattan distance.
        // The failure message prints the prompt's centre.
        QVERIFY2((centre - s.window.geometry().center()).manhattanLength() <= 4,
                 qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));

        SetDisplayLanguage(Language::Japanese);
        // Cancel left the conflict in place, so a second Save shows the prompt again, now in
        // Japanese.
        QVERIFY(WithModal(
            [&] { s.save->trigger(); },
            [&](QWidget* modal) {
                QCOMPARE(modal->windowTitle(), QString("ファイルの変更"));
                QVERIFY(qobject_cast<QMessageBox*>(modal)->text().contains(
                    "他のプログラムによって変更されています"));
                QCOMPARE(Button(modal, "reloadButton")->text(), QString("再読み込み(&R)"));
                QCOMPARE(Button(modal, "saveAsButton")->text(), QString("名前を付けて保存(&A)..."));
                QCOMPARE(Button(modal, "overwriteButton")->text(), QString("上書き(&O)"));
                QTest::keyClick(modal, Qt::Key_Escape);
            }));
    }

    void eachAnswerDoesWhatItSays()
    {
        struct Case {
            const char* answer;
            std::function<void(QWidget*)> give;
            int here, onDisk; // cell 1-1-1 afterwards
            bool modified;
        };
        const QString elsewhere = "elsewhere.VK6";
        // Cell 1-1-1 afterwards: reload takes the disk's 22 into memory and clears the modified
        // mark, and overwrite writes 11 to disk. Cancel keeps 11 here and 22 on disk with changes
        // unsaved. Save as writes 11 to the other file and leaves the first file at 22.
        const Case cases[] = {
            {"reload", [](QWidget* box) { Button(box, "reloadButton")->click(); }, 22, 22, false},
            {"overwrite, by its key",
             [](QWidget* box) {
                 // As the window system delivers it, so that the button's mnemonic sees it.
                 box->activateWindow();
                 QVERIFY(QTest::qWaitForWindowActive(box));
                 QTest::keyClick(box->windowHandle(), Qt::Key_O, Qt::AltModifier);
                 // A mnemonic clicks its button a moment later, as a pressed button shows.
                 QVERIFY(QTest::qWaitFor([box] { return !box->isVisible(); }, 30000));
             },
             11, 11, false},
            {"cancel, by Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, 11,
             22, true},
            {"save as, by Enter", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }, 11,
             22, false},
        };
        for (const Case& c : cases) {
            ChangedBehind s;
            const QString other = QFileInfo(s.file).dir().filePath(elsewhere);
            bool answered = true;
            // The first modal is always the changed-on-disk prompt. If the answer did not close
            // it, it is rejected so the loop can go on, and answered records the failure.
            std::vector<std::function<void(QWidget*)>> answers{[&](QWidget* box) {
                c.give(box);
                // A key that does not answer would leave the question open for good.
                answered = !box->isVisible();
                if (!answered)
                    qobject_cast<QDialog*>(box)->reject();
            }};
            // Only Save as opens a second dialog, a file dialog, which is given the other file
            // name and accepted.
            if (QString(c.answer).startsWith("save as"))
                answers.push_back([&](QWidget* modal) {
                    auto* dialog = qobject_cast<QFileDialog*>(modal);
                    QVERIFY(dialog);
                    dialog->selectFile(other);
                    static_cast<QDialog*>(dialog)->accept();
                });
            QVERIFY2(WithModals([&] { s.save->trigger(); }, answers), c.answer);
            QVERIFY2(answered, c.answer);
            QVERIFY2(s.here() == c.here, c.answer);
            QVERIFY2(ChangedBehind::onDisk(s.file) == c.onDisk, c.answer);
            QVERIFY2(s.core.modified() == c.modified, c.answer);
            // Two answers means the Save as case: the other file must hold 11 and become the
            // current path. In every other case it must not exist and the path stays on the first
            // file.
            if (answers.size() == 2) {
                QCOMPARE(ChangedBehind::onDisk(other), 11);
                QCOMPARE(QString::fromStdString(s.core.currentFilePath()), other);
            } else {
                QVERIFY2(!QFile::exists(other), c.answer);
                QCOMPARE(QString::fromStdString(s.core.currentFilePath()), s.file);
            }
        }
    }

    void aFileTouchedOrDeletedIsSavedWithoutAQuestion()
    {
        // Neither a later modification time with unchanged contents nor a missing file counts as
        // changed by another program. In both cases Save writes 11 without a dialog and clears the
        // modified mark.
        for (const bool deleted : {false, true}) {
            TCore core;
            TFormDataSheet window{core};
            QTemporaryDir dir;
            const QString file = dir.filePath("plant.VK6");
            QVERIFY(core.save(ChangedBehind::native(file)));
            QVERIFY(core.setFromText(1, 1, 1, "11"));
            if (deleted) {
                QVERIFY(QFile::remove(file));
            } else {
                QFile touched(file);
                QVERIFY(touched.open(QIODevice::ReadWrite));
                // The time is moved a full minute ahead so that it differs from the saved file's
                // time even where file times are coarse.
                QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                            QFileDevice::FileModificationTime));
            }
            QVERIFY(!WithModal([&] { window.findChild<QAction*>("saveAction")->trigger(); },
                               [](QWidget* modal) { modal->close(); }));
            QCOMPARE(ChangedBehind::onDisk(file), 11);
            QVERIFY(!core.modified());
        }
    }

    void aFileAnotherProgramIsWritingIsLeftAlone()
    {
        ChangedBehind s;
        // Holding the file's project lock with a zero wait stands for another program in the
        // middle of writing.
        QLockFile other(QString::fromStdString(ProjectLockPath(ChangedBehind::native(s.file))));
        QVERIFY(other.tryLock(0));
        QMessageBox* box = nullptr;
        QString text;
        // The save waits a few seconds for the other program, then says why it did not save.
        QVERIFY(WithModal([&] { s.save->trigger(); },
                          [&](QWidget* modal) {
                              box = qobject_cast<QMessageBox*>(modal);
                              QVERIFY(box);
                              text = box->text();
                              QCOMPARE(box->objectName(), QString("fileInUse"));
                              QCOMPARE(box->parentWidget(), &s.window);
                              box->accept();
                          }));
        // The save must give up: the message names the file, the disk keeps 22 and the change
        // stays unsaved in memory.
        QVERIFY2(text.startsWith(s.file + " is being changed by another program."),
                 qPrintable(text));
        QCOMPARE(ChangedBehind::onDisk(s.file), 22);
        QVERIFY(s.core.modified());
    }

    // Save as, then Undo and Redo by their keys: the title keeps naming the file saved last, the
    // count is against it as saved, and Ctrl+S writes it (never the file saved away from, and
    // without asking for a name), in both languages.
    void undoAfterSaveAsKeepsTheFileItSavedTo()
    {
        for (const Language lang : {Language::English, Language::Japanese}) {
            SetDisplayLanguage(lang);
            const bool ja = lang == Language::Japanese;
            QTemporaryDir dir;
            const QString folder = QFileInfo(dir.path()).canonicalFilePath();
            const QString from = QDir(folder).filePath("s.VK6");
            const QString to = QDir(folder).filePath("u.VK6");
            const QString fresh = QDir(folder).filePath("n.VK6");
            // A default file is saved and its bytes kept, so the test can show later that Save as
            // and the saves after it never write this file again.
            QVERIFY(TCore().save(ChangedBehind::native(from)));
            const auto bytes = [](const QString& path) {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            };
            const QByteArray original = bytes(from);

            TCore core;
            TFormDataSheet window{core};
            auto* commands = window.findChild<DocumentCommands*>();
            auto* changes = window.findChild<QLabel*>("changesPanel");
            QVERIFY(commands && changes);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const auto key = [&](const char* keys) {
                QTest::keySequence(&window, QKeySequence(keys));
            };
            const auto saveAs = [&](const QString& path) {
                const bool asked = WithModal([&] { key("Ctrl+Shift+S"); },
                                             [&](QWidget* modal) {
                                                 auto* dialog = qobject_cast<QFileDialog*>(modal);
                                                 QVERIFY(dialog);
                                                 dialog->selectFile(path);
                                                 static_cast<QDialog*>(dialog)->accept();
                                             });
                // The window is made active again after the file dialog so that the key sequences
                // that follow reach it.
                window.activateWindow(); // back from the dialog, as a window manager does
                return asked && QTest::qWaitForWindowActive(&window);
            };
            // The title, its mark of unsaved changes and the count, after step `step`.
            const auto check = [&](const char* step, const QString& name, bool modified,
                                   int count) {
                const QString where = QString(step) + ": " + window.windowTitle() + " " +
                                      changes->text() + (ja ? " ja" : " en");
                // "[*]" is Qt's placeholder for the modified mark in a window title, so the title
                // must begin with the bare file name.
                QVERIFY2(window.windowTitle().startsWith("(" + name + "[*])"), qPrintable(where));
                QVERIFY2(window.isWindowModified() == modified, qPrintable(where));
                QVERIFY2(changes->text() == (ja ? QString("変更: %1件").arg(count)
                                                : QString("Changes: %1").arg(count)),
                         qPrintable(where));
            };
            // Ctrl+S writes the image into `path` without a question.
            const auto saveInto = [&](const QString& path) {
                // No dialog may appear: Ctrl+S must write straight to the named file.
                QVERIFY(!WithModal([&] { key("Ctrl+S"); }, [](QWidget* modal) { modal->close(); }));
                ConfigImage onDisk;
                QVERIFY(LoadProject(onDisk, ChangedBehind::native(path)));
                QVERIFY(onDisk == core.image());
            };

            QVERIFY(commands->openFile(from));
            QVERIFY(core.setFromText(1, 1, 1, "11"));
            QVERIFY(core.setFromText(1, 1, 7, "50.0"));
            // The count is measured against the state last saved. After two edits it is 2, Save as
            // makes it 0, and each Undo moves one step further away: 1, then 2. Redo comes back to
            // 1, Ctrl+S makes it 0, and Redo then Undo goes 1, then 0 with the mark cleared.
            check("1", "s.VK6", true, 2);
            QVERIFY(saveAs(to));
            check("2", "u.VK6", false, 0);
            key("Ctrl+Z");
            check("3", "u.VK6", true, 1);
            key("Ctrl+Z");
            check("4", "u.VK6", true, 2);
            key("Ctrl+Y");
            check("5", "u.VK6", true, 1);
            saveInto(to);
            check("6", "u.VK6", false, 0);
            QCOMPARE(bytes(from), original); // the file saved away from is untouched
            key("Ctrl+Y");
            check("7", "u.VK6", true, 1);
            key("Ctrl+Z");
            check("8", "u.VK6", false, 0);

            // An untitled configuration saved under a name keeps it through Undo.
            key("Ctrl+Z");
            QVERIFY(core.setFromText(1, 1, 1, "33"));
            // After a new configuration the title reads Untitled, and one edit counts 1.
            core.newConfiguration(TCore::NewChoice::Both);
            const QString untitled = ja ? "無題" : "Untitled";
            QVERIFY(core.setFromText(1, 1, 1, "44"));
            check("9", untitled, true, 1);
            QVERIFY(saveAs(fresh));
            // Save as gives the untitled configuration the name n.VK6. Undo then keeps that name
            // in the title, and Ctrl+S writes into it.
            check("10", "n.VK6", false, 0);
            key("Ctrl+Z");
            check("11", "n.VK6", true, 1);
            saveInto(fresh);
            // s.VK6 must still be byte-for-byte as first saved at the end of the whole sequence.
            QCOMPARE(bytes(from), original);
        }
    }

    // A file of the right size holding anything opens, and says after Open that it may be no
    // configuration; a file saved here, even with values out of range, opens without a word.
    void aFileThatMayBeNoConfigurationIsSaidSoOnOpening()
    {
        QTemporaryDir dir;
        const QString noise = dir.filePath("noise.VK6"), ours = dir.filePath("ours.VK6");
        // The noise file has exactly the project file size but arbitrary bytes.
        QByteArray random(static_cast<qsizetype>(kProjectFileSize), '\0');
        // A linear congruential generator with a fixed seed of 7 takes the top byte of each state,
        // so the same bytes appear on every run.
        uint32_t state = 7;
        for (char& c : random) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 24);
        }
        QFile file(noise);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(random) == random.size());
        file.close();
        ConfigImage damaged;
        MakeStartupImage(damaged);
        // A value out of range is stored in cell 1-1-1 of a startup image. Because SaveProject
        // writes it, the file must still open with no message.
        Put(damaged, 1, 1, 1, -21808);
        QVERIFY(SaveProject(damaged, ChangedBehind::native(ours)));

        TCore core;
        TFormDataSheet window(core);
        auto* commands = window.findChild<DocumentCommands*>();
        QVERIFY(commands);
        for (Language lang : {Language::English, Language::Japanese}) {
            SetDisplayLanguage(lang);
            bool opened = false;
            // MessageOf captures the message shown during the call. The noise file still opens and
            // becomes the current path, and the warning must equal UnrecognizedFileWarning for the
            // loaded image in each language.
            const QString message = MessageOf([&] { opened = commands->openFile(noise); });
            QVERIFY(opened);
            QCOMPARE(core.currentFilePath(), ChangedBehind::native(noise));
            QCOMPARE(message, QString::fromStdString(UnrecognizedFileWarning(core.image(), lang)));
            QVERIFY(!message.isEmpty());
        }
        SetDisplayLanguage(Language::English);
        bool opened = false;
        QCOMPARE(MessageOf([&] { opened = commands->openFile(ours); }), QString());
        QVERIFY(opened);
    }

    // File > Restore backup... asks in a window titled as the command, whose list shows a backup's
    // whole name and its whole date, in either language.
    void theRestoreBackupDialogHasItsTitleAndWholeDates()
    {
        QTemporaryDir data;
        // Qt's standard data location on Linux follows XDG_DATA_HOME, so the backup folder lands
        // under the temporary folder. The variable is cleared at the end of the test.
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        const QString folder = data.filePath("twpvk6/backups");
        QVERIFY(QDir().mkpath(folder));
        QFile backup(folder + "/20261214-093012-demo-C01_12345.VK6");
        QVERIFY(backup.open(QIODevice::WriteOnly));
        // A zero-filled file of the project size serves as the single backup listed.
        backup.write(QByteArray(int(kProjectFileSize), '\0'));
        backup.close();
        for (const auto& [lang, title] :
             {std::pair{Language::English, QString("Restore backup")},
              std::pair{Language::Japanese, QString("バックアップから復元")}}) {
            SetDisplayLanguage(lang);
            TCore core;
            QWidget window;
            DocumentCommands commands(core, &window);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(WithModal(
                [&] { commands.restoreBackupAction()->trigger(); },
                [&](QWidget* modal) {
                    auto* dialog = qobject_cast<QFileDialog*>(modal);
                    QVERIFY(dialog);
                    QCOMPARE(dialog->windowTitle(), title);
                    auto* view = dialog->findChild<QTreeView*>("treeView");
                    QVERIFY(view);
                    // The file dialog fills its list in the background, so the row count is polled
                    // until the one backup appears.
                    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
                    const QHeaderView* header = view->header();
                    // Column 3 is the modified-date column of QFileDialog's detail view.
                    const int date = 3;
                    const QString shown =
                        view->model()->index(0, date, view->rootIndex()).data().toString();
                    QVERIFY(!shown.isEmpty());
                    // The name whole (it says when and from where), the date whole and in view.
                    QTRY_VERIFY(
                        header->sectionSize(0) >
                        view->fontMetrics().horizontalAdvance(QFileInfo(backup).fileName()) + 16);
                    QTRY_VERIFY2(header->sectionViewportPosition(date) +
                                         header->sectionSize(date) <=
                                     view->viewport()->width(),
                                 qPrintable(shown));
                    QVERIFY(header->sectionSize(date) >
                            view->fontMetrics().horizontalAdvance(shown));
                    dialog->reject();
                }));
        }
        SetDisplayLanguage(Language::English);
        qunsetenv("XDG_DATA_HOME");
    }

    void aSaveThatFailsSaysWhyUnderFileError()
    {
        // The current file's folder is gone; where a file system of its own can be mounted, the
        // file also sits on a disk with no room for a second copy.
        QTemporaryDir dir;
        const QString gone = dir.filePath("gone/plant.VK6");
        // 5 × 4096 = 20480 bytes.
        SmallDisk disk(5 * 4096); // the file and its lock file fit once
        struct Case {
            QString file;
            const char* en;
            const char* ja;
        };
        std::vector<Case> cases{{gone, "The folder was not found", "フォルダーが見つかりません"}};
        // The missing-folder case always runs. The full-disk case is added only where the small
        // disk could be mounted.
        if (disk.mounted())
            cases.push_back({disk.filePath("plant.VK6"), "No space left on the device",
                             "ディスクの空き容量がありません"});
        for (const Case& k : cases) {
            for (const Language lang : {Language::English, Language::Japanese}) {
                SetDisplayLanguage(lang);
                TCore core;
                TFormDataSheet window{core};
                QVERIFY(QDir().mkpath(QFileInfo(k.file).path()));
                QVERIFY(core.save(ChangedBehind::native(k.file)));
                if (k.file == gone)
                    QVERIFY(QDir(QFileInfo(gone).path()).removeRecursively());
                QVERIFY(core.setFromText(1, 1, 1, "11"));
                QString text;
                QVERIFY(WithModal([&] { window.findChild<QAction*>("saveAction")->trigger(); },
                                  [&](QWidget* modal) {
                                      auto* box = qobject_cast<QMessageBox*>(modal);
                                      QVERIFY(box);
                                      QCOMPARE(box->objectName(), QString("fileError"));
                                      QCOMPARE(box->parentWidget(), &window);
                                      text = box->text();
                                      box->accept();
                                  }));
                const bool ja = lang == Language::Japanese;
                // The message is a FILE ERROR heading, the reason, a blank line and the file's
                // path, with the heading and reason in the current language.
                QCOMPARE(text, (ja ? QString("ファイルエラーが発生しました。\n") + k.ja
                                   : QString("FILE ERROR.\n") + k.en) +
                                   "\n" + k.file);
                QVERIFY(core.modified()); // the change is still only here
                QCOMPARE(Raw(core.image(), 1, 1, 1), 11);
                QFile::remove(k.file); // room for the next round
            }
        }
    }
};

QTEST_MAIN(DocumentCommandsTest)
#include "DocumentCommandsTest.moc"
