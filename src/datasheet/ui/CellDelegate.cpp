/*
 * Edits value cells in a frameless line edit that uses the cell's font and a key filter installed
 * from outside, which drops printable characters other than digits, '-' and '.'. Each new editor
 * records the text it opened with as its "startText" property. setEditorData fills the editor only
 * while that property is unset, and setModelData writes back only text that differs from it.
 */
#include "datasheet/ui/CellDelegate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vk6 {
namespace {

// Backspace, Return and Enter always pass, and so does a key with no text. Otherwise the key is
// refused at its first printable character that is not a digit, '-' or '.', while non-printable
// characters are skipped. For example, "7" and "-" pass and "a" is refused.
bool IsRefusedKey(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter: return false;
    default: break;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    for (const QChar ch : text) {
        if (!ch.isPrint())
            continue;
        if (ch == u'-' || ch == u'.' || (ch >= u'0' && ch <= u'9'))
            continue;
        return true;
    }
    return false;
}

} // namespace

bool CellKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key press so the editor never sees it; every other event goes on
    // unchanged.
    if (event->type() == QEvent::KeyPress && IsRefusedKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

CellDelegate::CellDelegate(QObject* keyFilter, QObject* parent)
    : QStyledItemDelegate(parent), m_keyFilter(keyFilter)
{
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    const QVariant font = index.data(Qt::FontRole); // typed in the cell's own font
    if (font.isValid())
        editor->setFont(font.value<QFont>());
    editor->setObjectName("cellEditor");
    editor->setFrame(false);
    editor->setMaxLength(kMaxEditLength);
    editor->installEventFilter(m_keyFilter);
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Only when the editor opens: a refill of the grid while the user types (a change of the
    // configuration, window activation) leaves the typed text alone.
    auto* line = static_cast<QLineEdit*>(editor);
    // A new editor has no "startText" yet, so only its first fill sets the text.
    if (line->property("startText").isValid())
        return;
    line->setText(index.data(Qt::EditRole).toString());
    line->setProperty("startText", line->text());
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    // The baseline is the text set when the editor opened, not the cell's current value.
    if (line->text() == line->property("startText").toString())
        return;
    model->setData(index, line->text(), Qt::EditRole);
}

} // namespace vk6
