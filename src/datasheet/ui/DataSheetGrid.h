#pragma once

#include <QTableView>

class QAbstractItemModel;

namespace vk6 {

// The data sheet's grid. The code and name columns stay in place when the value columns scroll: a
// second view showing only them lies over the left edge and follows the vertical scrolling. The
// value columns scroll by whole columns, so the first one shown always starts at the edge of the
// fixed ones and no value is ever seen cut off at its left. Typing on a cell that cannot be edited
// does nothing (no jump to a cell with a matching text). The code column is 60 pixels wide, the
// name column 200 until the user drags its right edge (the width then holds for every category);
// each new category sizes its value columns to their longest text (at least a typed value's
// width); rows are 22 pixels high.
class DataSheetGrid : public QTableView {
public:
    explicit DataSheetGrid(QAbstractItemModel* model);

    static constexpr int kCodeColumnWidth = 60;
    static constexpr int kNameColumnWidth = 200;
    static constexpr int kMinNameColumnWidth = 60;
    static constexpr int kMaxNameColumnWidth = 640;

    // The width of the name column, within kMinNameColumnWidth..kMaxNameColumnWidth.
    int nameColumnWidth() const { return m_nameWidth; }
    void setNameColumnWidth(int width);

    void keyboardSearch(const QString&) override {}
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    static constexpr int kFixedColumns = 2;

    int fixedWidth() const;
    // A new category: the code and name widths, the value columns sized to their texts, and the
    // overlay shows the first two columns.
    void resetColumns();
    void sizeValueColumns();
    void placeFixedColumns();
    // The scroll offset nearest `offset` (the next one up, or down) at which a value column starts
    // right at the edge of the fixed columns; past the start of the last column, that start.
    int columnOffset(int offset, bool up) const;
    void snapToColumn(int offset);

    QTableView* m_fixed = nullptr;
    int m_nameWidth = kNameColumnWidth;
    int m_offset = 0; // the last offset scrolled to
};

} // namespace vk6
