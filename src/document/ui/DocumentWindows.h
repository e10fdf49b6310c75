#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vk6 {

class TCore;

// What the windows of one document share: the news that the recent files changed (every window's
// menu of them follows at once), a "No" to saving given when one
// window closed (it stands for the others' closing until the configuration changes again), the
// main window the New dialog is centred on, and the request to apply a new history folder. One
// for each TCore, a child of it: it lives and dies with the document, and nothing of it is
// global.
class DocumentWindows : public QObject {
    Q_OBJECT
public:
    // The one of `core`, made on first use.
    static DocumentWindows& Of(TCore& core);

    TCore& core() const { return m_core; }

    void setMainWindow(QWidget* window) { m_mainWindow = window; }
    QWidget* mainWindow() const { return m_mainWindow; }

    // The user chose not to save the unsaved changes as a window closed.
    void letChangesGo() { m_changesLetGo = true; }
    bool changesLetGo() const { return m_changesLetGo; }

signals:
    // The history's settings were changed in the options: its owner applies them (the document
    // then announces its history again).
    void historyFolderEdited();
    // The recent files were stored anew: every window's menu of them follows.
    void recentFilesChanged();

private:
    explicit DocumentWindows(TCore& core);

    TCore& m_core;
    QPointer<QWidget> m_mainWindow;
    bool m_changesLetGo = false;
};

} // namespace vk6
