#pragma once

#include "datasheet/ui/CellCursor.h"

#include <QMainWindow>

class QAction;

namespace vk6 {

class InstrumentLink;
class TCore;
class DataSheetComparison;
class ParameterFinder;
class UsageDialog;

// The data sheet: the 18 categories as an outline and the selected one as a grid of value cells,
// edited by typing or from the right-click value menu; File (New/Open/Save from the design sheet,
// CSV/HTML export, Quit), Display (breakpoint graph), Communication (Read/Write through the
// progress dialog), Option (Type setting) and the Design sheet switch. What it shows follows the
// core's change signals; every edit goes through one of the core's operations.
class TFormDataSheet : public QMainWindow, public CellCursor {
    Q_OBJECT
public:
    explicit TFormDataSheet(TCore& core, QWidget* parent = nullptr);

    // The link whose port the title names when it is the demo instrument; followed from now on.
    void showPortOf(const InstrumentLink& link);

    // Outline item for category 1..18 (0 selects SETUP DATA, as a click on the root does).
    void selectCategory(int category);
    int currentCategory() const;
    // Refills the grid of the selected category and the title (caption with file name and model
    // code). Done by the window itself whenever the core announces a change.
    void fillGrid();
    // Puts the cursor on column 2, row 1 and refreshes the cell's hint, menu and edit permission.
    void moveToFirstValue();
    // The status-bar hint of the current cell.
    QString hintText() const;
    // Puts the cursor on a value cell, its category selected.
    void goToCell(int category, int instance, int item) override;
    // The value cell the cursor is on; false when it is on none.
    bool currentCell(int& category, int& instance, int& item) const override;
    // The comparison commands and their panel.
    DataSheetComparison* comparison() const;
    // The usage list of a cell (its right-click menu's Used by...).
    UsageDialog* usageList() const;
    // The search field (Ctrl+F).
    ParameterFinder* finder() const;

signals:
    void showDesignSheetRequested();
    void hideDesignSheetRequested();
    void showGraphRequested();
    // Read and Write from the instrument; a read is asked for only once unsaved changes were
    // saved or given up.
    void readRequested();
    void writeRequested();
    // Compare with the instrument: read it into a second configuration.
    void compareInstrumentRequested();
    // The usage list asks for a unit of the design sheet, or for its unit editor.
    void unitRequested(int unit);
    void unitEditRequested(int unit);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Private;
    Private* d;
};

} // namespace vk6
