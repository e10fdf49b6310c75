#pragma once

#include "model/Language.h"

// Fixed messages of the configuration data model.

namespace vk6 {

// A project file that cannot be read or written.
inline constexpr BiText kFileErrorText{"ファイルエラーが発生しました。", "FILE ERROR."};

// A project file that another program is changing: %1 the file, %2 its lock file.
inline constexpr BiText kFileInUseText{
    "%1 は他のプログラムが変更中です。しばらくしてからやり直してください。\n"
    "ロックファイル: %2",
    "%1 is being changed by another program. Try again in a moment.\nLock file: %2"};

// The current file name after New and at start-up.
inline constexpr BiText kUntitledText{"無題", "Untitled"};

} // namespace vk6
