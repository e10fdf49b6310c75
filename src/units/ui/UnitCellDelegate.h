#pragma once

#include <QStyledItemDelegate>

namespace vk6 {

// The unit dialog's cell editor: centred, at most `maxLength` characters, with the grid's key
// filter. A text left as it was is not handed on (opening and leaving an editor is no edit).
class UnitCellDelegate : public QStyledItemDelegate {
public:
    UnitCellDelegate(int maxLength, QObject* keyFilter, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    int m_maxLength;
    QObject* m_keyFilter;
};

} // namespace vk6
