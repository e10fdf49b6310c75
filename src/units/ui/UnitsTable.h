#pragma once

#include "units/ui/EditorTable.h"

namespace vk6 {

// The units grid's table: rows 0..49 are units 1..50; columns: unit number (fixed), formula,
// display position (typed in).
class UnitsTable : public EditorTable {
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
