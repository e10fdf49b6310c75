#pragma once

#include "model/Language.h"

// Fixed messages of the configuration data model.

namespace vk6 {

// A project file that cannot be read or written.
inline constexpr BiText kFileErrorText{"ファイルエラーが発生しました。", "FILE ERROR."};

// The current file name after New and at start-up.
inline constexpr BiText kUntitledText{"無題", "Untitled"};

} // namespace vk6
