#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The command line `vk6`: the same core as the windows, scriptable.

namespace vk6 {

// Exit status of a command.
enum CliStatus { CliDone = 0, CliNo = 1, CliCannotRun = 2 };

// Runs one command line (without the program name) and returns its exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace vk6
