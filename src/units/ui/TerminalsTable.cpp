#include "units/ui/TerminalsTable.h"

#include "uikit/UiText.h"
#include "units/UnitEditor.h"
#include "units/UnitRecord.h"

namespace vk6 {
namespace {

constexpr BiText kTerminalColumns[4] = {{"内部端子", "Input lines"},
                                        {"データ形式", "Data format"},
                                        {"設定データ", "Setting data"},
                                        {"固定データ", "Fixed data"}};

} // namespace

int TerminalsTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

int TerminalsTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TerminalsTable::data(const QModelIndex& index, int role) const
{
    const int t = index.row();
    const int column = index.column();
    const UnitEditorModel::TerminalRow& row = m_editor.terminalRow(t);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (column) {
        case 0: return QString::fromLatin1(kTerminalNames[t]);
        case 1: return QString::fromStdString(row.format);
        case 2: return QString::fromStdString(row.setting);
        default: return QString::fromStdString(row.fixed);
        }
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::ForegroundRole: return RowColour(m_editor.terminalRowStyle(t).red);
    case Qt::BackgroundRole:
        return CellBackground(column >= 2 && m_editor.terminalRowStyle(t).active);
    default: return {};
    }
}

Qt::ItemFlags TerminalsTable::flags(const QModelIndex& index) const
{
    if (index.column() < 2)
        return Qt::NoItemFlags; // the fixed terminal-name and data-format columns
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editor.terminalCellEditable(index.row(), index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TerminalsTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !m_editor.terminalCellEditable(index.row(), index.column()))
        return false;
    m_editor.typeFixed(index.row(), value.toString().toStdString());
    m_edited();
    return true;
}

QVariant TerminalsTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return Tr(kTerminalColumns[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace vk6
