/*
 * Builds the units grid as an EditorTable that reads each cell from the shared UnitEditorModel and
 * sends typed text back to it. Rows count from zero while the model counts units from one, so each
 * override adds one before asking the model. NewUnitsTable hands the table out only as its
 * EditorTable base.
 */
#include "units/ui/UnitsTable.h"

#include "units/UnitEditor.h"
#include "units/ui/EditorTable.h"

namespace vk6 {
namespace {

constexpr BiText kUnitColumns[3] = {
    {"ユニット番号", "Unit NO."}, {"演算式", "Formula"}, {"表示位置", "Display position"}};

class UnitsTable final : public EditorTable {
public:
    UnitsTable(UnitEditorModel& editor, std::function<void()> edited, QObject* parent)
        : EditorTable(editor, UnitEditorModel::kUnits, kUnitColumns, 1, std::move(edited), parent)
    {
    }

protected:
    QString text(int row, int column) const override
    {
        // Row 0 is unit 1, since the model numbers units from 1.
        const int unit = row + 1;
        if (column == 0)
            return QString::asprintf("%2d", unit);
        return QString::fromStdString(column == 1 ? m_editor.formulaText(unit)
                                                  : m_editor.positionText(unit));
    }
    RowStyle rowStyle(int row) const override { return m_editor.unitRowStyle(row + 1); }
    bool editable(int, int column) const override { return m_editor.unitCellEditable(column); }
    // The column is not passed on, so typed text always goes to the unit's display position.
    void type(int row, const std::string& typed) override { m_editor.typePosition(row + 1, typed); }
};

} // namespace

EditorTable* NewUnitsTable(UnitEditorModel& editor, std::function<void()> edited, QObject* parent)
{
    return new UnitsTable(editor, std::move(edited), parent);
}

} // namespace vk6
