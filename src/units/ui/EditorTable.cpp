#include "units/ui/EditorTable.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>

namespace vk6 {

EditorTable::EditorTable(UnitEditorModel& editor, std::function<void()> edited, QObject* parent)
    : QAbstractTableModel(parent), m_editor(editor), m_edited(std::move(edited))
{
}

void EditorTable::refresh()
{
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void EditorTable::detach()
{
    m_edited = [] {};
}

QVariant EditorTable::RowColour(bool red)
{
    return QBrush(red ? Qt::red : Qt::black);
}

QVariant EditorTable::CellBackground(bool active)
{
    return QApplication::palette().brush(active ? QPalette::Base : QPalette::Button);
}

} // namespace vk6
