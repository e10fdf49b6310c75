#include "units/ui/EditorGrid.h"

namespace vk6 {

// Tab in a cell being typed in takes the value and leaves the grid, as Tab does elsewhere in the
// grid: on to the next control (OK after the terminal grid), not to the next cell.
void EditorGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
    if (next || previous)
        focusNextPrevChild(next);
}

} // namespace vk6
