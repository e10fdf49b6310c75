#pragma once

#include <QObject>

#include <string>

class QAction;
class QDockWidget;
class QListWidget;
class QMenu;
class QMainWindow;

namespace vk6 {

class TCore;
class CellCursor;

// The data sheet's comparison commands: compare the configuration with a file, with the
// instrument or with the start-up configuration; the panel listing the differences (a click goes
// to the cell); the next and previous difference; the other value taken into a cell; the end of
// the comparison. What is compared lives in the core, which keeps the differences up to date; the
// grid highlights the differing cells and the outline marks their categories.
class DataSheetComparison : public QObject {
    Q_OBJECT
public:
    // For the data sheet `window`, moving its cursor `cursor`.
    DataSheetComparison(TCore& core, QMainWindow* window, CellCursor& cursor);

    QMenu* menu() const { return m_menu; }
    QDockWidget* panel() const { return m_panel; }
    QListWidget* list() const { return m_list; }
    QAction* compareFileAction() const { return m_file; }
    QAction* compareInstrumentAction() const { return m_instrument; }
    QAction* compareDefaultsAction() const { return m_defaults; }
    QAction* nextAction() const { return m_next; }
    QAction* previousAction() const { return m_previous; }
    QAction* takeOtherAction() const { return m_take; }
    QAction* endAction() const { return m_end; }
    // "Save differences as...": the differences shown, as the lines `vk6 diff` prints, into a
    // patch file that takes the configuration to the one compared with (Edit > "Apply changes
    // from file..." or `vk6 apply`). Also in the panel's context menu.
    QAction* saveDifferencesAction() const { return m_saveDifferences; }

    // Compares with the project file at `path`; false (with the file error) when it cannot be
    // read.
    bool compareWithFile(const QString& path);
    void compareWithDefaults();
    // Writes the differences shown to `path` (UTF-8, a line each), replacing the file whole;
    // false (with the file error) when it cannot be written or nothing is compared.
    bool saveDifferences(const QString& path);
    // Which way the saved differences go, as the save dialog and the file's first line say it:
    // from the configuration to the one compared with.
    std::string differencesDirection() const;
    // The name the save dialog offers: "<file>-differences.txt" beside the configuration's file.
    QString defaultDifferencesPath() const;
    // Moves to the next (or previous) differing cell after (before) the current one, wrapping
    // around; false when no cell differs.
    bool step(bool forward);
    // Whether the cell differs in the comparison shown.
    bool differs(int category, int instance, int item) const;

signals:
    // The user asked to compare with the instrument (read through the progress dialog).
    void compareInstrumentRequested();
    // A difference in the unit program was chosen: the design sheet frames it.
    void showDesignSheetRequested();

private:
    void refresh();
    void goToRow(int row);

    TCore& m_core;
    QMainWindow* m_window;
    CellCursor& m_cursor;
    QMenu* m_menu = nullptr;
    QDockWidget* m_panel = nullptr;
    QListWidget* m_list = nullptr;
    QAction* m_file = nullptr;
    QAction* m_instrument = nullptr;
    QAction* m_saved = nullptr;
    QAction* m_defaults = nullptr;
    QAction* m_next = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_take = nullptr;
    QAction* m_end = nullptr;
    QAction* m_saveDifferences = nullptr;
};

} // namespace vk6
