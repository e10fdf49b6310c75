#pragma once

// The exit status of a `vk6` command.

namespace vk6 {

enum CliStatus { CliDone = 0, CliNo = 1, CliCannotRun = 2 };

} // namespace vk6
