/*
 * Supplies the terminal grid's table, one row per terminal H1..P2 of the editor's selected unit.
 * The name and data format columns are fixed, and the setting and fixed data come from the
 * editor's terminal rows. Row styling, editability and typed input are all passed on to
 * UnitEditorModel, the last to typeFixed.
 */
#include "units/ui/TerminalsTable.h"

#include "units/UnitEditor.h"
#include "units/UnitRecord.h"
#include "units/ui/EditorTable.h"

namespace vk6 {
namespace {

constexpr BiText kTerminalColumns[4] = {{"内部端子", "Input lines"},
                                        {"データ形式", "Data format"},
                                        {"設定データ", "Setting data"},
                                        {"固定データ", "Fixed data"}};

class TerminalsTable final : public EditorTable {
public:
    TerminalsTable(UnitEditorModel& editor, std::function<void()> edited, QObject* parent)
        : EditorTable(editor, kTerminalCount, kTerminalColumns, 2, std::move(edited), parent)
    {
    }

protected:
    QString text(int row, int column) const override
    {
        const UnitEditorModel::TerminalRow& terminal = m_editor.terminalRow(row);
        switch (column) {
        case 0: return QString::fromLatin1(kTerminalNames[row]);
        case 1: return QString::fromStdString(terminal.format);
        case 2: return QString::fromStdString(terminal.setting);
        // Column 3, and any column past it, shows the fixed data.
        default: return QString::fromStdString(terminal.fixed);
        }
    }
    RowStyle rowStyle(int row) const override { return m_editor.terminalRowStyle(row); }
    bool editable(int row, int column) const override
    {
        return m_editor.terminalCellEditable(row, column);
    }
    // Every typed cell goes to typeFixed, whichever column the editor allowed to be edited.
    void type(int row, const std::string& typed) override { m_editor.typeFixed(row, typed); }
};

} // namespace

EditorTable* NewTerminalsTable(UnitEditorModel& editor, std::function<void()> edited,
                               QObject* parent)
{
    return new TerminalsTable(editor, std::move(edited), parent);
}

} // namespace vk6
