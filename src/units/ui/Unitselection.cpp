/*
 * Shows the unit editor's formulas in a dialog holding one SelectionList, filled once by the
 * constructor. select and selectedIndex set and read the current item by its row in that list.
 */
#include "units/ui/Unitselection.h"

#include "model/Language.h"
#include "uikit/UiText.h"
#include "units/ui/SelectionList.h"

namespace vk6 {
namespace {

constexpr BiText kCaption{"演算式選択", "SELECT FORMULA"};
constexpr int kColumns = 4;

} // namespace

TForm_Operation::TForm_Operation(const QStringList& formulas, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formulaSelection"));
    setWindowTitle(Tr(kCaption));
    // Rounds up: 10 formulas in 4 columns need (10+3)/4 = 3 rows.
    const int rows = (static_cast<int>(formulas.size()) + kColumns - 1) / kColumns;
    auto* list = new SelectionList(kColumns, rows, this);
    list->setObjectName(QStringLiteral("formulaList"));
    list->addItems(formulas);
    m_list = list;
    LayOutSelectionDialog(this, list);
    resize(530, sizeHint().height());
}

void TForm_Operation::select(int index)
{
    // Any out-of-range index, -1 included, falls back to the first item; on an empty list item(0)
    // is null, so nothing scrolls.
    if (index < 0 || index >= m_list->count())
        index = 0;
    m_list->setCurrentRow(index);
    if (QListWidgetItem* item = m_list->item(index))
        m_list->scrollToItem(item);
    m_list->setFocus();
}

int TForm_Operation::selectedIndex() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->row(selected.first());
}

} // namespace vk6
