#pragma once

#include "model/ConfigImage.h"

// The data-sheet half of the New command.

namespace vk6 {

// Every parameter of categories 1..17 except the ID data back to its default (float parameters to
// 0.0, the KEYLOCK word as a whole), the three uncatalogued words to 0, and input 1's range
// derived. The AO/DO sources belong to the unit program and are left alone.
void InitializeDataSheet(ConfigImage& image);

} // namespace vk6
