#pragma once

#include <QTableView>

class QAbstractItemModel;

namespace vk6 {

// The data sheet's grid. The code and name columns stay in place when the value columns scroll: a
// second view showing only them lies over the left edge and follows the vertical scrolling. Typing
// on a cell that cannot be edited does nothing (no jump to a cell with a matching text). Each new
// category starts with the standard widths: code 60, name 200, values 150 pixels; rows are 22
// pixels high.
class DataSheetGrid : public QTableView {
public:
    explicit DataSheetGrid(QAbstractItemModel* model);

    void keyboardSearch(const QString&) override {}
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    static constexpr int kFixedColumns = 2;

    int fixedWidth() const;
    // A new category: the standard column widths, and the overlay shows the first two columns.
    void resetColumns();
    void placeFixedColumns();

    QTableView* m_fixed = nullptr;
};

} // namespace vk6
