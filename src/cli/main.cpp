#include "cli/Cli.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <iostream>
#include <memory>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The serial port needs an application object for its notifiers. The PDF documents need fonts,
    // which come with a QGuiApplication: only for them, and without a display unless
    // QT_QPA_PLATFORM names one.
    std::unique_ptr<QCoreApplication> app;
    if (vk6::CliNeedsGui(args)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return vk6::RunCli(args, std::cout, std::cerr,
                       ::isatty(STDERR_FILENO) ? vk6::CliProgress::Shown
                                               : vk6::CliProgress::Hidden);
}
