/*
 * Search field: each user edit runs `FindParameters` on the typed text and keeps the matches in
 * `m_matches`. It lists one text row per match, in the same order, in a string list model behind a
 * completer popup. The row index is therefore also the match index. Choosing a row, or pressing
 * Enter, hands that match's category, instance and item to the cell cursor.
 */
#include "datasheet/ui/ParameterFinder.h"

#include "datasheet/ui/CellCursor.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterSearch.h"
#include "uikit/UiText.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QStringListModel>

namespace vk6 {

ParameterFinder::ParameterFinder(QWidget* parent, CellCursor& cursor)
    : QLineEdit(parent), m_cursor(cursor)
{
    setObjectName("finder");
    setPlaceholderText(Tr({"パラメータを検索 (Ctrl+F)", "Find parameter (Ctrl+F)"}));
    setClearButtonEnabled(true);
    setMaximumWidth(260);
    // The model and the completer are children of this field and are deleted with it.
    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    // The list is the search's own: shown as it is, not filtered again by the completer.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setMaxVisibleItems(12);
    m_completer->popup()->setMinimumWidth(520);
    // The completer is attached with `setWidget`, not installed on the line edit, so its popup
    // opens only when `search` calls `complete`.
    m_completer->setWidget(this);
    // `textEdited` fires for user typing only; text set from code does not start a search.
    connect(this, &QLineEdit::textEdited, this, &ParameterFinder::search);
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) { goToMatch(index.row()); });
}

ParameterFinder::~ParameterFinder() = default;

void ParameterFinder::search(const QString& text)
{
    m_matches = FindParameters(text.toStdString(), DisplayLanguage());
    QStringList rows;
    for (const ParameterMatch& match : m_matches) {
        // "IN14 [2]  DIGITAL FILTER  — INPUT PROCESSING DATA": the column as the sheet heads it.
        const CategoryDef* category = CategoryRow(match.category);
        // An empty mark leaves out both the mark and the blank before it, giving e.g. "C07  name".
        const std::string mark = ColumnMark(match.category, match.instance);
        QString row = QString::fromStdString(match.code + (mark.empty() ? "" : " " + mark) + "  " +
                                             match.name);
        if (category)
            row += "  — " + QString::fromStdString(category->outlineName(DisplayLanguage()));
        rows << row;
    }
    m_model->setStringList(rows);
    // With no matches the popup is closed instead of being shown empty.
    if (rows.isEmpty())
        m_completer->popup()->hide();
    else
        m_completer->complete();
}

QStringList ParameterFinder::matchTexts() const
{
    return m_model->stringList();
}

bool ParameterFinder::goToMatch(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_matches.size())
        return false;
    // The popup is closed before the cursor moves to the match's cell.
    const ParameterMatch match = m_matches[static_cast<std::size_t>(index)];
    m_completer->popup()->hide();
    m_cursor.goToCell(match.category, match.instance, match.item);
    return true;
}

void ParameterFinder::keyPressEvent(QKeyEvent* event)
{
    // Enter goes to the first match when none is chosen in the list.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !m_completer->popup()->isVisible()) {
        // Enter with no stored matches searches the current text first, which covers text set from
        // code. If there is still none, `goToMatch(0)` returns false and nothing moves. Either way
        // the key is consumed.
        if (m_matches.empty())
            search(text());
        goToMatch(0);
        return;
    }
    // Every other key, and Enter while the popup is visible, goes to the line edit as usual.
    QLineEdit::keyPressEvent(event);
}

} // namespace vk6
