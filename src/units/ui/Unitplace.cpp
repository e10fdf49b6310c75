/*
 * Builds the position chooser: a SelectionList grid of 5 columns by 10 rows laid out by
 * LayOutSelectionDialog, refilled by setPositions before each showing and read back through
 * chosenPosition after it closes.
 */
#include "units/ui/Unitplace.h"

#include "model/Language.h"
#include "uikit/UiText.h"
#include "units/ui/SelectionList.h"

namespace vk6 {
namespace {

constexpr BiText kCaption{"表示位置選択", "SELECT POSITION NO"};
constexpr int kColumns = 5;
constexpr int kRows = 10; // room for all 50 positions

} // namespace

TForm_ShowPlace::TForm_ShowPlace(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("positionSelection"));
    setWindowTitle(Tr(kCaption));
    auto* list = new SelectionList(kColumns, kRows, this);
    list->setObjectName(QStringLiteral("positionList"));
    m_list = list;
    LayOutSelectionDialog(this, list);
    // Fixed width of 424; the height comes from the laid-out size hint.
    resize(424, sizeHint().height());
}

void TForm_ShowPlace::setPositions(const QList<int>& positions)
{
    m_list->clear();
    for (const int p : positions)
        m_list->addItem(QString::number(p));
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_list->setFocus();
}

int TForm_ShowPlace::chosenPosition() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // Item texts are the numbers setPositions wrote, so toInt recovers them; 0 doubles as nothing
    // selected.
    return selected.isEmpty() ? 0 : selected.first()->text().toInt();
}

} // namespace vk6
