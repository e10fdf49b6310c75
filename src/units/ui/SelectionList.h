#pragma once

#include <QListWidget>

class QDialog;
class QLayout;

namespace vk6 {

// The list of the unit editor's two selection dialogs: items in columns of equal width, read top
// to bottom and then left to right, in the monospaced font 16 pixels high, the selection in sky
// blue. A double click on an item or Enter takes it (the dialog's OK).
class SelectionList : public QListWidget {
public:
    SelectionList(int columns, int rows, QDialog* dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_columns;
    int m_rowHeight;
};

// OK (the default button) and Cancel under a selection list; the dialog's caption is also the
// list's accessible name.
void LayOutSelectionDialog(QDialog* dialog, SelectionList* list);

} // namespace vk6
