#pragma once

#include "uikit/EventHook.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace vk6 {

// Enter on a button that has the keyboard presses that button, as Space does. A dialog gives
// Enter to its default button whichever button has the focus, and a button that is not meant to
// take Enter from the rest of the dialog (no auto-default) would otherwise do nothing with it.
inline void EnterPressesButton(QAbstractButton* button)
{
    button->installEventFilter(new EventHook(button, [](QObject* watched, QEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* pressed = static_cast<QAbstractButton*>(watched);
        if (pressed->isEnabled())
            pressed->click();
        return true;
    }));
}

} // namespace vk6
