#pragma once

#include "units/ui/EditorTable.h"

namespace vk6 {

// The terminal grid's table: rows 0..3 are the terminals H1, H2, P1, P2 of the selected unit;
// columns: terminal name and data format (fixed), setting data, fixed data (typed in).
class TerminalsTable : public EditorTable {
public:
    using EditorTable::EditorTable;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

} // namespace vk6
