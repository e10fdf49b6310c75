#pragma once

#include <QMainWindow>
#include <QStringList>

class QAction;

namespace vk6 {

class TCore;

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

    // Builds the picture again and refreshes the remaining-time panel.
    void refreshDesignSheet();
    void showRemainingTime();
    // Checks the bypass item whose count equals `count` (none for a count outside 0..5).
    void checkBypassItem(int count);
    // The display position of the last right click (0: none) and the picture's hit test.
    int lastHitPosition() const;
    static int HitPosition(double x, double y, double scaleX, double scaleY);

    // The File commands once their dialog has given a path. Open sets the current file name first
    // and keeps it even when the read fails; every failure shows the file-error message and leaves
    // the image as it was. The picture is written as a 1-bit BMP, or as PNG when `png`.
    bool openFile(const QString& path);
    bool saveFile(const QString& path);
    bool savePicture(const QString& path, bool png);
    // The name filters the picture export offers in the display language (BMP, then PNG).
    static QStringList PictureFilters();

signals:
    // After Open or New: the data sheet refills (title included) and the graph replots.
    void configurationReplaced();
    // After Save: the data sheet refills its title.
    void configurationSaved();
    void showDataSheetRequested();
    void outputCategoryRequested();
    void unitEditorRequested(int position);

private:
    struct Private;
    Private* d;
};

} // namespace vk6
