#pragma once

#include "cli/CliStatus.h"

#include <iosfwd>
#include <string>
#include <vector>

// The command line `vk6`: the same core as the windows, scriptable.

namespace vk6 {

// Whether a command line (without the program name) lays out text, as the PDF documents do: it
// needs a QGuiApplication for the fonts then, where every other command does with a
// QCoreApplication.
bool CliNeedsGui(const std::vector<std::string>& args);

// Whether a transfer shows its progress on the error stream, a line rewritten in place: for a
// terminal (as main() finds standard error); a pipe or a file gets the outcome alone.
enum class CliProgress { Shown, Hidden };

// Runs one command line (without the program name) and returns its exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           CliProgress progress = CliProgress::Shown);

} // namespace vk6
