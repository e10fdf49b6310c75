#pragma once

#include <QIcon>

// Toolbar glyphs of our own, drawn on a 32-pixel square.

namespace vk6 {

// The instrument (a small front panel) and an arrow towards it (write) or away from it (read).
QIcon TransferIcon(bool towardsInstrument);
// A name plate with two lines: the model code.
QIcon TypeIcon();

} // namespace vk6
