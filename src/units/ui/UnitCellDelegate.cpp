/*
 * Supplies the grids' one-line cell editor: createEditor builds a frameless, centred QLineEdit
 * capped at the delegate's length and watched by the shared key filter, setEditorData loads the
 * cell's display text, and setModelData writes back only text that differs.
 */
#include "units/ui/UnitCellDelegate.h"

#include <QLineEdit>

namespace vk6 {

UnitCellDelegate::UnitCellDelegate(int maxLength, QObject* keyFilter, QObject* parent)
    : QStyledItemDelegate(parent), m_maxLength(maxLength), m_keyFilter(keyFilter)
{
}

QWidget* UnitCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setMaxLength(m_maxLength);
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignCenter);
    editor->setFont(option.font);
    // The filter consumes refused characters, so they never reach the line edit.
    editor->installEventFilter(m_keyFilter);
    return editor;
}

void UnitCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cast is unchecked; createEditor is the only source of editors here and it always makes a
    // QLineEdit.
    static_cast<QLineEdit*>(editor)->setText(index.data().toString());
}

void UnitCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    const QString text = static_cast<QLineEdit*>(editor)->text();
    if (text != index.data().toString())
        model->setData(index, text);
}

} // namespace vk6
