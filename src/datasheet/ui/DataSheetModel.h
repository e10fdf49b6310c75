#pragma once

#include "datasheet/DataSheetTable.h"
#include "model/ParameterDef.h"
#include "model/ParameterDiff.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>

namespace vk6 {

class TCore;

// The grid's contents: column 0 the code, column 1 the name, then one value column per instance,
// exactly as the data sheet table of the category gives them. Row r is item r + 1, value column k
// is instance k - 1. Value cells may be typed into where the core's current configuration allows
// it; a committed edit is handed on, never stored here. Value cells are shown in the monospaced
// font.
class DataSheetModel : public QAbstractTableModel {
public:
    // Called with the cell and the typed text when an edit is committed.
    using Commit = std::function<void(int category, int instance, int item, const QString&)>;

    DataSheetModel(const TCore& core, Commit commit, QObject* parent);

    int category() const { return m_sheet.category; }

    // Takes the texts of a category; a new category or shape starts the grid afresh, otherwise
    // only the texts are replaced (an open editor stays as it is).
    void load(DataSheetCategory sheet);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The parameter of a value cell, or nullptr.
    const ParameterDef* definition(const QModelIndex& index) const;
    // How a value cell differs from the configuration compared with, or nullptr.
    const ParameterDifference* differenceAt(const QModelIndex& index) const;
    // Repaints every cell (the comparison changed).
    void refreshAll() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }

private:
    // The text an editor starts with: the value, without the name of a coded value.
    QString editText(const QModelIndex& index) const;

    const TCore& m_core;
    Commit m_commit;
    DataSheetCategory m_sheet;
};

} // namespace vk6
