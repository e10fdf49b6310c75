// The yardstick of the start-up benchmark (bench/startup): a bare main window with a menu bar of a
// few menus, a toolbar and a label, shown as soon as it is made. It notes its first exposure the
// way the program does (TWPVK6_STARTUP_LOG).

#include "uikit/StartupLog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

int main(int argc, char** argv)
{
    vk6::StartupLog::step("start");
    QApplication app(argc, argv);
    vk6::StartupLog::watchFirstExposure();
    vk6::StartupLog::step("qapplication");

    QMainWindow window;
    window.setWindowTitle("Bare window");
    QToolBar* tools = window.addToolBar("tools");
    for (const char* name : {"&File", "&Edit", "&View", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(name);
        for (const char* item : {"&One", "&Two", "T&hree"})
            menu->addAction(item);
        tools->addAction(menu->actions().first());
    }
    auto* label = new QLabel("A bare main window", &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(560, 260);
    window.show();
    vk6::StartupLog::step("shown");
    return QApplication::exec();
}
