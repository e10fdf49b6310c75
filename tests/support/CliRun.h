#pragma once

#include "cli/Cli.h"

#include <sstream>
#include <string>
#include <vector>

// Runs one vk6 command line in-process and keeps what it printed.
struct CliRun {
    int status;
    std::string out, err;
};

inline CliRun Vk6(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = vk6::RunCli(args, out, err);
    return {status, out.str(), err.str()};
}
