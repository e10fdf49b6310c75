#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace vk6 {

class TCore;
class TFormUnitDelete;

// The File commands on the configuration, as one window offers them: New, Open, Save, Save as and
// the recent files, each with its standard shortcut, every dialog and message centred on that
// window. Unsaved changes are never lost: before New or Open replaces them, and before a window
// closes, the user is asked whether to save them, and only a successful save, or No, goes on.
class TDocumentCommands : public QObject {
    Q_OBJECT
public:
    TDocumentCommands(TCore& core, QWidget* window);

    QAction* newAction() const { return m_new; }
    QAction* openAction() const { return m_open; }
    QAction* saveAction() const { return m_save; }
    QAction* saveAsAction() const { return m_saveAs; }
    // The last files opened or saved, newest first; filled each time it opens.
    QMenu* recentMenu() const { return m_recent; }

    // Asks "Do you wish to save data before closing?" when there are unsaved changes. True when
    // the caller may go on: nothing to save, No, or Yes and the save succeeded.
    bool keepOrSaveChanges();
    void newConfiguration();
    bool open();
    bool openFile(const QString& path);
    // Writes to the current file, or asks for a name when there is none yet.
    bool save();
    bool saveAs();

    // The recent files as stored (at most eight, newest first).
    static QStringList RecentFiles();
    // The window the Initialization dialog is centred on (the program's main window).
    static void SetMainWindow(QWidget* window);

private:
    bool saveTo(const QString& path);
    void remember(const QString& path);
    void fillRecentMenu();

    TCore& m_core;
    QWidget* m_window;
    TFormUnitDelete* m_newDialog = nullptr;
    QAction* m_new;
    QAction* m_open;
    QAction* m_save;
    QAction* m_saveAs;
    QMenu* m_recent;
};

} // namespace vk6
