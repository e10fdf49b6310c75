#pragma once

#include <QTableView>

namespace vk6 {

// A grid of the unit dialog: typing never jumps to a cell with a matching text, and Tab in a cell
// being typed in takes the value and leaves the grid.
class EditorGrid : public QTableView {
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString&) override {}
    bool editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

} // namespace vk6
