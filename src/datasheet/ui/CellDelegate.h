#pragma once

#include <QObject>
#include <QStyledItemDelegate>

namespace vk6 {

// The most characters a value cell takes.
inline constexpr int kMaxEditLength = 7;

// Discards the keys a value cell refuses before they reach the grid or the cell editor. A cell
// takes Backspace, Enter, "-", "." and the digits; keys that type nothing (cursor movement,
// Escape, Tab, function keys) are left to the grid and its editor.
class CellKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The cell editor: the cell's font, at most kMaxEditLength characters, refused keys filtered out
// by `keyFilter`. A
// cell whose text was not changed is not stored again (so opening and leaving an editor does not
// mark the data modified).
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(QObject* keyFilter, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    QObject* m_keyFilter;
};

} // namespace vk6
