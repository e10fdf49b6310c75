#pragma once

#include "uikit/EventHook.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>

namespace vk6 {

// A widget's single-key shortcuts (the trend chart's A, B, N, Delete) are matched by the focus
// widget alone, so they would fire while one of the window's menus is open and take the menu's
// letters away. A menu given here keeps the keys without Ctrl, Alt or Meta for itself while it is
// open: its mnemonics work and nothing behind it moves.
inline void KeepPlainKeysInMenu(QMenu* menu)
{
    menu->installEventFilter(new EventHook(menu, [](QObject*, QEvent* event) {
        if (event->type() == QEvent::ShortcutOverride &&
            !(static_cast<QKeyEvent*>(event)->modifiers() &
              (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            event->accept();
        return false;
    }));
}

} // namespace vk6
