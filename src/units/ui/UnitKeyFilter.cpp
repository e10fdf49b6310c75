/*
 * Implements the cell key filter: each keypress that types a printable character without Ctrl or
 * Alt goes to the accepts callback, and a refused one is consumed by returning true.
 */
#include "units/ui/UnitKeyFilter.h"

#include <QKeyEvent>

namespace vk6 {

UnitKeyFilter::UnitKeyFilter(QObject* parent, std::function<bool(char)> accepts)
    : QObject(parent), m_accepts(std::move(accepts))
{
}

bool UnitKeyFilter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const char16_t c = text.at(0).unicode();
    // Control characters and DEL pass through untouched.
    if (c < 0x20 || c == 0x7F)
        return false;
    return !m_accepts(c < 0x80 ? static_cast<char>(c) : '\0');
}

} // namespace vk6
