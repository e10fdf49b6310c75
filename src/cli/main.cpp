#include "cli/Cli.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv)
{
    // The serial port needs an application object for its notifiers.
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return vk6::RunCli(args, std::cout, std::cerr);
}
