/*
 * Adapts the unit editor's working copy to a Qt table model. A subclass supplies each cell's text,
 * the row style, editability and the handling of typed input, while this base answers roles, flags
 * and headers. A typed value goes through setData to type() and then to the edited callback.
 * refresh makes views read every cell again after the editor changes the copy.
 */
#include "units/ui/EditorTable.h"

#include "uikit/UiText.h"
#include "units/UnitEditor.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>

namespace vk6 {

EditorTable::EditorTable(UnitEditorModel& editor, int rows, std::span<const BiText> headings,
                         int fixedColumns, std::function<void()> edited, QObject* parent)
    : QAbstractTableModel(parent), m_editor(editor), m_rows(rows), m_headings(headings),
      m_fixedColumns(fixedColumns), m_edited(std::move(edited))
{
}

void EditorTable::refresh()
{
    // One signal spanning the whole table makes views query every cell and role again, colours
    // included.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void EditorTable::detach()
{
    // An empty callback replaces the owner's, so a later setData no longer reaches a dialog that
    // is being torn down.
    m_edited = [] {};
}

int EditorTable::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

int EditorTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant EditorTable::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return text(row, column);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    // An unset source is drawn in red.
    case Qt::ForegroundRole: return QBrush(rowStyle(row).red ? Qt::red : Qt::black);
    // The cells that can be selected have the window's colour while their grid is the active one,
    // else the buttons'.
    case Qt::BackgroundRole:
        return QApplication::palette().brush(
            column >= m_fixedColumns && rowStyle(row).active ? QPalette::Base : QPalette::Button);
    default: return {};
    }
}

Qt::ItemFlags EditorTable::flags(const QModelIndex& index) const
{
    // Fixed columns get no flags at all, so they can be neither selected nor edited.
    if (index.column() < m_fixedColumns)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable(index.row(), index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool EditorTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Editability is checked again here, since setData can be called without going through flags.
    if (role != Qt::EditRole || !editable(index.row(), index.column()))
        return false;
    type(index.row(), value.toString().toStdString());
    m_edited();
    return true;
}

QVariant EditorTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount())
        return Tr(m_headings[static_cast<std::size_t>(section)]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace vk6
