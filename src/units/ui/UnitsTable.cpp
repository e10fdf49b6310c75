#include "units/ui/UnitsTable.h"

#include "uikit/UiText.h"
#include "units/UnitEditor.h"

namespace vk6 {
namespace {

constexpr BiText kUnitColumns[3] = {
    {"ユニット番号", "Unit NO."}, {"演算式", "Formula"}, {"表示位置", "Display position"}};

} // namespace

int UnitsTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : UnitEditorModel::kUnits;
}

int UnitsTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant UnitsTable::data(const QModelIndex& index, int role) const
{
    const int unit = index.row() + 1;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0)
            return QString::asprintf("%2d", unit);
        return QString::fromStdString(column == 1 ? m_editor.formulaText(unit)
                                                  : m_editor.positionText(unit));
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::ForegroundRole: return RowColour(m_editor.unitRowStyle(unit).red);
    case Qt::BackgroundRole:
        return CellBackground(column != 0 && m_editor.unitRowStyle(unit).active);
    default: return {};
    }
}

Qt::ItemFlags UnitsTable::flags(const QModelIndex& index) const
{
    if (index.column() == 0)
        return Qt::NoItemFlags; // the fixed unit-number column
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editor.unitCellEditable(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool UnitsTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !m_editor.unitCellEditable(index.column()))
        return false;
    m_editor.typePosition(index.row() + 1, value.toString().toStdString());
    m_edited();
    return true;
}

QVariant UnitsTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
        return Tr(kUnitColumns[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace vk6
