#pragma once

#include "model/Language.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vk6 {

class TCore;

// The command that opens the list for a unit or a cell, in every window that offers it, and the
// list's title.
inline constexpr BiText kUsedByCommand{"使用箇所(&U)...", "&Used by..."};
inline constexpr BiText kUsedByTitle{"使用箇所", "Used by"};

// Where a signal is used, as a list beside the window that asked: what a unit reads and what
// reads it, where a data sheet cell's signal is used, or the units nothing reads. It follows the
// configuration while it is open. A click on an entry asks to go to its unit or cell; a
// double-click on a unit (or Edit unit...) asks to edit it. The window that owns the list does
// the going.
class UsageDialog : public QDialog {
    Q_OBJECT
public:
    explicit UsageDialog(TCore& core, QWidget* parent);

    void showUnit(int unit);
    void showCell(int category, int item);
    void showUnused();

    QTreeWidget* list() const;
    QPushButton* editButton() const;
    // The hint under the list.
    QLabel* hint() const;

signals:
    void unitChosen(int unit);
    void unitEditChosen(int unit);
    void cellChosen(int category, int instance, int item);

private:
    struct Private;
    Private* d;
};

} // namespace vk6
