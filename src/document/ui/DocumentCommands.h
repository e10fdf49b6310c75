#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

class QAction;
class QDialog;
class QMenu;
class QWidget;

namespace vk6 {

class DocumentWindows;
class TCore;
class TFormUnitDelete;
class VersionsDialog;

// The File commands on the configuration, as one window offers them: New, Open, Save, Save as and
// the recent files, each with its standard shortcut, every dialog and message centred on that
// window. Unsaved changes are never lost: before New or Open replaces them, and before a window
// closes, the user is asked whether to save them, and only a successful save, or No, goes on.
// Nor are another program's: a Save over a file that has changed on disk since it was opened or
// saved here first asks whether to reload it, save as another file or overwrite it.
class DocumentCommands : public QObject {
    Q_OBJECT
public:
    DocumentCommands(TCore& core, QWidget* window);
    ~DocumentCommands() override;

    QAction* newAction() const { return m_new; }
    QAction* openAction() const { return m_open; }
    QAction* saveAction() const { return m_save; }
    QAction* saveAsAction() const { return m_saveAs; }
    // The last files opened or saved, newest first; every window's menu follows a change at once
    // (a submenu that is disabled never opens, so it cannot wait until it does).
    QMenu* recentMenu() const { return m_recent; }
    // "Restore backup...": a backup of an instrument (from the backups folder unless the user goes
    // elsewhere) opened as an untitled configuration, ready to be written back.
    QAction* restoreBackupAction() const { return m_restore; }
    bool restoreBackup(const QString& path);
    // "Save with note..." (Ctrl+Alt+S): asks for a line, then saves as Save does; the version the
    // save records in the history carries the line as its note. Disabled while no history is kept.
    QAction* saveWithNoteAction() const { return m_saveWithNote; }
    bool saveWithNote();
    // "Versions...": the versions of the configuration kept in the history (VersionsDialog), in a
    // window of its own. Disabled while no history is kept.
    QAction* versionsAction() const { return m_versionsAction; }
    void showVersions();
    // The versions window, once shown (null before).
    VersionsDialog* versionsDialog() const { return m_versionsWindow; }
    // Enables the history's commands as the document's history is kept or not (it may be set, or
    // turned on or off, after the windows are made).
    void refreshHistoryActions();
    // Option > "History folder...": whether to keep the history and where (HistoryFolderDialog).
    QAction* historyFolderAction() const { return m_historyFolder; }
    bool editHistoryFolder();
    // After the history's settings were changed in that dialog, the owner of the history applies
    // them (DocumentWindows::historyFolderEdited).

    // The Edit commands on the document's undo stack: "Undo <step>" (Ctrl+Z), "Redo <step>"
    // (Ctrl+Y, Ctrl+Shift+Z), each naming the step it undoes or redoes and disabled when there is
    // none, and "Undo history...", a list of the steps where a click goes back to any of them.
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }
    QAction* undoHistoryAction() const { return m_undoHistoryAction; }
    // The undo history's list, once shown (null before).
    QDialog* undoHistoryDialog() const { return m_undoList; }
    // "Apply changes from file...": a patch file (the lines of `vk6 diff`, the text form or a
    // template) chosen, read and shown line by line against the configuration (PatchDialog),
    // whose Apply takes the ticked lines as one step of the history, as `vk6 apply` would.
    QAction* applyPatchAction() const { return m_applyPatch; }
    // The patch at `path` shown for applying; true when its lines were applied. A file that
    // cannot be read gets the file error and changes nothing.
    bool applyPatchFile(const QString& path);

    // What is about to replace or drop the configuration.
    enum class Before { Closing, New, Open, Read };
    // Asks whether to save the unsaved changes first, in words that say what is about to happen
    // ("Do you wish to save data before closing?" when a window closes). True when the caller may
    // go on: nothing to save, No, or Yes and the save succeeded. A No given when a window closed
    // stands for the other windows' closing until the configuration changes again.
    bool keepOrSaveChanges(Before what = Before::Closing);
    void newConfiguration();
    bool open();
    bool openFile(const QString& path);
    // Writes to the current file, or asks for a name when there is none yet.
    bool save();
    bool saveAs();

    // The recent files as stored (at most eight, newest first).
    static QStringList RecentFiles();

private:
    enum class ChangeAnswer { Reload, SaveAs, Overwrite, Cancel };

    // Writes the image to `path`; over the current file only after asking, if another program
    // has changed it meanwhile. True when the image was saved.
    bool saveTo(const QString& path);
    ChangeAnswer askAboutChangeOnDisk(const QString& path);
    void remember(const QString& path);
    void showUndoHistory();
    void refreshStepActions();
    void fillRecentMenu();
    // Stores the recent files and refills the menu of every window's commands.
    void storeRecentFiles(const QStringList& files);

    TCore& m_core;
    QPointer<DocumentWindows> m_windows; // shared with every window on the document
    QWidget* m_window;
    TFormUnitDelete* m_newDialog = nullptr;
    QAction* m_new;
    QAction* m_open;
    QAction* m_save;
    QAction* m_saveAs;
    QMenu* m_recent;
    QAction* m_restore;
    QAction* m_undo;
    QAction* m_redo;
    QAction* m_undoHistoryAction;
    QDialog* m_undoList = nullptr;
    QAction* m_applyPatch;
    QAction* m_saveWithNote;
    QAction* m_versionsAction;
    QAction* m_historyFolder;
    VersionsDialog* m_versionsWindow = nullptr;
};

} // namespace vk6
