#pragma once

#include <QIcon>

// The unit dialog's toolbar glyphs, drawn in code on a 24-pixel square: unit boxes for the unit
// commands, a turning arrow for undo and redo.

namespace vk6 {

QIcon CopyUnitIcon();
QIcon PasteUnitIcon();
QIcon InsertUnitIcon();
// One unit crossed out, or (`all`) two.
QIcon DeleteUnitIcon(bool all);
// The arrow turns back (undo) or on (redo).
QIcon TurnIcon(bool back);

} // namespace vk6
