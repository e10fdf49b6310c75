#pragma once

#include <QTableView>

class QAbstractItemModel;

namespace vk6 {

// The data sheet's grid. The code and name columns stay in place when the value columns scroll: a
// second view showing only them lies over the left edge and follows the vertical scrolling. The
// value columns scroll by whole columns, so the first one shown always starts at the edge of the
// fixed ones and no value is ever seen cut off at its left; only a column wider than the room right
// of the fixed ones scrolls on within itself, so that its end can be seen too. In a view too narrow
// for the fixed columns and a value column the overlay cuts the name column short, so every value
// can be reached at any size. Typing on a cell that cannot be edited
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
    static constexpr int kMinRoom = 160;

    int fixedWidth() const;
    // A new category: the code and name widths, the value columns sized to their texts, and the
    // overlay shows the first two columns.
    void resetColumns();
    void sizeValueColumns();
    void placeFixedColumns();
    // Where the overlay of the fixed columns ends: at their right edge when the view has room for
    // them and the widest value column or kMinRoom pixels of values; in a narrower view the name
    // column is cut (down to the code column alone), so that values still show.
    int edge() const;
    // The width right of the overlay in which value columns show.
    int room() const;
    // The scroll offset nearest `offset` (the next one up, or down) at which a value column starts
    // right at the edge of the fixed columns, or `offset` itself when it lies within a column
    // wider than the room (between its start and where its end shows); past the last such
    // offset, that one.
    int columnOffset(int offset, bool up) const;
    void snapToColumn(int offset);

    QTableView* m_fixed = nullptr;
    int m_nameWidth = kNameColumnWidth;
    int m_offset = 0; // the last offset scrolled to
};

} // namespace vk6
