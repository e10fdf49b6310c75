/*
 * Shows one category's data sheet table as a flat Qt table: a code column, a name column, then one
 * value column per title, each row one item. `load` swaps in a new table. It resets the model when
 * the category or the counts change, and otherwise only announces changed headers and cells.
 * `data` serves the display, tooltip, edit, colour and font roles. Tooltips and tints come from
 * the core's current comparison through `differenceAt`. `flags` asks the core's image whether a
 * value cell is editable each time it is called. `setData` hands accepted text to the commit
 * callback and never changes the stored texts itself.
 */
#include "datasheet/ui/DataSheetModel.h"

#include "datasheet/ui/CellDelegate.h"
#include "document/UCore.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterValues.h"
#include "uikit/DifferenceTint.h"
#include "uikit/MonospacedFont.h"
#include "uikit/UiText.h"

#include <QApplication>
#include <QPalette>

namespace vk6 {

// `m_core` is held by reference, so the core must outlive the model. Before the first `load`,
// `rowCount` is 1 and `columnCount` is 3.
DataSheetModel::DataSheetModel(const TCore& core, Commit commit, QObject* parent)
    : QAbstractTableModel(parent), m_core(core), m_commit(std::move(commit))
{
    m_sheet.titles.emplace_back(); // the empty grid: three columns, one empty row
    m_sheet.rows.emplace_back();
    m_sheet.rows.back().values.emplace_back();
}

void DataSheetModel::load(DataSheetCategory sheet)
{
    // Whatever texts a root sheet brings are replaced, so the root always has the constructor's
    // shape of one title and one row with one empty value.
    if (sheet.category == 0) {
        // The root: the empty grid.
        sheet.titles.assign(1, std::string());
        sheet.rows.assign(1, DataSheetRow{});
        sheet.rows.back().values.emplace_back();
    }
    // Only the category and the counts are compared, never the texts. For example, a reload of the
    // same category with 12 rows and 4 titles keeps the shape and takes the no-reset path.
    const bool sameShape = sheet.category == m_sheet.category &&
                           sheet.rows.size() == m_sheet.rows.size() &&
                           sheet.titles.size() == m_sheet.titles.size();
    if (!sameShape) {
        // The swap must sit between begin and end, so that views drop indexes that may no longer
        // exist in the new table.
        beginResetModel();
        m_sheet = std::move(sheet);
        endResetModel();
        return;
    }
    m_sheet = std::move(sheet);
    // With an unchanged shape every old index stays valid, so the current cell and an open editor
    // survive while headers and all cells repaint.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DataSheetModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_sheet.rows.size());
}

int DataSheetModel::columnCount(const QModelIndex& parent) const
{
    // The two extra columns are code and name; for example, 4 titles give 6 columns.
    return parent.isValid() ? 0 : static_cast<int>(m_sheet.titles.size()) + 2;
}

QVariant DataSheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const DataSheetRow& row = m_sheet.rows[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return QString::fromStdString(row.code);
        if (column == 1)
            return QString::fromStdString(row.name);
        // Columns 0 and 1 were handled above, so `column - 2` is at least 0 here. A row with fewer
        // values than titles shows empty text in the remaining columns.
        if (static_cast<std::size_t>(column - 2) < row.values.size())
            return QString::fromStdString(row.values[static_cast<std::size_t>(column - 2)]);
        return QString();
    case Qt::ToolTipRole:
        // Texts wider than the column; a differing cell also shows the other value.
        if (const ParameterDifference* difference = differenceAt(index))
            return data(index, Qt::DisplayRole).toString() + "\n≠ " +
                   QString::fromStdString(difference->theirs);
        return data(index, Qt::DisplayRole);
    // The editor starts from `editText`, so a coded value such as "3:ON" opens as "3".
    case Qt::EditRole: return editText(index);
    case Qt::BackgroundRole:
        // Code and name cells use the button colour, which sets them apart from the value cells.
        if (column < 2)
            return QApplication::palette().brush(QPalette::Button);
        if (differenceAt(index))
            return DifferenceTint(); // differs from the configuration compared with
        return {};
    case Qt::ForegroundRole:
        // The code and name columns are not selectable, yet read like normal text.
        if (column < 2)
            return QApplication::palette().brush(QPalette::ButtonText);
        return {};
    case Qt::TextAlignmentRole:
        // Every cell, in every column, is left-aligned and vertically centred.
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::FontRole:
        // Values in fixed columns: range texts and coded values line up their parts with blanks.
        if (column >= 2)
            return MonospacedFont();
        return {};
    default: return {};
    }
}

QVariant DataSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Headers carry text only; other roles get an empty variant.
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section == 0)
        return Tr({"ラベル", "LABEL"});
    if (section == 1)
        return Tr({"項目", "ITEM"});
    // Value headers come from the titles; a section past the titles gets no text.
    if (static_cast<std::size_t>(section - 2) < m_sheet.titles.size())
        return QString::fromStdString(m_sheet.titles[static_cast<std::size_t>(section - 2)]);
    return {};
}

const ParameterDifference* DataSheetModel::differenceAt(const QModelIndex& index) const
{
    // Without a comparison there is no difference to report, and no cell is tinted or given a
    // second tooltip line.
    const TCore::Comparison* comparison = m_core.comparison();
    if (!comparison || index.column() < 2)
        return nullptr;
    // Value column k is instance k - 1, row r item r + 1.
    return FindDifference(comparison->diff.parameters, m_sheet.category, index.column() - 1,
                          index.row() + 1);
}

Qt::ItemFlags DataSheetModel::flags(const QModelIndex& index) const
{
    // Code and name cells get no flags at all: they are neither enabled nor selectable.
    if (!index.isValid() || index.column() < 2)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Asked whenever the grid looks at the cell, so it always follows the current configuration.
    const ParameterDef* def = definition(index);
    // A null definition, for the root or an unknown parameter, leaves the cell selectable but not
    // editable.
    if (def && EditableInPlace(m_core.image(), *def))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataSheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Flags are checked again here, so text from an editor whose cell has stopped being editable
    // is dropped with false. Otherwise true is returned even if the core later refuses the text.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    m_commit(m_sheet.category, index.column() - 1, index.row() + 1, value.toString());
    return true;
}

const ParameterDef* DataSheetModel::definition(const QModelIndex& index) const
{
    // The root sheet has no parameters behind its cells.
    if (m_sheet.category == 0)
        return nullptr;
    return Find(m_sheet.category, index.column() - 1, index.row() + 1);
}

QString DataSheetModel::editText(const QModelIndex& index) const
{
    QString text = data(index, Qt::DisplayRole).toString();
    const qsizetype colon = text.indexOf(u':');
    // Text is cut at the first colon only when the colon is not the first character: "3:ON" gives
    // "3", while ":x" and "12" stay whole. The result is then limited to `kMaxEditLength`
    // characters.
    if (colon > 0)
        text.truncate(colon);
    return text.left(kMaxEditLength);
}

} // namespace vk6
