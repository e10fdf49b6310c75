#pragma once

#include "model/Language.h"

#include <QAbstractTableModel>

#include <functional>
#include <span>
#include <string>

namespace vk6 {

struct RowStyle;
class UnitEditorModel;

// A grid's table of the unit dialog over the editor's working copy. The columns before
// `fixedColumns` are fixed (never selected); the others are selected, and typed in where the
// editor allows it. A row takes the colours of its RowStyle. `edited` runs after each typed
// change. The units grid's table (NewUnitsTable) and the terminal grid's (NewTerminalsTable) say
// what their cells hold.
class EditorTable : public QAbstractTableModel {
public:
    EditorTable(UnitEditorModel& editor, int rows, std::span<const BiText> headings,
                int fixedColumns, std::function<void()> edited, QObject* parent);

    // Every cell shown again from the working copy.
    void refresh();
    // No more follow-ups once the dialog is going away.
    void detach();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    virtual QString text(int row, int column) const = 0;
    virtual RowStyle rowStyle(int row) const = 0;
    virtual bool editable(int row, int column) const = 0;
    // What was typed into an editable cell of `row`.
    virtual void type(int row, const std::string& typed) = 0;

    UnitEditorModel& m_editor;

private:
    int m_rows;
    std::span<const BiText> m_headings;
    int m_fixedColumns;
    std::function<void()> m_edited;
};

} // namespace vk6
