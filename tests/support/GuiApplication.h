#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

// The application object that text painted in a test (the PDF documents) needs for its fonts.

namespace vk6 {

// A QGuiApplication for the rest of the test program (offscreen unless QT_QPA_PLATFORM says
// otherwise).
inline void EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vk6_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // lives as long as the program
}

} // namespace vk6
