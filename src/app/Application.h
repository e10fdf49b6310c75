#pragma once

#include "comm/InstrumentLink.h"
#include "document/UCore.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class QTimer;

namespace vk6 {

class TFormMenu;
class TFormAbout;
class TFormDataSheet;
class TFormDesignSheet;
class TFormGraph;
class TFormCommSetup;
class TFormCommProgress;
class TFormTrend;
class DocumentCommands;

// The running program: the core, the link to the instrument and the windows, wired so that they
// show and hide one another. The main window is made at start (after the language is fixed, which
// every caption follows); every other window the first time it is needed, through its accessor,
// and kept from then on. What each window displays follows the core's change signals, to which
// every window subscribes itself when it is made.
class TApplication : public QObject {
    Q_OBJECT
public:
    // Decides the language and loads the computation definitions; false (with nothing created but
    // the core) when the definition file cannot be opened.
    TApplication();
    ~TApplication() override;
    bool definitionsLoaded() const { return m_definitionFailures.empty(); }
    // Why no definition file could be opened, for each place looked in.
    const std::vector<FileStatus>& definitionFailures() const { return m_definitionFailures; }

    TCore& core() { return m_core; }
    // The way to the instrument that every window talking to it shares.
    InstrumentLink& link() { return m_link; }
    TFormMenu* menu() const { return m_menu.get(); }
    // The other windows, made on the first call (none without the definitions).
    TFormAbout* about();
    TFormDataSheet* dataSheet();
    TFormDesignSheet* designSheet();
    TFormGraph* graph();
    TFormCommSetup* commSetup();
    TFormCommProgress* commProgress();
    TFormTrend* trend();

    // The Setup command: the main window hides while the data sheet is open.
    void setup();
    // A project file given on the command line (or by the file manager): opened, and the data
    // sheet shown; "FILE ERROR." over the main window when it cannot be read.
    bool openFromCommandLine(const QString& path);
    // A later start of the program asked this one to come forward: the window the user works in
    // (and a dialog over it) comes to the front, un-minimized. A `file` it handed over is opened
    // as File > Open opens it, with the question about unsaved changes; while a dialog or menu is
    // open, or another command waits for an answer, it is kept and opened once they have closed.
    void comeForward(const QString& file = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wire();
    // The history's folder from the settings (or TWPVK6_HISTORY): none when it is turned off.
    void applyHistorySetting();
    // The connections of a window that has just been made.
    void wireDataSheet();
    void wireDesignSheet();
    // Opens the handed files, unless something is open that they would interrupt.
    void openHandedFiles();
    // The File commands of the window in front: the data sheet's while it is shown.
    DocumentCommands* frontCommands() const;

    // Before the core, which records in it while it lives.
    ConfigurationHistory m_versionHistory{ConfigurationHistory::ChosenFolder()};
    TCore m_core;
    InstrumentLink m_link;
    std::vector<FileStatus> m_definitionFailures;
    std::unique_ptr<TFormMenu> m_menu;
    std::unique_ptr<TFormDesignSheet> m_designSheet;
    std::unique_ptr<TFormAbout> m_about;
    std::unique_ptr<TFormDataSheet> m_dataSheet;
    std::unique_ptr<TFormGraph> m_graph;
    std::unique_ptr<TFormCommSetup> m_commSetup;
    std::unique_ptr<TFormCommProgress> m_commProgress;
    std::unique_ptr<TFormTrend> m_trend;
    DocumentCommands* m_menuCommands = nullptr; // the File commands of the main window
    QStringList m_handedFiles;                  // handed over, not yet opened, oldest first
    QTimer* m_handedRetry = nullptr;            // looks again while they have to wait
    bool m_openingHanded = false;
};

} // namespace vk6
