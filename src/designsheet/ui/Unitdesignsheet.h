#pragma once

#include <QMainWindow>
#include <QStringList>

class QAction;

namespace vk6 {

class TCore;
class UsageDialog;

// The design sheet window: the picture in a scroll area, the bypass menu, the reduced display,
// the right-click hit test, panning and scrolling, the remaining-time and legend panels, the
// picture export, and the File commands New, Open and Save that the data sheet shows too.
class TFormDesignSheet : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormDesignSheet(TCore& core, QWidget* parent = nullptr);

    QAction* newAction() const;
    QAction* openAction() const;
    QAction* saveAction() const;

    // Builds the picture again and refreshes the remaining-time panel (done by the window itself
    // whenever the core announces a change).
    void refreshDesignSheet();
    void showRemainingTime();
    // Checks the bypass item whose count equals `count` (none for a count outside 0..5).
    void checkBypassItem(int count);
    // The display position of the last right click (0: none).
    int lastHitPosition() const;

    // The selected unit: framed on the window's picture, what feeds it and what reads it framed
    // too (exports stay as the sheet is). 0 or a unit that is not registered clears it; the box
    // is scrolled into view when `scrollTo`.
    void selectUnit(int unit, bool scrollTo = true);
    int selectedUnit() const;
    // The unit editor at the unit's position, the unit selected.
    void editUnit(int unit);
    // The usage list this window shows (References > Used by..., Unused..., the popup).
    UsageDialog* usageList() const;
    QAction* usedByAction() const;
    QAction* unusedAction() const;

    // The File commands once their dialog has given a path, through the core's Open and Save;
    // every failure shows the file-error message and leaves the image as it was. The picture is
    // written as a 1-bit BMP, or as PNG when `png`.
    bool openFile(const QString& path);
    bool saveFile(const QString& path);
    bool savePicture(const QString& path, bool png);
    // The name filters the picture export offers in the display language (BMP, then PNG).
    static QStringList PictureFilters();

signals:
    void showDataSheetRequested();
    void outputCategoryRequested();
    void unitEditorRequested(int position);
    // The usage list asks for a data sheet cell.
    void cellRequested(int category, int instance, int item);

private:
    struct Private;
    Private* d;
};

} // namespace vk6
