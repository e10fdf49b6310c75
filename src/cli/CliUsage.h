#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The usage of `vk6`. One table of the commands makes the whole usage, `help COMMAND`, each
// command's usage errors and the manual's COMMANDS and OPTIONS sections (`help --roff`).

namespace vk6::cli {

// A usage error: the problem, then the usage of the command or, without one, the whole usage.
// Returns the exit status of a command that could not run.
int Usage(std::ostream& err, const std::string& problem, const char* command = nullptr);

// help [COMMAND], and the manual's sections with --roff.
int CommandHelp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace vk6::cli
